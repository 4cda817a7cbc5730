// Quitting while the real Convert page converts with ffmpeg, and the
// when-finished action after runs that end in any order: the main window
// with the pages registered as the program registers them.
#include "../convert/ConvertingViewCtrlRunFixture.h"

#include <QMainWindow>
#include <QTest>

#include "ConvertJournal.h"
#include "ConvertViewCtrl.h"
#include "EditViewCtrl.h"
#include "MainWindowCtrl.h"
#include "MenuItemView.h"
#include "ModulePageRegistry.h"
#include "QuitCheckDialogboxController.h"
#include "TimeSchedulerViewCtrl.h"
#include "TimingAlertWnd.h"

using namespace runtest;
using convtest::ffmpegChildren;
using convtest::folderEntries;

namespace {

const char kQuitKey[] = "isShowquitWhentaskRunning";

class MainWindowQuitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerFormats();
    ModulePageRegistry::share().removeAll();
    ConvertViewCtrl::registerFactory();
    EditViewCtrl::registerFactory();
    src = testsupport::homeDir() + "/src";
    outDir = testsupport::homeDir() + "/out";
    QDir().mkpath(outDir);
    auto& d = platform::UserDefaults::standard();
    d.setString(outDir, KUDKeyConvertedPath);
    d.setString(outDir, KUDKeyEditedPath);
    d.setString(QStringLiteral("NO"), KUDKeyConvertSameAsSource);
    d.setBool(false, KUDKeyGeneralAlertSound);
    d.setBool(false, KUDKeyConvertRemoveSrcFileItem);
    d.setInteger(1, KUDKeyConvertTaskNumber);
    d.removeObjectForKey(kQuitKey);
    platform::SystemPower::share().setBackend(power);
    MainWindowCtrl::setApplicationTerminator([this] { ++quits; });
    ctrl = std::make_unique<MainWindowCtrl>();
    ctrl->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl->window()));
    auto* page = dynamic_cast<ConvertViewCtrl*>(ctrl->currentPage());
    ASSERT_NE(page, nullptr);
    list = page->convertingViewCtrl();
  }
  void TearDown() override {
    if (list) {
      list->cancelConverterAll();
      list->taskManager()->waitUntilIdle(20000);
    }
    ctrl.reset();
    ModulePageRegistry::share().removeAll();
    MainWindowCtrl::setApplicationTerminator({});
    platform::SystemPower::share().setBackend(nullptr);
    DockProcessSetter::sharedDockProcessSetter().dockEndConvert();
  }

  MediaItemViewCtr* row(int i) { return list->getMediaNodeArray().at(i).get(); }
  bool runEnded() { return !list->isHasTask() && !list->taskManager()->isRunning(); }

  // Starts Convert All on a long clip and waits for its ffmpeg.
  void startLongConversion(const QString& name) {
    list->addMediaFiles({itemFor(copyInto(convtest::longFixture(), src, name),
                                 convtest::mp4Target(640, 360), kFormatMp4)});
    list->startConverterAll();
    ASSERT_TRUE(testsupport::waitFor([] { return !ffmpegChildren().isEmpty(); }, 20000));
  }

  // The outputs left in the folder and the work files still listed for a
  // later clean-up: none once the work stopped cleanly.
  void expectNothingLeftBehind() {
    EXPECT_TRUE(ffmpegChildren().isEmpty()) << "an ffmpeg outlived the quit";
    EXPECT_EQ(folderEntries(outDir), QStringList()) << "a partial output stayed";
    QFile journal(ConvertJournal::path());
    if (journal.open(QIODevice::ReadOnly)) {
      EXPECT_FALSE(journal.readAll().contains(outDir.toUtf8()))
          << "the journal still lists a work file";
    }
  }

  std::shared_ptr<platform::RecordingPowerBackend> power =
      std::make_shared<platform::RecordingPowerBackend>();
  int quits = 0;
  QString src, outDir;
  std::unique_ptr<MainWindowCtrl> ctrl;
  ConvertingViewCtrl* list = nullptr;
};

}  // namespace

TEST_F(MainWindowQuitTest, ClosingWhileAConversionRunsAsksAndQuitStopsItCleanly) {
  startLongConversion("long.mp4");

  // "Cancel": the window stays and the conversion goes on.
  QString asked, okTitle;
  testsupport::whenModalShows<QuitCheckDialogboxController>([&](QuitCheckDialogboxController* q) {
    asked = q->messageField()->text();
    q->clickCancel();
  });
  EXPECT_FALSE(ctrl->window()->close());
  EXPECT_EQ(asked, "Some tasks are in progress, are you sure you want to quit?");
  EXPECT_TRUE(ctrl->window()->isVisible());
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusConverting);
  EXPECT_FALSE(ffmpegChildren().isEmpty());

  // The Quit menu item asks the same question.
  asked.clear();
  testsupport::whenModalShows<QuitCheckDialogboxController>([&](QuitCheckDialogboxController* q) {
    asked = q->messageField()->text();
    q->clickCancel();
  });
  EXPECT_FALSE(ctrl->applicationShouldQuitWithTasks());
  EXPECT_FALSE(asked.isEmpty());
  EXPECT_FALSE(ffmpegChildren().isEmpty());

  // "Quit": the conversion stops at once and leaves nothing behind.
  testsupport::whenModalShows<QuitCheckDialogboxController>(
      [](QuitCheckDialogboxController* q) { q->clickQuit(); });
  EXPECT_TRUE(ctrl->window()->close());
  EXPECT_FALSE(ctrl->window()->isVisible());
  expectNothingLeftBehind();
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(kQuitKey) ||
              !platform::UserDefaults::standard().objectForKey(kQuitKey).isValid())
      << "\"Don't ask me again\" was not ticked";
}

TEST_F(MainWindowQuitTest, QuitStopsAMergeAndASingleRowCleanlyToo) {
  for (const bool merge : {true, false}) {
    SCOPED_TRACE(merge ? "merge" : "a single row's Convert");
    if (!ctrl) {
      ctrl = std::make_unique<MainWindowCtrl>();
      ctrl->window()->show();
      list = dynamic_cast<ConvertViewCtrl*>(ctrl->currentPage())->convertingViewCtrl();
    }
    const QString tag = merge ? "m" : "s";
    list->addMediaFiles({itemFor(copyInto(convtest::longFixture(), src, tag + "1.mp4"),
                                 convtest::mp4Target(640, 360), kFormatMp4),
                         itemFor(copyInto(convtest::longFixture(), src, tag + "2.mp4"),
                                 convtest::mp4Target(640, 360), kFormatMp4)});
    if (merge) {
      list->setMergerAll(true);
      list->startConverterAll();
    } else {
      list->mediaItemStartConverter(row(1));
    }
    ASSERT_TRUE(testsupport::waitFor([] { return !ffmpegChildren().isEmpty(); }, 20000));
    ASSERT_TRUE(list->isHasTask());
    bool asked = false;
    testsupport::whenModalShows<QuitCheckDialogboxController>([&](QuitCheckDialogboxController* q) {
      asked = true;
      q->clickQuit();
    });
    EXPECT_TRUE(ctrl->window()->close());
    EXPECT_TRUE(asked);
    expectNothingLeftBehind();
    list = nullptr;
    ctrl.reset();
  }
}

TEST_F(MainWindowQuitTest, WithoutTheQuestionOrWithoutWorkTheWindowClosesUnasked) {
  struct Case {
    const char* name;
    bool work;
    bool questionOff;
    bool signal;  // a termination signal or the session ending
  };
  const Case cases[] = {
      {"nothing runs", false, false, false},
      {"question switched off", true, true, false},
      {"termination signal", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!ctrl) {
      ctrl = std::make_unique<MainWindowCtrl>();
      ctrl->window()->show();
      list = dynamic_cast<ConvertViewCtrl*>(ctrl->currentPage())->convertingViewCtrl();
    }
    if (c.questionOff) platform::UserDefaults::standard().setBool(false, kQuitKey);
    if (c.work) startLongConversion(QStringLiteral("long-%1.mp4").arg(c.signal ? "signal" : "off"));
    bool asked = false;
    testsupport::whenModalShows<QuitCheckDialogboxController>([&](QuitCheckDialogboxController* q) {
      asked = true;
      q->clickCancel();
    });
    if (c.signal) ctrl->stopAllTasksForQuit();
    EXPECT_TRUE(ctrl->window()->close());
    convtest::spin(50);
    EXPECT_FALSE(asked);
    expectNothingLeftBehind();
    platform::UserDefaults::standard().removeObjectForKey(kQuitKey);
    list = nullptr;
    ctrl.reset();
  }
}

namespace {

void chooseWhenFinished(int mode) {
  TimeSchedulerViewCtrl& menu = TimeSchedulerViewCtrl::share();
  MenuItemView* row = mode == TimeSchedulerViewCtrl::kModeShutdown ? menu.itemViewShutDown()
                                                                   : menu.itemViewDoNothing();
  row->setIsSelected(true);
  menu.menuItemClick(row);
}

}  // namespace

TEST_F(MainWindowQuitTest, TheWhenFinishedActionRunsWhateverOrderTheTasksEndIn) {
  chooseWhenFinished(TimeSchedulerViewCtrl::kModeShutdown);
  struct Case {
    const char* name;
    bool failingFirst;
    bool cancelAll;
    QStringList actions;
  };
  const Case cases[] = {
      {"A fails, then B succeeds", true, false, {"powerOff"}},
      {"B succeeds, then A fails", false, false, {"powerOff"}},
      {"Cancel All", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    power->clearCalls();
    list->deleteAllItem();
    const QString tag = QString::number(&c - cases);
    const QString broken = copyInto(smallClip("qa" + tag), src, "a" + tag + ".mp4");
    IM_MediaItemPtr a = itemFor(broken, convtest::mp4Target(320, 180), kFormatMp4);
    IM_MediaItemPtr b =
        itemFor(copyInto(c.cancelAll ? convtest::longFixture() : smallClip("qb" + tag), src,
                         "b" + tag + ".mp4"),
                convtest::mp4Target(320, 180), kFormatMp4);
    ASSERT_TRUE(a && b);
    list->addMediaFiles(c.failingFirst ? IM_MediaItemList{a, b} : IM_MediaItemList{b, a});
    QFile::resize(broken, 100);
    list->startConverterAll();
    if (c.cancelAll) {
      ASSERT_TRUE(testsupport::waitFor([] { return !ffmpegChildren().isEmpty(); }, 20000));
      list->cancelConverterAll();
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return runEnded(); }, 60000));
    convtest::spin(200);
    TimingAlertWnd* alert = ctrl->timingAlertWnd();
    const bool counting = alert && alert->isCounting();
    EXPECT_EQ(counting, !c.actions.isEmpty());
    if (counting) QTest::mouseClick(alert->btnCommitNow(), Qt::LeftButton);
    convtest::spin(50);
    QStringList actions;
    for (const QString& call : power->calls())
      if (call == "powerOff" || call == "suspend") actions << call;
    EXPECT_EQ(actions, c.actions);
    // The failed row keeps its state in the list.
    if (!c.cancelAll) {
      EXPECT_EQ(row(c.failingFirst ? 0 : 1)->converterStatus(), MediaItemViewCtr::kStatusFailed);
    }
  }
  chooseWhenFinished(TimeSchedulerViewCtrl::kModeDoNothing);
}

TEST_F(MainWindowQuitTest, ARefusedShutdownIsToldWithoutHoldingUpTheWindow) {
  power->setFailure("Interactive authentication required.");
  ctrl->excuteTaskRightNowByCode(TimeSchedulerViewCtrl::kModeShutdown);
  EXPECT_EQ(power->calls(), QStringList{"powerOff"});
  QString told;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* box = qobject_cast<MGMessageBox*>(w); box && box->isVisible())
            told = box->messageTextField()->text();
        return !told.isEmpty();
      },
      5000));
  EXPECT_TRUE(told.contains("could not be shut down")) << told.toStdString();
  EXPECT_TRUE(told.contains("Interactive authentication required.")) << told.toStdString();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<MGMessageBox*>(w); box && box->isVisible())
      box->clickButton(box->defaultButtion());
}
