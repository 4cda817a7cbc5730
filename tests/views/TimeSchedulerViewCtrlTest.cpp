// The when-finished menu: its rows, the choice and who is told of it, the
// page button's skin, and the bubble window that closes when it loses focus.

#include "ApplicationMainWindow.h"
#include "MAAttachedWindow.h"
#include "MGHoverButton.h"
#include "MenuItemView.h"
#include "NotificationCenter.h"
#include "TestSupport.h"
#include "TimeSchedulerViewCtrl.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <vector>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Records the order in which delegates were told.
struct Told : TimeSchedulerDelegate {
  Told(std::vector<int>* log, int id) : log(log), id(id) {}
  void timeSchedulerValueDidChange(TimeSchedulerViewCtrl* scheduler) override {
    log->push_back(id);
    seenMode = scheduler->timeMode();
  }
  std::vector<int>* log;
  int id;
  int seenMode = -1;
};

// A delegate that does not answer: the default does nothing.
struct Silent : TimeSchedulerDelegate {};

struct MainWindow : MainWindowProvider {
  QWidget window;
  MainWindow() {
    window.setGeometry(100, 100, 600, 400);
    setMainWindowProvider(this);
  }
  ~MainWindow() override { setMainWindowProvider(nullptr); }
  QWidget* mainWindow() const override { return const_cast<QWidget*>(&window); }
};

void press(MenuItemView* row) { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 15)); }

TEST(TimeSchedulerViewCtrl, FourRowsUnderTheHeading) {
  TimeSchedulerViewCtrl menu;
  EXPECT_EQ(&TimeSchedulerViewCtrl::share(), &TimeSchedulerViewCtrl::share());
  EXPECT_EQ(menu.timeMode(), 0);

  struct Row {
    MenuItemView* view;
    const char* title;
    int tag;
  };
  const std::vector<Row> rows = {{menu.itemViewDoNothing(), "Do nothing", 1},
                                 {menu.itemViewShutDown(), "Shutdown", 2},
                                 {menu.itemViewSleep(), "Sleep", 3},
                                 {menu.itemViewQuitSelf(), "Quit", 4}};
  int lastTop = menu.lineBox()->geometry().bottom();
  for (const Row& r : rows) {
    ASSERT_NE(r.view, nullptr);
    EXPECT_EQ(r.view->title(), Q(r.title));
    EXPECT_EQ(r.view->tagValue(), r.tag);
    EXPECT_FALSE(r.view->isSelected()) << r.title;
    EXPECT_FALSE(r.view->icon().isNull()) << r.title;       // the slices are in the atlas
    EXPECT_FALSE(r.view->alterIcon().isNull()) << r.title;
    EXPECT_EQ(r.view->target(), &menu);
    EXPECT_GT(r.view->geometry().top(), lastTop) << r.title;  // in this order, top down
    EXPECT_EQ(r.view->width(), menu.view()->width());
    lastTop = r.view->geometry().top();
  }
  EXPECT_LE(menu.itemViewQuitSelf()->geometry().bottom(), menu.view()->height() - 1);

  EXPECT_EQ(menu.lblTaskComplete()->text(), Q("When task is complete"));
  EXPECT_EQ(menu.lblTaskComplete()->palette().color(QPalette::WindowText), QColor(52, 49, 58));

  const QImage shot = menu.view()->grab().toImage();
  const QRect line = menu.lineBox()->geometry();
  EXPECT_EQ(QColor(shot.pixel(line.center())), QColor(204, 204, 204));
  EXPECT_EQ(QColor(shot.pixel(menu.view()->width() - 2, 2)), QColor(221, 221, 221));
}

TEST(TimeSchedulerViewCtrl, ChoosingARowRecordsItAndTellsEveryDelegateInOrder) {
  TimeSchedulerViewCtrl menu;
  std::vector<int> log;
  Told first(&log, 1), second(&log, 2);
  Silent silent;
  menu.addDelegate(&first);
  menu.addDelegate(nullptr);
  menu.addDelegate(&silent);
  menu.addDelegate(&second);
  menu.addDelegate(&first);  // twice: told twice

  press(menu.itemViewSleep());
  EXPECT_EQ(menu.timeMode(), 3);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(first.seenMode, 3);
  EXPECT_TRUE(menu.itemViewSleep()->isSelected());

  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(defaults.integerForKey(Q("TimeSchedulerMode")), 3);
  EXPECT_EQ(defaults.stringForKey(Q("TimeSchedulerModeLable")), Q("Sleep"));
  // Written through to the file at once.
  EXPECT_TRUE(QString::fromUtf8(testsupport::readFile(defaults.filePath())).contains(Q("TimeSchedulerModeLable")));

  // Another row: the one before is cleared, only one stays selected.
  log.clear();
  press(menu.itemViewQuitSelf());
  EXPECT_EQ(menu.timeMode(), 4);
  EXPECT_FALSE(menu.itemViewSleep()->isSelected());
  EXPECT_TRUE(menu.itemViewQuitSelf()->isSelected());
  int selected = 0;
  for (MenuItemView* r : {menu.itemViewDoNothing(), menu.itemViewShutDown(), menu.itemViewSleep(),
                          menu.itemViewQuitSelf()})
    selected += r->isSelected() ? 1 : 0;
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(defaults.integerForKey(Q("TimeSchedulerMode")), 4);
  EXPECT_EQ(defaults.stringForKey(Q("TimeSchedulerModeLable")), Q("Quit"));
  EXPECT_EQ(log.size(), 3u);

  // A delegate that removed itself is no longer told.
  log.clear();
  menu.removeDelegate(&first);
  press(menu.itemViewDoNothing());
  EXPECT_EQ(menu.timeMode(), 1);
  EXPECT_EQ(log, (std::vector<int>{2}));

  // Something that is not one of the rows changes nothing.
  QObject stranger;
  menu.menuItemClick(&stranger);
  menu.menuItemClick(nullptr);
  EXPECT_EQ(menu.timeMode(), 1);
  EXPECT_EQ(log.size(), 1u);
}

TEST(TimeSchedulerViewCtrl, PageButtonShowsTheModeBySkin) {
  TimeSchedulerViewCtrl menu;
  MGHoverButton button;
  button.setToolTip(Q("old"));
  menu.setupTimeSchedulerUI(&button);  // nothing chosen: the clock look
  EXPECT_EQ(button.drawMode(), 0);
  EXPECT_EQ(button.imageName(), Q("MainSlice"));
  EXPECT_EQ(button.normalSliceName(), Q("Slice-picture-188_"));
  EXPECT_EQ(button.hoverSliceName(), Q("Slice-picture-190_"));
  EXPECT_EQ(button.downSliceName(), Q("Slice-picture-192_"));

  struct Case {
    MenuItemView* row;
    const char *normal, *hover, *down, *tip;
  };
  const std::vector<Case> cases = {
      {menu.itemViewDoNothing(), "Slice-picture-1134_", "Slice-picture-1136_", "Slice-picture-1138_", "Do nothing"},
      {menu.itemViewShutDown(), "Slice-picture-1140_", "Slice-picture-1142_", "Slice-picture-1144_", "Shutdown"},
      {menu.itemViewSleep(), "Slice-picture-1146_", "Slice-picture-1148_", "Slice-picture-1150_", "Sleep"},
      {menu.itemViewQuitSelf(), "Slice-picture-1152_", "Slice-picture-1154_", "Slice-picture-1156_", "Quit"},
  };
  for (const Case& c : cases) {
    press(c.row);
    menu.setupTimeSchedulerUI(&button);
    EXPECT_EQ(button.imageName(), Q("MainSlice")) << c.tip;
    EXPECT_EQ(button.drawMode(), 0) << c.tip;
    EXPECT_EQ(button.normalSliceName(), Q(c.normal)) << c.tip;
    EXPECT_EQ(button.hoverSliceName(), Q(c.hover)) << c.tip;
    EXPECT_EQ(button.downSliceName(), Q(c.down)) << c.tip;
    EXPECT_EQ(button.toolTip(), Q(c.tip));
  }
  menu.setupTimeSchedulerUI(nullptr);  // nothing happens
}

TEST(TimeSchedulerViewCtrl, MenuBubbleOpensAtThePointAndClosesWhenItLosesFocus) {
  MainWindow main;
  main.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window));
  TimeSchedulerViewCtrl menu;
  EXPECT_EQ(menu.timeScheduleWindow(), nullptr);
  menu.hiddenTimeSchedulerWindow();  // no window yet: nothing

  menu.showTimeScheduler(QPointF(50, 30));
  MAAttachedWindow* bubble = menu.timeScheduleWindow();
  ASSERT_NE(bubble, nullptr);
  EXPECT_TRUE(bubble->isVisible());
  EXPECT_TRUE(menu.isMenuShown());
  EXPECT_EQ(bubble->inWindow(), &main.window);
  EXPECT_EQ(bubble->side(), MAAttachedWindow::MAPositionTopRight);
  EXPECT_EQ(bubble->distance(), 25);
  EXPECT_EQ(bubble->windowBackgroundColor(), QColor(221, 221, 221));
  EXPECT_EQ(bubble->borderColor(), QColor(221, 221, 221));
  EXPECT_EQ(bubble->borderWidth(), 1);
  EXPECT_EQ(bubble->cornerRadius(), 3);
  EXPECT_EQ(bubble->arrowBaseWidth(), 12);
  EXPECT_EQ(bubble->arrowHeight(), 12);
  EXPECT_TRUE(bubble->hasArrow());
  EXPECT_EQ(menu.view()->window(), bubble);
  EXPECT_TRUE(QTest::qWaitForWindowActive(bubble));
  // Above the point: the bubble's bottom edge lies above the window's
  // bottom-left corner + 30 (screen coordinates grow downwards).
  const QPoint anchor = main.window.mapToGlobal(QPoint(50, main.window.height() - 30));
  EXPECT_LT(bubble->geometry().bottom(), anchor.y());
  EXPECT_GE(bubble->geometry().left(), anchor.x() - 30);

  // Choosing keeps the menu open.
  press(menu.itemViewShutDown());
  EXPECT_TRUE(bubble->isVisible());

  // Another window becomes active: the menu closes.
  main.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
  EXPECT_TRUE(testsupport::waitFor([&] { return !bubble->isVisible(); }, 3000));

  // Shown again at another point: the same window, moved; Escape closes it.
  menu.showTimeScheduler(QPointF(300, 30));
  EXPECT_EQ(menu.timeScheduleWindow(), bubble);
  EXPECT_TRUE(bubble->isVisible());
  EXPECT_GT(bubble->geometry().left(), anchor.x() + 200);
  QTest::keyClick(bubble, Qt::Key_Escape);
  EXPECT_FALSE(bubble->isVisible());

  // A resign-key notice of some other window leaves the menu alone.
  menu.showTimeScheduler(QPointF(50, 30));
  QWidget other;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      Q(MAAttachedWindow::kResignKeyNotification), QVariant::fromValue(static_cast<QObject*>(&other)));
  EXPECT_TRUE(bubble->isVisible());
  menu.hiddenTimeSchedulerWindow();
  EXPECT_FALSE(bubble->isVisible());
}

TEST(TimeSchedulerViewCtrl, PageButtonOpensTheMenuAboveItsTopEdge) {
  MainWindow main;
  MGHoverButton* button = new MGHoverButton(&main.window);
  button->setGeometry(200, 360, 24, 24);
  main.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window));
  TimeSchedulerViewCtrl menu;
  menu.showTimeSchedulerForButton(button);
  ASSERT_NE(menu.timeScheduleWindow(), nullptr);
  // The point: the button's top middle, from the window's bottom-left corner.
  EXPECT_EQ(menu.timeScheduleWindow()->point(), QPointF(212, 40));
  EXPECT_TRUE(menu.isMenuShown());
  menu.hiddenTimeSchedulerWindow();
}

TEST(TimeSchedulerViewCtrl, ButtonInAnotherWindowIsPlacedThroughTheScreen) {
  MainWindow main;
  main.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window));
  QWidget page;
  page.setGeometry(300, 200, 200, 100);
  MGHoverButton* button = new MGHoverButton(&page);
  button->setGeometry(10, 20, 24, 24);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  TimeSchedulerViewCtrl menu;
  menu.showTimeSchedulerForButton(button);
  ASSERT_NE(menu.timeScheduleWindow(), nullptr);
  EXPECT_EQ(menu.timeScheduleWindow()->inWindow(), &main.window);
  // The button's top middle on the screen, in the main window's points.
  const QPoint onScreen = button->mapToGlobal(QPoint(12, 0));
  const QPoint inMain = main.window.mapFromGlobal(onScreen);
  EXPECT_EQ(menu.timeScheduleWindow()->point(), QPointF(inMain.x(), main.window.height() - inMain.y()));
  menu.hiddenTimeSchedulerWindow();
}

TEST(TimeSchedulerViewCtrl, ShownAgainWhileActiveStaysOnTheWindowBelow) {
  // No main window registered: the active window stands in for it, but the
  // menu, when it is the active window itself, never becomes its own anchor.
  QWidget window;
  window.setGeometry(100, 100, 600, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  TimeSchedulerViewCtrl menu;
  menu.showTimeScheduler(QPointF(50, 30));
  MAAttachedWindow* bubble = menu.timeScheduleWindow();
  ASSERT_NE(bubble, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(bubble));
  ASSERT_EQ(QApplication::activeWindow(), bubble);
  menu.showTimeScheduler(QPointF(300, 30));
  EXPECT_EQ(bubble->inWindow(), &window);
  const QPoint anchor = window.mapToGlobal(QPoint(300, window.height() - 30));
  EXPECT_LT(bubble->geometry().bottom(), anchor.y());
  EXPECT_GE(bubble->geometry().left(), anchor.x() - 30);

  // A page button pressed while the menu is still the active window: the
  // point is taken in the window below, not in the menu.
  MGHoverButton* button = new MGHoverButton(&window);
  button->setGeometry(400, 360, 24, 24);
  button->show();
  ASSERT_EQ(QApplication::activeWindow(), bubble);
  menu.showTimeSchedulerForButton(button);
  EXPECT_EQ(bubble->inWindow(), &window);
  EXPECT_EQ(bubble->point(), QPointF(412, window.height() - 360));
  menu.hiddenTimeSchedulerWindow();
}

}  // namespace
