// The helper's main controller: what its start leaves behind, its timers and
// the rules by which the helper quits or stays.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include "HelperAppTestEnv.h"
#include "LoginItems.h"
#include "MainController.h"
#include "OVHPConfig.h"
#include "OVHPConnectedCount.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPHelperControl.h"
#include "OVHPNewDataRecord.h"
#include "OVHPProductManager.h"
#include "SettingController.h"
#include "StandInLog.h"
#include "UserDefaults.h"

namespace {

const QString kClient = QStringLiteral("com.zadovizo.razodev");

struct MainControllerTest : ::testing::Test {
  std::unique_ptr<MainController> ctrl;
  int quits = 0;

  void start(const QVariantMap& info = {}) {
    helperapp::useHelperBundle(info);
    OVHPHelperControl::resetForTesting();
    ctrl = std::make_unique<MainController>();
    ctrl->setTerminator([this] { ++quits; });
    ctrl->awakeFromNib();
    ctrl->applicationDidFinishLaunching();
  }
  void TearDown() override {
    ctrl.reset();
    StandInLog::setObserverForTesting({});
  }
  bool waitForQuit(int ms = 20000) {
    return testsupport::waitFor([this] { return quits > 0; }, ms);
  }
};

TEST_F(MainControllerTest, StartRecordsTheHelperAndPreparesRoomsAndSettings) {
  start();
  auto& d = platform::UserDefaults::standard();
  EXPECT_EQ(d.stringForKey("PID"), "3500");
  EXPECT_EQ(d.stringForKey("Version"), "1.0.0.1");
  // The record reaches the file: the registry reads it from there.
  const QVariantMap file = helperapp::readPlist(d.filePath());
  EXPECT_EQ(file.value("PID").toString(), "3500");
  EXPECT_TRUE(QFileInfo(OVHPConfig::currentDataRoom()).isDir());
  EXPECT_TRUE(QFileInfo(OVHPConfig::lastDataRoom()).isDir());
  EXPECT_NE(OVHPConfig::currentDataRoom(), OVHPConfig::lastDataRoom());
  EXPECT_TRUE(QFileInfo(OVHPConfig::roomLanuchPath()).isDir());
  // First settings: tips and the programme on.
  EXPECT_TRUE(OVHPConfig::settingUseCustomSetting());
  EXPECT_TRUE(OVHPConfig::settingShowTips());
  EXPECT_TRUE(OVHPConfig::settingParticipatePlan());
  // Nothing of the windows was made.
  EXPECT_FALSE(ctrl->hasWindow());
}

TEST_F(MainControllerTest, ChosenSettingsAreKept) {
  helperapp::useHelperBundle();
  OVHPConfig::settingSetUseCustomSetting(true);
  OVHPConfig::settingSetShowTips(false);
  OVHPConfig::settingSetParticipatePlan(false);
  start();
  EXPECT_FALSE(OVHPConfig::settingShowTips());
  EXPECT_FALSE(OVHPConfig::settingParticipatePlan());
}

TEST_F(MainControllerTest, TimersTakeTheirIntervalsFromTheInformationList) {
  struct Case {
    QVariant autoQuit, autoSave;
    int autoQuitMs, autoSaveMs;
  };
  for (const Case& c : {Case{QVariant(), QVariant(), 10000, 60000}, Case{0, 0, 10000, 60000},
                        Case{2, 5, 2000, 5000}}) {
    SCOPED_TRACE(c.autoQuitMs);
    start({{"Check Auto App Terminate Interval", c.autoQuit}, {"DataAutoSaveTime", c.autoSave}});
    EXPECT_TRUE(ctrl->isAutoAppTerminateTimerActive());
    EXPECT_EQ(ctrl->autoAppTerminateInterval(), c.autoQuitMs);
    EXPECT_TRUE(ctrl->autoSaveTimer().isActive());
    EXPECT_EQ(ctrl->autoSaveTimer().interval(), c.autoSaveMs);
    // Advertisements are on in a fresh start: the daily fetch's 30-second check runs.
    EXPECT_TRUE(ctrl->launchAdsTimer().isActive());
    EXPECT_EQ(ctrl->launchAdsTimer().interval(), 30000);
    ctrl.reset();
  }
}

TEST_F(MainControllerTest, NoConnectedProductQuitsAtTheFirstCheck) {
  start({{"Check Auto App Terminate Interval", 1}});
  ASSERT_TRUE(waitForQuit());
  EXPECT_TRUE(ctrl->hasTerminated());
  EXPECT_EQ(quits, 1);
}

TEST_F(MainControllerTest, ConnectedButNoClientRunningQuitsThreeSecondsLater) {
  start();
  OVHPHelperControl::productConnectedCountRestart(true);
  QElapsedTimer t;
  t.start();
  ctrl->autoAppTerminateIntervaTimerMethod();
  ASSERT_TRUE(waitForQuit());
  // Coarse timers may fire up to 5 % early.
  EXPECT_GE(t.elapsed(), MainController::kTerminateDelayMs * 95 / 100);
  EXPECT_EQ(OVHPHelperControl::productConnectedCount(), 0) << "the check resets the count";
}

TEST_F(MainControllerTest, ARunningClientKeepsTheHelper) {
  start();
  helperapp::installFakeProduct(kClient, "3571", "2.0", false);
  auto running = helperapp::runClient(kClient);
  ASSERT_TRUE(running);
  OVHPHelperControl::productConnectedCountRestart(true);

  // The check asks on a worker and does not quit.
  ctrl->autoAppTerminateIntervaTimerMethod();
  ASSERT_TRUE(testsupport::waitFor([&] { return !ctrl->isCheckingClients(); }));
  testsupport::waitFor([&] { return quits > 0; }, MainController::kTerminateDelayMs + 1000);
  EXPECT_EQ(quits, 0);

  // A quit request is cancelled and counts the client once more.
  ctrl->terminate();
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(ctrl->hasTerminated());
  EXPECT_EQ(OVHPHelperControl::productConnectedCount(), 2);

  // Once the client has ended, the next request quits.
  running.reset();
  ctrl->terminate();
  EXPECT_EQ(quits, 1);
}

TEST_F(MainControllerTest, AForcedQuitGoesEvenWhileAClientRuns) {
  start();
  helperapp::installFakeProduct(kClient, "3571", "2.0", false);
  auto running = helperapp::runClient(kClient);
  ASSERT_TRUE(running);
  OVHPHelperControl::share().exitHelper("3571", "2.0");
  ASSERT_TRUE(waitForQuit());
  EXPECT_TRUE(OVHPHelperControl::isForceQuit());
}

TEST_F(MainControllerTest, ATipEnablingProductKeepsTheHelperAndStartsItAtLogIn) {
  helperapp::useHelperBundle({{"Check Auto App Terminate Interval", 1}});
  helperapp::installFakeProduct("com.zadovizo.tipper", "4000", "1.0", true);
  start({{"Check Auto App Terminate Interval", 1}});
  ASSERT_TRUE(OVHPProductManager::share().productClientTipEnable());
  EXPECT_TRUE(QFileInfo::exists(helperapp::autostartFile()));
  EXPECT_TRUE(LoginItems::sharedLoginItems().isAppInLoginItem());
  // Several checks pass with no product connected: the helper stays.
  QElapsedTimer t;
  t.start();
  testsupport::waitFor([&] { return quits > 0; }, 3500);
  EXPECT_EQ(quits, 0);
  ctrl->autoAppTerminateIntervaTimerMethod();
  testsupport::waitFor([&] { return quits > 0; }, 500);
  EXPECT_EQ(quits, 0);
}

TEST_F(MainControllerTest, LogInStartFollowsTheProductsAtEachStart) {
  struct Case {
    const char* name;
    std::optional<bool> tips;
    bool removeApp;
    bool expectEntry;
  };
  for (const Case& c :
       {Case{"tips", true, false, true}, Case{"no tips", false, false, false},
        Case{"tips but removed", true, true, false}, Case{"tips again", true, false, true}}) {
    SCOPED_TRACE(c.name);
    helperapp::removeFakeProduct("com.zadovizo.tipper");
    const QString app = helperapp::installFakeProduct("com.zadovizo.tipper", "4000", "1.0", c.tips);
    if (c.removeApp) QDir(app).removeRecursively();
    OVHPProductManager::share().reStartGetProductInfo();
    start();
    ctrl->updateLoginLaunch();
    EXPECT_EQ(QFileInfo::exists(helperapp::autostartFile()), c.expectEntry);
    ctrl.reset();
  }
}

TEST_F(MainControllerTest, TheUsersChoiceOfLogInStartStandsAtEachStart) {
  struct Case {
    const char* name;
    bool chosen;
    std::optional<bool> tips;  // a client product, with or without tips
    bool expectEntry;
  };
  for (const Case& c : {Case{"on, no client product", true, std::nullopt, true},
                        Case{"off, a product with tips", false, true, false},
                        Case{"on, a product without tips", true, false, true}}) {
    SCOPED_TRACE(c.name);
    helperapp::removeFakeProduct("com.zadovizo.tipper");
    if (c.tips) helperapp::installFakeProduct("com.zadovizo.tipper", "4000", "1.0", c.tips);
    OVHPProductManager::share().reStartGetProductInfo();
    QDir(LoginItems::autostartFolder()).removeRecursively();
    helperapp::useHelperBundle();
    platform::UserDefaults::standard().setBool(c.chosen, QStringLiteral("OVHPAutoRunHelper"));
    platform::UserDefaults::standard().synchronize();
    start();
    EXPECT_EQ(QFileInfo::exists(helperapp::autostartFile()), c.expectEntry);
    ctrl.reset();
  }
}

TEST_F(MainControllerTest, TheAutosaveTimerWritesTheQueuedCounts) {
  start({{"DataAutoSaveTime", 1}});
  OVHPNewDataRecord::share().doCommIncrease("3571", "2.0", "", "Convert");
  const QString dayFile = OVHPConfig::currentDataRoom() + "/3571/2.0/data/" +
                          QDate::currentDate().toString("yy.MM.dd") + ".xml";
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return testsupport::readFile(dayFile).contains("Convert"); }, 20000))
      << dayFile.toStdString();
  EXPECT_TRUE(OVHPDataAutoSaveQueue::share().dataSaveList().isEmpty());
}

TEST_F(MainControllerTest, TheCountResetOfTheWorkerSavesOnTheMainThread) {
  start();
  OVHPNewDataRecord::share().doCommIncrease("3571", "2.0", "", "Convert");
  ASSERT_EQ(OVHPDataAutoSaveQueue::share().dataSaveList().size(), 1);
  const qint64 before = OVHPDataAutoSaveQueue::share().filesWritten();
  // The auto-quit check's question, from a thread of its own, while the main
  // thread may be recording: the save must not run beside it.
  std::thread worker([] { OVHPHelperControl::noneProductConnect(); });
  worker.join();
  EXPECT_EQ(OVHPDataAutoSaveQueue::share().filesWritten(), before)
      << "the queue was written from the worker thread";
  EXPECT_EQ(OVHPHelperControl::productConnectedCount(), 0);
  ASSERT_TRUE(
      testsupport::waitFor([&] { return OVHPDataAutoSaveQueue::share().filesWritten() > before; }));
  EXPECT_TRUE(OVHPDataAutoSaveQueue::share().dataSaveList().isEmpty());
}

TEST_F(MainControllerTest, QuittingTellsTheClientsAndSavesTheCounts) {
  start();
  helperapp::installFakeProduct(kClient, "3571", "2.0", false);
  QStringList sent;
  auto& registry = OVHPProductManager::share();
  registry.reStartGetProductInfo();
  registry.setEventSender(
      [&sent](const QString& id, const QString& cls, const QString& sel, const QStringList&) {
        sent << id + " " + cls + " " + sel;
        return qint16(0);
      });
  OVHPNewDataRecord::share().doCommIncrease("3571", "2.0", "", "Convert");
  ctrl->terminate();
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(sent.contains(kClient + " OVHPHelperControl helperExitNotify:"))
      << sent.join(",").toStdString();
  EXPECT_TRUE(OVHPDataAutoSaveQueue::share().dataSaveList().isEmpty());
  // Once decided, later requests change nothing.
  ctrl->terminate();
  EXPECT_EQ(quits, 1);
  registry.setEventSender(nullptr);
}

TEST_F(MainControllerTest, TheCloseButtonHidesTheWindowAndQuitsWithoutClients) {
  start();
  OVHPMainWindow* w = ctrl->window();
  ASSERT_TRUE(w);
  EXPECT_EQ(ctrl->window(), w) << "one window";
  // A connected product: the window only hides.
  OVHPHelperControl::productConnectedCountRestart(true);
  emit w->closeButtonPressed();
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(w->isVisible());
  // None: the helper quits.
  OVHPHelperControl::productConnectedCountRestart(false);
  emit w->closeButtonPressed();
  EXPECT_EQ(quits, 1);
}

TEST_F(MainControllerTest, AppliedSettingsAreTakenUpAgain) {
  start();
  SettingController* s = ctrl->setting();
  s->setDirty(true);
  // Another program (or the window) changes a setting: the controller
  // re-applies the settings and clears the mark.
  platform::UserDefaults::standard().setBool(false, "OVHPShowTips");
  ASSERT_TRUE(testsupport::waitFor([&] { return !s->dirty(); }));
  EXPECT_FALSE(OVHPConfig::settingShowTips()) << "a chosen setting is not reset";
}

TEST_F(MainControllerTest, AQuitWaitsWhileTheSettingsWindowIsShown) {
  start();
  int quitsWhileShown = -1;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    shown = ctrl->isShowingSettings() && ctrl->setting()->window()->isVisible();
    // No client: the quit is decided, but waits for the window.
    ctrl->terminate();
    QCoreApplication::processEvents();
    quitsWhileShown = quits;
    ctrl->setting()->cancelSetting();
  });
  ctrl->showSettings();
  EXPECT_TRUE(shown);
  EXPECT_EQ(quitsWhileShown, 0);
  EXPECT_EQ(quits, 1) << "the quit follows once the window is closed";
}

TEST_F(MainControllerTest, AForcedQuitDoesNotWaitForTheSettingsWindow) {
  start();
  QTimer::singleShot(0, [&] {
    OVHPHelperControl::share().exitHelper("3571", "2.0");
    testsupport::waitFor([&] { return quits > 0; }, 20000);
    ctrl->setting()->cancelSetting();
  });
  ctrl->showSettings();
  EXPECT_EQ(quits, 1);
}

TEST_F(MainControllerTest, ALaterStartAsksForTheSettingsWindow) {
  start();
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!ctrl->isShowingSettings()) return;
    seen = ctrl->setting()->window()->isVisible();
    ctrl->setting()->cancelSetting();
  });
  poll.start(10);
  // What a second start hands over: only "--settings" opens anything.
  ctrl->handleArguments({"--from-client"});
  testsupport::waitFor([&] { return ctrl->isShowingSettings(); }, 300);
  EXPECT_FALSE(seen);
  ctrl->handleArguments({"--from-client", "--settings"});
  ASSERT_TRUE(testsupport::waitFor([&] { return seen; }));
  EXPECT_TRUE(testsupport::waitFor([&] { return !ctrl->isShowingSettings(); }));
}

}  // namespace
