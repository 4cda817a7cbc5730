// The response handler's reaction to each kind of answer, fed through the
// real parsers with the shared handler as their delegate.

#include <QDir>
#include <QFileInfo>

#include "FakePlatformService.h"
#include "OVHPAdsManager.h"
#include "OVHPCheckAdsResponseParser.h"
#include "OVHPCheckServerStatusResponseParser.h"
#include "OVHPCheckSuiteInfoResponseParser.h"
#include "OVHPConfig.h"
#include "OVHPDownloadBindAppResponseParser.h"
#include "OVHPDownloadTask.h"
#include "OVHPFTPInformationResponserParser.h"
#include "OVHPHelperEventDelegate.h"
#include "OVHPHelperEventReceiver.h"
#include "OVHPInitServerResponseParser.h"
#include "OVHPSuiteInfoManager.h"
#include "OVHPURLBuilder.h"
#include "OVHPUpdateFinishResponseParser.h"
#include "OVHPUpgradeByHelper.h"
#include "OVHPWebCommunicate.h"
#include "ResponseTestEnv.h"
#include "UserDefaults.h"

namespace {

using namespace responsetest;

QByteArray statusXml(const QByteArray& status) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><status>" + status +
         "</status><status_desc>d</status_desc></root>";
}

QByteArray initXml(const QByteArray& sid, const QByteArray& downloadUrl) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><status>200</status><sid>" + sid +
         "</sid><download_url>" + downloadUrl + "</download_url></root>";
}

struct BindApp {
  QString bindedPID, pid, name, version, url, action;
};

QByteArray bindXml(const BindApp& b) {
  auto esc = [](const QString& s) { return s.toHtmlEscaped().toUtf8(); };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><status>200</status><product><pid>" +
         esc(b.bindedPID) + "</pid><bindapp><pid>" + esc(b.pid) + "</pid><name>" + esc(b.name) +
         "</name><version>" + esc(b.version) + "</version><download_url_with_framework>" +
         esc(b.url) + "</download_url_with_framework><action>" + esc(b.action) +
         "</action></bindapp></product></root>";
}

std::shared_ptr<OVHPDownloadTask> queued(const QString& pid) {
  return OVHPDownloadManager::shareDownloadManager().downloadList().findTaskByProductID(pid);
}

struct ResponseAnswers : ResponseFixture {
  void SetUp() override { setUpHelper(); }
};

TEST_F(ResponseAnswers, AStatusAnswerRecordsTheServerAndOnlyAGoodOneIsReported) {
  addProduct("com.zadovizo.player", "4000", "1.0");
  struct Case {
    const char* name;
    QByteArray xml;  // empty: the exchange failed on the network
    bool openBefore;
    bool openAfter;
    bool watch;        // the re-check runs afterwards
    QString reported;  // status sent to the clients; null: none
  };
  const QList<Case> cases = {
      {"open", statusXml("1"), false, true, false, "1"},
      {"closed", statusXml("0"), true, false, false, "0"},
      {"unexpected status", statusXml("7"), true, false, false, QString()},
      {"status of the wrong type", statusXml("abc"), true, false, false, QString()},
      {"network failure", QByteArray(), true, false, true, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OVHPConfig::settingSetServerOpen(c.openBefore);
    events.clear();
    standIns.clear();
    if (c.xml.isEmpty())
      failure<OVHPCheckServerStatusResponseParser>(
          OVHPWebError::network(-1004, "Could not connect to the server."));
    else
      answer<OVHPCheckServerStatusResponseParser>(c.xml);
    EXPECT_EQ(OVHPConfig::settingServerOpen(), c.openAfter);
    EXPECT_EQ(handler().isCheckingNetwork(), c.watch);
    const QList<Event> reports = eventsNamed("checkServerOpenCallBack::::");
    if (c.reported.isNull()) {
      EXPECT_TRUE(reports.isEmpty());
      EXPECT_TRUE(standIns.contains("OVHPWebCommunicateDelegateImpl showNetworkConnectErrorPage"));
    } else {
      ASSERT_EQ(reports.size(), 1);
      EXPECT_EQ(reports[0].bundleId, "com.zadovizo.player");
      EXPECT_EQ(reports[0].args, (QStringList{"com.zadovizo.player", c.reported, "0", ""}));
      EXPECT_FALSE(standIns.contains("OVHPWebCommunicateDelegateImpl showNetworkConnectErrorPage"));
    }
  }
  EXPECT_EQ(handler().checkNetworkIntervalMs(), 2000) << "Info.plist \"Check Network Interval\"";
}

TEST_F(ResponseAnswers, AServiceErrorKeepsTheAnswersOpenFlagWithoutWatchOrReport) {
  addProduct("com.zadovizo.player", "4000", "1.0");
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "status 1" : "status 0");
    OVHPConfig::settingSetServerOpen(!open);
    events.clear();
    // The answer's flag, then a failure of the service's own kind with it.
    auto parser = answer<OVHPCheckServerStatusResponseParser>(
        statusXml(open ? "1" : "0"), [](auto& p) { p.setDelegate(nullptr); });
    ASSERT_EQ(parser->isServerOpen(), open);
    handler().checkServerStatusDidFinish(parser.get(), OVHPWebError::service(2, "unexpected"));
    EXPECT_EQ(OVHPConfig::settingServerOpen(), open);
    EXPECT_FALSE(handler().isCheckingNetwork());
    EXPECT_TRUE(eventsNamed("checkServerOpenCallBack::::").isEmpty());
  }
}

TEST_F(ResponseAnswers, AResentInitChangesNothingAndTheFirstSetsSessionPageAndHelperUpdate) {
  auto& builder = OVHPURLBuilder::Instance();
  const QByteArray update = "http://127.0.0.1:9/helper update/zivezoz 2.iso";

  answer<OVHPInitServerResponseParser>(initXml("SID-resent", update),
                                       [](auto& p) { p.setResendInit(true); });
  EXPECT_TRUE(handler().initServerFinished());
  EXPECT_TRUE(builder.sessionID().isNull());
  EXPECT_TRUE(pages.isEmpty());
  EXPECT_EQ(queued("3500"), nullptr) << "no helper update for a resent init";
  // Still no session: a page that needs it waits.
  OVHPUpgradeByHelper::share().productUpgradeVersionID("3571", "2.0");
  EXPECT_TRUE(pages.isEmpty());

  answer<OVHPInitServerResponseParser>(initXml("SID-1", update));
  EXPECT_EQ(builder.sessionID(), "SID-1");
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0], builder.updateURLString("3571")) << "the waiting page, with the session";
  const auto task = queued("3500");
  ASSERT_NE(task, nullptr) << "the helper's own update is queued under its PID";
  EXPECT_EQ(task->downloadURLString(), "http://127.0.0.1:9/helper%20update/zivezoz%202.iso");
  EXPECT_EQ(task->productVersion(), "");
  EXPECT_TRUE(task->bindAppName().isEmpty());
}

TEST_F(ResponseAnswers, AFailedInitShowsTheErrorPageAndAsksForTheStatus) {
  failure<OVHPInitServerResponseParser>(OVHPWebError::network(-1001, "timed out"));
  EXPECT_FALSE(handler().initServerFinished());
  EXPECT_TRUE(standIns.contains("OVHPWebCommunicateDelegateImpl showNetworkConnectErrorPage"));
  EXPECT_FALSE(OVHPWebCommunicate::shareWebCommunicate().requestList().isIdle())
      << "a status check was queued";
  EXPECT_TRUE(OVHPURLBuilder::Instance().sessionID().isNull());
}

TEST_F(ResponseAnswers, AnInitWithoutAddressOrWithAForeignOneQueuesNoHelperUpdate) {
  for (const QByteArray& url :
       {QByteArray(""), QByteArray("http://127.0.0.1:9/\xc3\xa9t\xc3\xa9.iso")}) {
    SCOPED_TRACE(url.constData());
    answer<OVHPInitServerResponseParser>(initXml("SID", url));
    EXPECT_EQ(queued("3500"), nullptr);
  }
  EXPECT_EQ(OVHPURLBuilder::Instance().sessionID(), "SID");
}

TEST_F(ResponseAnswers, APageAskedForBeforeTheSessionOpensWithItOnceTheInitAnswers) {
  // The update list of a product, asked for by a client before the init answer.
  OVHPUpgradeByHelper::share().productUpgradeVersionID("3571", "2.0");
  EXPECT_TRUE(pages.isEmpty());
  const QString waiting = handler().lastNavigateURLString();
  ASSERT_TRUE(waiting.contains("session_id=(null)")) << waiting.toStdString();
  EXPECT_TRUE(waiting.contains("pid=3571"));

  answer<OVHPInitServerResponseParser>(initXml("s&amp;d 1", ""));
  ASSERT_EQ(pages.size(), 1) << "the waiting page, not the home page";
  QString expected = waiting;
  expected.replace("session_id=(null)", "session_id=s%26d%201");
  EXPECT_EQ(pages[0], expected);
  EXPECT_TRUE(handler().lastNavigateURLString().isNull());

  // Once the session is known, pages open at once and carry it.
  OVHPUpgradeByHelper::share().productUpgradeVersionID("3571", "2.0");
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[1], OVHPURLBuilder::Instance().updateURLString("3571"));
  EXPECT_TRUE(pages[1].contains("session_id=s%26d%201"));
}

TEST_F(ResponseAnswers, AnUpdateReportMarksTheTaskInstalledEvenWhenTheAnswerFailed) {
  addProduct("com.zadovizo.player", "4000", "1.0");
  addProduct("com.zadovizo.editor", "4100", "3.0");
  struct Case {
    const char* name;
    QString pid, oldVersion, newVersion;
    bool fail;
  };
  // The update list opens once the session is known.
  answer<OVHPInitServerResponseParser>(initXml("SID-7", ""));
  for (const Case& c : QList<Case>{{"answered", "4000", "1.0", "1.1", false},
                                   {"failed", "4100", "3.0", "3.2", true}}) {
    SCOPED_TRACE(c.name);
    pages.clear();
    auto task = std::make_shared<OVHPDownloadTask>(c.pid, c.newVersion, closedAddress() + "p.iso",
                                                   QString());
    task->setStateForTesting(OVHPDownloadTask::WaitForInstall);
    auto prepare = [&](OVHPUpdateFinishResponseParser& p) { p.setTask(task); };
    if (c.fail)
      failure<OVHPUpdateFinishResponseParser>(OVHPWebError::network(-1005, "lost"), prepare);
    else
      answer<OVHPUpdateFinishResponseParser>(statusXml("200"), prepare);
    EXPECT_EQ(task->state(), OVHPDownloadTask::InstallFinished);
    const QVariantMap defaults = helperapp::readPlist(
        OVHPProductManager::domainFilePath(OVHPProductManager::share().getBundleId(c.pid)));
    EXPECT_EQ(defaults.value("Version").toString(), c.newVersion);
    if (c.fail) {
      EXPECT_TRUE(pages.isEmpty());
    } else {
      EXPECT_EQ(pages, QStringList{OVHPURLBuilder::Instance().updateURLString(c.pid)});
      EXPECT_TRUE(pages.value(0).contains("pid=" + c.pid + "&"));
    }
  }
}

TEST_F(ResponseAnswers, ACompanionIsQueuedOnlyWhenItIsNewAndItsAddressUsable) {
  addProduct("com.zadovizo.player", "4000", "1.0");
  // A companion already installed in a version at least as new.
  helperapp::writePlist(
      testsupport::homeDir() + "/Applications/Tuner/resources/Info.plist",
      {{"CFBundleIdentifier", "com.zadovizo.tuner"}, {"PID", "5002"}, {"CFBundleVersion", "1.3"}});
  // The version recorded for the client product's companion.
  platform::UserDefaults::standard().setObject(QVariantMap{{"3572", "1.4"}},
                                               "BindAppPIDAndVersion");
  struct Case {
    const char* name;
    BindApp app;
    QString queuedURL;  // null: nothing queued
  };
  const QList<Case> cases = {
      {"a product of the suite",
       {"3571", "4000", "Player", "2.0", closedAddress() + "p.zip", "1"},
       QString()},
      {"installed already",
       {"3571", "5002", "Tuner", "1.2", closedAddress() + "t.zip", "1"},
       QString()},
      {"new",
       {"3571", "5003", "Mixer Pro", "1.2", closedAddress() + "bind apps/Mixer Pro.zip", "5"},
       closedAddress() + "bind%20apps/Mixer%20Pro.zip"},
      {"address outside ASCII",
       {"3571", "5004", "Kompass", "1.0", closedAddress() + "Kompa\u00df.zip", "1"},
       QString()},
      {"recorded version",
       {"3572", "5005", "Notes", "1.4", closedAddress() + "n.zip", "1"},
       QString()},
      {"no companion id",
       {"3571", "", "Nothing", "1.0", closedAddress() + "x.zip", "1"},
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer<OVHPDownloadBindAppResponseParser>(bindXml(c.app));
    const auto task = c.app.pid.isEmpty() ? nullptr : queued(c.app.pid);
    if (c.queuedURL.isNull()) {
      EXPECT_EQ(task, nullptr);
      continue;
    }
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->downloadURLString(), c.queuedURL);
    EXPECT_EQ(task->productVersion(), c.app.version);
    EXPECT_EQ(task->bindAppName(), c.app.name);
    EXPECT_EQ(task->bindAppVersion(), c.app.version);
    EXPECT_EQ(task->bindedProductPID(), c.app.bindedPID);
    EXPECT_EQ(task->bindAppAction(), c.app.action);
    EXPECT_TRUE(task->destination().isEmpty()) << "the file is named by the server";
  }
  EXPECT_TRUE(OVHPProductManager::share().getBindProductTable().isEmpty());
}

TEST_F(ResponseAnswers, ANewerCompanionReplacesTheQueuedOlderOneAndItsFile) {
  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  downloads.addDownloadTaskWithProductInfo("5006", "1.0", closedAddress() + "old/Mixer.zip",
                                           QString(), "Mixer", "3571", "1");
  const QString localFile = OVHPConfig::productUpdateDownloadPath() + "/Mixer.zip";
  ASSERT_TRUE(testsupport::writeFile(localFile, "old companion"));

  answer<OVHPDownloadBindAppResponseParser>(
      bindXml({"3571", "5006", "Mixer", "2.0", closedAddress() + "new/Mixer.zip", "1"}));
  EXPECT_FALSE(QFileInfo::exists(localFile)) << "the older download is gone";
  const auto task = queued("5006");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->productVersion(), "2.0");
  EXPECT_EQ(task->downloadURLString(), closedAddress() + "new/Mixer.zip");
}

TEST_F(ResponseAnswers, ANewerCompanionLeavesAFileOfThatNameThatAnotherDownloadOwns) {
  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  // A product's update, downloaded under the same name and waiting to be
  // installed, and an older companion still queued.
  const QString localFile = OVHPConfig::productUpdateDownloadPath() + "/Mixer.zip";
  downloads.addDownloadTaskWithProductInfo("3571", "3.0", closedAddress() + "p/Mixer.zip",
                                           localFile, QString(), QString(), QString());
  ASSERT_TRUE(testsupport::writeFile(localFile, "the product's update"));
  downloads.addDownloadTaskWithProductInfo("5006", "1.0", closedAddress() + "old/Mixer.zip",
                                           QString(), "Mixer", "3571", "1");

  answer<OVHPDownloadBindAppResponseParser>(
      bindXml({"3571", "5006", "Mixer", "2.0", closedAddress() + "new/Mixer.zip", "1"}));
  ASSERT_NE(queued("5006"), nullptr);
  EXPECT_EQ(queued("5006")->productVersion(), "2.0");
  EXPECT_EQ(testsupport::readFile(localFile), "the product's update");
}

class RecordingClient : public OVHPHelperEventDelegate {
 public:
  std::optional<QString> helperEvent(const QString& className, const QString& selector,
                                     const QStringList& args, const QString&) override {
    received << Event{QString(), className, selector, args};
    return std::nullopt;
  }
  QList<Event> received;
};

TEST_F(ResponseAnswers, ADownloadedCompanionIsOfferedToItsClientProduct) {
  addProduct("com.zadovizo.player", "3571", "2.0");
  auto running = helperapp::runClient("com.zadovizo.player");
  ASSERT_NE(running, nullptr);
  RecordingClient client;
  OVHPHelperEventReceiver receiver;
  receiver.setDelegate(&client);
  ASSERT_TRUE(receiver.listen("com.zadovizo.player"));

  // Installed once before: the state file says so, the file is still there
  // and the client's companion was recorded in this version.
  ASSERT_TRUE(testsupport::writeFile(
      OVHPConfig::downloadResumFile(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DownloadTasks><downloadTask>"
      "<productID>5007</productID><productVersion>1.2</productVersion>"
      "<state>InstallFinished</state></downloadTask></DownloadTasks>"));
  const QString localFile = OVHPConfig::productUpdateDownloadPath() + "/Mixer.zip";
  ASSERT_TRUE(testsupport::writeFile(localFile, "companion"));
  platform::UserDefaults::standard().setObject(QVariantMap{{"3571", "1.2"}},
                                               "BindAppPIDAndVersion");

  answer<OVHPDownloadBindAppResponseParser>(
      bindXml({"3571", "5007", "Mixer", "1.2", closedAddress() + "apps/Mixer.zip", "5"}));
  EXPECT_EQ(OVHPProductManager::share().getBindProductTable().value("3571"), localFile);
  EXPECT_EQ(OVHPProductManager::share().getProductActionTable().value("3571"), "5");
  EXPECT_EQ(queued("5007"), nullptr) << "nothing to download again";
  ASSERT_TRUE(testsupport::waitFor([&] { return !client.received.isEmpty(); }, 30000));
  EXPECT_EQ(client.received[0].className, "OVHPHelperControl");
  EXPECT_EQ(client.received[0].selector, "helperAskInstallBindApp::");
  EXPECT_EQ(client.received[0].args, (QStringList{"com.zadovizo.player", "Mixer"}));
  receiver.setDelegate(nullptr);
}

TEST_F(ResponseAnswers, AFTPAccountIsDecodedPieceByPiece) {
  const QString key = OVHPConfig::customEncodeKey();
  struct Case {
    const char* name;
    QString coded;
    QVariantMap expected;
  };
  const QList<Case> cases = {
      {"three pieces, one without \"=\"",
       mixCode("path=4000/logs&host=ftp.example&username", key),
       {{"path", "4000/logs"}, {"host", "ftp.example"}}},
      {"escaped values keep their \"&\" and \"=\"",
       mixCode("username=a%20b&password=p%26q%3Dr%C3%A9", key),
       {{"username", "a b"}, {"password", "p&q=r\u00e9"}}},
      {"an empty value is kept",
       mixCode("password=&host=h.example&path=4000", key),
       {{"password", ""}, {"host", "h.example"}, {"path", "4000"}}},
      {"not Base64", QString(key.size() * 2, QChar('*')), {}},
      {"too short for the key", "aGk=", {}},
      {"nothing", QString(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OVHPWebCommunicateDelegateImpl::decodeFTPAccount(c.coded), c.expected);
  }
}

TEST_F(ResponseAnswers, TheFTPAccountOfAnAnswerReachesTheRegistryWithTheRecordedFile) {
  LogCapture log;
  handler().getFTPServerAccount("4000", "1.0", "/home/u/report.log");
  EXPECT_EQ(OVHPProductManager::share().getProductFTPFilePathTable().value("4000"),
            "/home/u/report.log");
  const QString coded =
      mixCode("path=4000/up&host=ftp.example&username=u&password=p", OVHPConfig::customEncodeKey());
  answer<OVHPFTPInformationResponserParser>(
      "<?xml version=\"1.0\"?><root><item data=\"ignored\"/><item data=\"" + coded.toUtf8() +
      "\"/></root>");
  // The registry reads the product from "path" and uploads the recorded file.
  EXPECT_TRUE(log.text().contains("/home/u/report.log for product 4000"))
      << log.text().toStdString();
}

TEST_F(ResponseAnswers, AdsAnswersBringNewAdsOrTheNextOne) {
  using testsupport::FakePlatformService;
  auto& ads = OVHPAdsManager::defaultManager();
  ads.resetForTesting();
  auto knownIds = [&ads] {
    QStringList ids;
    for (const OVHPAdsInfo& ad : ads.adsInfoArray()) ids << ad.adsID();
    return ids;
  };
  const QByteArray twoAds =
      FakePlatformService::adsAnswer("ad-1", "3571", closedAddress() + "ad.html")
          .replace("</product>",
                   "<info id=\"ad-2\" pid=\"3571\"><link href=\"http://127.0.0.1:9/b\"/>"
                   "</info></product>");
  struct Case {
    const char* name;
    QByteArray xml;  // empty: the exchange failed
    QStringList known;
  };
  const QList<Case> cases = {
      {"two ads", twoAds, {"ad-1", "ad-2"}},
      {"the same ads again", twoAds, {"ad-1", "ad-2"}},
      {"none", "<?xml version=\"1.0\"?><root/>", {"ad-1", "ad-2"}},
      {"a failure", QByteArray(), {"ad-1", "ad-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.xml.isEmpty())
      failure<OVHPCheckAdsResponseParser>(OVHPWebError::network(-1004, "refused"));
    else
      answer<OVHPCheckAdsResponseParser>(c.xml);
    EXPECT_EQ(knownIds(), c.known);
    // No client product runs: neither ad (shown with its product) is picked.
    EXPECT_FALSE(ads.isShowing());
  }
  ads.resetForTesting();
}

TEST_F(ResponseAnswers, ASuitePageWithAnAddressIsStoredForItsProduct) {
  using testsupport::FakePlatformService;
  auto& suites = OVHPSuiteInfoManager::share();
  answer<OVHPCheckSuiteInfoResponseParser>(
      FakePlatformService::suiteAnswer(closedAddress() + "suite.html", 640, 480),
      [](auto& p) { p.setProductID("3571"); });
  const auto stored = suites.regSuiteInfoFormDict("3571");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->URL(), closedAddress() + "suite.html");
  EXPECT_EQ(stored->width(), 640);
  EXPECT_EQ(stored->height(), 480);

  // A page without address leaves the stored one.
  answer<OVHPCheckSuiteInfoResponseParser>(FakePlatformService::suiteAnswer("", 100, 100),
                                           [](auto& p) { p.setProductID("3571"); });
  EXPECT_EQ(suites.regSuiteInfoFormDict("3571")->URL(), closedAddress() + "suite.html");
  answer<OVHPCheckSuiteInfoResponseParser>(
      FakePlatformService::suiteAnswer(closedAddress() + "other.html", 1, 1),
      [](auto& p) { p.setProductID("4000"); });
  EXPECT_EQ(suites.regSuiteInfoFormDict("4000")->URL(), closedAddress() + "other.html");
}

}  // namespace
