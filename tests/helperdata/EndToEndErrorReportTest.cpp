// Error reports through the running helper program: a client's report
// reaches the user-assistant API index first, its attached file goes by FTP
// to the account of the access settings and arrives whole; a stalled server
// never holds up the channel; the test observer hears the services' events
// only when the helper is set up for it and listens.

#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include "AssistTestSupport.h"
#include "EndToEndTestEnv.h"
#include "FakePlatformService.h"
#include "FtpServerFixture.h"
#include "OVHPConfig.h"
#include "OVUserAssistantUtility.h"

using namespace endtoend;
using assisttest::openSealed;
using testsupport::FakePlatformService;
using testsupport::FakeUserAssistantApi;
using testsupport::FtpServerFixture;

namespace {

const QString kSeparator = QStringLiteral("?????file-path-seperate?????");
const QString kReport = QStringLiteral(
    "postLogDataWithProductID:productVersion:logs:crashReport:resource:notice:errorType:"
    "byUser:ofUserType:");

QString taskFile() {
  return platform::Paths::applicationSupport() + "/zadovizo/Helper/res-upload-tasks-data.dat";
}

class EndToEndReport : public HelperRun {
 protected:
  EndToEndReport()
      : api(QString::fromLatin1(OVUserAssistantService::kApiKey),
            QString::fromLatin1(OVUserAssistantService::kApiFingerprint), &assisttest::sealForApi) {
    service.setFault(QStringLiteral("ads"), FakePlatformService::Fault::NotFound);
    helperapp::installFakeProduct(kClientId, "3571", "2.0", false);
  }
  // The platform service, the user-assistant API and the extra entries.
  QVariantMap helperInfo(const QVariantMap& extra = {}) const {
    QVariantMap info = service.infoPlistEntries();
    const QVariantMap assist = api.infoPlistEntries();
    for (auto it = assist.cbegin(); it != assist.cend(); ++it) info.insert(it.key(), it.value());
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) info.insert(it.key(), it.value());
    return info;
  }
  // The account of the access settings and the product version's limit.
  void offerAccount(
      const QList<QMap<QString, QString>>& infos = {
          {{"product_id", "3571"}, {"version_name", "2.0"}, {"ErrorLogResourceSize", "6"}}}) {
    api.setAccess("on", ftp.host(), ftp.user(), ftp.password(), infos);
  }
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = testsupport::homeDir() + "/client/" + name;
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    return path;
  }
  QList<FakeUserAssistantApi::Request> fileRequests(const QString& type = QString()) const {
    QList<FakeUserAssistantApi::Request> out;
    for (const auto& r : api.requests())
      if (r.params.value("m") == "upload" &&
          (type.isEmpty() || r.params.value("file_type") == type))
        out << r;
    return out;
  }
  // The attached file has arrived whole and left the queue.
  bool waitForAttachment(const QString& name, qint64 size, int timeoutMs = 180000) {
    return testsupport::waitFor(
        [&] {
          const QString found = findFile(ftp.root(), name);
          return !found.isEmpty() && QFileInfo(found).size() == size &&
                 !QFileInfo::exists(taskFile());
        },
        timeoutMs);
  }

  FtpServerFixture ftp;
  FakePlatformService service;
  FakeUserAssistantApi api;
};

TEST_F(EndToEndReport, TwoLogsACrashReportAndAnAttachmentArriveIndexFirstTheAttachmentByFtp) {
  ASSERT_TRUE(ftp.isRunning());
  offerAccount();
  startHelper(helperInfo());
  announceClient("3571", "2.0");
  ASSERT_TRUE(api.waitForRequests(1, 60000));  // the access settings
  EXPECT_EQ(api.requests()[0].params.value("m"), "download");

  const QString log0 = write("first.log", "first log\n");
  const QString log1 = write("second.log", "second log\n");
  const QString crash = write("razodev.crash", "Exception Type: SIGSEGV\n");
  const QByteArray attachment = randomBytes(5 << 20, 77);
  const QString attached = write("screen capture #1.mov", attachment);
  ASSERT_EQ(call("OVHPUserAssistantHelper", kReport,
                 {"3571", "2.0", log0 + kSeparator + log1, crash, attached, "", "Hang",
                  "user@example.test", "1"}),
            OVHPEventConnection::Status::Ok);
  ASSERT_TRUE(waitForAttachment("screen capture #1.mov", attachment.size()))
      << helperLog().toStdString();
  ASSERT_TRUE(testsupport::waitFor([&] { return fileRequests().size() >= 4; }, 60000));

  const auto files = fileRequests();
  ASSERT_EQ(files.size(), 4);
  const QString guid = files[0].params.value("guid");
  const QStringList types{"index", "log", "log", "crash"};
  const QStringList names{guid + ".xml", guid + "_0.log", guid + "_1.log", guid + ".crash"};
  for (int i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(names[i].toStdString());
    EXPECT_TRUE(files[i].vcOk);
    EXPECT_TRUE(files[i].multipartOk);
    EXPECT_EQ(files[i].params.value("guid"), guid);
    EXPECT_EQ(files[i].params.value("file_type"), types[i]);
    EXPECT_EQ(files[i].params.value("file_name"), names[i]);
    EXPECT_EQ(files[i].params.value("filesize"), QString::number(files[i].fileBytes.size()));
  }
  const QByteArray index = openSealed(files[0].fileBytes);
  EXPECT_TRUE(index.contains("<ResourceFileNum>1</ResourceFileNum>")) << index.constData();
  EXPECT_TRUE(index.contains("<ExFileNum>2</ExFileNum>")) << index.constData();
  EXPECT_TRUE(index.contains("<HaveCrashFile>1</HaveCrashFile>")) << index.constData();
  EXPECT_EQ(openSealed(files[1].fileBytes), "first log\n");
  EXPECT_EQ(openSealed(files[2].fileBytes), "second log\n");
  EXPECT_EQ(openSealed(files[3].fileBytes), "Exception Type: SIGSEGV\n");

  // The attachment went by FTP only, into the report's own folder, whole.
  const QString remote =
      QDir(ftp.root()).relativeFilePath(findFile(ftp.root(), "screen capture #1.mov"));
  EXPECT_TRUE(QRegularExpression("^ResourceFile/3571/2\\.0/\\d{6}/\\d{8}/" + guid +
                                 "/screen capture #1\\.mov$")
                  .match(remote)
                  .hasMatch())
      << remote.toStdString();
  EXPECT_TRUE(ftp.bytesOf(remote) == attachment);
  EXPECT_FALSE(ftp.commandsNamed("STOR").isEmpty() && ftp.commandsNamed("APPE").isEmpty());
  for (const auto& r : api.requests())
    EXPECT_FALSE(r.params.value("file_name").contains("screen capture"));
  // The client's files are its own.
  for (const QString& p : {log0, log1, crash, attached}) EXPECT_TRUE(QFileInfo::exists(p));
}

TEST_F(EndToEndReport, TheChannelAnswersAtOnceWhileAnUploadStalls) {
  ASSERT_TRUE(ftp.isRunning());
  struct Case {
    const char* what;
    bool apiStalls;  // else the FTP server stops reading the attached file
  };
  for (const Case& c : {Case{"the API stalls", true}, Case{"the FTP server stalls", false}}) {
    SCOPED_TRACE(c.what);
    api.setFault(FakeUserAssistantApi::Fault::None);
    ftp.clearFaults();
    offerAccount();
    if (c.apiStalls)
      api.setFault(FakeUserAssistantApi::Fault::Stall, 120000);
    else
      ftp.stallUploadsAfter(256 << 10);
    const int before = api.requests().size();
    startHelper(helperInfo());
    announceClient("3571", "2.0");
    const QString name = QStringLiteral("stalled-%1.bin").arg(c.apiStalls ? "api" : "ftp");
    const QString attached = write(name, randomBytes(4 << 20, 5));
    const QString log = write("stalled.log", "log\n");
    const QStringList report{"3571", "2.0", log, "", attached, "", "E", "", "2"};
    if (!c.apiStalls) {
      ASSERT_EQ(call("OVHPUserAssistantHelper", kReport, report), OVHPEventConnection::Status::Ok);
    }
    // The stall has begun: the request hangs at the API, or the server
    // holds part of the file and reads no more.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          if (c.apiStalls) return api.requests().size() > before;
          const QString found = findFile(ftp.root(), name);
          return !found.isEmpty() && QFileInfo(found).size() >= (256 << 10);
        },
        120000))
        << helperLog().toStdString();

    // A report and a question on one connection, each answered while the
    // stall goes on. A call held by the stall would wait for all of it: the
    // API answers after two minutes, the FTP client gives up after a minute
    // without progress; here each call gives up after kCallMs, so a held
    // one takes all of that. A free channel still waits for what the
    // helper's main thread is doing when the call comes (the client's
    // announcement ends in state files saved with a sync and a failed
    // companion download put away): some tens of ms on a quiet machine,
    // about a second when other programs keep the disk and every core busy.
    constexpr int kCallMs = 10000;
    const qint64 helperPid = helperProcess().processId();
    const QList<qint64> took = offMain([&] {
      QList<qint64> out;
      OVHPEventConnection connection;
      if (connection.open(kHelperId, helperPid, 10000) != OVHPEventConnection::Status::Ok)
        return out;
      const QList<OVHPEventFrame::Request> requests{
          {"OVHPUserAssistantHelper", kReport, report, kClientId},
          {"OVHPHelperControl", "isAlive:prodeuctVersion:", {"3571", "2.0"}, kClientId},
          {"OVHPUploadByHelper", "productCollectStatus:version:", {"3571", "2.0"}, kClientId},
      };
      for (const auto& request : requests) {
        QElapsedTimer t;
        t.start();
        OVHPEventFrame::Reply reply;
        if (connection.call(request, &reply, kCallMs) != OVHPEventConnection::Status::Ok) break;
        out << t.elapsed();
      }
      return out;
    });
    ASSERT_EQ(took.size(), 3);
    for (qint64 ms : took) EXPECT_LT(ms, testsupport::stallBound(kCallMs));
    endHelper(/*kill=*/true);
  }
}

TEST_F(EndToEndReport, AnAttachmentCutByTheHelpersEndResumesWhenTheNextHelperSeesAClient) {
  ASSERT_TRUE(ftp.isRunning());
  struct Case {
    const char* what;
    bool kill;  // SIGKILL, else SIGTERM (a forced quit)
  };
  int round = 0;
  for (const Case& c : {Case{"killed", true}, Case{"quit", false}}) {
    SCOPED_TRACE(c.what);
    ++round;
    offerAccount();
    ftp.stallUploadsAfter(512 << 10);
    startHelper(helperInfo());
    announceClient("3571", "2.0");
    const QByteArray bytes = randomBytes(3 << 20, 41 + round);
    const QString name = QStringLiteral("cut by the end %1.bin").arg(round);
    const QString attached = write(name, bytes);
    ASSERT_EQ(call("OVHPUserAssistantHelper", kReport,
                   {"3571", "2.0", "", "", attached, "", "E", "", "2"}),
              OVHPEventConnection::Status::Ok);
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          const QString found = findFile(ftp.root(), name);
          return !found.isEmpty() && QFileInfo(found).size() >= (512 << 10);
        },
        120000))
        << helperLog().toStdString();
    const qsizetype appends = ftp.commandsNamed("APPE").size();
    if (c.kill) {
      endHelper(/*kill=*/true);
    } else {
      // A quit during a stalled transfer ends the transfer and the program
      // in good order.
      QElapsedTimer t;
      t.start();
      helperProcess().terminate();
      ASSERT_TRUE(helperProcess().waitForFinished(30000)) << helperLog().toStdString();
      EXPECT_EQ(helperProcess().exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(helperProcess().exitCode(), 0);
      EXPECT_LT(t.elapsed(), 20000);
    }
    ASSERT_TRUE(QFileInfo::exists(taskFile()));

    // The next helper resumes the task at its first client's start,
    // appending to what the server holds.
    ftp.clearFaults();
    startHelper(helperInfo());
    announceClient("3571", "2.0");
    ASSERT_TRUE(waitForAttachment(name, bytes.size())) << helperLog().toStdString();
    const QString remote = QDir(ftp.root()).relativeFilePath(findFile(ftp.root(), name));
    EXPECT_TRUE(ftp.bytesOf(remote) == bytes);
    EXPECT_EQ(ftp.commandsNamed("APPE").size(), appends + 1)
        << ftp.commands().join('\n').toStdString();
    endHelper();
  }
}

// The observer's end: a local socket in the helper's temporary folder that
// collects the lines it is sent.
class Observer {
 public:
  explicit Observer(const QString& folder) {
    const QString path = folder + "/" + OVUserAssistantUtility::kObserverName;
    QLocalServer::removeServer(path);
    listening_ = server_.listen(path);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      while (QLocalSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::readyRead, socket,
                         [this, socket] { buffer_ += socket->readAll(); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
          buffer_ += socket->readAll();
          socket->deleteLater();
        });
      }
    });
  }
  bool listening() const { return listening_; }
  QStringList lines() const { return QString::fromUtf8(buffer_).split('\n', Qt::SkipEmptyParts); }
  QStringList selectors() const {
    QStringList out;
    for (const QString& line : lines()) out << line.section(' ', 0, 0);
    return out;
  }
  bool heard(const QString& selector) const { return selectors().contains(selector); }

 private:
  QLocalServer server_;
  QByteArray buffer_;
  bool listening_ = false;
};

TEST_F(EndToEndReport, TheObserverHearsTheEventsOnlyInDemoModeAndWhenItListens) {
  ASSERT_TRUE(ftp.isRunning());
  struct Case {
    const char* what;
    bool demoMode;
    bool listens;
  };
  const Case cases[] = {
      {"demo mode, observer listening", true, true},
      {"demo mode, nobody listening", true, false},
      {"observer listening, no demo mode", false, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    ftp.clearFaults();
    api.setRefusedFileType(QString());
    // Error data of version 1.0 may not be sent; 2.0 may attach 6 MiB.
    offerAccount(
        {{{"product_id", "3571"}, {"version_name", "1.0"}, {"CutDown", "0"}},
         {{"product_id", "3571"}, {"version_name", "2.0"}, {"ErrorLogResourceSize", "6"}}});
    startHelper(helperInfo({{"DemoTestMode", c.demoMode}}));
    std::unique_ptr<Observer> observer;
    if (c.listens) {
      observer = std::make_unique<Observer>(helperTemp());
      ASSERT_TRUE(observer->listening());
    }
    // Waits for what the observer should hear, when it should hear it.
    auto hears = [&](const QString& selector) {
      if (!c.demoMode || !c.listens) return true;
      return testsupport::waitFor([&] { return observer->heard(selector); }, 60000);
    };
    announceClient("3571", "1.0");
    announceClient("3571", "2.0");
    const QString log = write("observed.log", "log\n");

    // Not allowed: refused before anything is sent.
    ASSERT_EQ(
        call("OVHPUserAssistantHelper", kReport, {"3571", "1.0", log, "", "", "", "E", "", "2"}),
        OVHPEventConnection::Status::Ok);
    EXPECT_TRUE(hears("errorLogUploadDidFaile:"));
    // The index refused.
    const int indexesBefore = fileRequests("index").size();
    api.setRefusedFileType("index");
    ASSERT_EQ(
        call("OVHPUserAssistantHelper", kReport, {"3571", "2.0", log, "", "", "", "E", "", "2"}),
        OVHPEventConnection::Status::Ok);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return fileRequests("index").size() > indexesBefore; }, 60000));
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
          return !c.demoMode || !c.listens ||
                 observer->lines().contains("errorLogUploadDidFaile: 1");
        },
        60000));
    api.setRefusedFileType(QString());
    // Sent, its attachment refused by the FTP server at first, then taken
    // after the next client start.
    ftp.refuseLogin(true);
    const QString name = QStringLiteral("observed-%1.bin").arg(round);
    const QByteArray bytes = randomBytes(300 << 10, round);
    const QString attached = write(name, bytes);
    ASSERT_EQ(call("OVHPUserAssistantHelper", kReport,
                   {"3571", "2.0", log, "", attached, "", "E", "", "2"}),
              OVHPEventConnection::Status::Ok);
    EXPECT_TRUE(hears("uploadTaskDidFaile:"));
    ftp.refuseLogin(false);
    announceClient("3571", "2.0");
    ASSERT_TRUE(waitForAttachment(name, bytes.size())) << helperLog().toStdString();
    EXPECT_TRUE(ftp.bytesOf(QDir(ftp.root()).relativeFilePath(findFile(ftp.root(), name))) ==
                bytes);

    if (c.demoMode && c.listens) {
      EXPECT_TRUE(hears("uploadTaskDidFinish:"));
      const QStringList lines = observer->lines();
      const QStringList selectors = observer->selectors();
      EXPECT_EQ(lines.value(0), "errorLogUploadDidFaile: 0") << lines.join('\n').toStdString();
      EXPECT_EQ(lines.value(1), "errorLogUploadDidFaile: 1") << lines.join('\n').toStdString();
      const auto indexes = fileRequests("index");
      EXPECT_TRUE(lines.contains("errorLogDidUploadAs: " + indexes.last().params.value("guid")))
          << lines.join('\n').toStdString();
      // The task's events, each naming the attached file: the failure before
      // the list loaded at the next client start, the finish last.
      for (const QString s :
           {"uploadTaskDidAdd:", "uploadTaskDidStart:", "uploadTaskDidFaile:",
            "uploadTasksDidLoad:", "uploadTaskDidProgress:", "uploadTaskDidFinish:"}) {
        const qsizetype i = selectors.indexOf(s);
        ASSERT_GE(i, 0) << s.toStdString() << "\n" << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[i].endsWith(" " + attached)) << lines[i].toStdString();
      }
      EXPECT_LT(selectors.indexOf("uploadTaskDidFaile:"), selectors.indexOf("uploadTasksDidLoad:"));
      EXPECT_LT(selectors.indexOf("uploadTaskDidFaile:"),
                selectors.lastIndexOf("uploadTaskDidProgress:"));
      EXPECT_EQ(selectors.lastIndexOf(QRegularExpression("^uploadTaskDid.*")),
                selectors.indexOf("uploadTaskDidFinish:"));
      EXPECT_TRUE(lines.filter("uploadTaskDidFinish:")
                      .value(0)
                      .contains(QStringLiteral(" %1 ").arg(bytes.size())));
    } else if (c.listens) {
      EXPECT_TRUE(observer->lines().isEmpty()) << observer->lines().join('\n').toStdString();
    }
    endHelper();
  }
}

}  // namespace
