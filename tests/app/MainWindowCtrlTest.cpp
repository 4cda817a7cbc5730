// The main window driven offscreen with stand-in pages: page switching by
// the tool bar, hand-over between pages with the fly-in, the DVD prompt's
// wait, sheets, the Export menu, and the questions about running work.

#include "MainWindowCtrl.h"

#include "AddToTaskAnimationWnd.h"
#include "AppDelegate.h"
#include "AutoLoadDVDPrompt.h"
#include "FakePages.h"
#include "FSTabIndicator.h"
#include "FeedBack.h"
#include "GolobFun.h"
#include "LoopStallWatch.h"
#include "MainMenuTarget.h"
#include "MAAttachedWindow.h"
#include "MGHoverButton.h"
#include "MacOSXManager.h"
#include "MenuItemView.h"
#include "ModulePageRegistry.h"
#include "NotificationCenter.h"
#include "OVToolBar.h"
#include "PageHandOver.h"
#include "Paths.h"
#include "SystemPower.h"
#include "TestSupport.h"
#include "TimeSchedulerViewCtrl.h"
#include "TimingAlertWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// A QObject item that answers its path as a property, as list items do.
class PathObject : public QObject {
 public:
  // The name is not declared with Q_PROPERTY, so setProperty() stores it as a dynamic property,
  // which a reader finds through property("filePath").
  explicit PathObject(const QString& path) { setProperty("filePath", path); }
};

// The DVD prompt's stand-in: asks whether it may load, then reports its disc.
struct FakePromptLog {
  // Counted apart from the runs, so a test can tell a prompt that was never built from one that
  // was built but not started.
  int made = 0;
  int ran = 0;
  bool ranOnMainThread = false;
  // One answer of shouldLoadDvd() per run, in the order of the runs.
  QList<bool> allowed;
  QString disc = QStringLiteral("/media/user/MY_DVD");
};

// The factory takes no arguments and the prompt belongs to the window, so the two sides meet in
// this static log. It lasts for the whole process, and a test that uses it first assigns a fresh
// FakePromptLog.
FakePromptLog& promptLog() {
  static FakePromptLog log;
  return log;
}

class FakePrompt : public AutoLoadDVDPrompt {
 public:
  FakePrompt() { ++promptLog().made; }
  void setDelegate(AutoLoadDVDPromptDelegate* delegate) override { delegate_ = delegate; }
  void autoLoadDVD() override {
    ++promptLog().ran;
    promptLog().ranOnMainThread = QThread::currentThread() == qApp->thread();
    if (!delegate_) return;
    // The answer is only noted, and the disc is reported even after a refusal. A test can thus see
    // whether the window itself drops a disc it did not want.
    promptLog().allowed << delegate_->shouldLoadDvd(this);
    delegate_->dvdAutoLoadDVDCtrAutoLoadDVDpath(promptLog().disc, 0);
  }

 private:
  AutoLoadDVDPromptDelegate* delegate_ = nullptr;
};

// Connects to the flights of an animation window made as a child of the
// watched window.
class FlightRecorder : public QObject {
 public:
  // The list belongs to the test and must live as long as the recorder, since flights are appended
  // through this pointer.
  explicit FlightRecorder(QList<std::pair<QRectF, QRectF>>* flights) : flights_(flights) {}
  bool eventFilter(QObject*, QEvent* e) override {
    // Polished when it first shows, which happens before it announces the
    // flight; by then it is fully made.
    if (e->type() == QEvent::ChildPolished) {
      auto* wnd = qobject_cast<AddToTaskAnimationWnd*>(static_cast<QChildEvent*>(e)->child());
      // A window can be seen here more than once. A second connection would record each of its
      // flights twice, so windows already connected are skipped.
      if (wnd && !watched_.contains(wnd)) {
        watched_ << wnd;
        connect(wnd, &AddToTaskAnimationWnd::flightStarted, this,
                [this](const QRectF& from, const QRectF& to) { flights_->append({from, to}); });
      }
    }
    // The filter only watches: returning false lets the event go on to the window as usual.
    return false;
  }

 private:
  QList<std::pair<QRectF, QRectF>>* flights_;
  QList<QObject*> watched_;
};

// Holds the window under test and the fake pages' records. A test changes registrations or
// factories first, then calls makeWindow(), then drives the window and reads the records.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { registerFakePages(); }

  void TearDown() override {
    // The window and its pages go first, while the registry and the prompt factory are still in
    // place. The empty factory afterwards keeps the fake prompt out of later tests.
    ctrl.reset();
    ModulePageRegistry::share().removeAll();
    AutoLoadDVDPrompt::setFactory({});
  }

  // Makes the window and waits until the tool bar has been drawn.
  void makeWindow() {
    ctrl = std::make_unique<MainWindowCtrl>();
    ctrl->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl->window()));
    OVToolBar* bar = ctrl->mainToolBar();
    // A bar without items has no frame to wait for. Waiting would use up the 3 seconds and fail
    // the test that runs with no pages.
    if (bar->allBarItem().isEmpty()) return;
    ASSERT_TRUE(testsupport::waitFor([&] { return !bar->toolBarFrame().isEmpty(); }, 3000));
  }

  // The centre of a tool-bar item in the bar's widget coordinates.
  QPoint itemCentre(int tag) const {
    OVToolBar* bar = ctrl->mainToolBar();
    const QRectF f = bar->getItemFrame(bar->toolBarItemWithTag(tag));
    // Item frames count y from the bottom of the bar, while Qt's mouse events count it from the
    // top, so y is turned over. In a bar 110 high, a centre at y 30 becomes 80.
    return QPointF(f.center().x(), bar->height() - f.center().y()).toPoint();
  }

  // The tags come in the bar's own order, not sorted, so comparing the list also checks the order
  // of the items.
  QList<int> itemTags() const {
    QList<int> tags;
    for (const auto& item : ctrl->mainToolBar()->allBarItem()) tags << item->tag();
    return tags;
  }

  // Refers to the process-wide records. registerFakePages() clears them in place, so the reference
  // stays valid when a test registers again.
  FakePages& pages = fakePages();
  std::unique_ptr<MainWindowCtrl> ctrl;
};

}  // namespace

TEST_F(MainWindowTest, AtStartTheBodyShowsTheConvertPageAndItsItemIsSelected) {
  makeWindow();
  // Convert, Download, Edit and the toolbox, which are registered.
  EXPECT_EQ(itemTags(), (QList<int>{0, 1, 5, 4}));
  ASSERT_NE(ctrl->mainToolBar()->selectedItem(), nullptr);
  EXPECT_EQ(ctrl->mainToolBar()->selectedItem()->tag(), 0);
  EXPECT_EQ(ctrl->mainToolBar()->selectedItem()->label(), "Convert");

  ASSERT_NE(pages.convert.view, nullptr);
  EXPECT_EQ(ctrl->contentView(), pages.convert.view);
  EXPECT_TRUE(pages.convert.view->isVisible());
  EXPECT_EQ(pages.convert.view->parentWidget(), ctrl->bodyView());
  EXPECT_EQ(ctrl->currentPage(), ctrl->page(ModulePageRegistry::kConvert));
  // Exactly one call: making the window and showing it must not announce the page twice.
  EXPECT_EQ(pages.convert.startShowView, 1);
  // The page fills the body.
  EXPECT_EQ(pages.convert.view->geometry(), ctrl->bodyView()->rect());

  // The toolbox exists but is not shown; the Download and Edit pages are
  // made on first use.
  EXPECT_EQ(pages.toolbox.created, 1);
  // The toolbox page is made with the window, but setup() has to wait until the page is shown. The
  // click test below expects the count to become 1.
  EXPECT_EQ(pages.toolbox.setup, 0);
  // The view pointer is null as long as nobody asked the page for its widget, so it is tested
  // before it is used. Either state counts as not shown.
  EXPECT_FALSE(pages.toolbox.view && pages.toolbox.view->isVisible());
  EXPECT_EQ(pages.download.created, 0);
  EXPECT_EQ(pages.edit.created, 0);

  // The header strip: 110 points of blue across the top of the window.
  EXPECT_EQ(ctrl->headerView()->height(), MainWindowCtrl::kHeaderHeight);
  const QImage header = ctrl->headerView()->grab().toImage();
  EXPECT_EQ(QColor(header.pixel(5, 5)), QColor(9, 141, 255));
  // The second sample comes from the opposite corner, so a gradient or a strip that is painted
  // only in part would be noticed.
  EXPECT_EQ(QColor(header.pixel(header.width() - 5, header.height() - 5)), QColor(9, 141, 255));
  // The tool bar is centred in the window.
  OVToolBar* bar = ctrl->mainToolBar();
  EXPECT_EQ(bar->width(), 4 * MainWindowCtrl::kToolBarItemWidth);
  EXPECT_NEAR(bar->geometry().center().x(), ctrl->window()->width() / 2, 1);
  // The feedback button and the place for the when-finished control sit at
  // the right of the header.
  EXPECT_TRUE(ctrl->feedbackButton()->isVisible());
  EXPECT_GT(ctrl->feedbackButton()->x(), bar->geometry().right());
  // The order from left to right is tool bar, holder, feedback button, and the holder must end
  // before the button begins.
  EXPECT_LE(ctrl->whenFinishedHolder()->geometry().right(), ctrl->feedbackButton()->x());
  EXPECT_EQ(ctrl->window()->windowTitle(), "Razodev");

  // The underline of the selected item spans the tool bar in the white line
  // below the header, and is hidden once the window is set up.
  FSTabIndicator* line = ctrl->lineTabView();
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->isVisible());
  // The y of 0 is relative to the white strip that holds the line, not to the window. The next
  // check places that strip directly below the header.
  EXPECT_EQ(line->geometry(), QRect(bar->x(), 0, bar->width(), MainWindowCtrl::kLineHeight));
  // QRect's bottom is top + height - 1, hence the added 1. A header at y 0 that is 110 high has
  // its bottom at 109, and the strip starts at 110.
  EXPECT_EQ(line->parentWidget()->geometry().top(), ctrl->headerView()->geometry().bottom() + 1);
  EXPECT_EQ(line->indicatorColor(), QColor(10, 58, 162));
  EXPECT_EQ(line->color(), QColor(Qt::white));
}

TEST_F(MainWindowTest, ClicksOnTheToolBarSwitchPages) {
  makeWindow();
  OVToolBar* bar = ctrl->mainToolBar();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, itemCentre(5));
  // Stops the test here if the page was not made, because its view is dereferenced below.
  ASSERT_EQ(pages.edit.created, 1);
  EXPECT_EQ(ctrl->contentView(), pages.edit.view);
  EXPECT_TRUE(pages.edit.view->isVisible());
  EXPECT_FALSE(pages.convert.view->isVisible()) << "the body shows one page at a time";
  EXPECT_EQ(pages.edit.startShowView, 1);
  EXPECT_EQ(bar->selectedItem()->tag(), 5);
  EXPECT_EQ(ctrl->currentPage(), ctrl->page(ModulePageRegistry::kEdit));
  // The underline moves under the clicked item.
  FSTabIndicator* line = ctrl->lineTabView();
  // The underline slides to its new place, so its position can be compared only after the
  // animation has ended.
  ASSERT_TRUE(testsupport::waitFor([&] { return !line->isAnimating(); }, 2000));
  // The line starts at the same x as the bar, so an item's x inside the bar is also the right x
  // for the indicator inside the line.
  EXPECT_EQ(line->indicatorView()->x(), qRound(bar->getItemFrame(bar->toolBarItemWithTag(5)).x()));
  EXPECT_EQ(line->indicatorView()->width(), MainWindowCtrl::kToolBarItemWidth);

  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, itemCentre(0));
  EXPECT_EQ(ctrl->contentView(), pages.convert.view);
  EXPECT_TRUE(pages.convert.view->isVisible());
  EXPECT_FALSE(pages.edit.view->isVisible());
  // The first call came at the start and the second comes with this return to the page. The page
  // is told each time it is shown, although it is made once.
  EXPECT_EQ(pages.convert.startShowView, 2);
  EXPECT_EQ(pages.convert.created, 1) << "a page is made once";
  EXPECT_EQ(bar->selectedItem()->tag(), 0);

  // The toolbox item shows the toolbox page, which prepares its tiles.
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, itemCentre(4));
  EXPECT_EQ(ctrl->contentView(), pages.toolbox.view);
  EXPECT_TRUE(pages.toolbox.view->isVisible());
  EXPECT_FALSE(pages.convert.view->isVisible());
  EXPECT_EQ(pages.toolbox.setup, 1);
  EXPECT_EQ(bar->selectedItem()->tag(), 4);
}

TEST_F(MainWindowTest, ItemTagsWithoutPagesChangeNothingAndTheOthersShowTheirPage) {
  makeWindow();
  struct Case {
    int tag;
    // The record of the page expected in the body, compared through its view pointer after the
    // switch.
    FakePageLog* shown;  // nullptr: nothing changes
  } cases[] = {
      {2, nullptr}, {3, nullptr}, {1, &pages.download}, {4, &pages.toolbox}, {5, &pages.edit}, {0, &pages.convert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    QWidget* before = ctrl->contentView();
    ModulePage* pageBefore = ctrl->currentPage();
    // The sum over the four records shows whether any page was made behind the scenes, even one
    // that never reached the body.
    const int created = pages.convert.created + pages.download.created + pages.toolbox.created + pages.edit.created;
    OVToolBarItem sender(QStringLiteral("item"));
    sender.setTag(c.tag);
    // The item is not part of the bar, and the handler is called directly. This tries tags 2 and
    // 3, for which the bar offers nothing to click.
    ctrl->toolBarItemChanged(&sender);
    if (!c.shown) {
      EXPECT_EQ(ctrl->contentView(), before);
      EXPECT_EQ(ctrl->currentPage(), pageBefore);
      EXPECT_EQ(pages.convert.created + pages.download.created + pages.toolbox.created + pages.edit.created, created);
    } else {
      // The cases run in one window and build on each other. Convert comes last, so it has to be
      // brought back after three other pages took its place.
      EXPECT_EQ(ctrl->contentView(), c.shown->view);
      EXPECT_TRUE(c.shown->view->isVisible());
      EXPECT_EQ(ctrl->currentPage(), ctrl->page(c.tag));
    }
  }
  EXPECT_EQ(pages.toolbox.setup, 1) << "the toolbox prepares its tiles when shown";
}

TEST_F(MainWindowTest, PagesThatAreNotRegisteredAreNotOffered) {
  // Replaces the four registrations made by SetUp(), because registerFakePages() empties the
  // registry first. It must come before makeWindow(), as the bar is expected to offer just the
  // pages registered by then.
  registerFakePages({ModulePageRegistry::kConvert});
  makeWindow();
  EXPECT_EQ(itemTags(), QList<int>{0});
  EXPECT_EQ(ctrl->mainToolBar()->width(), MainWindowCtrl::kToolBarItemWidth);

  // Going to a page that is not registered must leave the Convert page in the body.
  ctrl->gotoEditView(true);
  ctrl->gotoDownloadView();
  ctrl->gotoToolboxView(true);
  EXPECT_EQ(ctrl->contentView(), pages.convert.view);
  EXPECT_EQ(ctrl->page(ModulePageRegistry::kEdit), nullptr);

  // Files for the missing Edit page are not taken by anyone.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      kAddToEditNotification, QVariantList{QVariantMap{{"filePath", "/tmp/a.mp4"}}});
  EXPECT_TRUE(pages.convert.addedFiles.isEmpty());
  // The animation window is made by the first flight, so null here means that no marker flew
  // either.
  EXPECT_EQ(ctrl->addToTaskAnimationWnd(), nullptr);

  // No pages at all: an empty body, and nothing breaks.
  ctrl.reset();
  // The old window is gone before the registry is emptied, so the next makeWindow() starts with no
  // page at all.
  ModulePageRegistry::share().removeAll();
  makeWindow();
  EXPECT_TRUE(ctrl->mainToolBar()->allBarItem().isEmpty());
  EXPECT_FALSE(ctrl->mainToolBar()->isVisible());
  EXPECT_EQ(ctrl->contentView(), nullptr);
  EXPECT_FALSE(ctrl->isHasTask());
  EXPECT_FALSE(ctrl->isScreenRecording());
}

TEST_F(MainWindowTest, HandedOverFilesFlyInAndWaitInThePagesQueue) {
  makeWindow();
  QMainWindow* w = ctrl->window();
  // Flights are recorded in screen coordinates, while the cases give theirs relative to the
  // window. This offset joins the two.
  const QPointF windowOrigin = w->mapToGlobal(QPoint(0, 0));
  PathObject object(QStringLiteral("/videos/c.mkv"));
  // The animation window is made by the first flight, as a child of the
  // main window: every flight it starts is recorded from then on.
  QList<std::pair<QRectF, QRectF>> flights;
  FlightRecorder recorder(&flights);
  w->installEventFilter(&recorder);

  // One notification with its expected start. A frame is sent as text in the form "{{x, y},
  // {width, height}}". With no frame, or one of zero size, the flight is expected to start from a
  // 40 by 40 square in the middle of the window.
  struct Case {
    const char* name;
    int tag;
    QVariantMap userInfo;
    QRectF from;  // window coordinates; empty: around the window's centre
  } cases[] = {
      {kAddToConverterNotification, 0, {}, {}},
      {kAddToConverterNotification, 0, {{kAminFrame, QString()}}, {}},
      {kAddToEditNotification, 5, {{kAminFrame, "{{10, 20}, {30, 40}}"}}, {10, 20, 30, 40}},
      {kAddToEditNotification, 5, {{kAminFrame, "{{0, 0}, {0, 0}}"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.userInfo.value(kAminFrame).toString().toStdString());
    FakePageLog& log = *pages.forTag(c.tag);
    // Two cases share each page, so the list is emptied before each case to make the count of 1
    // below hold.
    log.addedFiles.clear();
    QWidget* shown = ctrl->contentView();
    const qsizetype before = flights.size();

    // Four items, of which three have a path: two maps and the QObject. The map that has only a
    // title must be skipped without disturbing the order of the others.
    const QVariantList items{QVariantMap{{"filePath", "/videos/a.mp4"}}, QVariantMap{{"title", "no path"}},
                             QVariant::fromValue<QObject*>(&object), QVariantMap{{"filePath", "/videos/b b.mov"}}};
    platform::NotificationCenter::defaultCenter().postNotificationName(c.name, items, c.userInfo);

    // Checked without waiting, so the flight has to start while the notification is being posted.
    // The assertion also guards last() below, which needs a list that is not empty.
    ASSERT_EQ(flights.size(), before + 1);
    const QRectF from = flights.last().first;
    const QRectF to = flights.last().second;
    if (c.from.isEmpty()) {
      EXPECT_EQ(from.size(), QSizeF(40, 40));
      EXPECT_EQ(from.center(), windowOrigin + QPointF(w->width() / 2.0, w->height() / 2.0));
    } else {
      // With the window at (100, 50), the frame {10, 20, 30, 40} must start at (110, 70) and keep
      // its size of 30 by 40.
      EXPECT_EQ(from, c.from.translated(windowOrigin));
    }
    // Into the tool-bar item of the page.
    OVToolBar* bar = ctrl->mainToolBar();
    // Rebuilds the item's rectangle on the screen from its centre: (51, 55) is half of 102 by 110,
    // so the subtraction gives the top left corner.
    const QRect item(bar->mapToGlobal(itemCentre(c.tag)) - QPoint(51, 55), QSize(102, 110));
    EXPECT_TRUE(item.contains(to.center().toPoint()))
        << to.center().x() << "," << to.center().y() << " outside the item";
    EXPECT_EQ(to, ctrl->addAnimationTarget(c.tag));

    // The files must arrive in one call that carries the whole list, not in one call per file.
    ASSERT_EQ(log.addedFiles.size(), 1);
    EXPECT_EQ(log.addedFiles.at(0), (QStringList{"/videos/a.mp4", "/videos/c.mkv", "/videos/b b.mov"}));
    EXPECT_EQ(ctrl->contentView(), shown) << "the hand-over does not switch pages";
  }

  // Something that is no list adds nothing; the marker still flies.
  pages.convert.addedFiles.clear();
  const qsizetype before = flights.size();
  platform::NotificationCenter::defaultCenter().postNotificationName(kAddToConverterNotification,
                                                                     QStringLiteral("/videos/a.mp4"));
  // Counted against the number taken just before the post, since the cases above have left their
  // flights in the list.
  EXPECT_EQ(flights.size(), before + 1);
  EXPECT_TRUE(pages.convert.addedFiles.isEmpty());
  w->removeEventFilter(&recorder);
}

TEST_F(MainWindowTest, AViewHandedToTheBodyFromAnotherThreadArrivesOnTheMainThread) {
  makeWindow();
  QWidget* edit = nullptr;
  // Showing the Edit page once creates its view. Going back to Convert then makes sure that the
  // hand-over below has something to change.
  ctrl->gotoEditView(true);
  edit = pages.edit.view;
  ctrl->gotoConvertView();
  ASSERT_EQ(ctrl->contentView(), pages.convert.view);

  // The main thread waits in join() and handles no events meanwhile. The call must therefore pass
  // the view on and return: one that waited for the main thread would hang here.
  std::thread other([&] { ctrl->addSubviewToBodyView(edit); });
  other.join();
  // The main thread has not handled events since the call, so a changed body at this point could
  // only have been changed by the other thread.
  EXPECT_EQ(ctrl->contentView(), pages.convert.view) << "changed off the main thread";
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->contentView() == edit; }, 2000));
  EXPECT_TRUE(edit->isVisible());
  EXPECT_FALSE(pages.convert.view->isVisible());
  // The same view again changes nothing.
  ctrl->addSubviewToBodyView(edit);
  EXPECT_EQ(ctrl->contentView(), edit);
}

TEST_F(MainWindowTest, TheDVDPromptWaitsForTheWindowAndLoadsOnlyIntoTheConvertPage) {
  // The log is shared by the tests in this process, so what an earlier one left is dropped before
  // counting.
  promptLog() = FakePromptLog();
  AutoLoadDVDPrompt::setFactory([] { return std::make_unique<FakePrompt>(); });
  makeWindow();
  // A sheet is up: the prompt waits.
  QDialog sheet(ctrl->window());
  sheet.setWindowModality(Qt::WindowModal);
  sheet.show();
  ASSERT_EQ(ctrl->attachedSheet(), &sheet);
  // The second value is the pause in milliseconds between two looks at the window. At 20 the
  // prompt follows soon after the sheet is gone.
  ctrl->setLoadExistingDVDTiming(0, 20);
  // The sheet stays up this long: a wait for the window on the main thread
  // would hold the loop for all of it.
  constexpr int kSheetUpMs = 2000;
  testsupport::LoopStallWatch watch;
  ctrl->loadExistingDVDBackground();
  // A condition that never holds turns the wait into a fixed span of 2000 ms, during which the
  // watch measures the longest hold-up of the loop.
  testsupport::waitFor([] { return false; }, kSheetUpMs);
  EXPECT_LT(watch.longest(), testsupport::stallBound(kSheetUpMs)) << "the main thread was held up";
  // While the sheet is up the prompt must not even be built, let alone run.
  EXPECT_EQ(promptLog().made, 0);

  sheet.hide();
  ASSERT_TRUE(testsupport::waitFor([] { return promptLog().ran == 1; }, 3000));
  EXPECT_TRUE(promptLog().ranOnMainThread);
  // The Convert page is in the body, so the window allows the load and the path goes on to that
  // page.
  EXPECT_EQ(promptLog().allowed, QList<bool>{true});
  EXPECT_EQ(pages.convert.dvdPaths, QStringList{"/media/user/MY_DVD"});
  // Once only.
  testsupport::waitFor([] { return false; }, 200);
  // The extra 200 ms give a second prompt time to appear. Ten pauses of 20 ms fit into that span.
  EXPECT_EQ(promptLog().made, 1);

  // A disc offered while another page is shown is not loaded.
  ctrl->gotoEditView(true);
  // Runs the prompt that the window has kept, without the wait, so the count of built prompts is
  // not involved.
  ctrl->autoLoadDVDCtr()->autoLoadDVD();
  EXPECT_EQ(promptLog().allowed, (QList<bool>{true, false}));
  // The fake reported its disc in spite of the refusal, so a count still at 1 shows that the
  // window discarded it.
  EXPECT_EQ(pages.convert.dvdPaths.size(), 1);
  // An empty path does nothing either.
  ctrl->gotoConvertView();
  ctrl->dvdAutoLoadDVDCtrAutoLoadDVDpath(QString(), 0);
  EXPECT_EQ(pages.convert.dvdPaths.size(), 1);

  // The disc leaving is passed on as a notification.
  QVariant left;
  platform::NotificationCenter::defaultCenter().addObserver(
      &left, "AutoLoadDVDCtrDidDetectDVDQuitNotification",
      [&](const platform::Notification& n) { left = n.object; });
  ctrl->dvdAutoLoadDVDCtrDidDetectDVDQuit(QStringLiteral("/dev/sr0"));
  // The observer writes to a local variable through a reference, so it must be removed before that
  // variable goes out of scope.
  platform::NotificationCenter::defaultCenter().removeObserver(&left);
  EXPECT_EQ(left.toString(), "/dev/sr0");
}

TEST_F(MainWindowTest, TheDVDPromptStartsByItselfAfterTheWindowIsUp) {
  promptLog() = FakePromptLog();
  AutoLoadDVDPrompt::setFactory([] { return std::make_unique<FakePrompt>(); });
  makeWindow();
  EXPECT_EQ(promptLog().made, 0) << "offered before the window was up a second";
  // Nothing here calls loadExistingDVDBackground() or sets the timing: the window has to start the
  // prompt by itself, with its own delays.
  ASSERT_TRUE(testsupport::waitFor([] { return promptLog().ran == 1; }, 5000));
  EXPECT_EQ(pages.convert.dvdPaths, QStringList{"/media/user/MY_DVD"});
}

TEST_F(MainWindowTest, AWaitingDVDPromptEndsWithTheWindow) {
  promptLog() = FakePromptLog();
  AutoLoadDVDPrompt::setFactory([] { return std::make_unique<FakePrompt>(); });
  makeWindow();
  // Made with new because ctrl.reset() below deletes the window together with its children. A
  // dialog on the stack would then be deleted by its parent as well.
  auto* sheet = new QDialog(ctrl->window());
  sheet->setWindowModality(Qt::WindowModal);
  sheet->show();
  // Between two looks at the window the wait pauses this long: an end that
  // waited for the pause would take nearly all of it.
  constexpr int kPauseMs = 10000;
  ctrl->setLoadExistingDVDTiming(0, kPauseMs);
  ctrl->loadExistingDVDBackground();
  // Gives the wait time to look at the window once, find the sheet and begin its long pause. The
  // reset then falls into that pause.
  testsupport::waitFor([] { return false; }, 100);
  QElapsedTimer timer;
  timer.start();
  ctrl.reset();
  EXPECT_LT(timer.elapsed(), testsupport::stallBound(kPauseMs)) << "the wait held the window up";
  testsupport::waitFor([] { return false; }, 100);
  // After another 100 ms still no prompt was built, so the ended wait left nothing behind that
  // fires later.
  EXPECT_EQ(promptLog().made, 0);
}

TEST_F(MainWindowTest, SheetsDropFromTheBottomOfTheHeader) {
  makeWindow();
  // The point at y = height() lies one row below the header's last row, so this is the first
  // screen row under the header.
  const int headerBottom = ctrl->headerView()->mapToGlobal(QPoint(0, ctrl->headerView()->height())).y();
  QDialog sheet(ctrl->window());
  sheet.setWindowModality(Qt::WindowModal);
  sheet.resize(300, 150);
  // Placed at the very top of the window on purpose. The sheet must be moved down to the header's
  // lower edge but keep its x offset of 40 and its size.
  sheet.move(ctrl->window()->x() + 40, ctrl->window()->y());
  sheet.show();
  EXPECT_EQ(sheet.frameGeometry().top(), headerBottom);
  EXPECT_EQ(sheet.frameGeometry().left(), ctrl->window()->x() + 40);
  EXPECT_EQ(sheet.size(), QSize(300, 150));

  // Other windows are left where they are.
  QDialog dialog(ctrl->window());
  // Has the same parent as the sheet but no window modality. That difference alone decides that it
  // is not moved.
  dialog.resize(200, 100);
  dialog.move(ctrl->window()->x() + 10, ctrl->window()->y() + 5);
  dialog.show();
  EXPECT_EQ(dialog.frameGeometry().top(), ctrl->window()->y() + 5);
}

TEST_F(MainWindowTest, TheExportMenuGoesToTheCurrentPagesTarget) {
  makeWindow();
  const QString youtube = MainMenuTarget::kClickUploadingToYouTube;
  const QString vimeo = MainMenuTarget::kClickUploadingToVimeo;
  FakeMenuTarget& target = pages.convert.menuTarget;

  // No target: nothing is forwarded and the items are disabled.
  EXPECT_FALSE(ctrl->respondsToAction(youtube));
  EXPECT_FALSE(ctrl->validateMenuItem(youtube));
  EXPECT_FALSE(ctrl->performMainMenuAction(youtube));

  pages.convert.hasMenuTarget = true;
  // The target would accept "deleteEverything" too. The window must refuse it nevertheless,
  // because the menu has no such action.
  target.responds = QStringList{youtube, "deleteEverything"};
  struct Case {
    const char* label;
    QString action;
    // The first three set up the fake target's validation, and the fourth puts a sheet on the
    // window for that round.
    bool implementsValidation, validates, cares, sheet;
    // The expected answers: whether the action is forwarded, and whether its menu item is enabled.
    bool responds, enabled;
  } cases[] = {
      {"answered without validation", youtube, false, true, true, false, true, true},
      {"an action the target lacks", vimeo, false, true, true, false, false, false},
      {"not one of the menu's actions", "deleteEverything", false, true, true, false, false, false},
      {"validates and cares", youtube, true, true, true, false, true, true},
      {"validates but does not care", youtube, true, true, false, false, true, false},
      {"cares but refuses", youtube, true, false, true, false, true, false},
      {"a sheet is up", youtube, false, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // By the table, an item is enabled when the target responds, no sheet is up, and the target
    // either has no validation or both validates and cares. "Validates but does not care" responds
    // yet stays disabled.
    target.implementsValidation = c.implementsValidation;
    target.validates = c.validates;
    target.cares = c.cares;
    // Lives for one round, so a sheet that was put up for one case cannot disable the items of the
    // next.
    std::unique_ptr<QDialog> sheet;
    if (c.sheet) {
      sheet = std::make_unique<QDialog>(ctrl->window());
      sheet->setWindowModality(Qt::WindowModal);
      sheet->show();
    }
    EXPECT_EQ(ctrl->respondsToAction(c.action), c.responds);
    EXPECT_EQ(ctrl->validateMenuItem(c.action), c.enabled);
    target.performed.clear();
    // Forwarding follows the response and not the enabled state. With a sheet up the item is
    // disabled, yet a direct call still reaches the target.
    EXPECT_EQ(ctrl->performMainMenuAction(c.action), c.responds);
    EXPECT_EQ(target.performed, c.responds ? QStringList{c.action} : QStringList());
  }

  // Another page shown: its own target (none) answers.
  ctrl->gotoEditView(true);
  // The Convert page's target still responds to this action, so the refusal shows that the shown
  // page is the one that is asked.
  EXPECT_FALSE(ctrl->respondsToAction(youtube));
  pages.edit.hasMenuTarget = true;
  pages.edit.menuTarget.responds = QStringList{youtube};
  EXPECT_TRUE(ctrl->performMainMenuAction(youtube));
  EXPECT_EQ(pages.edit.menuTarget.performed, QStringList{youtube});
}

TEST_F(MainWindowTest, EveryPageWithWorkHoldsTheWhenFinishedActionBack) {
  makeWindow();
  // Download and Edit are made on first use, and a page that does not exist cannot report work.
  // Each is visited once, and then Convert is shown again, so the busy pages in the cases are
  // partly hidden ones.
  ctrl->gotoDownloadView();
  ctrl->gotoEditView(true);
  ctrl->gotoConvertView();
  struct Case {
    const char* label;
    FakePageLog* busy;
  } cases[] = {
      {"nothing runs", nullptr},
      {"a download runs", &pages.download},
      {"a conversion runs", &pages.convert},
      {"an edit runs", &pages.edit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // All four flags are cleared before one is set, so the answer can come only from the page
    // named in the case.
    for (FakePageLog* log : {&pages.download, &pages.convert, &pages.edit, &pages.toolbox}) log->hasTask = false;
    if (c.busy) c.busy->hasTask = true;
    EXPECT_EQ(ctrl->isHasTask(), c.busy != nullptr);
  }
  // No toolbox task is set yet, so the work of the other pages must not be reported as a DVD burn.
  EXPECT_FALSE(ctrl->isHasDVDBurnTask());
  // A DVD copy in the toolbox's window is work too.
  for (FakePageLog* log : {&pages.download, &pages.convert, &pages.edit}) log->hasTask = false;
  ctrl->gotoToolboxView(true);
  EXPECT_FALSE(ctrl->isHasTask());
  // The same flag must show up in both answers: as a burn task, and as work in general.
  pages.toolbox.hasTask = true;
  EXPECT_TRUE(ctrl->isHasDVDBurnTask());
  EXPECT_TRUE(ctrl->isHasTask());
}

TEST_F(MainWindowTest, TheScheduledTaskSignalWaitsForTheEditPage) {
  // The test keeps its own pointer to the backend so that it can read what is held after handing
  // it to SystemPower.
  auto power = std::make_shared<platform::RecordingPowerBackend>();
  platform::SystemPower::share().setBackend(power);
  makeWindow();
  ctrl->gotoEditView(true);
  // Passing false turns power saving off, which means keeping the machine awake. Its release is
  // what shows below that the signal was acted on.
  ASSERT_TRUE(MacOSXManager::enabledPowersave(false));
  ASSERT_TRUE(MacOSXManager::isKeepingAwake());

  // A conversion on the Edit page is still running.
  pages.edit.hasTask = true;
  platform::NotificationCenter::defaultCenter().postNotificationName("TimeForScheduledTask");
  EXPECT_TRUE(MacOSXManager::isKeepingAwake()) << "the when-finished action ran while the Edit page worked";
  // One hold, the one taken above, is still there: the signal neither released it nor added
  // another.
  EXPECT_EQ(power->heldCount(), 1);

  pages.edit.hasTask = false;
  platform::NotificationCenter::defaultCenter().postNotificationName("TimeForScheduledTask");
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());
  EXPECT_EQ(power->heldCount(), 0);
  // SystemPower is shared by the whole process, so the recording backend is taken out again for
  // later tests.
  platform::SystemPower::share().setBackend(nullptr);
}

TEST_F(MainWindowTest, ScreenRecordingIsAskedOfTheDownloadPageAndTheToolbox) {
  makeWindow();
  EXPECT_FALSE(ctrl->isScreenRecording());
  // The toolbox page is made together with the window, so its flag counts without the page being
  // shown first.
  pages.toolbox.recording = true;
  EXPECT_TRUE(ctrl->isScreenRecording());
  pages.toolbox.recording = false;
  // The flag sits in the record, which exists without a page. Setting it has no effect until
  // gotoDownloadView() makes the page that reports it.
  pages.download.recording = true;
  EXPECT_FALSE(ctrl->isScreenRecording()) << "the Download page has not been made yet";
  ctrl->gotoDownloadView();
  EXPECT_TRUE(ctrl->isScreenRecording());
}

TEST_F(MainWindowTest, AConnectedDeviceIsAnnouncedInABubbleBelowTheToolBar) {
  makeWindow();
  platform::NotificationCenter::defaultCenter().postNotificationName("MobileDeviceConnectBubbleNotification",
                                                                     QString());
  // An announcement without a device name must not create a bubble at all.
  EXPECT_EQ(ctrl->deviceBubbleWin(), nullptr);
  platform::NotificationCenter::defaultCenter().postNotificationName("MobileDeviceConnectBubbleNotification",
                                                                     QStringLiteral("Pixel 7"));
  ASSERT_NE(ctrl->deviceBubbleWin(), nullptr);
  EXPECT_TRUE(ctrl->deviceBubbleWin()->isVisible());
  const auto labels = ctrl->deviceBubbleWin()->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.at(0)->text(), "Pixel 7 is connected!");
  // Below the header, under the tool bar's centre.
  const QRect bubble = ctrl->deviceBubbleWin()->geometry();
  const int headerBottom = ctrl->headerView()->mapToGlobal(QPoint(0, ctrl->headerView()->height())).y();
  // One pixel of tolerance for the upper edge, and two pixels below for the centre, leave room for
  // rounding.
  EXPECT_GE(bubble.top(), headerBottom - 1);
  EXPECT_NEAR(bubble.center().x(), ctrl->mainToolBar()->mapToGlobal(ctrl->mainToolBar()->rect().center()).x(), 2);
  ctrl->hiddenTipsWindow();
  EXPECT_FALSE(ctrl->deviceBubbleWin()->isVisible());
}

TEST_F(MainWindowTest, TheFeedbackButtonOpensTheFeedbackWindowWithTheLogsAndFailedDownloads) {
  // A failed download, with the engine's log of it.
  ASSERT_TRUE(QDir().mkpath(GolobFun::downloadEngineLogFolder()));
  QFile engineLog(GolobFun::downloadEngineLogFolder() + "/log-1-core.log");
  ASSERT_TRUE(engineLog.open(QIODevice::WriteOnly));
  engineLog.write("ERROR: the server answered 403 Forbidden\n");
  engineLog.close();
  // The failure is recorded under "log-1", the id that also begins the name of the engine log
  // written above.
  ASSERT_TRUE(GolobFun::recordDowbloadFailedLog(QStringLiteral("log-1"), QStringLiteral("https://example.org/v/1")));
  makeWindow();
  QWidget* main = ctrl->window();
  // Centred on the (offscreen) screen, so keeping the window on the screen
  // does not move it off the centre.
  const QRect screen = main->screen()->availableGeometry();
  // (350, 260) is half of 700 by 520, so the window's middle falls on the middle of the screen.
  main->setGeometry(QRect(0, 0, 700, 520).translated(screen.center() - QPoint(350, 260)));

  // A copy of what the window showed while it was open. The values are taken at that time because
  // the window is closed again before the test can check them.
  struct Seen {
    bool shown = false;
    Qt::WindowModality modality = Qt::NonModal;
    QStringList logs;
    QString failed;
    QPoint centre;
    QString message;
  };
  Seen first, second;
  auto look = [this](Seen* seen) {
    // Queued before the window is opened, because the click returns only after the window was
    // closed. The zero timer fires in the event loop that runs meanwhile, looks at the window and
    // closes it.
    QTimer::singleShot(0, [this, seen] {
      FeedBack* fb = ctrl->feedbackWindow();
      // Without a window the fields keep their defaults, so the later check of shown fails.
      if (!fb) return;
      seen->shown = fb->isVisible();
      seen->modality = fb->windowModality();
      seen->logs = fb->productLogPaths();
      seen->failed = fb->downloadFailedURL();
      seen->centre = fb->frameGeometry().center();
      seen->message = fb->messageField()->toPlainText();
      // Leaves text behind on purpose, so that the second opening can prove that the form was
      // emptied.
      fb->messageField()->setPlainText(QStringLiteral("left over"));
      // Ends the modal window so that the click that opened it can return.
      fb->reject();
    });
  };
  look(&first);
  QTest::mouseClick(ctrl->feedbackButton(), Qt::LeftButton);
  ASSERT_NE(ctrl->feedbackWindow(), nullptr);
  EXPECT_TRUE(first.shown);
  EXPECT_EQ(first.modality, Qt::ApplicationModal);
  const QString logs = platform::Paths::logs();
  EXPECT_TRUE(first.logs.contains(AppDelegate::mediaInterfaceLogPath())) << first.logs.join('\n').toStdString();
  EXPECT_TRUE(first.logs.contains(GolobFun::downloadFailedLogPath()));
  EXPECT_TRUE(first.logs.contains(logs + "/ScreenRecordForMac.log"));
  EXPECT_TRUE(first.failed.contains("https://example.org/v/1")) << first.failed.toStdString();
  // The distance is the sum of the x and y differences, which allows a few pixels for rounding and
  // window frames.
  EXPECT_LE((first.centre - main->frameGeometry().center()).manhattanLength(), 4);

  // The second time it is the same window, with a fresh form.
  FeedBack* made = ctrl->feedbackWindow();
  look(&second);
  ctrl->clickFeedback();
  EXPECT_EQ(ctrl->feedbackWindow(), made);
  EXPECT_TRUE(second.shown);
  EXPECT_EQ(second.message, QString()) << "the message of the last time is still there";
}

namespace {

// Chooses a mode in the shared "When task is complete" menu as a click on
// its row does.
void chooseWhenFinished(int mode) {
  // The menu is one shared object, so the chosen mode outlasts a window. A test sets the mode it
  // needs and does not rely on a default.
  TimeSchedulerViewCtrl& menu = TimeSchedulerViewCtrl::share();
  MenuItemView* row = nullptr;
  switch (mode) {
    case TimeSchedulerViewCtrl::kModeDoNothing: row = menu.itemViewDoNothing(); break;
    case TimeSchedulerViewCtrl::kModeShutdown: row = menu.itemViewShutDown(); break;
    case TimeSchedulerViewCtrl::kModeSleep: row = menu.itemViewSleep(); break;
    case TimeSchedulerViewCtrl::kModeQuit: row = menu.itemViewQuitSelf(); break;
  }
  ASSERT_NE(row, nullptr);
  // The row is marked before the menu hears of the click, so that the menu finds it already
  // selected.
  row->setIsSelected(true);
  menu.menuItemClick(row);
  ASSERT_EQ(menu.timeMode(), mode);
}

class WhenFinishedTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    platform::SystemPower::share().setBackend(power);
    // Counts the requests to quit. Otherwise the quit mode could end the test program itself.
    MainWindowCtrl::setApplicationTerminator([this] { ++quits; });
  }
  void TearDown() override {
    // The window goes first, while the recording backend and the counting terminator are still in
    // place, so nothing it does on its way out reaches the real ones. The terminator holds this
    // fixture's pointer and must be replaced before the fixture is gone.
    MainWindowTest::TearDown();
    MainWindowCtrl::setApplicationTerminator({});
    platform::SystemPower::share().setBackend(nullptr);
  }
  // The countdown's 31 ticks, by hand (the test is the clock).
  void runOutTheCount() {
    TimingAlertWnd* alert = ctrl->timingAlertWnd();
    ASSERT_NE(alert, nullptr);
    // Stops as soon as the alert has acted, and after 31 ticks in any case, so an alert that never
    // ends cannot hang the test.
    for (int i = 0; i < 31 && alert->isCounting(); ++i) alert->startCountingDown();
  }
  QStringList powerActions() const {
    QStringList actions;
    // The backend records other calls too. Just the two that switch off or suspend the machine are
    // kept, in their order.
    for (const QString& call : power->calls())
      if (call == "powerOff" || call == "suspend") actions << call;
    return actions;
  }

  std::shared_ptr<platform::RecordingPowerBackend> power = std::make_shared<platform::RecordingPowerBackend>();
  // Raised by the terminator set in SetUp(), and set back to 0 for each mode.
  int quits = 0;
};

}  // namespace

TEST_F(WhenFinishedTest, TheCountdownEndsInTheChosenActionOnlyWhenNothingRuns) {
  struct Case {
    int mode;
    // The expected power calls. The quit mode has none, as it is seen through the count of quits
    // instead.
    QStringList actions;
    int quits;
  };
  const Case cases[] = {
      {TimeSchedulerViewCtrl::kModeDoNothing, {}, 0},
      {TimeSchedulerViewCtrl::kModeShutdown, {"powerOff"}, 0},
      {TimeSchedulerViewCtrl::kModeSleep, {"suspend"}, 0},
      {TimeSchedulerViewCtrl::kModeQuit, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    makeWindow();
    // The Edit page has to exist before its hasTask flag can hold the action back, and showing it
    // once makes it.
    ctrl->gotoEditView(true);
    ctrl->gotoConvertView();
    power->clearCalls();
    quits = 0;
    chooseWhenFinished(c.mode);

    // An edit still runs: the signal of the list that ended changes nothing.
    pages.edit.hasTask = true;
    platform::NotificationCenter::defaultCenter().postNotificationName("TimeForScheduledTask");
    // The alert may not have been made yet, so either no alert or one that is not counting is
    // accepted.
    EXPECT_TRUE(!ctrl->timingAlertWnd() || !ctrl->timingAlertWnd()->isCounting());

    pages.edit.hasTask = false;
    platform::NotificationCenter::defaultCenter().postNotificationName("TimeForScheduledTask");
    // A countdown is expected for a mode that ends in an action. Doing nothing has no calls and 0
    // quits, so it gives false, while quitting has no calls but 1 quit and gives true.
    const bool counts = !c.actions.isEmpty() || c.quits;
    ASSERT_EQ(ctrl->timingAlertWnd() && ctrl->timingAlertWnd()->isCounting(), counts);
    if (counts) {
      EXPECT_EQ(ctrl->timingAlertWnd()->code(), c.mode);
      EXPECT_TRUE(ctrl->timingAlertWnd()->window()->isVisible());
      EXPECT_EQ(ctrl->timingAlertWnd()->window()->parentWidget(), ctrl->window()) << "a sheet on the main window";
      // Looked at before the first tick, so an action taken at the start of the count would be
      // caught.
      EXPECT_TRUE(powerActions().isEmpty()) << "acted before the count ran out";
      runOutTheCount();
    }
    EXPECT_EQ(powerActions(), c.actions);
    EXPECT_EQ(quits, c.quits);
    EXPECT_EQ(ctrl->window()->isVisible(), c.quits == 0) << "quitting closes the main window";
    // Assigning a new window in the next round would build it before the old one is destroyed.
    // Resetting here keeps two windows from hearing the same signal.
    ctrl.reset();
  }
}

TEST_F(WhenFinishedTest, CancelKeepsTheModeAndANewSignalCountsAgain) {
  makeWindow();
  chooseWhenFinished(TimeSchedulerViewCtrl::kModeShutdown);
  platform::NotificationCenter::defaultCenter().postNotificationName("TimeForScheduledTask");
  TimingAlertWnd* alert = ctrl->timingAlertWnd();
  ASSERT_TRUE(alert && alert->isCounting());
  // One tick moves the count on from its start, so the 30 expected further down proves a restart
  // and not a count that was resumed.
  alert->startCountingDown();
  QTest::mouseClick(alert->btnCancel(), Qt::LeftButton);
  EXPECT_FALSE(alert->isCounting());
  EXPECT_FALSE(alert->window()->isVisible());
  // Cancelling stops this one count but leaves the choice in the shared menu, which is why the
  // next signal counts again.
  EXPECT_EQ(TimeSchedulerViewCtrl::share().timeMode(), TimeSchedulerViewCtrl::kModeShutdown);
  EXPECT_TRUE(powerActions().isEmpty());

  // The next list that ends starts the count again, from 30.
  platform::NotificationCenter::defaultCenter().postNotificationName("TimeForScheduledTask");
  // The earlier pointer is used again, so the window must keep one alert and restart it.
  ASSERT_TRUE(alert->isCounting());
  EXPECT_EQ(alert->duration(), 30);
  // Acts at once: no tick is given between the restart and the recorded "powerOff".
  QTest::mouseClick(alert->btnCommitNow(), Qt::LeftButton);
  EXPECT_EQ(powerActions(), QStringList{"powerOff"});
}

TEST_F(WhenFinishedTest, SheetsAndModalWindowsInTheWayEndBeforeTheCount) {
  makeWindow();
  chooseWhenFinished(TimeSchedulerViewCtrl::kModeSleep);
  // A sheet on the main window and an application-modal box, as a question
  // left open by the user would be.
  auto* sheet = new QDialog(ctrl->window());
  // Window modality together with the main window as parent is what makes this dialog a sheet.
  sheet->setWindowModality(Qt::WindowModal);
  sheet->show();
  // The box deletes itself when it is closed, and the QPointer then becomes null, which the last
  // check relies on.
  QPointer<QDialog> box = new QDialog;
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  // QDialog::Rejected is 0, so -1 stands for a box that has not reported any result yet.
  int boxResult = -1;
  QObject::connect(box, &QDialog::finished, [&](int r) { boxResult = r; });
  // Shown with show(), as exec() would block here and the signal could never be posted.
  box->show();
  ASSERT_EQ(QApplication::activeModalWidget(), box.data());
  // The window is made fully transparent, so the check for 1.0 shows that the signal brings it
  // back into view.
  ctrl->window()->setWindowOpacity(0);

  platform::NotificationCenter::defaultCenter().postNotificationName("TimeForScheduledTask");
  EXPECT_FALSE(sheet->isVisible());
  // The box must end as if it was cancelled, so that whoever opened it gets the answer no.
  EXPECT_EQ(boxResult, int(QDialog::Rejected));
  EXPECT_EQ(ctrl->window()->windowOpacity(), 1.0);
  ASSERT_TRUE(ctrl->timingAlertWnd() && ctrl->timingAlertWnd()->isCounting());
  EXPECT_TRUE(ctrl->timingAlertWnd()->window()->isVisible());
  // Deletion on close is put off to the event loop, so the box is gone only after events have been
  // handled.
  QApplication::processEvents();
  EXPECT_TRUE(box.isNull());
}

TEST_F(WhenFinishedTest, TheHeaderButtonShowsTheChoiceAndOpensTheMenu) {
  makeWindow();
  MGHoverButton* button = ctrl->timeScheduleButton();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  // The button and the header are both mapped to the window, because their own coordinates belong
  // to different parents and cannot be compared directly.
  const QRect b(button->mapTo(ctrl->window(), QPoint(0, 0)), button->size());
  EXPECT_TRUE(QRect(ctrl->headerView()->mapTo(ctrl->window(), QPoint(0, 0)), ctrl->headerView()->size()).contains(b));
  EXPECT_LE(b.right(), ctrl->feedbackButton()->mapTo(ctrl->window(), QPoint(0, 0)).x());

  for (int mode : {TimeSchedulerViewCtrl::kModeSleep, TimeSchedulerViewCtrl::kModeQuit}) {
    chooseWhenFinished(mode);
    // The names of a mode's images come as one text separated by commas, and the first is the
    // normal state: from "a,b,c" the button must show "a".
    EXPECT_EQ(button->normalSliceName(),
              TimeSchedulerViewCtrl::buttonSlicesForMode(mode).split(',').value(0))
        << "mode " << mode;
  }
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(TimeSchedulerViewCtrl::share().isMenuShown());
  // The menu is shared and would stay open after this test's window is gone, so it is hidden here.
  TimeSchedulerViewCtrl::share().hiddenTimeSchedulerWindow();
}
