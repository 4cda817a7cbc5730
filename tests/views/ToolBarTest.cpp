/*
 * Checks the tool bar at three depths: static layout functions fed with plain numbers, a live bar
 * driven by synthetic mouse events, and pixels sampled from its painting. Item frames have y
 * growing upwards from the bar's bottom edge, while mouse points and image pixels count downwards
 * from the top, so the tests flip y whenever they go from one to the other. Frames are recorded by
 * a drawing pass, so a test that aims at an item has to show the bar first. A click passes the
 * delegate's consent before it changes the selection, clears the dot and runs the item's action,
 * which the fixture counts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>

#include "MAAttachedWindow.h"
#include "OVToolBar.h"
#include "ShowTipMessage.h"
#include "SkinTextField.h"
#include "SkinTypes.h"
#include "ThemeManager.h"

namespace {

using ItemPtr = OVToolBar::ItemPtr;
using Paint = OVToolBar::ItemPaint;

// The alpha is kept, and QColor equality compares it too, so a sample matches an opaque colour
// only if the pixel is opaque. Callers pass widget coordinates, which fit a grabbed image at a
// device pixel ratio of 1.
QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

QImage solidImage(int w, int h, const QColor& c) {
  // A QImage made from a size holds uninitialised pixels until fill() runs.
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

// --- pure layout ----------------------------------------------------------------

struct SizeCase {
  const char* label;
  int style;
  // Says whether the picture for the item's present state is absent; this turns style 1 into a
  // fixed square and style 4 into its label form.
  bool stateImageMissing;
  bool row;
  QSizeF want;
};

// Widths add a margin of 5 on both sides: 40 + 10 = 50 for a label, 20 + 10 = 30 for an image.
// Style 2 adds 20 to the 60 of both parts. Apart from style 3, the 25 square and the unknown
// style, the height is the bar's 48, whatever the content measures.
TEST(ToolBarLayoutTest, ItemSizesByStyle) {
  const QSizeF label(40, 16), image(20, 18), bar(200, 48);
  const qreal m = 5;
  const SizeCase cases[] = {
      {"0 label only", 0, true, true, {50, 48}},
      {"1 image only", 1, false, true, {30, 48}},
      {"1 without its state image", 1, true, true, {25, 25}},
      {"2 image left of label", 2, false, true, {80, 48}},
      {"3 in a row: the image's width", 3, false, true, {20, 54}},
      {"3 in a column: the bar's width less 4", 3, false, false, {196, 54}},
      {"4 without image: label", 4, true, true, {50, 48}},
      {"4 with image: image", 4, false, true, {30, 48}},
      {"5 the wider of label and image", 5, false, true, {50, 48}},
      {"unknown style", 7, false, true, {0, 0}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(OVToolBar::itemSizeFor(c.style, label, image, c.stateImageMissing, m, bar, c.row),
              c.want);
  }
}

// In the row the first item ends at 50 and the gap of 2 puts the next at 52. The hidden item
// leaves that position alone, so the third starts at 52 as well.
TEST(ToolBarLayoutTest, RowsAndColumnsWithHiddenItemsAndForcedSize) {
  const QVector<QSizeF> sizes = {{50, 48}, {30, 48}, {20, 48}};
  const QVector<bool> visible = {true, false, true};
  // Row: from the left, `itemMoveUpPix` above the bottom; a hidden item takes
  // a zero-size rectangle and no gap.
  EXPECT_EQ(OVToolBar::layoutRects(sizes, visible, QSizeF(0, 0), true, 48, 2, 3),
            (QVector<QRectF>{{0, 3, 50, 48}, {52, 3, 0, 0}, {52, 3, 20, 48}}));
  // Column: stacked downwards from the top edge, no gaps.
  const QVector<QSizeF> tall = {{10, 30}, {10, 20}, {10, 40}};
  // With y upwards from a height of 100, the first item sits at 100 - 30 = 70 and the third at 70
  // - 40 = 30. The 2 and the 3 passed last have no effect in a column.
  EXPECT_EQ(OVToolBar::layoutRects(tall, visible, QSizeF(0, 0), false, 100, 2, 3),
            (QVector<QRectF>{{0, 70, 10, 30}, {0, 70, 0, 0}, {0, 30, 10, 40}}));
  // A forced size is every visible item's size.
  EXPECT_EQ(OVToolBar::layoutRects(sizes, {true, true, true}, QSizeF(60, 40), true, 48, 0, 0),
            (QVector<QRectF>{{0, 0, 60, 40}, {60, 0, 60, 40}, {120, 0, 60, 40}}));
}

struct DotCase {
  const char* label;
  QRectF item;
  // Without a value the dot is placed from the item's rectangle alone.
  std::optional<QRectF> image;
  QRectF want;
};

// The diameter is 10 for an item 60 wide, though a tenth of the width would give a radius of 6, so
// the radius stops at 5. The dot's top lies one diameter below the item's top: 48 - 10 - 10 = 28,
// and 25 - 6 - 6 = 13 for the small item. With a picture the dot may overhang: 33 + 10 = 43 passes
// the narrow picture's edge at 40, and 53 + 10 = 63 passes the item's at 60.
TEST(ToolBarLayoutTest, RedDotPlacement) {
  const DotCase cases[] = {
      {"no picture: near the right edge", {0, 0, 60, 48}, std::nullopt, {47, 28, 10, 10}},
      {"picture nearly as wide as the item",
       {0, 0, 60, 48},
       QRectF(4, 10, 52, 30),
       {53, 28, 10, 10}},
      {"narrow picture: at its right edge",
       {0, 0, 60, 48},
       QRectF(20, 10, 20, 20),
       {33, 28, 10, 10}},
      {"small item: radius a tenth of the width", {100, 5, 30, 20}, std::nullopt, {123, 13, 6, 6}},
  };
  for (const DotCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(OVToolBar::newOrHotDotRect(c.item, c.image), c.want);
  }
}

// The item runs from x = 10 to 90, so its middle is x = 50, y = 24, and the centred values below
// follow from that. A label 40 by 16 starts at 50 - 20 = 30 and 24 - 8 = 16.
TEST(ToolBarLayoutTest, ItemPartsByStyle) {
  const QRectF r(10, 0, 80, 48);
  const QSizeF label(40, 16);
  const qreal m = 5;
  // Label only: centred in the item.
  Paint p = OVToolBar::itemPaintFor(0, r, std::nullopt, QSizeF(), label, true, m, 0);
  EXPECT_EQ(p.labelKind, Paint::AtPoint);
  EXPECT_EQ(p.labelPoint, QPointF(30, 16));
  EXPECT_FALSE(p.dotImageRect);
  // Image above the label: image under the top margin, label in the rest.
  p = OVToolBar::itemPaintFor(3, r, QSizeF(20, 18), QSizeF(20, 18), label, true, m, 0);
  // The top margin is taken from the upper edge: 48 - 5 - 18 = 25. The label box is what remains
  // below, 25 high, and is drawn in by 2 at each side: 10 + 2 = 12 and 80 - 4 = 76.
  EXPECT_EQ(p.imageRect, QRectF(40, 25, 20, 18));
  EXPECT_EQ(p.labelBox, QRectF(12, 0, 76, 25));
  EXPECT_EQ(p.dotImageRect, p.imageRect);
  // Image bigger than the item in style 1: drawn over the item's size.
  p = OVToolBar::itemPaintFor(1, r, QSizeF(60, 60), QSizeF(60, 60), label, true, m, 0);
  // The margin still moves the left edge, 10 + 5 = 15, while the size becomes the item's 80 by 48.
  EXPECT_EQ(p.imageRect, QRectF(15, 0, 80, 48));
  EXPECT_EQ(p.labelKind, Paint::NoLabel);
  // Background style: the slice over the item, the label centred on it.
  p = OVToolBar::itemPaintFor(4, r, std::nullopt, QSizeF(), label, true, m, 0);
  EXPECT_EQ(p.sliceRect, r);
  EXPECT_EQ(p.labelBox, QRectF(15, 16, 70, 16));
  EXPECT_EQ(p.dotImageRect, r);
  // Image on a slice: the plain image's size, the label under it.
  p = OVToolBar::itemPaintFor(5, r, QSizeF(20, 18), QSizeF(24, 20), label, true, m, 0);
  EXPECT_TRUE(p.setsIcoFrame);
  // The size comes from the fourth argument, 24 by 20, not from the third, so x is 50 - 12 = 38.
  // Here g is 4.5: the label starts at 4.5, ends at 20.5, and the margin of 5 puts the image at
  // 25.5.
  EXPECT_EQ(p.imageRect, QRectF(38, 16 + 4.5 + 5, 24, 20));  // g = (30 - 5 - 16) / 2
  EXPECT_EQ(p.labelBox, QRectF(12, 4.5, 76, 16));
  EXPECT_FALSE(p.dotImageRect);
}

// --- the bar, driven with the mouse ------------------------------------------------

class Target : public QObject {
 public:
  int sent = 0;
  OVToolBarItem* last = nullptr;
};

// Stands in for the bar's owner: it notes each question and gives a preset answer. A test can
// change the answer, or withdraw the operation, between two clicks.
class Delegate : public OVToolBarDelegate {
 public:
  // When false, the bar must go on as if consent were given, without calling
  // toolBarShouldSelectItem, whatever answer holds.
  bool implements = true;
  bool answer = false;
  int asked = 0;
  OVToolBarItem* askedFor = nullptr;
  bool implementsToolBarShouldSelectItem() const override { return implements; }
  bool toolBarShouldSelectItem(OVToolBar*, OVToolBarItem* item) override {
    ++asked;
    askedFor = item;
    return answer;
  }
};

// Gives each test a new row bar with four label-only items. Index i has tag i + 1 and the
// lower-case label as identifier, so items[1] is "Two", tag 2, "two".
class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar = std::make_unique<OVToolBar>();
    bar->resize(360, 40);
    // Mode 1 lays the items out in a row, mode 0 in a column.
    bar->setDirectionMode(1);
    const char* names[] = {"One", "Two", "Three", "Four"};
    for (int i = 0; i < 4; ++i) {
      auto item = std::make_shared<OVToolBarItem>(QString::fromLatin1(names[i]).toLower());
      item->setLabel(QString::fromLatin1(names[i]));
      item->setTag(i + 1);
      item->setImagePosition(0);
      item->setTarget(&target);
      // The action writes to the fixture's target whatever target the item has later. A test can
      // therefore swap or destroy an item's target and still read the count here.
      Target* t = &target;
      item->setAction([t](OVToolBarItem* sender) {
        ++t->sent;
        t->last = sender;
      });
      // These are plain pointers. Once the local shared pointer goes, the bar's share keeps the
      // item alive, so do not use them after removeAllBarItem().
      items.push_back(item.get());
      bar->addItem(item);
    }
  }
  // The tip is one shared object, so a tip left open by a hover test would still be there for the
  // next test.
  void TearDown() override { ShowTipMessage::share()->closeTipWindow(); }

  // Shows the bar and forces a drawing pass, since repaint() paints before it returns and the
  // frames are then recorded. A failed ASSERT leaves this helper but not the calling test.
  void showBar() {
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    bar->repaint();
  }
  // The middle of a recorded rectangle, in widget coordinates.
  QPoint middle(const QRectF& f) const {
    // Flips y from the frame's upward axis to the widget's downward one. In a bar 200 high, a
    // frame at y = 140 and 30 high has its middle at 200 - 140 - 15 = 45.
    return QPoint(int(f.x() + f.width() / 2), int(bar->height() - f.y() - f.height() / 2));
  }
  // Needs a recorded frame. A zero frame gives the point (0, height), which is just outside the
  // bar.
  QPoint middleOf(int i) const { return middle(bar->getItemFrame(items[i])); }
  // The events enter through the native window, which does not exist until the bar has been shown.
  void click(const QPoint& at) { QTest::mouseClick(bar->windowHandle(), Qt::LeftButton, {}, at); }
  void click(int i) { click(middleOf(i)); }
  void moveTo(const QPoint& at) { QTest::mouseMove(bar->windowHandle(), at); }

  // Declared before the bar so that it is destroyed after it, and the items never outlive the
  // target they point to.
  Target target;
  std::unique_ptr<OVToolBar> bar;
  std::vector<OVToolBarItem*> items;
};

TEST_F(ToolBarTest, FramesAreZeroBeforeTheFirstDrawingPass) {
  EXPECT_EQ(bar->getItemFrame(items[1]), QRectF());
  OVToolBarItem stranger(QStringLiteral("x"));
  showBar();
  EXPECT_EQ(bar->toolBarFrame().size(), 4);
  EXPECT_NE(bar->getItemFrame(items[1]), QRectF());
  EXPECT_EQ(bar->getItemFrame(&stranger), QRectF());
  // Packed frames ignore the gap; a column packs downwards from 0.
  const QRectF f0 = bar->itemFrameAtIndex(0), f1 = bar->itemFrameAtIndex(1);
  EXPECT_EQ(f1.x(), f0.width());
  // The drawn frame includes the default gap of 2 that the packed one leaves out.
  EXPECT_EQ(bar->getItemFrame(items[1]).x(), f0.width() + 2);
  EXPECT_EQ(bar->itemFrameAtIndex(4), QRectF());
  bar->setDirectionMode(0);
  // Packed frames are worked out on request, so the new direction counts without a repaint. The
  // second item lies below zero because y grows upwards.
  EXPECT_EQ(bar->itemFrameAtIndex(1).topLeft(), QPointF(0, -bar->itemFrameAtIndex(0).height()));
}

TEST_F(ToolBarTest, StyleOneWithoutItsImageIs25Square) {
  OVToolBarItem* item = items[0];
  item->setImagePosition(1);
  EXPECT_EQ(bar->itemSizeForToolBarItem(item), QSizeF(25, 25));
  item->setImage(solidImage(16, 16, Qt::blue));
  // 16 + 2 * 5 = 26 wide, and as high as the bar, 40.
  EXPECT_EQ(bar->itemSizeForToolBarItem(item), QSizeF(26, 40));
  // Selected, the selected image counts.
  item->setSelected(true);
  // No selected image was set, so the item falls back to the 25 square although its normal image
  // is there.
  EXPECT_EQ(bar->itemSizeForToolBarItem(item), QSizeF(25, 25));
}

TEST_F(ToolBarTest, ClickSelectsSendsTheActionOnceAndClearsTheDot) {
  items[2]->setNewOrHot(true);
  showBar();
  click(2);
  EXPECT_TRUE(items[2]->isSelected());
  EXPECT_EQ(bar->selectedItem(), items[2]);
  EXPECT_EQ(target.sent, 1);
  EXPECT_EQ(target.last, items[2]);
  EXPECT_FALSE(items[2]->newOrHot());
  EXPECT_FALSE(items[2]->mouseDown());

  // Another item takes the selection over.
  click(0);
  EXPECT_TRUE(items[0]->isSelected());
  EXPECT_FALSE(items[2]->isSelected());
  EXPECT_EQ(target.sent, 2);

  // The dot stays when the item asks for it.
  items[1]->setNewOrHot(true);
  items[1]->setClickHideNewOrHot(false);
  click(1);
  EXPECT_TRUE(items[1]->isSelected());
  EXPECT_TRUE(items[1]->newOrHot());
}

TEST_F(ToolBarTest, SelectedAndDisabledItemsDoNothing) {
  showBar();
  click(1);
  ASSERT_EQ(target.sent, 1);
  click(1);  // already selected
  EXPECT_EQ(target.sent, 1);
  EXPECT_TRUE(items[1]->isSelected());

  items[3]->setEnabled(false);
  // Press and release are sent apart so that the pressed mark can be read in between.
  QTest::mousePress(bar->windowHandle(), Qt::LeftButton, {}, middleOf(3));
  EXPECT_FALSE(items[3]->mouseDown());  // a disabled item is not pressed
  QTest::mouseRelease(bar->windowHandle(), Qt::LeftButton, {}, middleOf(3));
  EXPECT_FALSE(items[3]->isSelected());
  EXPECT_TRUE(items[1]->isSelected());
  EXPECT_EQ(target.sent, 1);
}

TEST_F(ToolBarTest, PressOnOneItemAndReleaseOnAnotherDoesNothing) {
  showBar();
  QTest::mousePress(bar->windowHandle(), Qt::LeftButton, {}, middleOf(0));
  EXPECT_TRUE(items[0]->mouseDown());
  EXPECT_EQ(bar->mouseDownIndex(), 0);
  QTest::mouseRelease(bar->windowHandle(), Qt::LeftButton, {}, middleOf(2));
  EXPECT_EQ(bar->selectedItem(), nullptr);
  EXPECT_EQ(target.sent, 0);
  // Release off every item: nothing either.
  QTest::mousePress(bar->windowHandle(), Qt::LeftButton, {}, middleOf(1));
  // Relies on the four labels ending before x = 358, so that the point is on empty bar.
  QTest::mouseRelease(bar->windowHandle(), Qt::LeftButton, {}, QPoint(bar->width() - 2, 20));
  EXPECT_EQ(bar->selectedItem(), nullptr);
  EXPECT_EQ(target.sent, 0);
}

TEST_F(ToolBarTest, DelegateVetoLeavesSelectionDotAndTargetAlone) {
  Delegate delegate;
  bar->setDelegate(&delegate);
  items[1]->setNewOrHot(true);
  showBar();
  // Selecting by call does not consult the delegate: the count after the click below is 1, not 2.
  bar->selectItemWithItemIdentifier(QStringLiteral("one"));
  click(1);
  EXPECT_EQ(delegate.asked, 1);
  EXPECT_EQ(delegate.askedFor, items[1]);
  EXPECT_FALSE(items[1]->isSelected());
  EXPECT_TRUE(items[0]->isSelected());
  EXPECT_TRUE(items[1]->newOrHot());
  EXPECT_EQ(target.sent, 0);

  delegate.answer = true;
  click(1);
  EXPECT_EQ(delegate.asked, 2);
  EXPECT_TRUE(items[1]->isSelected());
  EXPECT_EQ(target.sent, 1);

  // A delegate without the operation is not asked.
  delegate.implements = false;
  delegate.answer = false;
  click(2);
  EXPECT_EQ(delegate.asked, 2);
  EXPECT_TRUE(items[2]->isSelected());
  // The delegate is a local that dies before the fixture's bar, so the bar has to let go of it
  // here.
  bar->setDelegate(nullptr);
}

TEST_F(ToolBarTest, WithoutATargetTheClickSelectsButSendsNothing) {
  showBar();
  items[0]->setTarget(nullptr);
  click(0);
  EXPECT_TRUE(items[0]->isSelected());
  EXPECT_EQ(target.sent, 0);
  {
    // Destroyed at the end of the block while still set on the item; the click that follows has to
    // treat the item as having no target.
    Target gone;
    items[1]->setTarget(&gone);
  }
  click(1);
  EXPECT_TRUE(items[1]->isSelected());
  EXPECT_EQ(target.sent, 0);
}

TEST_F(ToolBarTest, ItemsPastTheShowCountAndHiddenItemsCannotBeHit) {
  showBar();
  // Taken now, because the frame is zero once the count has dropped and the bar has been redrawn.
  const QPoint whereThreeWas = middleOf(2);
  bar->setShowCount(2);
  bar->repaint();
  EXPECT_EQ(bar->toolBarFrame().size(), 2);
  EXPECT_EQ(bar->getItemFrame(items[2]), QRectF());
  click(whereThreeWas);
  EXPECT_EQ(bar->selectedItem(), nullptr);
  EXPECT_EQ(target.sent, 0);

  // A hidden item takes no room: the next one starts where it would have.
  bar->setShowCount(4);
  items[1]->setVisabled(false);
  bar->repaint();
  const QRectF hidden = bar->getItemFrame(items[1]);
  EXPECT_EQ(hidden.size(), QSizeF(0, 0));
  EXPECT_EQ(bar->getItemFrame(items[2]).x(), hidden.x());
  // The hidden item and its successor share the same x, so one pixel further in lies in the third
  // item.
  click(QPoint(int(hidden.x()) + 1, 20));
  EXPECT_FALSE(items[1]->isSelected());
  EXPECT_TRUE(items[2]->isSelected());

  // The count is kept within the item list.
  bar->setShowCount(50);
  bar->repaint();
  EXPECT_EQ(bar->showItemCount(), 4);
  bar->removeAllBarItem();
  // Emptying the bar does not leave a count of 0 but puts it back to 100.
  EXPECT_EQ(bar->showItemCount(), 100);
  EXPECT_EQ(bar->selectedItem(), nullptr);
  EXPECT_TRUE(bar->allBarItem().isEmpty());
}

// The bar is never shown here: selecting by call needs no recorded frames.
TEST_F(ToolBarTest, SelectingByIdentifierAndByTag) {
  bar->selectItemWithTag(3);
  EXPECT_EQ(bar->selectedItem(), items[2]);
  bar->selectItemWithItemIdentifier(QStringLiteral("four"));
  EXPECT_EQ(bar->selectedItem(), items[3]);
  EXPECT_FALSE(items[2]->isSelected());
  // Disabled items, unknown names and tags: no change.
  items[0]->setEnabled(false);
  bar->selectItemWithTag(1);
  bar->selectItemWithItemIdentifier(QStringLiteral("one"));
  bar->selectItemWithItemIdentifier(QStringLiteral("none"));
  bar->selectItemWithTag(99);
  EXPECT_EQ(bar->selectedItem(), items[3]);
  // A bar of type 1 ignores both.
  bar->setBarType(1);
  bar->selectItemWithTag(2);
  bar->selectItemWithItemIdentifier(QStringLiteral("two"));
  EXPECT_EQ(bar->selectedItem(), items[3]);
  EXPECT_EQ(target.sent, 0);  // selecting never sends the action
  // Clearing the selection still works on a bar of type 1.
  bar->resetUnselect();
  EXPECT_EQ(bar->selectedItem(), nullptr);
}

TEST_F(ToolBarTest, HoverMarksTheItemAndShowsItsLabelInTheTip) {
  bar->move(100, 100);
  bar->setIsShowTip(true);
  showBar();
  moveTo(middleOf(1));
  EXPECT_TRUE(items[1]->mouseOver());
  EXPECT_EQ(bar->hoverIndex(), 1);
  ShowTipMessage* tip = ShowTipMessage::share();
  ASSERT_TRUE(tip->tipWindow() && tip->tipWindow()->isVisible());
  EXPECT_EQ(tip->tipTextField()->text(), QStringLiteral("Two"));
  // The tip hangs 10 under a point 16 below the item's top, centred on it.
  const QRectF f = bar->getItemFrame(items[1]);
  const QPoint anchor = bar->mapToGlobal(QPoint(int(f.x() + f.width() / 2), 16));
  EXPECT_EQ(tip->tipWindow()->geometry().top(), anchor.y() + 10);
  // Allows one pixel for rounding to whole coordinates.
  EXPECT_LE(std::abs(tip->tipWindow()->geometry().center().x() - anchor.x()), 1);

  // Onto a disabled item: the old mark goes, no new one, no new tip.
  items[2]->setEnabled(false);
  moveTo(middleOf(2));
  EXPECT_FALSE(items[1]->mouseOver());
  EXPECT_FALSE(items[2]->mouseOver());
  EXPECT_EQ(tip->tipTextField()->text(), QStringLiteral("Two"));

  // Off the items: the tip closes.
  moveTo(middleOf(0));
  EXPECT_TRUE(items[0]->mouseOver());
  moveTo(QPoint(bar->width() - 2, 20));
  EXPECT_FALSE(items[0]->mouseOver());
  EXPECT_EQ(bar->hoverIndex(), NSNotFound);
  EXPECT_FALSE(tip->tipWindow()->isVisible());

  // Leaving the bar clears the marks.
  moveTo(middleOf(3));
  EXPECT_TRUE(items[3]->mouseOver());
  // Sent by hand, so the marks are cleared before sendEvent() returns and no real pointer has to
  // move.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(bar.get(), &leave);
  EXPECT_FALSE(items[3]->mouseOver());
  EXPECT_FALSE(tip->tipWindow()->isVisible());

  // Ignored while mouse movement is switched off.
  bar->setIsDisableMouseMove(true);
  moveTo(middleOf(0));
  EXPECT_FALSE(items[0]->mouseOver());
}

// --- painting -------------------------------------------------------------------

TEST_F(ToolBarTest, RowBandCoversOnlyTheSelectedItem) {
  bar->setBackgroundColor(QColor(30, 30, 30));
  showBar();
  bar->selectItemWithTag(2);
  // grab() renders the widget anew, so the selection made after showBar() is in the picture.
  const QImage img = bar->grab().toImage();
  const QColor band = ThemeManager::share()->defaultTheme()->toolBarSelectedColor();
  EXPECT_EQ(bar->selectedColor(), band);
  const QRectF f1 = bar->getItemFrame(items[1]), f2 = bar->getItemFrame(items[2]);
  // One pixel in from the item's left edge and near the bottom, clear of the centred label's text.
  EXPECT_EQ(px(img, int(f1.x()) + 1, 38), band);
  EXPECT_EQ(px(img, int(f2.x()) + 1, 38), QColor(30, 30, 30));
  EXPECT_EQ(px(img, bar->width() - 2, 38), QColor(30, 30, 30));
}

TEST_F(ToolBarTest, ColumnStacksFromTheTopWithFullWidthBandAndLabelsInTheirItems) {
  bar->setDirectionMode(0);
  bar->resize(120, 200);
  bar->setItemSize(QSizeF(80, 30));
  bar->setBackgroundColor(QColor(30, 30, 30));
  bar->setSelectedColor(QColor(0, 0, 200));
  for (OVToolBarItem* item : items) item->setLabelColor(Qt::white);
  bar->selectItemWithTag(2);
  showBar();
  // 200 - 30 = 170, then 170 - 30 = 140; the four items fill the upper 120 of the bar.
  EXPECT_EQ(bar->getItemFrame(items[0]), QRectF(0, 170, 80, 30));
  EXPECT_EQ(bar->getItemFrame(items[1]), QRectF(0, 140, 80, 30));
  const QImage img = bar->grab().toImage();
  // The second item covers rows 30 to 59 of the image. x = 110 is beyond its width of 80 but
  // inside the bar's 120, so the band is not limited to the item.
  EXPECT_EQ(px(img, 110, 31), QColor(0, 0, 200));  // band across the whole width
  EXPECT_EQ(px(img, 110, 61), QColor(30, 30, 30));
  // Counts pixels, not rows. The background has a grey value of 30 and the blue band 31, far below
  // 180, so white label text is what gets counted.
  auto brightRows = [&](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) > 180) ++n;
    return n;
  };
  EXPECT_GT(brightRows(0, 30), 0);     // "One" in the first item
  EXPECT_GT(brightRows(90, 120), 0);   // "Four" in the fourth
  EXPECT_EQ(brightRows(125, 200), 0);  // nothing below the items
}

TEST_F(ToolBarTest, NewOrHotDotIsPaintedRed) {
  items[1]->setNewOrHot(true);
  showBar();
  const QRectF f = bar->getItemFrame(items[1]);
  // Label-only items have no picture, hence the empty second argument.
  const QRectF dot = OVToolBar::newOrHotDotRect(f, std::nullopt);
  const QImage img = bar->grab().toImage();
  EXPECT_EQ(px(img, int(dot.center().x()), int(bar->height() - dot.center().y())), QColor(Qt::red));
  EXPECT_NE(px(img, int(dot.center().x()), int(bar->height() - f.y() - 2)), QColor(Qt::red));
}

// The states are added one on top of another and none is taken back, which shows the precedence:
// selected wins over hover, since the mouse is still there after the click, and disabled wins over
// selected.
TEST_F(ToolBarTest, ImagesFollowTheItemState) {
  OVToolBarItem* item = items[0];
  item->setImagePosition(1);
  item->setImage(solidImage(16, 16, Qt::blue));
  item->setAlternateImage(solidImage(16, 16, Qt::green));
  item->setSelectedImage(solidImage(16, 16, Qt::red));
  item->setDisabledImage(solidImage(16, 16, Qt::gray));
  showBar();
  const QPoint c = middleOf(0);
  EXPECT_EQ(px(bar->grab().toImage(), c.x(), c.y()), QColor(Qt::blue));
  moveTo(c);
  EXPECT_EQ(px(bar->grab().toImage(), c.x(), c.y()), QColor(Qt::green));
  click(c);
  EXPECT_EQ(px(bar->grab().toImage(), c.x(), c.y()), QColor(Qt::red));
  item->setEnabled(false);
  EXPECT_EQ(px(bar->grab().toImage(), c.x(), c.y()), QColor(Qt::gray));
}

}  // namespace
