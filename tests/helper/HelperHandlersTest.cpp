// The helper's event handlers, called through the real channel by the
// program's own client ("zivezoz-helper --call"), served by this process.

#include <gtest/gtest.h>

#include <QDate>
#include <QDomDocument>
#include <QProcess>

#include "HelperAppTestEnv.h"
#include "LoopbackHttpServer.h"
#include "MainController.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPConfig.h"
#include "OVHPConnectedCount.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPHelperControl.h"
#include "OVHPProductManager.h"
#include "OVHPTipManager.h"
#include "OVHPUserAssistantHelper.h"
#include "StandInLog.h"
#include "UserDefaults.h"

namespace {

struct CallResult {
  int code = -1;
  QString out;
  QString err;
};

struct HelperHandlersTest : ::testing::Test {
  // The platform service: every request is answered "open".
  testsupport::LoopbackHttpServer service{[](const testsupport::HttpRequest&) {
    testsupport::HttpResponse r;
    r.body = "<?xml version=\"1.0\"?><root><status>1</status></root>";
    return r;
  }};
  std::unique_ptr<MainController> ctrl;
  int quits = 0;
  QStringList standIns;

  void SetUp() override {
    helperapp::useHelperBundle({{"Service URL", service.url().toString()},
                                {"FTP Service URL", service.url().toString()},
                                {"Org Sevice URL", true}});
    ctrl = std::make_unique<MainController>();
    ctrl->setTerminator([this] { ++quits; });
    ctrl->awakeFromNib();
    ASSERT_TRUE(OVHPAppleEventProcesser::share().isRegistered());
    StandInLog::setObserverForTesting(
        [this](const QString& service, const QString& operation, const QStringList& args) {
          standIns << service + " " + operation + " " + args.join(" ");
        });
  }
  void TearDown() override {
    StandInLog::setObserverForTesting({});
    ctrl.reset();
  }

  // One call by the program's client while this process serves.
  CallResult call(const QStringList& args) {
    QProcess p;
    p.start(helperapp::builtHelperFolder() + "/zivezoz-helper", QStringList{"--call"} + args);
    if (!p.waitForStarted(20000)) return {};
    testsupport::waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000);
    CallResult r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }
  QString reply(const QStringList& args) {
    const CallResult r = call(args);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.out.chopped(r.out.endsWith('\n') ? 1 : 0);
  }
  // The service requests of one kind ("m=init", "m=status") so far.
  QList<testsupport::HttpRequest> serviceRequests(const QByteArray& kind) const {
    QList<testsupport::HttpRequest> out;
    for (const testsupport::HttpRequest& r : service.requests())
      if (r.path.contains(kind)) out << r;
    return out;
  }
  QString dayFile(const QString& pid, const QString& ver) {
    return OVHPConfig::currentDataRoom() + "/" + pid + "/" + ver + "/data/" +
           QDate::currentDate().toString("yy.MM.dd") + ".xml";
  }
};

const char kCollect[] = "collectData:version:collectionType:target:keyID:value:";

TEST_F(HelperHandlersTest, CountsOfTheFiveTypesReachTheirRecords) {
  struct Case {
    QString type, target, key, value;
    QString expect;  // in the day file or the target's text file; "" = nothing recorded
  };
  const QList<Case> cases = {
      {"1", "", "OldCommon", "", "<OldCommon>1</OldCommon>"},
      {"1", "Menu", "OldAuto", "", "<OldAuto>1</OldAuto>"},
      {"3", "", "NewCommon", "", "type=\"predefine\""},
      {"4", "Failed", "NewAuto", "", "type=\"automatical\""},
      {"6", "", "Nothing6", "", ""},
      {"", "", "NothingEmpty", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(
        reply({"OVHPUploadByHelper", kCollect, "3571", "2.0", c.type, c.target, c.key, c.value})
            .isEmpty());
  EXPECT_TRUE(
      reply({"OVHPUploadByHelper", kCollect, "3571", "2.0", "5", "Notes", "", "hello"}).isEmpty());
  OVHPDataAutoSaveQueue::share().forceSaveAndRelease();
  const QString day = QString::fromUtf8(testsupport::readFile(dayFile("3571", "2.0")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    if (c.expect.isEmpty())
      EXPECT_FALSE(day.contains(c.key));
    else
      EXPECT_TRUE(day.contains(c.expect) && day.contains(c.key)) << day.toStdString();
  }
  QDomDocument doc;
  EXPECT_TRUE(doc.setContent(day)) << "the day file parses";
  const QString notes = OVHPConfig::currentDataRoom() + "/3571/2.0/custom/Notes/" +
                        QDate::currentDate().toString("yy.MM.dd") + ".txt";
  EXPECT_EQ(testsupport::readFile(notes), "hello");
}

TEST_F(HelperHandlersTest, TheCollectSwitchStopsRecordingAndIsAnswered) {
  EXPECT_EQ(reply({"OVHPUploadByHelper", "productCollectStatus:version:", "3571", "2.0"}), "1");
  for (const auto& [status, expect] :
       QList<QPair<QString, QString>>{{"NO", "0"}, {"YES", "1"}, {"0", "0"}, {"true", "1"}}) {
    SCOPED_TRACE(status.toStdString());
    reply({"OVHPUploadByHelper", "setProductCollectStatus:version:status:", "3571", "2.0", status});
    EXPECT_EQ(reply({"OVHPUploadByHelper", "productCollectStatus:version:", "3571", "2.0"}),
              expect);
  }
  reply({"OVHPUploadByHelper", "setProductCollectStatus:version:status:", "3571", "2.0", "NO"});
  reply({"OVHPUploadByHelper", kCollect, "3571", "2.0", "3", "", "WhileOff", ""});
  OVHPDataAutoSaveQueue::share().forceSaveAndRelease();
  EXPECT_FALSE(testsupport::readFile(dayFile("3571", "2.0")).contains("WhileOff"));
  // Another version of the product keeps its own switch.
  EXPECT_EQ(reply({"OVHPUploadByHelper", "productCollectStatus:version:", "3571", "2.1"}), "1");
}

TEST_F(HelperHandlersTest, StartAndStopCountClientsAndTheLastStopQuits) {
  EXPECT_TRUE(reply({"OVHPHelperControl", "start:prodeuctVersion:processId:", "3571", "2.0", "77"})
                  .isEmpty());
  EXPECT_EQ(OVHPHelperControl::productConnectedCount(), 1);
  // A start queues the init request (for a later product) before the status
  // check: once the check arrived, an init would have too.
  ASSERT_TRUE(testsupport::waitFor([&] { return serviceRequests("m=status").size() >= 1; }));
  EXPECT_TRUE(serviceRequests("m=init").isEmpty())
      << "the first product sends no second init request";
  reply({"OVHPHelperControl", "start:prodeuctVersion:processId:", "4000", "1.0", "78"});
  EXPECT_EQ(OVHPHelperControl::productConnectedCount(), 2);
  ASSERT_TRUE(testsupport::waitFor([&] { return serviceRequests("m=status").size() >= 2; }));
  EXPECT_EQ(serviceRequests("m=init").size(), 1);

  const QString room = OVHPConfig::currentDataRoom();
  reply({"OVHPHelperControl", "stop:prodeuctVersion:", "4000", "1.0"});
  EXPECT_EQ(OVHPHelperControl::productConnectedCount(), 1);
  EXPECT_EQ(OVHPConfig::currentDataRoom(), room) << "rooms swap only when the last one stops";
  testsupport::waitFor([&] { return quits > 0; }, 500);
  EXPECT_EQ(quits, 0);
  // The stopped product's suite page is the error page at 560 x 455.
  EXPECT_EQ(reply({"OVHPUploadByHelper", "regSuiteInfo:version:", "4000", "1.0"}),
            OVHPConfig::netConnectErrorPath() + "###560###455");

  reply({"OVHPHelperControl", "stop:prodeuctVersion:", "3571", "2.0"});
  EXPECT_EQ(OVHPHelperControl::productConnectedCount(), 0);
  EXPECT_EQ(OVHPConfig::lastDataRoom(), room) << "the filled room waits for upload";
  ASSERT_TRUE(testsupport::waitFor([&] { return quits > 0; }));
  EXPECT_FALSE(OVHPHelperControl::isForceQuit());
}

TEST_F(HelperHandlersTest, AStopDropsTheRecordsOnlyWhenTheServerSwitchIsOff) {
  for (const bool serverOn : {true, false}) {
    SCOPED_TRACE(serverOn ? "server on" : "server off");
    const QString ver = serverOn ? "2.0" : "2.1";
    OVHPConfig::setProductCollectStatusByServer("3571", ver, serverOn);
    reply({"OVHPHelperControl", "start:prodeuctVersion:processId:", "3571", ver, "77"});
    // A second client keeps the rooms where they are.
    reply({"OVHPHelperControl", "start:prodeuctVersion:processId:", "4000", "1.0", "78"});
    reply({"OVHPUploadByHelper", kCollect, "3571", ver, "3", "", "Kept", ""});
    const QString current = OVHPConfig::currentDataRoom() + "/3571/" + ver;
    const QString last = OVHPConfig::lastDataRoom() + "/3571/" + ver;
    QDir().mkpath(last);
    reply({"OVHPHelperControl", "stop:prodeuctVersion:", "3571", ver});
    EXPECT_EQ(testsupport::readFile(dayFile("3571", ver)).contains("Kept"), serverOn);
    EXPECT_EQ(QFileInfo::exists(current), serverOn);
    EXPECT_EQ(QFileInfo::exists(last), serverOn);
    reply({"OVHPHelperControl", "stop:prodeuctVersion:", "4000", "1.0"});
    quits = 0;
  }
}

TEST_F(HelperHandlersTest, TheLastStopDoesNotQuitWhileAProductWantsTips) {
  helperapp::installFakeProduct("com.zadovizo.tipper", "4000", "1.0", true);
  reply({"OVHPHelperControl", "start:prodeuctVersion:processId:", "4000", "1.0", "78"});
  reply({"OVHPHelperControl", "stop:prodeuctVersion:", "4000", "1.0"});
  testsupport::waitFor([&] { return quits > 0; }, 1000);
  EXPECT_EQ(quits, 0);
}

TEST_F(HelperHandlersTest, ExitHelperForcesTheQuitAndSavesFirst) {
  reply({"OVHPUploadByHelper", kCollect, "3571", "2.0", "3", "", "BeforeExit", ""});
  reply({"OVHPHelperControl", "exitHelper:productVersion:", "3571", "2.0"});
  EXPECT_TRUE(testsupport::readFile(dayFile("3571", "2.0")).contains("BeforeExit"));
  EXPECT_TRUE(OVHPHelperControl::isForceQuit());
  ASSERT_TRUE(testsupport::waitFor([&] { return quits > 0; }));
}

TEST_F(HelperHandlersTest, QuestionsAreAnsweredAsClientsExpect) {
  EXPECT_EQ(reply({"OVHPHelperControl", "isServerOpen:prodeuctVersion:", "3571", "2.0"}), "1");
  OVHPConfig::settingSetServerOpen(false);
  EXPECT_EQ(reply({"OVHPHelperControl", "isServerOpen:prodeuctVersion:", "3571", "2.0"}), "0");
  EXPECT_TRUE(reply({"OVHPHelperControl", "isAlive:prodeuctVersion:", "3571", "2.0"}).isEmpty());

  const QString page = OVHPConfig::netConnectErrorPath();
  ASSERT_TRUE(page.endsWith("/mac.html")) << page.toStdString();
  EXPECT_EQ(reply({"OVHPUploadByHelper", "netErrorPagePath:version:", "3571", "2.0"}), page);
  EXPECT_EQ(reply({"OVHPUploadByHelper", "regSuiteInfo:version:", "9999", "1.0"}),
            page + "###344###400");

  EXPECT_EQ(reply({"OVHPGetDataByHelper", "clientIDFormHelper"}), OVHPConfig::clientID());
  EXPECT_EQ(reply({"OVHPGetDataByHelper", "isNotFirstStart"}), "0");
  platform::UserDefaults::standard().setBool(true, "Not First Start");
  EXPECT_EQ(reply({"OVHPGetDataByHelper", "isNotFirstStart"}), "1");

  reply({"OVHPHelperControl", "setTipsEnable:tipsEnable:", "3571", "NO"});
  EXPECT_EQ(OVHPTipManager::share().tipsEnableDict().value("3571"), "NO");
}

TEST_F(HelperHandlersTest, LaterFeaturesAreAskedWithTheClientsValues) {
  struct Case {
    QStringList call;
    QString standIn;
  };
  const QList<Case> cases = {
      {{"OVHPHelperControl", "show:prodeuctVersion:", "3571", "2.0"},
       "OVHPWebCommunicateDelegateImpl showMainWindow YES"},
      {{"OVHPHelperControl", "hide:prodeuctVersion:", "3571", "2.0"},
       "OVHPWebCommunicateDelegateImpl showMainWindow NO"},
      {{"OVHPUpgradeByHelper", "productReadyToUpgrade:versionID:ready:", "3571", "2.0", "ignore"},
       "OVHPWebCommunicateDelegateImpl readyToUpprageProduct 3571 2.0 NO YES"},
      {{"OVHPUpgradeByHelper", "productReadyToUpgrade:versionID:ready:", "3571", "2.0", "YES"},
       "OVHPWebCommunicateDelegateImpl readyToUpprageProduct 3571 2.0 YES NO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call.join(" ").toStdString());
    standIns.clear();
    EXPECT_TRUE(reply(c.call).isEmpty());
    EXPECT_TRUE(standIns.contains(c.standIn)) << standIns.join("|").toStdString();
  }
}

TEST_F(HelperHandlersTest, AnFTPUploadAsksForAnAccountAndRecordsTheFile) {
  EXPECT_TRUE(
      reply({"OVHPHelperControl", "uploadFileToFTP:::", "3571", "2.0", "/x/y.log"}).isEmpty());
  EXPECT_EQ(OVHPProductManager::share().getProductFTPFilePathTable().value("3571"), "/x/y.log");
  ASSERT_TRUE(testsupport::waitFor([&] { return !serviceRequests("m=FtpInfomation").isEmpty(); }));
  const QByteArray target = serviceRequests("m=FtpInfomation").value(0).path;
  EXPECT_TRUE(target.endsWith("m=FtpInfomation&pid=3571&vid=2.0")) << target.constData();
}

TEST_F(HelperHandlersTest, ADirectUploadAsksTheServiceForTheProduct) {
  EXPECT_TRUE(reply({"OVHPUploadByHelper", "directUploadData:version:", "3571", "2.0"}).isEmpty());
  ASSERT_TRUE(testsupport::waitFor([&] { return !serviceRequests("m=uploadstatus").isEmpty(); }));
  const QByteArray target = serviceRequests("m=uploadstatus").value(0).path;
  EXPECT_TRUE(target.contains("m=uploadstatus&pid=3571&version_id=2.0")) << target.constData();
}

TEST_F(HelperHandlersTest, CallsOutsideTheTablesAreRefused) {
  for (const QStringList& args :
       QList<QStringList>{{"OVHPHelperControl", "terminate:"},
                          {"NSFileManager", "removeItemAtPath:", "/"},
                          {"OVHPGetDataByHelper", "clientIDFormHelper", "extra"},
                          {"OVHPUploadByHelper", "productCollectStatus:version:", "a", "b", "c"}}) {
    SCOPED_TRACE(args.join(" ").toStdString());
    const CallResult r = call(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
  }
  EXPECT_EQ(quits, 0);
}

TEST(HelperPathList, ListsOfPathsAreSplitAndEmptyMeansNone) {
  EXPECT_EQ(OVHPUserAssistantHelper::pathList(""), std::nullopt);
  EXPECT_EQ(OVHPUserAssistantHelper::pathList(QString()), std::nullopt);
  EXPECT_EQ(OVHPUserAssistantHelper::pathList("/a"), QStringList{"/a"});
  // "\?" keeps the "??/" before the second path from reading as a trigraph.
  EXPECT_EQ(OVHPUserAssistantHelper::pathList("/a?????file-path-seperate????\?/b c"),
            (QStringList{"/a", "/b c"}));
}

}  // namespace
