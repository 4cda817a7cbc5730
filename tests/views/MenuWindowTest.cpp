/*
 * Checks the pop-up menu window and its rows: colour parsing, frame arithmetic, construction
 * kinds, row placement, scrolling, mouse and keyboard handling, closing on focus loss, and
 * painting. Frames are mostly stated with y pointing up, as contentFrameOf and the static frame
 * functions give them, while geometry() is Qt's y down, so many expected values are one flipped
 * into the other. Interactive tests open the window through openAt, which waits until it is
 * active, then send events and read what the recording delegate and the recorded senders hold. A
 * delegate and an action's recorder have to stay alive as long as the menu may call them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <vector>

#include "BoxView.h"
#include "EditMenu.h"
#include "EditMenuBgView.h"
#include "EditMenuItem.h"
#include "TestSupport.h"
#include "UIManager.h"

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Records what a menu tells its delegate, and whether the menu was visible then.
struct RecordingDelegate : EditMenuDelegate {
  // The flag pins the order of events: false with open means told before showing, false with close
  // means told after hiding.
  std::vector<std::pair<QString, bool>> calls;
  void editMenuWillOpen(EditMenu* m) override { calls.emplace_back(Q("open"), m->isVisible()); }
  void editMenuWillClose(EditMenu* m) override { calls.emplace_back(Q("close"), m->isVisible()); }
};

// Records the senders of an action.
struct Sends {
  QObject target;
  std::vector<QObject*> senders;
  // Captures this struct by raw pointer, so it must not move or die while a row can still fire.
  SkinAction action() {
    return [this](QObject* sender) { senders.push_back(sender); };
  }
};

// Maps through however many parents lie between, so it works for rows directly in the window or
// inside the box. The row must be a descendant of the menu.
QPoint centreOf(const EditMenu& menu, const QWidget* row) {
  return row->mapTo(&menu, row->rect().center());
}

// The point is in y-up screen coordinates. The wait for activation matters because a window that
// was never active cannot lose activation later. A failed ASSERT returns from this helper only;
// the calling test goes on.
void openAt(EditMenu& menu, const QPointF& point = QPointF(100, 700)) {
  menu.popUpAtPoint(point);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  ASSERT_TRUE(testsupport::waitFor([&] { return menu.isActiveWindow(); }, 2000));
}

// The darkest pixel inside r: the ink of antialiased text.
QColor ink(const QImage& img, const QRect& r) {
  // Starting from white means that a rectangle without ink returns white.
  QColor best = Qt::white;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.lightness() < best.lightness()) best = c;
    }
  return best;
}

TEST(EditMenuColorTest, HexTextCases) {
  const QColor f5(0xf5, 0xf8, 0xfa);
  const QColor clear(Qt::transparent);
  // Surrounding blanks are trimmed, then a 0X and a # prefix are each dropped, even one after the
  // other, and exactly six hex digits must remain. Anything else gives transparent: the
  // three-digit short form is not expanded, and a plus sign, which number parsers often accept, is
  // refused.
  const std::pair<const char*, QColor> cases[] = {
      {"#f5f8fa", f5},
      {"0XF5F8FA", f5},
      {"0xf5f8fa", f5},
      {"  #f5f8fa \n", f5},
      {"\t0XF5F8FA  ", f5},
      {"f5f8fa", f5},
      {"#e6ecf2", QColor(0xe6, 0xec, 0xf2)},
      {"#ccd5de", QColor(0xcc, 0xd5, 0xde)},
      {"#fff", clear},
      {"fff", clear},
      {"", clear},
      {"#f5f8f", clear},
      {"#f5f8fa0", clear},
      {"#f5f8gz", clear},
      {"#+5f8fa", clear},
      {"0X#F5F8FA", f5},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const QColor got = editmenu::colorWithHexString(Q(text));
    // An invalid QColor reports alpha 255, so it cannot pass for the transparent result.
    EXPECT_EQ(got.rgba(), want.rgba());
    EXPECT_EQ(got.alpha(), want.alpha());
  }
}

// Window 200 x 150 (y up), knob 20.
TEST(EditMenuGeometryTest, RowsPanelBoxAndPopUp) {
  // Arguments after the window are the knob, the distance from the top and the row height. x is 20
  // + 1 = 21, the width 200 - 20 - 2 = 178, and y is 150 - 4 - 30 = 116.
  const QSizeF win(200, 150);
  EXPECT_EQ(EditMenu::rowFrame(win, 20, 4, 30), QRectF(21, 116, 178, 30));  // first titled row
  EXPECT_EQ(EditMenu::rowFrame(win, 20, 34, 30), QRectF(21, 86, 178, 30));  // the next one
  EXPECT_EQ(EditMenu::rowFrame(win, 20, 64, 1), QRectF(21, 85, 178, 1));    // a separator
  EXPECT_EQ(EditMenu::rowFrame(win, 0, 0, 30), QRectF(1, 120, 198, 30));    // addItem, top edge
  const QRectF panel(0, 0, 200, 150);
  // The panel hangs from the top edge and ends 4 below the row: 4 + 30 + 4 = 38 high, so y is 150
  // - 38 = 112. Its x and width come from the panel passed in.
  EXPECT_EQ(EditMenu::panelFrame(panel, win, 4, 30), QRectF(0, 112, 200, 38));
  EXPECT_EQ(EditMenu::panelFrame(panel, win, 0, 1), QRectF(0, 145, 200, 5));
  EXPECT_EQ(EditMenu::panelFrame(QRectF(5, 0, 90, 150), win, 34, 30), QRectF(5, 82, 90, 68));

  // The height is 30 per row plus 4, so three rows give 94; an empty box is the exception and
  // keeps one row's height, not 4.
  EXPECT_EQ(EditMenu::arrangedBoxHeight(0), 30);
  EXPECT_EQ(EditMenu::arrangedBoxHeight(1), 34);
  EXPECT_EQ(EditMenu::arrangedBoxHeight(3), 94);
  // These frames are y down, inside the box: row i starts at 2 + 30 * i, so row 2 is at 62.
  EXPECT_EQ(EditMenu::arrangedRowFrame(0, 200, 20), QRectF(21, 2, 178, 30));
  EXPECT_EQ(EditMenu::arrangedRowFrame(2, 200, 0), QRectF(1, 62, 198, 30));

  // Top-left corner at (point.x - anchor.x, point.y + anchor.y).
  const QRectF f = EditMenu::popUpFrame(QPointF(300, 500), QPointF(10, 5), QSizeF(120, 90));
  // The top edge is 500 + 5 = 505, and the y-up origin is the bottom edge, 505 - 90 = 415.
  EXPECT_EQ(f, QRectF(290, 415, 120, 90));
  const QRect primary(0, 0, 1920, 1080);
  EXPECT_EQ(EditMenu::toQtScreen(f, primary), QRect(290, 1080 - 505, 120, 90));
  EXPECT_EQ(EditMenu::fromQtScreen(EditMenu::toQtScreen(f, primary), primary), f);
  // A primary screen that does not start at 0,0 shifts the result: y is 50 + 600 - 10 = 640.
  EXPECT_EQ(EditMenu::toQtScreen(QRectF(0, 0, 10, 10), QRect(100, 50, 800, 600)),
            QRect(100, 640, 10, 10));
}

TEST(EditMenuTest, InitKinds) {
  EXPECT_EQ(EditMenu::initWithView(nullptr), nullptr);

  // Allocated without a parent; the menu adopts it and deletes it with itself, so the test must
  // not.
  auto* view = new QLabel(Q("content"));
  view->resize(150, 80);
  auto byView = EditMenu::initWithView(view);
  ASSERT_TRUE(byView);
  EXPECT_EQ(byView->size(), QSize(150, 80));
  EXPECT_EQ(byView->view(), view);
  EXPECT_EQ(view->parentWidget(), byView.get());
  EXPECT_EQ(byView->knobWidth(), 20);
  // This kind starts as its own delegate, while the image kind below starts with none.
  EXPECT_EQ(byView->delegate(), byView.get());
  EXPECT_FALSE(byView->closesOnResignKey());
  EXPECT_TRUE(byView->isWindow());

  QImage tile(40, 30, QImage::Format_ARGB32);
  tile.fill(Qt::red);
  // A real image decides the window size and the 500 x 500 is ignored; the size counts only when
  // the image is null.
  auto byImage = EditMenu::initWithImage(tile, QSizeF(500, 500));
  EXPECT_EQ(byImage->size(), QSize(40, 30));
  ASSERT_TRUE(byImage->bgView());
  EXPECT_EQ(byImage->bgView()->geometry(), QRect(0, 0, 40, 30));
  EXPECT_EQ(byImage->knobWidth(), 0);
  EXPECT_TRUE(byImage->closesOnResignKey());
  EXPECT_EQ(byImage->delegate(), nullptr);
  EXPECT_EQ(EditMenu::initWithImage(QImage(), QSizeF(70, 60))->size(), QSize(70, 60));

  auto plain = EditMenu::initWithSize(QSizeF(120, 90), false);
  ASSERT_TRUE(plain->boxView());
  EXPECT_EQ(plain->boxView()->parentWidget(), plain.get());
  EXPECT_EQ(plain->boxView()->geometry(), QRect(0, 0, 120, 90));
  EXPECT_EQ(plain->scrollView(), nullptr);
  EXPECT_TRUE(plain->closesOnResignKey());

  // With scrolling, the box becomes the scroll area's widget instead of a direct child of the
  // window, so row positions also depend on the scroll offset.
  auto scrolling = EditMenu::initWithSize(QSizeF(120, 90), true);
  ASSERT_TRUE(scrolling->scrollView());
  EXPECT_EQ(scrolling->scrollView()->widget(), scrolling->boxView());
  EXPECT_EQ(scrolling->scrollView()->geometry(), QRect(0, 0, 120, 90));
  EXPECT_EQ(scrolling->scrollView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(EditMenuTest, BackgroundOfTheViewKindAndThePanel) {
  auto* view = new QWidget;
  view->resize(100, 60);
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto menu = EditMenu::initWithView(view);
  const QImage shot = menu->grab().toImage();
  // The plain child widget paints nothing over the middle, so the menu's own background shows
  // there.
  EXPECT_EQ(shot.pixelColor(50, 30).rgb(), QColor(0xf5, 0xf8, 0xfa).rgb());

  auto panelled = EditMenu::initWithImage(QImage(), QSizeF(100, 60));
  const QImage p = panelled->grab().toImage();
  EXPECT_EQ(p.pixelColor(50, 30), QColor(Qt::white));
  EXPECT_LT(p.pixelColor(0, 0).alpha(), 255);  // rounded corner left transparent
}

TEST(EditMenuTest, PlacingRowsWithTitlesItemsAndSeparators) {
  auto menu = EditMenu::initWithImage(QImage(), QSizeF(200, 150));
  // Set before the first row is added, because a row added by title gets its frame at once and the
  // knob is part of it.
  menu->setKnobWidth(20);
  // A null title makes no row; Alpha below still becomes index 0.
  EXPECT_EQ(menu->addItemWithTitle(QString(), nullptr, nullptr), nullptr);
  EditMenuItem* a = menu->addItemWithTitle(Q("Alpha"), nullptr, nullptr);
  ASSERT_TRUE(a);
  // The first titled row starts 4 below the top: 150 - 4 - 30 = 116.
  EXPECT_EQ(menu->contentFrameOf(a), QRectF(21, 116, 178, 30));
  EXPECT_EQ(menu->contentFrameOf(menu->bgView()), QRectF(0, 112, 200, 38));
  EditMenuItem* b = menu->addItemWithTitle(Q("Beta"), nullptr, nullptr);
  EXPECT_EQ(menu->contentFrameOf(b), QRectF(21, 86, 178, 30));
  EXPECT_EQ(menu->contentFrameOf(menu->bgView()), QRectF(0, 82, 200, 68));
  menu->addSeparator();
  EditMenuItem* sep = menu->itemAtIndex(2);
  ASSERT_TRUE(sep);
  EXPECT_TRUE(sep->isSeparator());
  // The separator follows 4 + 30 + 30 = 64 from the top, so y is 150 - 64 - 1 = 85. That still
  // lies within the panel, which reaches down to 82, so the panel need not grow.
  EXPECT_EQ(menu->contentFrameOf(sep), QRectF(21, 85, 178, 1));
  EXPECT_EQ(menu->contentFrameOf(menu->bgView()), QRectF(0, 82, 200, 68));  // unchanged

  // addItem counts from the top edge; a separator is one point high.
  EditMenuItem* c = EditMenuItem::initWithTitle(Q("Gamma"), nullptr, nullptr);
  menu->addItem(c);
  EXPECT_EQ(c->parentWidget(), menu.get());
  // The rows before it add up to 30 + 30 + 1 = 61, without the 4 of the titled kind. The panel
  // then needs 61 + 30 + 4 = 95.
  EXPECT_EQ(menu->contentFrameOf(c), QRectF(21, 150 - 61 - 30, 178, 30));
  EXPECT_EQ(menu->contentFrameOf(menu->bgView()), QRectF(0, 150 - 61 - 34, 200, 61 + 34));
  menu->addItem(EditMenuItem::initSeparator());
  EXPECT_EQ(menu->contentFrameOf(menu->itemAtIndex(4)), QRectF(21, 150 - 91 - 1, 178, 1));
  // Ignored rather than stored: Delta below lands at index 5, straight after the separator at 4.
  menu->addItem(nullptr);

  // addItemTarget only appends.
  EditMenuItem* d = menu->addItemTarget(Q("Delta"), nullptr, nullptr);
  ASSERT_TRUE(d);
  EXPECT_EQ(menu->indexOfItemWithObjectValue(d), 5);
  // A row appended this way has no place yet and stays hidden until arrangeFrame lays it out.
  EXPECT_FALSE(d->isVisibleTo(menu.get()));
  EXPECT_EQ(menu->addItemTarget(QString(), nullptr, nullptr), nullptr);

  EXPECT_EQ(menu->menuItemAtIndex(0), a);
  EXPECT_EQ(menu->itemAtIndex(6), nullptr);
  EXPECT_EQ(menu->itemAtIndex(-1), nullptr);
  // It is a child widget of the menu but was never added, so lookup must go by the list of rows
  // and not by parentage.
  EditMenuItem* stranger = EditMenuItem::initWithTitle(Q("x"), nullptr, nullptr, menu.get());
  EXPECT_EQ(menu->indexOfItemWithObjectValue(stranger), NSNotFound);
  EXPECT_EQ(menu->indexOfItemWithObjectValue(nullptr), NSNotFound);
}

TEST(EditMenuTest, ArrangeFrameAndResetItems) {
  auto menu = EditMenu::initWithSize(QSizeF(160, 200), false);
  menu->arrangeFrame();
  EXPECT_EQ(menu->boxView()->height(), 30);  // no rows
  // The box keeps its bottom edge.
  EXPECT_EQ(menu->contentFrameOf(menu->boxView()), QRectF(0, 0, 160, 30));

  for (const char* t : {"One", "Two", "Three"}) menu->addItemTarget(Q(t), nullptr, nullptr);
  // Changed after the rows were appended and still honoured, since arrangeFrame computes the
  // frames: x is 10 + 1 and the width 160 - 10 - 2 = 148.
  menu->setKnobWidth(10);
  menu->arrangeFrame();
  EXPECT_EQ(menu->boxView()->height(), 94);
  for (int i = 0; i < 3; ++i) {
    EditMenuItem* r = menu->itemAtIndex(i);
    EXPECT_EQ(r->parentWidget(), menu->boxView());
    EXPECT_EQ(r->geometry(), QRect(11, 2 + 30 * i, 160 - 12, 30)) << i;
    EXPECT_TRUE(r->isVisibleTo(menu.get()));
  }

  // resetItems: the old rows leave the window, the window takes the new
  // rows' height and they stack from the top.
  menu->setGeometry(QRect(300, 400, 160, 200));
  EditMenuItem* old = menu->itemAtIndex(0);
  // QPointer turns null when its object is deleted, which is how the check further down can tell
  // that the row survived being cleared.
  QPointer<EditMenuItem> a = EditMenuItem::initWithTitle(Q("A"), nullptr, nullptr);
  QPointer<EditMenuItem> s = EditMenuItem::initSeparator();
  QPointer<EditMenuItem> b = EditMenuItem::initWithTitle(Q("B"), nullptr, nullptr);
  menu->setKnobWidth(0);
  menu->resetItems({a, s, b});
  // The rows take 30 + 1 + 30 = 61. The bottom edge stays at 400 + 200 = 600, so the top moves
  // down to 539.
  EXPECT_EQ(menu->geometry(), QRect(300, 400 + 200 - 61, 160, 61));  // bottom edge kept
  EXPECT_FALSE(old->isVisibleTo(menu.get()));
  EXPECT_EQ(menu->indexOfItemWithObjectValue(old), NSNotFound);
  EXPECT_EQ(menu->itemAtIndex(0), a);
  // resetItems stacks from 0, without the 2 that arrangeFrame leaves above the first row.
  EXPECT_EQ(a->geometry(), QRect(1, 0, 158, 30));
  EXPECT_EQ(s->geometry(), QRect(1, 30, 158, 1));
  EXPECT_EQ(b->geometry(), QRect(1, 31, 158, 30));
  EXPECT_EQ(menu->boxView()->geometry(), QRect(0, 0, 160, 61));

  // An empty list only clears.
  menu->resetItems({});
  EXPECT_EQ(menu->itemAtIndex(0), nullptr);
  // Clearing leaves the window at the height of the last list; it does not collapse.
  EXPECT_EQ(menu->height(), 61);
  EXPECT_TRUE(a);  // still owned by the menu
  EXPECT_FALSE(a->isVisibleTo(menu.get()));

  // removeAllItems leaves the rows where they are.
  EditMenuItem* c = menu->addItemWithTitle(Q("C"), nullptr, nullptr);
  // Only the list is emptied. Unlike resetItems, the row widgets are not hidden.
  menu->removeAllItems();
  EXPECT_EQ(menu->itemAtIndex(0), nullptr);
  EXPECT_TRUE(c->isVisibleTo(menu.get()));
}

TEST(EditMenuTest, ScrollingListScrollsToTopAndHitsTheRowUnderThePointer) {
  auto menu = EditMenu::initWithSize(QSizeF(150, 100), true);
  Sends sends;
  for (int i = 0; i < 10; ++i)
    menu->addItemTarget(QString::number(i), &sends.target, sends.action());
  menu->arrangeFrame();
  // Ten rows need 10 * 30 + 4 = 304, more than the 100 high window, so there is something to
  // scroll.
  EXPECT_EQ(menu->boxView()->size(), QSize(150, 304));
  openAt(*menu);
  QScrollBar* bar = menu->scrollView()->verticalScrollBar();
  EXPECT_EQ(bar->value(), 0);
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  // Laying out again also returns the list to the top, even from the very end.
  menu->arrangeFrame();
  EXPECT_EQ(bar->value(), 0);
  bar->setValue(90);  // row 3 now sits at the top (y 2 + 90 - 90)
  QApplication::processEvents();
  // Viewport y 10 is box y 100, inside row 3, which spans 92 to 122. If the scroll offset were
  // left out, row 0 would be hit.
  QTest::mouseClick(menu->scrollView()->viewport(), Qt::LeftButton, {}, QPoint(60, 10));
  ASSERT_EQ(sends.senders.size(), 1u);
  EXPECT_EQ(sends.senders[0], menu->itemAtIndex(3));
}

class EditMenuMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    menu = EditMenu::initWithImage(QImage(), QSizeF(180, 130));
    menu->setDelegate(&delegate);
    first = menu->addItemWithTitle(Q("First"), &sends.target, sends.action());
    second = menu->addItemWithTitle(Q("Second"), &sends.target, sends.action());
    disabled = menu->addItemWithTitle(Q("Off"), &sends.target, sends.action());
    disabled->setIsEnable(false);
    openAt(*menu);
    // Opening has already recorded one call; dropping it lets each test count from zero.
    delegate.calls.clear();
  }
  void TearDown() override {
    // Detached first, so that taking the menu down reports nothing more.
    if (menu) menu->setDelegate(nullptr);
  }
  RecordingDelegate delegate;
  Sends sends;
  // Declared after the delegate and the recorder, so it is destroyed before them.
  std::unique_ptr<EditMenu> menu;
  EditMenuItem* first = nullptr;
  EditMenuItem* second = nullptr;
  EditMenuItem* disabled = nullptr;
};

TEST_F(EditMenuMouse, ReleaseOverARowSendsItsActionAndKeepsTheMenuOpen) {
  QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
  ASSERT_EQ(sends.senders.size(), 1u);
  EXPECT_EQ(sends.senders[0], first);
  EXPECT_TRUE(menu->isVisible());

  // Pressed on one row and released on another: the row under the release.
  QTest::mousePress(menu.get(), Qt::LeftButton, {}, centreOf(*menu, first));
  // The release decides, not the press: Second is sent although First was pressed.
  QTest::mouseRelease(menu.get(), Qt::LeftButton, {}, centreOf(*menu, second));
  ASSERT_EQ(sends.senders.size(), 2u);
  EXPECT_EQ(sends.senders[1], second);
}

TEST_F(EditMenuMouse, DisabledRowsAndTheSpaceOutsideRowsSendNothing) {
  // The three rows end at 4 + 3 * 30 = 94 of 130, so the second click, at y 125, is below them.
  // Rows start at x 1, so the third, at x 0, misses by one.
  QTest::mouseClick(disabled, Qt::LeftButton, {}, disabled->rect().center());
  // Below the rows, inside the window.
  QTest::mouseClick(menu.get(), Qt::LeftButton, {}, QPoint(90, menu->height() - 5));
  // In the knob strip at the left of the first row.
  QTest::mouseClick(menu.get(), Qt::LeftButton, {}, QPoint(0, first->geometry().center().y()));
  EXPECT_TRUE(sends.senders.empty());
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(EditMenuMouse, NoTargetNoSend) {
  // The action is set, so it is the null target alone that holds the send back.
  EditMenuItem* orphan = menu->addItemWithTitle(Q("No target"), nullptr, sends.action());
  QTest::mouseClick(orphan, Qt::LeftButton, {}, orphan->rect().center());
  auto gone = std::make_unique<QObject>();
  EditMenuItem* late = menu->addItemWithTitle(Q("Target gone"), gone.get(), sends.action());
  gone.reset();
  QTest::mouseClick(late, Qt::LeftButton, {}, late->rect().center());
  EXPECT_TRUE(sends.senders.empty());
}

TEST_F(EditMenuMouse, HoverFollowsADrag) {
  QTest::mousePress(menu.get(), Qt::LeftButton, {}, centreOf(*menu, first));
  // The event is built by hand and sent directly, so the real pointer does not matter. A move
  // carries no button of its own; the held left button in the buttons state makes it a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(centreOf(*menu, second)),
                   menu->mapToGlobal(QPointF(centreOf(*menu, second))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(menu.get(), &move);
  EXPECT_FALSE(first->isMouseIn());
  EXPECT_TRUE(second->isMouseIn());
  EXPECT_FALSE(disabled->isMouseIn());
  QTest::mouseRelease(menu.get(), Qt::LeftButton, {}, centreOf(*menu, second));
}

TEST_F(EditMenuMouse, EscapeClosesAndTellsTheDelegate) {
  QTest::keyClick(menu.get(), Qt::Key_Escape);
  EXPECT_FALSE(menu->isVisible());
  ASSERT_EQ(delegate.calls.size(), 1u);
  EXPECT_EQ(delegate.calls[0], std::make_pair(Q("close"), false));
  // Closing twice must not tell the delegate twice.
  menu->dropDown();  // already closed: nothing more
  EXPECT_EQ(delegate.calls.size(), 1u);
}

TEST(EditMenuFocusTest, LosingActivationClosesTheObservingKindsOnly) {
  QWidget other;
  other.resize(100, 100);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

  auto* view = new QWidget;
  view->resize(80, 40);
  // The order matters: the loop expects the first three to close and the last, the view kind, to
  // stay open.
  std::unique_ptr<EditMenu> menus[] = {EditMenu::initWithImage(QImage(), QSizeF(80, 40)),
                                       EditMenu::initWithSize(QSizeF(80, 40), false),
                                       EditMenu::initWithSize(QSizeF(80, 40), true),
                                       EditMenu::initWithView(view)};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EditMenu& menu = *menus[i];
    RecordingDelegate delegate;
    menu.setDelegate(&delegate);
    openAt(menu);
    other.activateWindow();
    ASSERT_TRUE(testsupport::waitFor([&] { return other.isActiveWindow(); }, 2000));
    // Lets pending events run, so that the menu has handled its loss of activation before it is
    // checked.
    QApplication::processEvents();
    if (i < 3) {
      EXPECT_FALSE(menu.isVisible());
      ASSERT_EQ(delegate.calls.size(), 2u);
      EXPECT_EQ(delegate.calls[0], std::make_pair(Q("open"), false));
      EXPECT_EQ(delegate.calls[1], std::make_pair(Q("close"), false));
    } else {
      EXPECT_TRUE(menu.isVisible());
      EXPECT_EQ(delegate.calls.size(), 1u);
      // Hidden by hand after the count was checked, as this kind is still open.
      menu.hideMenu();
    }
    // The delegate dies at the end of this pass while the menu lives on in the array, so the
    // pointer must be cleared here.
    menu.setDelegate(nullptr);
  }
}

TEST(EditMenuPopUpTest, OpensWithTheAnchorAtThePoint) {
  auto menu = EditMenu::initWithSize(QSizeF(120, 90), false);
  RecordingDelegate delegate;
  menu->setDelegate(&delegate);
  menu->setAnchorPoint(QPointF(10, 5));
  openAt(*menu, QPointF(300, 500));
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  // The anchor puts the left edge at 300 - 10 = 290 and the top edge at 500 + 5 = 505 above the
  // screen's bottom, which is then flipped to y down.
  EXPECT_EQ(menu->geometry(),
            QRect(primary.x() + 290, primary.y() + primary.height() - 505, 120, 90));
  EXPECT_TRUE(menu->isActiveWindow());
  ASSERT_EQ(delegate.calls.size(), 1u);
  EXPECT_EQ(delegate.calls[0], std::make_pair(Q("open"), false));  // told before it shows
  menu->hideMenu();
  menu->setDelegate(nullptr);
}

TEST(EditMenuSelectTest, SelectByValueAndCancelSelection) {
  auto menu = EditMenu::initWithSize(QSizeF(120, 200), false);
  EditMenuItem* a = menu->addItemWithTitle(Q("Same"), nullptr, nullptr);
  EditMenuItem* b = menu->addItemWithTitle(Q("Same"), nullptr, nullptr);
  // Both rows have this title; the first in order wins. The choice shows as hover state, not as
  // isSelected, which is set separately below.
  menu->selectItemWithValue(Q("Same"));
  EXPECT_TRUE(a->isMouseIn());
  EXPECT_FALSE(b->isMouseIn());
  menu->selectItemWithValue(Q("Missing"));
  a->setIsSelected(true);
  b->setIsSelected(true);
  menu->cancelAllSelected();
  EXPECT_FALSE(a->isSelected());
  EXPECT_FALSE(b->isSelected());
}

TEST(EditMenuItemTest, MeasuringAndResizing) {
  std::unique_ptr<EditMenuItem> row(EditMenuItem::initWithTitle(Q("Convert"), nullptr, nullptr));
  const QSizeF m = EditMenuItem::measureTitle(Q("Convert"));
  EXPECT_GT(m.width(), 0);
  EXPECT_LE(m.height(), 25);
  // The row is the title plus 8.5 on each side, 17 in all, and always opens 30 high here.
  EXPECT_EQ(row->size(), QSize(qRound(m.width() + 17), 30));
  EXPECT_EQ(row->titleRect(), QRectF(8.5, -1, m.width(), 25));
  // Long titles are capped at 200 wide.
  EXPECT_LE(EditMenuItem::measureTitle(QString(300, QLatin1Char('w'))).width(), 200);
  // A null QString is refused, while the empty but non-null one below is accepted, so the test is
  // for null and not for empty.
  EXPECT_EQ(EditMenuItem::initWithTitle(QString(), nullptr, nullptr), nullptr);
  std::unique_ptr<EditMenuItem> empty(EditMenuItem::initWithTitle(Q(""), nullptr, nullptr));
  EXPECT_TRUE(empty);  // an empty title is still a title

  // Growing widens the title; shrinking leaves it.
  row->resize(200, 30);
  // Qt holds back the resize event of a hidden widget until it is shown, so the new title width,
  // 200 - 17 = 183, can be read only after this.
  row->show();
  QApplication::processEvents();
  EXPECT_EQ(row->titleRect().width(), 183);
  row->resize(100, 30);
  QApplication::processEvents();
  EXPECT_EQ(row->titleRect().width(), 183);

  std::unique_ptr<EditMenuItem> sep(EditMenuItem::initSeparator());
  EXPECT_TRUE(sep->isSeparator());
  EXPECT_EQ(sep->size(), QSize(57, 1));
  EXPECT_TRUE(sep->title().isEmpty());
  EXPECT_EQ(sep->target(), nullptr);
  EXPECT_EQ(row->titleColor(), QColor(87, 87, 87));
  EXPECT_EQ(row->titleFont()->pixelSize(), 13);
  EXPECT_TRUE(row->isEnable());
  EXPECT_FALSE(row->isSelected());
}

TEST(EditMenuItemTest, LooksAndCheckImage) {
  const QColor title(87, 87, 87);
  const QColor white(Qt::white), blue(9, 141, 255), off(0xcc, 0xd5, 0xde), offSep(0xe6, 0xec, 0xf2);
  // The checks rank disabled first, then separator, then hover. Blue therefore needs an enabled,
  // hovered row that is no separator, and the grey fill appears only on a disabled separator.
  struct Case {
    bool enabled, hovered, separator;
    QColor bg, text;
  } cases[] = {
      {true, false, false, white, title}, {true, true, false, blue, white},
      {true, true, true, white, title},   {true, false, true, white, title},
      {false, true, false, white, off},   {false, false, true, offSep, off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabled << c.hovered << c.separator);
    const EditMenuItem::Look l = EditMenuItem::rowLook(c.enabled, c.hovered, c.separator, title);
    EXPECT_EQ(l.background, c.bg);
    EXPECT_EQ(l.text, c.text);
  }

  std::unique_ptr<EditMenuItem> row(EditMenuItem::initWithTitle(Q("Selected"), nullptr, nullptr));
  row->resize(160, 30);
  const QImage normalCheck = UIManager::sliceNamedInMain(Q("Guidancemap-125"));
  const QImage hoverCheck = UIManager::sliceNamedInMain(Q("Guidancemap-127"));
  // Without this, two null images would compare equal and the next check would prove nothing.
  ASSERT_FALSE(normalCheck.isNull());
  EXPECT_EQ(row->checkImage(false), normalCheck);
  EXPECT_EQ(row->checkImage(true), hoverCheck);
  QImage own(20, 10, QImage::Format_ARGB32);
  own.fill(Qt::green);
  row->setSelectImage(own);
  EXPECT_EQ(row->checkImage(false), own);
  // The custom image replaces only the normal one; the hovered row keeps the built-in check.
  EXPECT_EQ(row->checkImage(true), hoverCheck);

  // Selected: the check image at x 8.5, centred; the title after it.
  row->setIsSelected(true);
  const QImage shot = row->grab().toImage();
  // The 20 x 10 image covers x 8.5 to 28.5 and y 10 to 20, so this point is inside it and x 5 is
  // left of it.
  EXPECT_EQ(shot.pixelColor(15, 15), QColor(Qt::green));
  EXPECT_EQ(shot.pixelColor(5, 15), QColor(Qt::white));
  EXPECT_EQ(row->titleRect().x(), 20 + 13.5);
  EXPECT_EQ(EditMenuItem::checkImageRect(30, QSizeF(12, 12)), QRectF(8.5, 9, 12, 12));

  // Not selected: no image drawn, the title still leaves its room.
  row->setIsSelected(false);
  const QImage plain = row->grab().toImage();
  EXPECT_EQ(plain.pixelColor(15, 15), QColor(Qt::white));
  // The title stays at 33.5, so it does not jump sideways when the selection changes.
  EXPECT_EQ(row->titleRect().x(), 20 + 13.5);
}

TEST(EditMenuItemTest, DisabledAndHoveredRowsPaintTheirColours) {
  std::unique_ptr<EditMenuItem> row(EditMenuItem::initWithTitle(Q("WWWW"), nullptr, nullptr));
  row->resize(160, 30);
  row->setIsEnable(false);
  // Hover is recorded even though the row is disabled; the paint just does not show it.
  row->highlight();
  QImage shot = row->grab().toImage();
  const QRect text(20, 5, 80, 22);
  EXPECT_EQ(shot.pixelColor(150, 2), QColor(Qt::white));
  const QColor offInk = ink(shot, text);
  // Antialiased strokes may never reach the full text colour, hence the tolerance of 12.
  EXPECT_NEAR(offInk.red(), 0xcc, 12);
  EXPECT_NEAR(offInk.green(), 0xd5, 12);
  EXPECT_NEAR(offInk.blue(), 0xde, 12);

  row->setIsEnable(true);
  shot = row->grab().toImage();
  // No new highlight was needed: the hover kept from above shows as soon as the row is enabled.
  EXPECT_EQ(shot.pixelColor(150, 2), QColor(9, 141, 255));
  row->mouseExited();
  shot = row->grab().toImage();
  EXPECT_EQ(shot.pixelColor(150, 2), QColor(Qt::white));
  EXPECT_LT(ink(shot, text).lightness(), 110);  // grey 87 title

  std::unique_ptr<EditMenuItem> sep(EditMenuItem::initSeparator());
  // Widened so that x 50 is well inside the line; it is one pixel high, so y 0 is its only row.
  sep->resize(100, 1);
  sep->setIsEnable(false);
  EXPECT_EQ(sep->grab().toImage().pixelColor(50, 0), QColor(0xe6, 0xec, 0xf2));
}

}  // namespace
