// A client product's file put on an FTP server: folder levels created in
// order, the file sent whole, the percentages told to the client, and
// servers or folders that must not be used sending nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "FtpServerFixture.h"
#include "OVHPFTPFileUpload.h"
#include "OVHPProductManager.h"

using testsupport::FtpServerFixture;

namespace {

QByteArray randomBytes(qint64 size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(seed);
  for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(generator.generate() & 0xff);
  return bytes;
}

struct Progress {
  QStringList bundles;
  QStringList texts;
};

}  // namespace

TEST(FtpClientFileUpload, SmartURLTrimsAddsTheSchemeAndRefusesOthers) {
  const std::pair<QString, std::optional<QString>> cases[] = {
      {"  files.example.net \t", QString("ftp://files.example.net")},
      {"FTP://Host:2121/base", QString("FTP://Host:2121/base")},
      {"ftp://h", QString("ftp://h")},
      {"sftp://h", std::nullopt},
      {"http://h", std::nullopt},
      {"   ", std::nullopt},
      {QString(), std::nullopt},
  };
  for (const auto& [text, url] : cases)
    EXPECT_EQ(OVHPFTPFileUpload::smartURLForString(text), url) << qPrintable(text);
}

TEST(FtpClientFileUpload, CreatesEachFolderLevelThenSendsTheFileWithProgress) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  QTemporaryDir dir;
  const QByteArray bytes = randomBytes(5 * 32768 + 1000, 5);
  const QString local = dir.filePath(QStringLiteral("client file #2.dat"));
  {
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // The first level exists already: its MKD is refused and the upload goes on.
  ASSERT_TRUE(QDir().mkpath(server.pathOf(QStringLiteral("12"))));

  Progress progress;
  {
    OVHPFTPFileUpload upload;
    upload.ftpurl = QStringLiteral("  ") + server.host() + QStringLiteral(" ");
    upload.username = server.user();
    upload.password = server.password();
    upload.filepath = local;
    upload.ftpdir = QStringLiteral("12/2026 dec/c");
    upload.setProgressSink([&](const QString& bundle, const QString& text) {
      progress.bundles << bundle;
      progress.texts << text;
    });
    upload.start(QStringLiteral("com.example.client"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return upload.hasEnded(); }, 120000));
    EXPECT_EQ(upload.lastStatus(), QStringLiteral("upload finish!"));
    EXPECT_EQ(upload.serverFileSize(), quint64(bytes.size()));
    // Queued progress texts arrive on this thread.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !progress.texts.isEmpty() && progress.texts.last() == "100.0"; }, 30000));
  }

  EXPECT_EQ(server.commandsNamed("MKD"),
            (QStringList{"MKD /12", "MKD /12/2026 dec", "MKD /12/2026 dec/c"}));
  EXPECT_EQ(server.bytesOf(QStringLiteral("12/2026 dec/c/client file #2.dat")), bytes);
  // 32 KiB blocks: 32768 of 164840 bytes is "19.9" after the first, then rising to 100.0.
  ASSERT_GE(progress.texts.size(), 2);
  EXPECT_EQ(progress.texts.first(), QStringLiteral("19.9"));
  for (qsizetype i = 1; i < progress.texts.size(); ++i)
    EXPECT_LT(progress.texts[i - 1].toDouble(), progress.texts[i].toDouble());
  progress.bundles.removeDuplicates();
  EXPECT_EQ(progress.bundles, QStringList{QStringLiteral("com.example.client")});
}

TEST(FtpClientFileUpload, ADroppedUploadTellsTheClientWhatTheServerHoldsAndTheFailure) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  // The server takes 64 KiB of 160 KiB and closes its connections.
  server.dropNextUploadAfter(64 * 1024);
  QTemporaryDir dir;
  const QByteArray bytes = randomBytes(160 * 1024, 21);
  const QString local = dir.filePath(QStringLiteral("report.bin"));
  {
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QStringList texts;
  OVHPFTPFileUpload upload;
  upload.ftpurl = server.host();
  upload.username = server.user();
  upload.password = server.password();
  upload.filepath = local;
  upload.ftpdir = QStringLiteral("in");
  upload.setProgressSink([&](const QString&, const QString& text) { texts << text; });
  upload.start(QStringLiteral("com.example.client"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return upload.hasEnded(); }, 120000));
  QTest::qWait(0);
  QCoreApplication::processEvents();

  const QByteArray held = server.bytesOf(QStringLiteral("in/report.bin"));
  ASSERT_LT(held.size(), bytes.size());
  EXPECT_NE(upload.lastStatus(), QStringLiteral("upload finish!"));
  EXPECT_EQ(upload.serverFileSize(), quint64(held.size()));
  EXPECT_FALSE(texts.contains(QStringLiteral("100.0"))) << qPrintable(texts.join(' '));
  // The share the server holds, then the failure.
  ASSERT_GE(texts.size(), 2) << qPrintable(texts.join(' '));
  EXPECT_EQ(texts.last(), QStringLiteral("-1"));
  EXPECT_EQ(texts.at(texts.size() - 2),
            QString::asprintf("%0.1f", double(held.size()) * 100.0 / double(bytes.size())));
}

TEST(FtpClientFileUpload, RefusedServerOrFolderSendsNothing) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  QTemporaryDir dir;
  const QString local = dir.filePath(QStringLiteral("f.txt"));
  {
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
  }
  struct Case {
    QString server, folder;
  };
  const Case cases[] = {
      {"sftp://" + server.host(), "in"}, {"", "in"},
      {server.host(), "in/../../etc"},   {server.host(), "in/./x"},
      {server.host(), "in\r\nDELE f"},
  };
  for (const Case& c : cases) {
    QStringList texts;
    OVHPFTPFileUpload upload;
    upload.ftpurl = c.server;
    upload.username = server.user();
    upload.password = server.password();
    upload.filepath = local;
    upload.ftpdir = c.folder;
    upload.setProgressSink([&](const QString&, const QString& text) { texts << text; });
    upload.start(QStringLiteral("com.example.client"));
    upload.waitForEnd();
    QCoreApplication::processEvents();
    EXPECT_TRUE(texts.isEmpty()) << qPrintable(c.server + " " + c.folder);
    EXPECT_TRUE(server.commands().isEmpty()) << qPrintable(c.server + " " + c.folder);
  }
}

TEST(FtpClientFileUpload, AccountAnswerPutsTheRecordedFileUnderTheAccountPath) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  QTemporaryDir dir;
  const QByteArray bytes = randomBytes(70000, 9);
  const QString local = dir.filePath(QStringLiteral("export log.txt"));
  {
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  struct Event {
    QString bundle, className, selector;
    QStringList args;
  };
  QList<Event> events;
  auto& registry = OVHPProductManager::share();
  registry.setEventSender([&](const QString& bundle, const QString& className,
                              const QString& selector, const QStringList& args) -> qint16 {
    events.append({bundle, className, selector, args});
    return 0;
  });
  registry.setProductFTPFilePath(QStringLiteral("4017"), local);
  registry.uploadFileToFTPServer({{QStringLiteral("path"), QStringLiteral("4017/2026/ab12")},
                                  {QStringLiteral("host"), server.host()},
                                  {QStringLiteral("username"), server.user()},
                                  {QStringLiteral("password"), server.password()}});
  const bool done = QTest::qWaitFor(
      [&] { return !events.isEmpty() && events.last().args.value(1) == "100.0"; }, 120000);
  registry.setEventSender(nullptr);
  ASSERT_TRUE(done);

  EXPECT_EQ(server.bytesOf(QStringLiteral("4017/2026/ab12/export log.txt")), bytes);
  const QString bundle = registry.getBundleId(QStringLiteral("4017"));
  for (const Event& event : events) {
    EXPECT_EQ(event.bundle, bundle);
    EXPECT_EQ(event.className, QStringLiteral("OVHPHelperControl"));
    EXPECT_EQ(event.selector, QStringLiteral("uploadProcessPercent::"));
    EXPECT_EQ(event.args.value(0), bundle);
  }
}

TEST(FtpClientFileUpload, CancelEndsAStalledUploadPromptly) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  server.stallUploadsAfter(100000);
  QTemporaryDir dir;
  const QString local = dir.filePath(QStringLiteral("big.bin"));
  {
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(randomBytes(16 * 1024 * 1024, 13));
  }
  OVHPFTPFileUpload upload;
  upload.ftpurl = server.host();
  upload.username = server.user();
  upload.password = server.password();
  upload.filepath = local;
  upload.setProgressSink([](const QString&, const QString&) {});
  upload.start(QStringLiteral("com.example.client"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return upload.serverFileSize() >= 100000; }, 60000));
  upload.cancel();
  // Far below the 60-second low-speed limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return upload.hasEnded(); }, 30000));
  EXPECT_EQ(upload.lastStatus(), QStringLiteral("Cancelled"));
  EXPECT_LT(upload.serverFileSize(), quint64(16 * 1024 * 1024));
}
