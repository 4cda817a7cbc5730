// Error reports: one GUID per report, the enciphered index first, then the
// logs, the crash report and the notices; attached files to the upload queue.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>

#include "AssistTestSupport.h"
#include "FtpServerFixture.h"
#include "OVHPUserAssistantHelper.h"
#include "OVUserAssitantResUploadManager.h"

namespace {

using assisttest::AssistWorld;
using assisttest::openSealed;
using testsupport::FakeUserAssistantApi;

QString writeFile(const AssistWorld& world, const QString& name, const QByteArray& bytes) {
  const QString p = world.path(name);
  EXPECT_TRUE(testsupport::writeFile(p, bytes));
  return p;
}

QMap<QString, QString> indexEntries(const QByteArray& plain) {
  QDomDocument doc;
  EXPECT_TRUE(doc.setContent(plain)) << plain.constData();
  EXPECT_EQ(doc.documentElement().tagName(), "IndexFile");
  QMap<QString, QString> out;
  const QDomElement info = doc.documentElement().firstChildElement("Information");
  for (QDomElement e = info.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    out.insert(e.tagName(), e.text());
  return out;
}

TEST(AssistReportTest, IndexFirstThenLogsCrashAndNoticesThenAttachedFiles) {
  AssistWorld world;
  world.api->setAccess(
      "", "", "", "",
      {{{"product_id", "3571"}, {"version_name", "2.0"}, {"ErrorLogResourceSize", "1"}}});
  OVUserAssistantService::loadACLForProduct(3571, "2.0");
  const QString log1 = writeFile(world, "second.log", "second log\n");
  const QString crash = writeFile(world, "app.crash", "Signal: SIGSEGV\n");
  const QString notice = writeFile(world, "notice.txt", "what the user wrote");
  const QString atLimit = writeFile(world, "at-limit.bin", QByteArray(1 << 20, 'a'));
  const QString over = writeFile(world, "over.bin", QByteArray((1 << 20) + 1, 'b'));
  QDir().mkpath(world.path("a-folder"));

  ASSERT_TRUE(OVUserAssistantService::share().postLogDataWithProductID(
      3571, "2.0", QStringList{world.path("missing.log"), log1}, crash,
      QStringList{atLimit, over, world.path("a-folder"), world.path("gone.bin")},
      QStringList{notice}, "Hang", "user@example.test", 1));
  ASSERT_TRUE(OVUserAssistantService::share().waitUntilIdle(60000));

  const auto all = world.api->requests();
  ASSERT_EQ(all.size(), 5);  // the access request and four files
  const QList<FakeUserAssistantApi::Request> files = all.mid(1);
  const QStringList types{"index", "log", "crash", "feedback"};
  const QString guid = files[0].params.value("guid");
  EXPECT_TRUE(
      QRegularExpression("^[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}$").match(guid).hasMatch())
      << guid.toStdString();
  const QStringList names{guid + ".xml", guid + "_1.log", guid + ".crash", guid + "_0.feedback"};
  for (int i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(types[i].toStdString());
    const auto& r = files[i];
    EXPECT_EQ(r.method, "POST");
    EXPECT_TRUE(r.vcOk);
    EXPECT_TRUE(r.multipartOk);
    EXPECT_EQ(r.contentType,
              "multipart/form-data; boundary=---------------------------"
              "14737809831466499882746641449");
    EXPECT_EQ(r.params.value("m"), "upload");
    EXPECT_EQ(r.params.value("type"), "ErrorLogUpload");
    EXPECT_EQ(r.params.value("guid"), guid);
    EXPECT_EQ(r.params.value("product_id"), "3571");
    EXPECT_EQ(r.params.value("version_name"), "2.0");
    EXPECT_EQ(r.params.value("time"), files[0].params.value("time"));
    EXPECT_EQ(r.params.value("file_type"), types[i]);
    EXPECT_EQ(r.params.value("file_name"), names[i]);
    // The size of the copy as sent (enciphered where it is), and the full path.
    EXPECT_EQ(r.params.value("filesize"), QString::number(r.fileBytes.size()));
    EXPECT_TRUE(QString::fromUtf8(r.fileName).endsWith("/" + names[i]));
    EXPECT_TRUE(QFileInfo(QString::fromUtf8(r.fileName)).isAbsolute());
  }
  EXPECT_EQ(openSealed(files[1].fileBytes), "second log\n");
  EXPECT_EQ(openSealed(files[2].fileBytes), "Signal: SIGSEGV\n");
  EXPECT_EQ(files[3].fileBytes, "what the user wrote");  // notices go unchanged

  const QByteArray indexPlain = openSealed(files[0].fileBytes);
  EXPECT_LT(indexPlain.size(), files[0].fileBytes.size());
  const auto index = indexEntries(indexPlain);
  const QMap<QString, QString> expected{{"Guid", guid},
                                        {"Pid", "3571"},
                                        {"Version", "2.0"},
                                        {"ErrorType", "Hang"},
                                        {"ClientSign", "CLIENT-7"},
                                        {"ExFileNum", "1"},
                                        {"HaveCrashFile", "1"},
                                        {"HaveNoticeFile", "1"},
                                        {"ResourceFileNum", "4"},
                                        {"UserEmail", "user@example.test"},
                                        {"UserType", "1"},
                                        {"ErrorUnixTime", files[0].params.value("time")}};
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_EQ(index.value(it.key()), it.value()) << it.key().toStdString();
  EXPECT_TRUE(index.contains("IP") && index.contains("Language") && index.contains("System"));

  // Only the file at the limit is queued, to the report's own remote folder.
  const auto queued = world.queued();
  ASSERT_EQ(queued.size(), 1);
  EXPECT_EQ(queued[0].source, atLimit);
  EXPECT_TRUE(QRegularExpression("^ResourceFile/3571/2\\.0/\\d{6}/\\d{8}/" + guid + "$")
                  .match(queued[0].target)
                  .hasMatch())
      << queued[0].target.toStdString();
  EXPECT_EQ(AssistWorld::workingCopies().join('|').toStdString(), "");
}

TEST(AssistReportTest, ARefusedIndexLeavesNoCopiesBehindAndSendsNothingMore) {
  AssistWorld world;
  world.api->setRefusedFileType("index");
  const QString log = writeFile(world, "a.log", "log");
  const QString crash = writeFile(world, "a.crash", "crash");
  const QString notice = writeFile(world, "a.txt", "notice");
  const QString attached = writeFile(world, "a.bin", "attached");
  OVUserAssistantService::share().postLogDataWithProductID(
      3571, "2.0", QStringList{log}, crash, QStringList{attached}, QStringList{notice}, "E", "", 2);
  ASSERT_TRUE(OVUserAssistantService::share().waitUntilIdle(60000));
  const auto requests = world.api->requests();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].params.value("file_type"), "index");
  // No copy of the refused report stays behind, unsent for ever.
  EXPECT_EQ(AssistWorld::workingCopies().join('|').toStdString(), "");
  EXPECT_TRUE(world.queued().isEmpty());
  // The sources are the client's: untouched.
  for (const QString& p : {log, crash, notice, attached}) EXPECT_TRUE(QFileInfo::exists(p));
}

TEST(AssistReportTest, ErrorDataNotAllowedSendsNothingAndCopiesNothing) {
  AssistWorld world;
  world.api->setAccess("", "", "", "",
                       {{{"product_id", "3571"}, {"version_name", "2.0"}, {"CutDown", "0"}}});
  OVUserAssistantService::loadACLForProduct(3571, "2.0");
  const QString log = writeFile(world, "a.log", "log");
  OVUserAssistantService::share().postLogDataWithProductID(3571, "2.0", QStringList{log}, "",
                                                           std::nullopt, std::nullopt, "E", "", 2);
  ASSERT_TRUE(OVUserAssistantService::share().waitUntilIdle(60000));
  EXPECT_EQ(world.api->requests().size(), 1);  // only the access request
  EXPECT_EQ(AssistWorld::workingCopies().join('|').toStdString(), "");
}

TEST(AssistReportTest, TheClientsCallReturnsAtOnceWhileTheServerStalls) {
  AssistWorld world;
  world.api->setFault(FakeUserAssistantApi::Fault::Stall, 60000);
  // Each report's request is held until it times out, seconds after the
  // call that queued it.
  OVUserAssistantErrorLogService::setRequestTimeoutMsForTesting(3000);
  const QString log = writeFile(world, "a.log", "log");
  const QString crash = writeFile(world, "a.crash", "crash");
  bool known = false;
  for (int round = 0; round < 2; ++round) {
    OVHPUserAssistantHelper::share().performSelector(
        "postLogDataWithProductID:productVersion:logs:crashReport:resource:"
        "notice:errorType:"
        "byUser:ofUserType:",
        {"3571", "2.0", log, crash, "", "", "E", "", "2"}, &known);
    // The call returned with its report still under way.
    EXPECT_FALSE(OVUserAssistantService::share().waitUntilIdle(0))
        << "the call waited for the report";
    EXPECT_TRUE(known);
  }
  ASSERT_TRUE(world.api->waitForRequests(1));
  // The two reports end within their time-outs; the second's index went out
  // too.
  ASSERT_TRUE(OVUserAssistantService::share().waitUntilIdle(60000));
  const auto requests = world.api->requests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_NE(requests[0].params.value("guid"), requests[1].params.value("guid"));
  EXPECT_EQ(AssistWorld::workingCopies().join('|').toStdString(), "");
}

TEST(AssistReportTest, TheIndexNeedsAGuidAndMissingSourcesAreSkipped) {
  AssistWorld world;
  EXPECT_TRUE(
      OVUserAssistantErrorLogService::buildIndexFileWithDictionary({{"Pid", "1"}}).isEmpty());
  const QString path =
      OVUserAssistantErrorLogService::buildIndexFileWithDictionary({{"Guid", "G-1"}, {"Pid", "1"}});
  EXPECT_EQ(path, OVUserAssistantErrorLogService::workFolder("Indexs") + "/G-1.xml");
  const auto entries = indexEntries(openSealed(testsupport::readFile(path)));
  EXPECT_EQ(entries.value("Guid"), "G-1");
  EXPECT_EQ(entries.value("Pid"), "1");
  const QString n = writeFile(world, "n.txt", "n");
  EXPECT_EQ(OVUserAssistantErrorLogService::backupNoticeFiles({world.path("none"), "", n}, "G-1"),
            QStringList{OVUserAssistantErrorLogService::workFolder("Notices") + "/G-1_2.feedback"});
  EXPECT_TRUE(
      OVUserAssistantErrorLogService::backupCrashReport(world.path("none"), "G-1").isEmpty());
  EXPECT_FALSE(
      OVUserAssistantErrorLogService::postFile(world.path("none"), QUrl(world.api->rootUrl())));
}

TEST(AssistReportTest, AttachedFilesOfOneNameArriveWholeUnderNamesOfTheirOwn) {
  AssistWorld world;
  testsupport::FtpServerFixture ftp;
  ASSERT_TRUE(ftp.isRunning());
  // The service's own FTP queue, with the account of the access settings.
  OVUserAssistantErrorLogService::setResourceQueue({});
  OVUserAssistantService::share().resetForTesting();
  world.api->setAccess("on", ftp.host(), ftp.user(), ftp.password(),
                       {{{"product_id", "3571"}, {"version_name", "2.0"}}});
  OVUserAssistantService::loadACLForProduct(3571, "2.0");
  // Same name, different folders; the second longer, as a resumed upload
  // would take it for the rest of the first.
  const QByteArray first(3000, 'A');
  const QByteArray second = QByteArray(3000, 'B') + QByteArray(5000, 'C');
  const QByteArray third(700, 'D');
  const QString a = writeFile(world, "a/log.txt", first);
  const QString b = writeFile(world, "b/log.txt", second);
  const QString c = writeFile(world, "c/LOG.TXT", third);
  ASSERT_TRUE(OVUserAssistantService::share().postLogDataWithProductID(
      3571, "2.0", std::nullopt, "", QStringList{a, b, c}, std::nullopt, "E", "", 2));
  ASSERT_TRUE(OVUserAssistantService::share().waitUntilIdle(60000));
  const QString guid = world.api->requests().last().params.value("guid");

  QMap<QString, QByteArray> arrived;
  const bool done = testsupport::waitFor(
      [&] {
        arrived.clear();
        QDirIterator it(ftp.root(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
          const QString path = it.next();
          if (QFileInfo(path).dir().dirName() == guid)
            arrived.insert(QFileInfo(path).fileName(), testsupport::readFile(path));
        }
        OVUserAssitantResUploadManager* queue =
            OVUserAssistantService::share().errorLogService().uploadManager();
        return arrived.size() == 3 && queue && queue->tasks().isEmpty();
      },
      120000);
  EXPECT_TRUE(done) << qPrintable(QStringList(arrived.keys()).join(" | "));
  EXPECT_EQ(arrived.value("log.txt"), first);
  EXPECT_EQ(arrived.value("log (2).txt"), second);
  EXPECT_EQ(arrived.value("LOG (3).TXT"), third);
  EXPECT_TRUE(ftp.commandsNamed("APPE").isEmpty()) << qPrintable(ftp.commands().join(" | "));
}

// The permission bits and owner of path itself (a link is not followed).
struct Mode {
  bool exists = false;
  bool link = false;
  uid_t owner = 0;
  mode_t bits = 0;
};
Mode modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {true, S_ISLNK(st.st_mode), st.st_uid, mode_t(st.st_mode & 07777)};
}

// Restores the process's umask when it goes.
struct UmaskGuard {
  explicit UmaskGuard(mode_t mask) : old(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old); }
  mode_t old;
};

TEST(AssistReportTest, WorkingCopiesAreTheUsersAloneWhateverWasPlantedInTheTempFolder) {
  // The widest umask: what the copies' modes are is the service's own doing.
  UmaskGuard mask(0);
  enum class Planted { Nothing, OwnOpenFolder, LinkToAnotherFolder, AnotherUsersFolder };
  const Planted cases[] = {Planted::Nothing, Planted::OwnOpenFolder, Planted::LinkToAnotherFolder,
                           Planted::AnotherUsersFolder};
  bool notRun = false;
  for (const Planted planted : cases) {
    SCOPED_TRACE(int(planted));
    if (planted == Planted::AnotherUsersFolder && ::geteuid() != 0) {
      notRun = true;  // making another user's folder needs root
      continue;
    }
    AssistWorld world;
    const QString shared = QDir::tempPath() + "/UserAssistant";
    const QString elsewhere = world.path("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    if (planted == Planted::OwnOpenFolder) {
      ASSERT_TRUE(QDir().mkpath(shared + "/ErrorLog/Logs"));
      for (const QString& p : {shared, shared + "/ErrorLog", shared + "/ErrorLog/Logs"})
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0755), 0);
    } else if (planted == Planted::LinkToAnotherFolder) {
      ASSERT_TRUE(QFile::link(elsewhere, shared));
    } else if (planted == Planted::AnotherUsersFolder) {
      ASSERT_TRUE(QDir().mkdir(shared));
      ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
      ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
    }
    const QString log = writeFile(world, "app.log", "log with user@example.test\n");
    const QString crash = writeFile(world, "app.crash", "crash\n");
    const QString notice = writeFile(world, "notice.txt", "notice");
    QStringList copies = OVUserAssistantErrorLogService::backupLogFiles({log}, "G-5");
    copies << OVUserAssistantErrorLogService::backupCrashReport(crash, "G-5");
    copies << OVUserAssistantErrorLogService::backupNoticeFiles({notice}, "G-5");
    copies << OVUserAssistantErrorLogService::buildIndexFileWithDictionary(
        {{"Guid", "G-5"}, {"UserEmail", "user@example.test"}});
    ASSERT_EQ(copies.size(), 4);
    for (const QString& copy : copies) {
      SCOPED_TRACE(copy.toStdString());
      ASSERT_FALSE(copy.isEmpty());
      const Mode file = modeOf(copy);
      EXPECT_TRUE(file.exists);
      EXPECT_EQ(file.owner, ::geteuid());
      EXPECT_EQ(file.bits, mode_t(0600));
      // Every folder from the copy's own up to the root of the working
      // folders: the user's, closed to others, none of them a link.
      QDir dir = QFileInfo(copy).dir();
      for (int level = 0; level < 3; ++level, dir.cdUp()) {
        const Mode folder = modeOf(dir.path());
        EXPECT_FALSE(folder.link) << dir.path().toStdString();
        EXPECT_EQ(folder.owner, ::geteuid()) << dir.path().toStdString();
        EXPECT_EQ(folder.bits, mode_t(0700)) << dir.path().toStdString();
      }
      EXPECT_EQ(QFileInfo(copy).canonicalFilePath(), copy);
    }
    // Nothing went through the planted link or into the other user's folder.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    if (planted == Planted::AnotherUsersFolder) {
      EXPECT_TRUE(QDir(shared).isEmpty());
    }
    const bool sharedIsUsable = planted == Planted::Nothing || planted == Planted::OwnOpenFolder;
    EXPECT_EQ(copies.first().startsWith(shared + "/ErrorLog/Logs/"), sharedIsUsable);
    EXPECT_EQ(copies.first().startsWith(shared + "/"), sharedIsUsable);
  }
  if (notRun) GTEST_SKIP() << "another user's folder was not tried: not run as root";
}

TEST(AssistReportTest, ABigLogIsCopiedAsItsNewestEnd) {
  AssistWorld world;
  const qint64 limit = OVUserAssistantErrorLogService::kMaxLogCopyBytes;
  QByteArray bytes(limit + 4096, 'o');
  for (qint64 i = 0; i < limit; i += 997) bytes[4096 + i] = char('a' + (i / 997) % 26);
  bytes.replace(0, 7, "OLDEST\n");
  bytes.replace(bytes.size() - 7, 7, "NEWEST\n");
  const QString log = writeFile(world, "big.log", bytes);
  const QStringList copies = OVUserAssistantErrorLogService::backupLogFiles({log}, "G-9");
  ASSERT_EQ(copies.size(), 1);
  const QByteArray plain = openSealed(testsupport::readFile(copies.first()));
  ASSERT_EQ(plain.size(), limit);
  EXPECT_TRUE(plain == bytes.right(limit));
  EXPECT_TRUE(plain.endsWith("NEWEST\n"));
}

TEST(AssistReportTest, TheClientsSelectorSplitsItsListsAndNumbersTheCopies) {
  AssistWorld world;
  const QString a = writeFile(world, "a.log", "A");
  const QString b = writeFile(world, "b.log", "B");
  const QString n = writeFile(world, "n.txt", "N");
  bool known = false;
  OVHPUserAssistantHelper::share().performSelector(
      "postLogDataWithProductID:productVersion:logs:crashReport:resource:"
      "notice:errorType:"
      "byUser:ofUserType:",
      {"3571", "2.0", a + OVHPUserAssistantHelper::kPathSeparator + b, "", "", n, "E", "u", "2"},
      &known);
  ASSERT_TRUE(known);
  ASSERT_TRUE(OVUserAssistantService::share().waitUntilIdle(60000));
  const auto requests = world.api->requests();
  ASSERT_EQ(requests.size(), 4);
  const QString guid = requests[0].params.value("guid");
  const QStringList expected{guid + ".xml", guid + "_0.log", guid + "_1.log", guid + "_0.feedback"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(requests[i].params.value("file_name"), expected[i]);
  EXPECT_EQ(openSealed(requests[1].fileBytes), "A");
  EXPECT_EQ(openSealed(requests[2].fileBytes), "B");
  const auto index = indexEntries(openSealed(requests[0].fileBytes));
  EXPECT_EQ(index.value("ExFileNum"), "2");
  EXPECT_EQ(index.value("HaveCrashFile"), "0");
  EXPECT_EQ(index.value("UserType"), "2");
}

}  // namespace
