// The response handler against the loopback platform service: the network
// watch while the service goes away and comes back, companion and FTP
// answers arriving over the wire, and answers the service should not send.

#include <QUrlQuery>

#include "FakePlatformService.h"
#include "OVHPConfig.h"
#include "OVHPDownloadTask.h"
#include "OVHPURLBuilder.h"
#include "OVHPWebCommunicate.h"
#include "ResponseTestEnv.h"

namespace {

using namespace responsetest;
using testsupport::FakePlatformService;
using Fault = FakePlatformService::Fault;

struct ResponseService : ResponseFixture {
  FakePlatformService service;

  void SetUp() override {
    QVariantMap info = service.infoPlistEntries();
    info.insert("Check Network Interval", 1);
    info.insert("Web Request Timeout interval", 2);
    setUpHelper(info);
  }
  static OVHPWebRequestQueue& queue() {
    return OVHPWebCommunicate::shareWebCommunicate().requestList();
  }
  // Waits until the front has handed on every answer.
  static bool settled() {
    return testsupport::waitFor([] { return queue().isIdle(); }, 60000);
  }
  QUrlQuery queryOf(const testsupport::HttpRequest& r) const {
    return QUrlQuery(QUrl::fromEncoded("http://h" + r.path).query());
  }
};

TEST_F(ResponseService, TheWatchRechecksWhileTheServiceIsGoneAndInitsOnceWhenItIsBack) {
  addProduct("com.zadovizo.player", "4000", "1.0");
  service.setFault("status", Fault::CutConnection);
  OVHPConfig::settingSetServerOpen(true);
  ASSERT_TRUE(handler().checkServerStatus());
  ASSERT_TRUE(testsupport::waitFor([] { return handler().isCheckingNetwork(); }, 60000));
  EXPECT_FALSE(OVHPConfig::settingServerOpen()) << "recorded closed while the network fails";
  EXPECT_EQ(handler().checkNetworkIntervalMs(), 1000);
  // The re-check goes on while the service stays away (brought forward by a
  // change of the network where the wait after a second failure is long).
  ASSERT_TRUE(
      testsupport::waitFor([&] { return service.requestsOfKind("status").size() >= 2; }, 60000));
  if (handler().isWatchingNetworkChanges()) {
    testsupport::waitFor([] { return handler().checkNetworkIntervalMs() > 1000; }, 5000);
    handler().networkChanged();
  }
  ASSERT_TRUE(
      testsupport::waitFor([&] { return service.requestsOfKind("status").size() >= 3; }, 60000));
  EXPECT_TRUE(handler().isCheckingNetwork());
  EXPECT_TRUE(service.requestsOfKind("init").isEmpty());
  EXPECT_TRUE(eventsNamed("checkServerOpenCallBack::::").isEmpty());

  // Back, and open.
  service.setAnswer("status", FakePlatformService::statusAnswer("1"));
  service.setAnswer("init", FakePlatformService::initAnswer("SID-back", ""));
  service.clearFaults();
  ASSERT_TRUE(testsupport::waitFor(
      [] { return OVHPURLBuilder::Instance().sessionID() == "SID-back"; }, 60000))
      << "the init that followed was not a resent one";
  EXPECT_FALSE(handler().isCheckingNetwork());
  EXPECT_TRUE(OVHPConfig::settingServerOpen());
  EXPECT_EQ(service.requestsOfKind("init").size(), 1);
  EXPECT_EQ(pages, QStringList{OVHPURLBuilder::Instance().homeURLString()});
  const QList<Event> reports = eventsNamed("checkServerOpenCallBack::::");
  ASSERT_FALSE(reports.isEmpty());
  EXPECT_EQ(reports.last().args.value(1), "1");
}

// A service that stays away is asked again after "Check Network Interval",
// then after the longest wait: an idle helper without network must not wake
// every few seconds for ever. A change of the machine's network brings the
// next check forward; where the network cannot be watched, each wait is
// twice the one before. Once the service answers, a later failure starts
// over.
TEST_F(ResponseService, AFailedRecheckWaitsLongUnlessTheNetworkChanges) {
  service.setFault("status", Fault::CutConnection);
  ASSERT_TRUE(handler().checkServerStatus());
  ASSERT_TRUE(testsupport::waitFor([] { return handler().isCheckingNetwork(); }, 60000));
  QList<int> waits{handler().checkNetworkIntervalMs()};
  ASSERT_TRUE(
      testsupport::waitFor([&] { return service.requestsOfKind("status").size() >= 2; }, 60000));
  testsupport::waitFor([&] { return handler().checkNetworkIntervalMs() != waits.last(); }, 5000);
  waits << handler().checkNetworkIntervalMs();
  const int longest = OVHPWebCommunicateDelegateImpl::kMaxNetworkRecheckMs;
  EXPECT_GE(longest, 60 * 1000);
  if (handler().isWatchingNetworkChanges()) {
    EXPECT_EQ(waits, (QList<int>{1000, longest}));
    // The network changes: the next check comes after the first wait.
    handler().networkChanged();
    EXPECT_EQ(handler().checkNetworkIntervalMs(), 1000);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return service.requestsOfKind("status").size() >= 3; }, 60000));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return handler().checkNetworkIntervalMs() == longest; }, 5000));
  } else {
    EXPECT_EQ(waits, (QList<int>{1000, 2000}));
  }

  service.setAnswer("status", FakePlatformService::statusAnswer("0"));
  service.clearFaults();
  handler().networkChanged();
  ASSERT_TRUE(testsupport::waitFor([] { return !handler().isCheckingNetwork(); }, 60000));
  EXPECT_FALSE(handler().isWatchingNetworkChanges()) << "the network is watched without a re-check";
  service.setFault("status", Fault::CutConnection);
  ASSERT_TRUE(handler().checkServerStatus());
  ASSERT_TRUE(testsupport::waitFor([] { return handler().isCheckingNetwork(); }, 60000));
  EXPECT_EQ(handler().checkNetworkIntervalMs(), 1000);
  service.clearFaults();
}

TEST_F(ResponseService, AClosedServiceStopsTheWatchWithoutAnInit) {
  service.setFault("status", Fault::CutConnection);
  ASSERT_TRUE(handler().checkServerStatus());
  ASSERT_TRUE(testsupport::waitFor([] { return handler().isCheckingNetwork(); }, 60000));
  service.setAnswer("status", FakePlatformService::statusAnswer("0"));
  service.clearFaults();
  ASSERT_TRUE(testsupport::waitFor([] { return !handler().isCheckingNetwork(); }, 60000));
  ASSERT_TRUE(settled());
  EXPECT_FALSE(OVHPConfig::settingServerOpen());
  EXPECT_TRUE(service.requestsOfKind("init").isEmpty());
}

TEST_F(ResponseService, AHangingServiceIsAskedAgainOnlyOnceItsLastCheckEnded) {
  service.setFault("status", Fault::CutConnection);
  ASSERT_TRUE(handler().checkServerStatus());
  ASSERT_TRUE(testsupport::waitFor([] { return handler().isCheckingNetwork(); }, 60000));
  service.setFault("status", Fault::Hang);
  service.clearRequests();
  // The watch's check now hangs; further ticks must not pile up behind it.
  ASSERT_TRUE(service.waitForRequests(1, 60000));
  for (int i = 0; i < 5; ++i) handler().checkNetConnect();
  EXPECT_LE(queue().pendingCount(), 1);
  // Its time-out is a network failure: the watch goes on and asks again
  // (brought forward by a change of the network, as the wait is long now).
  ASSERT_TRUE(
      testsupport::waitFor([] { return handler().checkNetworkIntervalMs() > 1000; }, 60000));
  handler().networkChanged();
  ASSERT_TRUE(service.waitForRequests(2, 60000));
  EXPECT_TRUE(handler().isCheckingNetwork());
  service.setAnswer("status", FakePlatformService::statusAnswer("0"));
  service.clearFaults();
  // That check hangs to its time-out too; the one after it is answered.
  ASSERT_TRUE(
      testsupport::waitFor([] { return handler().checkNetworkIntervalMs() > 1000; }, 60000));
  handler().networkChanged();
  ASSERT_TRUE(testsupport::waitFor([] { return !handler().isCheckingNetwork(); }, 60000));
}

TEST_F(ResponseService, ACompanionNamedByTheServiceIsQueuedWithItsEscapedAddress) {
  service.setAnswer("downloader", FakePlatformService::bindAppAnswer(
                                      "3571", "5003", "Mixer Pro", "1.2",
                                      closedAddress() + "apps/Mixer Pro.zip", "3"));
  ASSERT_TRUE(handler().checkBindInfoforProduct("3571"));
  ASSERT_TRUE(service.waitForRequests(1));
  const testsupport::HttpRequest request = service.requestsOfKind("downloader").value(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(queryOf(request).queryItemValue("product_ids"), "3571");
  EXPECT_EQ(queryOf(request).queryItemValue("client_sign", QUrl::FullyDecoded),
            OVHPURLBuilder::Instance().clientID());
  std::shared_ptr<OVHPDownloadTask> task;
  ASSERT_TRUE(testsupport::waitFor([&] {
    task = OVHPDownloadManager::shareDownloadManager().downloadList().findTaskByProductID("5003");
    return task != nullptr;
  }));
  EXPECT_EQ(task->downloadURLString(), closedAddress() + "apps/Mixer%20Pro.zip");
  EXPECT_EQ(task->bindAppName(), "Mixer Pro");
  EXPECT_EQ(task->bindedProductPID(), "3571");
  EXPECT_EQ(task->bindAppAction(), "3");
}

TEST_F(ResponseService, AnFTPAccountFromTheServiceReachesTheRegistry) {
  LogCapture log;
  service.setAnswer("FtpInfomation", FakePlatformService::ftpAnswer(mixCode(
                                         "path=4000/up&host=ftp.example&username=u&password=p%26w",
                                         OVHPConfig::customEncodeKey())));
  ASSERT_TRUE(handler().getFTPServerAccount("4000", "1.0", "/home/u/report.log"));
  ASSERT_TRUE(service.waitForRequests(1));
  const testsupport::HttpRequest request = service.requestsOfKind("FtpInfomation").value(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(queryOf(request).queryItemValue("pid"), "4000");
  EXPECT_EQ(queryOf(request).queryItemValue("vid"), "1.0");
  ASSERT_TRUE(testsupport::waitFor([&] {
    return log.text().contains("/home/u/report.log for product 4000");
  })) << log.text().toStdString();
}

TEST_F(ResponseService, AnswersTheServiceShouldNotSendChangeNothingAndCrashNothing) {
  struct Case {
    const char* name;
    Fault fault;
    bool network;  // a failure of the exchange itself (else an unusable answer)
  };
  const QList<Case> faults = {
      {"wrong types", Fault::WrongTypes, false},      {"broken XML", Fault::BrokenXml, false},
      {"document type", Fault::DoctypeAnswer, false}, {"not found", Fault::NotFound, true},
      {"server error", Fault::ServerError, true},     {"huge", Fault::HugeAnswer, true},
      {"cut mid-answer", Fault::CutMidAnswer, true},
  };
  addProduct("com.zadovizo.player", "4000", "1.0");
  // The status check that follows a failed init finds the service closed,
  // unless the status answer is unusable too.
  service.setAnswer("status", FakePlatformService::statusAnswer("0"));
  for (const Case& c : faults) {
    SCOPED_TRACE(c.name);
    service.clearFaults();
    for (const QString kind : {"init", "downloader", "FtpInfomation"})
      service.setFault(kind, c.fault);
    if (!c.network) service.setFault("status", c.fault);
    events.clear();
    pages.clear();
    OVHPConfig::settingSetServerOpen(true);
    handler().sendInitServerInfo(false);
    handler().checkBindInfoforProduct("3571");
    handler().getFTPServerAccount("4000", "1.0", "/home/u/report.log");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(OVHPURLBuilder::Instance().sessionID().isNull());
    EXPECT_FALSE(handler().initServerFinished());
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_FALSE(handler().isCheckingNetwork());
    EXPECT_TRUE(
        OVHPDownloadManager::shareDownloadManager().downloadList().downloadList().isEmpty());
    for (const Event& e : eventsNamed("checkServerOpenCallBack::::"))
      EXPECT_EQ(e.args.value(1), "0") << "only the closed status the service gave is reported";
    if (!c.network) {
      EXPECT_TRUE(eventsNamed("checkServerOpenCallBack::::").isEmpty());
    }
  }
}

}  // namespace
