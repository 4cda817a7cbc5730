// The when-finished countdown sheet: the texts tick by tick, the action on
// the 31st tick, Cancel and Escape, acting at once, and a fresh count when a
// new one starts over a running one.

#include "MGHoverButton.h"
#include "MenuItemView.h"
#include "TestSupport.h"
#include "TimeSchedulerViewCtrl.h"
#include "TimingAlertWnd.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QTest>

#include <memory>
#include <vector>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Keeps the codes in the order they arrive and counts the cancellations apart, so a test can tell
// acting from cancelling and notice an action that comes twice.
struct Recorder : TimingAlertWndDelegate {
  std::vector<int> executed;
  int cancelled = 0;
  void excuteTaskRightNowByCode(int code) override { executed.push_back(code); }
  void cancelTimingTask() override { ++cancelled; }
};

// No timer ticks on its own during the test: the test ticks by hand.
constexpr int kNeverMs = 3600 * 1000;

// The members are destroyed in reverse order: alert goes first, while the recorder it points to
// and the window its sheet hangs on still exist. Keep main and recorder above alert.
struct TimingAlertWndTest : ::testing::Test {
  QWidget main;
  Recorder recorder;
  TimingAlertWnd alert;
  void SetUp() override {
    main.setGeometry(100, 100, 640, 420);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    alert.setDelegate(&recorder);
    // An hour between ticks keeps the real timer out of the way. A test that wants it sets a short
    // interval of its own before it calls countDownByCode.
    alert.setTickInterval(kNeverMs);
  }
  QString text() const { return alert.lblTiming()->text(); }
  bool sheetShown() { return alert.window() && alert.window()->isVisible(); }
};

// The three cases run on one alert, so the test also shows that a count which has acted leaves the
// object ready for the next one, with a new sheet text and a new button title.
TEST_F(TimingAlertWndTest, TextsForEachModeTickByTickAndTheActionOnThe31stTick) {
  struct Case {
    int code;
    const char* first;  // after one tick
    const char* last;   // after thirty
    const char* commit;
  };
  const std::vector<Case> cases = {
      {4, "Quit Razodev in 29 seconds.", "Quit Razodev in 0 seconds.", "Quit Now"},
      {3, "Sleep in 29 seconds.", "Sleep in 0 seconds.", "Sleep Now"},
      {2, "Shutdown in 29 seconds.", "Shutdown in 0 seconds.", "Shutdown Now"},
  };
  for (const Case& c : cases) {
    recorder.executed.clear();
    alert.countDownByCode(c.code, 30, &main);
    ASSERT_TRUE(sheetShown()) << c.code;
    EXPECT_EQ(alert.window()->parentWidget(), &main);
    EXPECT_EQ(alert.window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert.code(), c.code);
    EXPECT_EQ(alert.btnCommitNow()->title(), Q(c.commit));
    EXPECT_EQ(alert.btnCancel()->title(), Q("Cancel"));
    EXPECT_TRUE(alert.isCounting());

    // Calling startCountingDown by hand is one tick: it takes 30 to 29 and rewrites the label.
    alert.startCountingDown();
    EXPECT_EQ(text(), Q(c.first));
    // 29 more ticks, 30 in all, bring the count to 0. Zero is still shown and does not act; the
    // action needs a value below zero.
    for (int i = 2; i <= 30; ++i) alert.startCountingDown();
    EXPECT_EQ(text(), Q(c.last));
    EXPECT_TRUE(recorder.executed.empty()) << "nothing before the 31st tick";
    EXPECT_TRUE(sheetShown());

    // The 31st tick goes from 0 to -1. The delegate is told once with the code, the sheet closes,
    // and the end of the count is not reported as a cancellation.
    alert.startCountingDown();
    EXPECT_EQ(recorder.executed, std::vector<int>{c.code});
    EXPECT_FALSE(alert.isCounting());
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(recorder.cancelled, 0);
  }
}

// With 1 ms between ticks the 31 ticks are over quickly; 5 seconds is just the upper limit of the
// wait. The label keeps its last text after the sheet has closed.
TEST_F(TimingAlertWndTest, TheTimerRunsTheCountToItsEnd) {
  alert.setTickInterval(1);
  alert.countDownByCode(3, 30, &main);
  ASSERT_TRUE(testsupport::waitFor([&] { return !recorder.executed.empty(); }, 5000));
  EXPECT_EQ(recorder.executed, std::vector<int>{3});
  EXPECT_EQ(text(), Q("Sleep in 0 seconds."));
  EXPECT_FALSE(sheetShown());
  // Once acted, never again.
  testsupport::waitFor([] { return false; }, 100);
  EXPECT_EQ(recorder.executed.size(), 1u);
}

TEST_F(TimingAlertWndTest, CancelStopsTheCountWithoutActing) {
  alert.setTickInterval(5);
  alert.countDownByCode(2, 30, &main);
  ASSERT_TRUE(sheetShown());
  QTest::mouseClick(alert.btnCancel(), Qt::LeftButton);
  // No waiting is needed here: the click tells the delegate, closes the sheet and stops the count
  // before mouseClick returns.
  EXPECT_EQ(recorder.cancelled, 1);
  EXPECT_FALSE(sheetShown());
  EXPECT_FALSE(alert.isCounting());
  testsupport::waitFor([] { return false; }, 300);  // well past 30 ticks of 5 ms
  EXPECT_TRUE(recorder.executed.empty());

  // Escape on the sheet cancels too.
  alert.countDownByCode(2, 30, &main);
  ASSERT_TRUE(sheetShown());
  QTest::keyClick(alert.window(), Qt::Key_Escape);
  EXPECT_EQ(recorder.cancelled, 2);
  EXPECT_FALSE(alert.isCounting());
  // The interval is still 5 ms, so a count left running would need about 31 * 5 = 155 ms to act
  // and would show up within this wait.
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_TRUE(recorder.executed.empty());
}

TEST_F(TimingAlertWndTest, TheModeMenuNeitherChangesNorIsChangedByARunningCount) {
  // The count acts on the mode it was started with, whatever the menu says
  // meanwhile; a cancelled count leaves the menu's choice in place. The
  // shared menu, as the main window uses it (each test runs in a process of
  // its own under CTest).
  TimeSchedulerViewCtrl& menu = TimeSchedulerViewCtrl::share();
  // The choice is made by calling the menu's methods directly, without a mouse event, so that
  // timeMode() gives the shutdown mode to the count started next.
  menu.itemViewShutDown()->setIsSelected(true);
  menu.menuItemClick(menu.itemViewShutDown());
  alert.countDownByCode(menu.timeMode(), 30, &main);
  for (int i = 0; i < 3; ++i) alert.startCountingDown();
  menu.itemViewQuitSelf()->setIsSelected(true);
  menu.menuItemClick(menu.itemViewQuitSelf());
  // Three ticks came before the menu changed and 28 follow, 31 together. The code that is acted on
  // must be the one passed to countDownByCode, not the menu's present one.
  for (int i = 3; i < 31; ++i) alert.startCountingDown();
  EXPECT_EQ(recorder.executed, std::vector<int>{TimeSchedulerViewCtrl::kModeShutdown});

  // The second count takes the menu's mode as it is now, quit. It is cancelled after one tick, so
  // the list of executed codes still has the one entry from the first count.
  alert.countDownByCode(menu.timeMode(), 30, &main);
  alert.startCountingDown();
  alert.clickCancelButton();
  EXPECT_EQ(recorder.cancelled, 1);
  EXPECT_EQ(menu.timeMode(), TimeSchedulerViewCtrl::kModeQuit);
  EXPECT_EQ(recorder.executed.size(), 1u);
}

// The button is pressed with 29 seconds left, and the delegate must get the code right away,
// without the remaining ticks.
TEST_F(TimingAlertWndTest, CommitActsAtOnce) {
  alert.countDownByCode(4, 30, &main);
  alert.startCountingDown();
  QTest::mouseClick(alert.btnCommitNow(), Qt::LeftButton);
  EXPECT_EQ(recorder.executed, std::vector<int>{4});
  EXPECT_FALSE(sheetShown());
  EXPECT_FALSE(alert.isCounting());
}

// Starting over a running count must replace its code, its remaining time and its texts together,
// and must tell the delegate nothing about the old one.
TEST_F(TimingAlertWndTest, ANewCountdownEndsTheRunningOneAndStartsAfresh) {
  alert.countDownByCode(3, 30, &main);
  for (int i = 0; i < 5; ++i) alert.startCountingDown();
  EXPECT_EQ(alert.duration(), 25);
  EXPECT_EQ(text(), Q("Sleep in 25 seconds."));

  alert.countDownByCode(4, 30, &main);
  EXPECT_EQ(alert.code(), 4);
  EXPECT_EQ(alert.duration(), 30);
  EXPECT_EQ(alert.btnCommitNow()->title(), Q("Quit Now"));
  // The label already reads 30 before a tick has come: countDownByCode writes the starting text
  // itself.
  EXPECT_EQ(text(), Q("Quit Razodev in 30 seconds."));
  EXPECT_TRUE(sheetShown());
  EXPECT_TRUE(alert.isCounting());
  EXPECT_TRUE(recorder.executed.empty());  // the old one neither acted
  EXPECT_EQ(recorder.cancelled, 0);        // nor was cancelled

  // The new count takes its own 31 ticks. Had the 5 ticks of the old one been carried over, it
  // would have acted within these 30.
  for (int i = 0; i < 30; ++i) alert.startCountingDown();
  EXPECT_TRUE(recorder.executed.empty());
  alert.startCountingDown();
  EXPECT_EQ(recorder.executed, std::vector<int>{4});

  // The same with the real timer: a restart in the middle runs the full 30.
  recorder.executed.clear();
  alert.setTickInterval(20);
  alert.countDownByCode(2, 30, &main);
  // A full count at 20 ms takes about 31 * 20 = 620 ms, so 200 ms lands in the middle of it, and
  // the restart must put the duration back to 30.
  QTest::qWait(200);
  alert.countDownByCode(2, 30, &main);
  EXPECT_EQ(alert.duration(), 30);
  EXPECT_TRUE(recorder.executed.empty());
  ASSERT_TRUE(testsupport::waitFor([&] { return !recorder.executed.empty(); }, 10000));
  EXPECT_EQ(recorder.executed, std::vector<int>{2});
}

// A delegate that starts a new count while it is told of the old one ending.
struct Restarter : TimingAlertWndDelegate {
  // Both pointers are borrowed and must be set before the count starts, since the callback uses
  // them unchecked.
  TimingAlertWnd* alert = nullptr;
  QWidget* window = nullptr;
  int executed = 0;
  void excuteTaskRightNowByCode(int) override {
    // The restart happens on the first call alone; otherwise the end of each count would start
    // another one.
    if (++executed == 1) alert->countDownByCode(3, 30, window);
  }
};

// The new count begins inside the callback, before the old tick has returned. The old count must
// therefore be wound up before the delegate is told, or the cleanup afterwards would stop the new
// count and hide its sheet.
TEST_F(TimingAlertWndTest, ADelegateMayStartTheNextCountWhileTold) {
  Restarter restarter;
  restarter.alert = &alert;
  restarter.window = &main;
  alert.setDelegate(&restarter);
  alert.countDownByCode(2, 0, &main);
  alert.startCountingDown();  // 0 - 1 < 0: acts
  EXPECT_EQ(restarter.executed, 1);
  EXPECT_TRUE(alert.isCounting());
  EXPECT_TRUE(sheetShown());
  EXPECT_EQ(alert.code(), 3);
  EXPECT_EQ(alert.duration(), 30);
}

// Covers both ways of not listening: a delegate that keeps the base class's own methods, and a
// null pointer. The recorder was replaced by the first setDelegate, so it must stay empty.
TEST_F(TimingAlertWndTest, WithoutADelegateNothingIsToldAndNothingBreaks) {
  TimingAlertWndDelegate silent;  // answers nothing
  alert.setDelegate(&silent);
  alert.countDownByCode(4, 0, &main);
  alert.startCountingDown();
  EXPECT_FALSE(sheetShown());
  alert.setDelegate(nullptr);
  alert.countDownByCode(4, 30, &main);
  alert.clickCancelButton();
  EXPECT_FALSE(alert.isCounting());
  EXPECT_TRUE(recorder.executed.empty());
}

TEST_F(TimingAlertWndTest, TheSheetGoesWithItsWindowAndComesBackOnTheNextOne) {
  auto other = std::make_unique<QWidget>();
  other->setGeometry(50, 50, 500, 300);
  other->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
  alert.setTickInterval(1);
  alert.countDownByCode(2, 30, other.get());
  ASSERT_TRUE(sheetShown());
  // The sheet is a child of this window, and Qt deletes children with their parent. The alert has
  // to notice that, stop counting and not touch the deleted sheet again.
  other.reset();  // takes the sheet along
  EXPECT_FALSE(alert.isCounting());
  // At 1 ms a tick, 200 ms is time enough for 31 ticks if the timer had survived the window.
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_TRUE(recorder.executed.empty());

  alert.setTickInterval(kNeverMs);
  // After the loss of the first sheet, the next count must come up with a live one whose parent is
  // the new window.
  alert.countDownByCode(4, 30, &main);
  ASSERT_TRUE(sheetShown());
  EXPECT_EQ(alert.window()->parentWidget(), &main);
  alert.startCountingDown();
  EXPECT_EQ(text(), Q("Quit Razodev in 29 seconds."));
}

// Works without the fixture, since the sheet and its controls can be asked for before a count has
// been started.
TEST(TimingAlertWnd, WindowLook) {
  TimingAlertWnd alert;
  QDialog* w = alert.window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->palette().color(QPalette::Window), QColor(221, 221, 221));
  EXPECT_EQ(alert.lblTiming()->palette().color(QPalette::WindowText), QColor(52, 49, 58));
  EXPECT_EQ(alert.lblTiming()->font().pixelSize(), 14);
  EXPECT_EQ(alert.btnCancel()->imageName(), Q("window"));
  EXPECT_EQ(alert.btnCommitNow()->normalSliceName(), MGHoverButton::displayPreset(3).normal);
  EXPECT_EQ(alert.btnCancel()->normalSliceName(), MGHoverButton::displayPreset(3).normal);
  EXPECT_TRUE(TimingAlertWnd::timingText(7, 5).isNull());
  EXPECT_EQ(TimingAlertWnd::timingText(4, 12), Q("Quit Razodev in 12 seconds."));
  // An unknown code leaves the text as it was.
  QWidget main;
  main.show();
  alert.setTickInterval(kNeverMs);
  alert.countDownByCode(4, 30, &main);
  // Code 7 has no text: timingText gives a null string for it, and neither the start nor the tick
  // after it rewrites the label. It still shows the 30 seconds of the count before.
  alert.countDownByCode(7, 30, &main);
  alert.startCountingDown();
  EXPECT_EQ(alert.lblTiming()->text(), Q("Quit Razodev in 30 seconds."));
  // main was declared after alert and so is destroyed before it; the cancel ends the count while
  // its window still exists.
  alert.clickCancelButton();
}

}  // namespace
