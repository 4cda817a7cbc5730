// The attached-file FTP queue against a loopback FTP server: resume after a
// cut, append of only the missing part, refused URL segments, and the
// bounds that keep a queue from spinning or retrying without end.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "FtpFileUploader.h"
#include "FtpServerFixture.h"
#include "OVUserAssistantACLEntry.h"
#include "OVUserAssitantResUploadManager.h"

using testsupport::FtpServerFixture;

namespace {

QByteArray randomBytes(qint64 size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(seed);
  for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(generator.generate() & 0xff);
  return bytes;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// Records what the queue reports and lets a test wait for it.
class RecordingObserver : public OVUserAssistantResUploadObserver {
 public:
  void uploadTaskDidFaile(const OVUserAssistantResUploadTaskPtr&) override {
    std::lock_guard lock(mutex_);
    ++failures_;
    changed_.notify_all();
  }
  void uploadTaskDidFinish(const OVUserAssistantResUploadTaskPtr& task) override {
    std::lock_guard lock(mutex_);
    finished_ << task->sourceFile;
    changed_.notify_all();
  }
  bool waitFor(const std::function<bool()>& done, int seconds = 120) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds), done);
  }
  int failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }
  QStringList finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int failures_ = 0;
  QStringList finished_;
};

struct QueueSetup {
  explicit QueueSetup(const FtpServerFixture& server, const QString& host = QString())
      : manager(dir.filePath(QStringLiteral("res-upload-tasks-data.dat"))) {
    const FtpAccount account{host.isNull() ? server.host() : host, server.user(),
                             server.password()};
    manager.setAccountSource([account] { return account; });
    manager.setObserver(&observer);
    manager.setRetryDelay(std::chrono::milliseconds(20));
    manager.setTransferLimits(20, 1, 20);
  }
  QString taskFile() const { return dir.filePath(QStringLiteral("res-upload-tasks-data.dat")); }

  QTemporaryDir dir;
  RecordingObserver observer;
  OVUserAssitantResUploadManager manager;
};

}  // namespace

TEST(FtpUploadQueue, RemoteURLEncodesEachSegmentAndRefusesUnsafeOnes) {
  struct Case {
    QString host, folder, name;
    std::optional<QString> url;
  };
  const Case cases[] = {
      {"h:21", "logs/2026", "report.zip", QString("ftp://h:21/logs/2026/report.zip")},
      {"h", "a b", "x#1?.txt", QString("ftp://h/a%20b/x%231%3F.txt")},
      {"h", "caf\u00e9", "100%.log", QString("ftp://h/caf%C3%A9/100%25.log")},
      {"h", "a/../b", "f", std::nullopt},
      {"h", "./b", "f", std::nullopt},
      {"h", "a//b", "f", std::nullopt},
      {"h", "/a", "f", std::nullopt},
      {"h", "a", "..", std::nullopt},
      {"h", "a", "", std::nullopt},
      {"h", "a\r\nDELE x", "f", std::nullopt},
      {"h", "a", "f\x01", std::nullopt},
      {"", "a", "f", std::nullopt},
      {"h/evil", "a", "f", std::nullopt},
      {"u@h", "a", "f", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FtpFileUploader::remoteFileURL(c.host, c.folder, c.name), c.url)
        << qPrintable(c.host + " | " + c.folder + " | " + c.name);
  }
}

TEST(FtpUploadQueue, AppendsOnlyTheMissingPartOfAFileTheServerHolds) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  QueueSetup setup(server);
  const QByteArray bytes = randomBytes(1000, 7);
  const QString local =
      writeFile(setup.dir.filePath(QStringLiteral("src/crash log #1.txt")), bytes);
  // The server already holds the first 400 bytes.
  writeFile(server.pathOf(QStringLiteral("reports/crash log #1.txt")), bytes.left(400));

  setup.manager.addUploadTaskWith(local, QStringLiteral("reports"));
  ASSERT_TRUE(setup.observer.waitFor([&] { return !setup.observer.finished_.isEmpty(); }));
  // The observer hears of the end before the task leaves the list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return setup.manager.tasks().isEmpty(); }, 30000));

  EXPECT_EQ(server.bytesOf(QStringLiteral("reports/crash log #1.txt")), bytes);
  EXPECT_EQ(server.commandsNamed("APPE"),
            QStringList{QStringLiteral("APPE /reports/crash log #1.txt")});
  EXPECT_TRUE(server.commandsNamed("STOR").isEmpty());
  EXPECT_EQ(setup.observer.failures(), 0);
  EXPECT_FALSE(QFile::exists(setup.taskFile()));
}

TEST(FtpUploadQueue, ResumesAfterACutAndEndsByteIdentical) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  QueueSetup setup(server);
  const QByteArray bytes = randomBytes(3 * 1024 * 1024 + 123, 11);
  const QString local = writeFile(setup.dir.filePath(QStringLiteral("src/big.bin")), bytes);
  server.dropNextUploadAfter(1024 * 1024);

  setup.manager.addUploadTaskWith(local, QStringLiteral("err/2026/deep"));
  ASSERT_TRUE(setup.observer.waitFor([&] { return !setup.observer.finished_.isEmpty(); }));
  // The observer hears of the end before the task leaves the list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return setup.manager.tasks().isEmpty(); }, 30000));

  EXPECT_GE(setup.observer.failures(), 1);
  EXPECT_EQ(server.bytesOf(QStringLiteral("err/2026/deep/big.bin")), bytes);
  EXPECT_EQ(server.commandsNamed("STOR"),
            QStringList{QStringLiteral("STOR /err/2026/deep/big.bin")});
  EXPECT_FALSE(server.commandsNamed("APPE").isEmpty());
  EXPECT_TRUE(setup.manager.tasks().isEmpty());
  EXPECT_FALSE(QFile::exists(setup.taskFile()));
}

TEST(FtpUploadQueue, APassOverTasksThatCannotStartEndsAndKeepsThem) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  // No FTP host: no task can start.
  QueueSetup setup(server, QStringLiteral(""));
  const QString a = writeFile(setup.dir.filePath(QStringLiteral("a.txt")), "a");
  const QString b = writeFile(setup.dir.filePath(QStringLiteral("b.txt")), "b");
  setup.manager.addUploadTaskWith(a, QStringLiteral("x"));
  setup.manager.addUploadTaskWith(b, QStringLiteral("x"));
  setup.manager.continueUploadResouces();

  QStringList sources;
  for (const auto& task : setup.manager.tasks()) sources << task->sourceFile;
  sources.sort();
  EXPECT_EQ(sources, (QStringList{a, b}));
  EXPECT_FALSE(setup.manager.isUploading());
  QFile file(setup.taskFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  EXPECT_TRUE(saved.contains("a.txt") && saved.contains("b.txt"));
}

TEST(FtpUploadQueue, FailingTaskWaitsForTheNextClientStartAndStaysQueued) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  server.refuseLogin(true);
  QueueSetup setup(server);
  const QByteArray bytes = randomBytes(5000, 3);
  const QString local = writeFile(setup.dir.filePath(QStringLiteral("log.txt")), bytes);

  setup.manager.addUploadTaskWith(local, QStringLiteral("in"));
  ASSERT_TRUE(setup.observer.waitFor([&] {
    return setup.observer.failures_ >= OVUserAssitantResUploadManager::kMaxFailuresInARow;
  }));
  // Many retry delays later, no further try was made.
  QTest::qWait(600);
  EXPECT_EQ(setup.observer.failures(), OVUserAssitantResUploadManager::kMaxFailuresInARow);
  ASSERT_EQ(setup.manager.tasks().size(), 1);
  EXPECT_TRUE(QFile::exists(setup.taskFile()));

  // A reloaded queue (the next helper run) still has the task.
  QFile::copy(setup.taskFile(), setup.taskFile() + QStringLiteral(".copy"));
  {
    OVUserAssitantResUploadManager reloaded(setup.taskFile() + QStringLiteral(".copy"));
    ASSERT_EQ(reloaded.tasks().size(), 1);
    EXPECT_EQ(reloaded.tasks().first()->sourceFile, local);
    EXPECT_EQ(reloaded.tasks().first()->targetPath, QStringLiteral("in"));
  }

  server.clearFaults();
  setup.manager.continueUploadResouces();
  ASSERT_TRUE(setup.observer.waitFor([&] { return !setup.observer.finished_.isEmpty(); }));
  // The observer hears of the end before the task leaves the list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return setup.manager.tasks().isEmpty(); }, 30000));
  EXPECT_EQ(server.bytesOf(QStringLiteral("in/log.txt")), bytes);
  EXPECT_FALSE(QFile::exists(setup.taskFile()));
}

TEST(FtpUploadQueue, AStalledServerEndsTheTransferByTheLowSpeedLimit) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  server.stallUploadsAfter(64 * 1024);
  QTemporaryDir dir;
  const QString local =
      writeFile(dir.filePath(QStringLiteral("big.bin")), randomBytes(8 * 1024 * 1024, 23));
  struct Failed : FtpFileTransferDelegate {
    void uploadDidFaile(const OVUserAssistantResUploadTaskPtr&) override { end(false); }
    void uploadDidFinish(const OVUserAssistantResUploadTaskPtr&) override { end(true); }
    void end(bool finished) {
      std::lock_guard lock(mutex);
      result = finished ? 1 : 0;
      changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    int result = -1;
  } delegate;
  FtpFileUploader uploader(server.host(), server.user(), server.password());
  uploader.setDelegate(&delegate);
  // Fewer than 1 KiB per second for 2 seconds ends the transfer.
  uploader.setTransferLimits(5, 1024, 2);
  auto task = OVUserAssistantResUploadTask::taskWithSourceFile(local, QStringLiteral("s"));
  ASSERT_TRUE(uploader.uploadTask(task));
  std::unique_lock lock(delegate.mutex);
  ASSERT_TRUE(delegate.changed.wait_for(lock, std::chrono::seconds(120),
                                        [&] { return delegate.result >= 0; }));
  EXPECT_EQ(delegate.result, 0);
  constexpr int kCurlOperationTimedOut = 28;
  EXPECT_EQ(task->errorCode.load(), kCurlOperationTimedOut);
  EXPECT_FALSE(uploader.isUploading());
}

TEST(FtpUploadQueue, UsesTheFtpAccountOfTheAccessSettings) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  auto& entry = OVUserAssistantACLEntry::global();
  entry.resetForTesting();
  const QString xml = QStringLiteral(
                          "<root><ResourceUpload><ResourceUploadFtpIP>%1</ResourceUploadFtpIP>"
                          "<ResourceUploadFtpUsername>%2</ResourceUploadFtpUsername>"
                          "<ResourceUploadFtpPassword>%3</ResourceUploadFtpPassword>"
                          "</ResourceUpload></root>")
                          .arg(OVUserAssistantACLEntry::encipherValue(server.host()),
                               OVUserAssistantACLEntry::encipherValue(server.user()),
                               OVUserAssistantACLEntry::encipherValue(server.password()));
  entry.loadProdctAclFromData(xml.toUtf8());
  ASSERT_EQ(entry.ftpAddr(), server.host());

  QTemporaryDir dir;
  RecordingObserver observer;
  const QByteArray bytes = randomBytes(40000, 31);
  const QString local = writeFile(dir.filePath(QStringLiteral("crash.log")), bytes);
  {
    OVUserAssitantResUploadManager manager(dir.filePath(QStringLiteral("tasks.dat")));
    manager.setObserver(&observer);
    manager.addUploadTaskWith(local, QStringLiteral("acl"));
    ASSERT_TRUE(observer.waitFor([&] { return !observer.finished_.isEmpty(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.tasks().isEmpty(); }, 30000));
  }
  entry.resetForTesting();
  EXPECT_EQ(server.bytesOf(QStringLiteral("acl/crash.log")), bytes);
}
