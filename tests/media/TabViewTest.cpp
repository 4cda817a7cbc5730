// The tab strip: slots, clicks driven with real mouse events, the delegate's
// say, selection by tag, the installed underline and the painted labels.

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>

#include "FSTabIndicator.h"
#include "FSTabView.h"
#include "FSTabViewDelegate.h"
#include "FSTabViewItem.h"
#include "TestSupport.h"

namespace {

using ItemPtr = FSTabView::ItemPtr;

QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

// Records what the strip tells and asks; answers `allow` when asked.
class RecordingDelegate : public FSTabViewDelegate {
 public:
  bool allow = true;
  QStringList calls;
  std::function<void(FSTabView*, FSTabViewItem*)> onWill;

  bool tabviewShouldSelectItem(FSTabView*, FSTabViewItem* item) override {
    calls << "should " + item->lable();
    return allow;
  }
  void tabviewWillSelectItem(FSTabView* view, FSTabViewItem* item) override {
    calls << "will " + item->lable();
    if (onWill) onWill(view, item);
  }
  void tabviewDidSelectItem(FSTabView*, FSTabViewItem* item) override {
    calls << "did " + item->lable();
  }
};

// A shown strip of `width` x 30 with the items "Video", "Audio" and "Device"
// (identifiers 10, 20, 30) and an indicator whose moves are immediate.
struct Strip {
  QWidget page;
  FSTabView* view;
  FSTabIndicator* indicator;
  ItemPtr video = FSTabViewItem::tabViewItemWithLabel("Video", 10);
  ItemPtr audio = FSTabViewItem::tabViewItemWithLabel("Audio", 20);
  ItemPtr device = FSTabViewItem::tabViewItemWithLabel("Device", 30);
  RecordingDelegate delegate;

  explicit Strip(int width = 300) {
    page.resize(width + 20, 50);
    view = new FSTabView(&page);
    view->setGeometry(10, 10, width, 30);
    for (const ItemPtr& item : {video, audio, device}) view->addTabViewItem(item);
    indicator = new FSTabIndicator(QRect(), 3, 0);
    indicator->setAnimationDuration(0);
    indicator->setIndicatorColor(QColor(255, 113, 0));
    view->setTabIndicator(indicator);
    view->setDelegate(&delegate);
    page.show();
  }
  void click(int x, int y = 15, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(view, button, Qt::NoModifier, QPoint(x, y));
  }
  QRect bar() const { return indicator->indicatorView()->geometry(); }
};

TEST(TabViewTest, SlotsShareTheWidthEqually) {
  EXPECT_EQ(FSTabView::slotRects(3, QSizeF(300, 30)),
            (QVector<QRectF>{{0, 0, 100, 30}, {100, 0, 100, 30}, {200, 0, 100, 30}}));
  EXPECT_EQ(FSTabView::slotRects(2, QSizeF(101, 20)),
            (QVector<QRectF>{{0, 0, 50.5, 20}, {50.5, 0, 50.5, 20}}));
  EXPECT_TRUE(FSTabView::slotRects(0, QSizeF(300, 30)).isEmpty());
}

TEST(TabViewTest, ASlotHoldsItsLeftAndTopEdgesOnly) {
  const QRectF slot(100, 0, 100, 30);
  struct Case {
    QPointF point;
    bool in;
  };
  const Case cases[] = {
      {{100, 15}, true}, {{199.9, 15}, true}, {{200, 15}, false}, {{99.9, 15}, false},
      {{150, 30}, true}, {{150, 0}, false},   {{150, 0.5}, true}, {{150, 30.5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x() << ", " << c.point.y());
    EXPECT_EQ(FSTabView::slotContains(slot, c.point), c.in);
  }
}

TEST(TabViewTest, ThreeItemsGetEqualSlotsAndAResizeLaysThemOutAgain) {
  Strip s;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.page));
  EXPECT_EQ(s.view->itemCount(), 3u);
  EXPECT_EQ(s.video->tabRect(), QRectF(0, 0, 100, 30));
  EXPECT_EQ(s.audio->tabRect(), QRectF(100, 0, 100, 30));
  EXPECT_EQ(s.device->tabRect(), QRectF(200, 0, 100, 30));

  s.view->resize(450, 40);
  EXPECT_EQ(s.video->tabRect(), QRectF(0, 0, 150, 40));
  EXPECT_EQ(s.device->tabRect(), QRectF(300, 0, 150, 40));

  // Null is ignored; an insert lays out again, one past the end does nothing.
  s.view->addTabViewItem(nullptr);
  EXPECT_EQ(s.view->itemCount(), 3u);
  const ItemPtr web = FSTabViewItem::tabViewItemWithLabel("Web", 40);
  s.view->insertTabViewItem(web, 3);
  s.view->insertTabViewItem(nullptr, 0);
  EXPECT_EQ(s.view->itemCount(), 3u);
  s.view->insertTabViewItem(web, 1);
  ASSERT_EQ(s.view->itemCount(), 4u);
  EXPECT_EQ(s.view->items()[1], web);
  EXPECT_EQ(web->tabRect(), QRectF(112.5, 0, 112.5, 40));
  EXPECT_EQ(s.device->tabRect(), QRectF(337.5, 0, 112.5, 40));
}

TEST(TabViewTest, AClickSelectsTheTabUnderItAndMovesTheBar) {
  Strip s;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.page));
  EXPECT_EQ(s.view->selectedItem(), nullptr);
  EXPECT_EQ(s.bar(), QRect(0, 0, 100, 2));

  s.click(250);
  EXPECT_EQ(s.view->selectedItem(), s.device.get());
  EXPECT_EQ(s.delegate.calls, (QStringList{"should Device", "will Device", "did Device"}));
  EXPECT_EQ(s.indicator->optionIndex(), 2u);
  EXPECT_EQ(s.bar(), QRect(200, 0, 100, 2));

  // The top and bottom rows of pixels belong to the strip's tabs too.
  s.delegate.calls.clear();
  s.click(100, 0);
  EXPECT_EQ(s.view->selectedItem(), s.audio.get());
  s.click(99, 29);
  EXPECT_EQ(s.view->selectedItem(), s.video.get());
  EXPECT_EQ(s.delegate.calls, (QStringList{"should Audio", "will Audio", "did Audio", "should Video",
                                           "will Video", "did Video"}));

  // Another button than the left one selects nothing.
  s.delegate.calls.clear();
  s.click(150, 15, Qt::RightButton);
  EXPECT_EQ(s.view->selectedItem(), s.video.get());
  EXPECT_TRUE(s.delegate.calls.isEmpty());
}

TEST(TabViewTest, AClickSelectsWithAnAnimatedMove) {
  Strip s;
  s.indicator->setAnimationDuration(FSTabIndicator::kDefaultAnimationDurationMs);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.page));
  s.click(150);
  EXPECT_EQ(s.view->selectedItem(), s.audio.get());
  EXPECT_TRUE(s.indicator->isAnimating());
  ASSERT_TRUE(testsupport::waitFor([&] { return !s.indicator->isAnimating(); }, 2000));
  EXPECT_EQ(s.bar(), QRect(100, 0, 100, 2));
}

TEST(TabViewTest, ClicksOnTheSelectedTabOrBetweenTabsChangeNothing) {
  Strip s;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.page));
  ASSERT_TRUE(s.view->selectItemWithTag(20));
  s.delegate.calls.clear();

  // The selected tab: the delegate is not even asked.
  s.click(150);
  EXPECT_TRUE(s.delegate.calls.isEmpty());
  EXPECT_EQ(s.view->selectedItem(), s.audio.get());

  // Removing a tab leaves a gap until the next layout; a click there finds no tab.
  s.view->removeTabViewItem(s.video.get());
  s.view->selectItemWithTag(30);
  s.view->removeTabViewItem(s.audio.get());
  EXPECT_EQ(s.view->itemCount(), 1u);
  EXPECT_EQ(s.device->tabRect(), QRectF(200, 0, 100, 30));
  s.delegate.calls.clear();
  const QRect bar = s.bar();
  s.click(150);
  s.click(50);
  EXPECT_TRUE(s.delegate.calls.isEmpty());
  EXPECT_EQ(s.view->selectedItem(), s.device.get());
  EXPECT_EQ(s.bar(), bar);

  // The next add lays the slots out again.
  s.view->addTabViewItem(s.video);
  EXPECT_EQ(s.device->tabRect(), QRectF(0, 0, 150, 30));
  EXPECT_EQ(s.video->tabRect(), QRectF(150, 0, 150, 30));
}

TEST(TabViewTest, ADelegateThatSaysNoKeepsTheSelectionAndTheBar) {
  Strip s;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.page));
  s.view->selectItemWithTag(10);
  s.delegate.calls.clear();
  s.delegate.allow = false;
  s.click(250);
  EXPECT_EQ(s.delegate.calls, QStringList{"should Device"});
  EXPECT_EQ(s.view->selectedItem(), s.video.get());
  EXPECT_EQ(s.indicator->optionIndex(), 0u);
  EXPECT_EQ(s.bar(), QRect(0, 0, 100, 2));

  // Without a delegate every click is allowed.
  s.view->setDelegate(nullptr);
  s.click(250);
  EXPECT_EQ(s.view->selectedItem(), s.device.get());
}

TEST(TabViewTest, SelectingByTagFindsTheFirstItemWithIt) {
  Strip s;
  s.indicator->setAnimationDuration(FSTabIndicator::kDefaultAnimationDurationMs);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.page));
  const ItemPtr second = FSTabViewItem::tabViewItemWithLabel("Second", 30);
  s.view->addTabViewItem(second);

  // No animation: the bar is there at once.
  EXPECT_TRUE(s.view->selectItemWithTag(20));
  EXPECT_EQ(s.view->selectedItem(), s.audio.get());
  EXPECT_FALSE(s.indicator->isAnimating());
  EXPECT_EQ(s.indicator->optionIndex(), 1u);
  EXPECT_EQ(s.delegate.calls, (QStringList{"will Audio", "did Audio"}));

  s.delegate.calls.clear();
  EXPECT_FALSE(s.view->selectItemWithTag(99));
  EXPECT_EQ(s.view->selectedItem(), s.audio.get());
  EXPECT_TRUE(s.delegate.calls.isEmpty());

  EXPECT_TRUE(s.view->selectItemWithTag(30));
  EXPECT_EQ(s.view->selectedItem(), s.device.get());

  // Selecting the selected item again tells the delegate again.
  s.delegate.calls.clear();
  s.view->selectItem(s.device.get(), false);
  EXPECT_EQ(s.delegate.calls, (QStringList{"will Device", "did Device"}));
}

TEST(TabViewTest, OnlyListedItemsCanBeSelected) {
  Strip s;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.page));
  s.view->selectItemWithTag(20);
  s.delegate.calls.clear();

  s.view->selectItem(nullptr, true);
  FSTabViewItem stranger("Stranger", 20);
  s.view->selectItem(&stranger, false);
  EXPECT_TRUE(s.delegate.calls.isEmpty());
  EXPECT_EQ(s.view->selectedItem(), s.audio.get());
  EXPECT_EQ(s.bar(), QRect(100, 0, 100, 2));

  // A delegate that takes the item away before it is selected: no selection.
  s.delegate.onWill = [](FSTabView* view, FSTabViewItem* item) { view->removeTabViewItem(item); };
  s.view->selectItem(s.device.get(), false);
  EXPECT_EQ(s.delegate.calls, QStringList{"will Device"});
  EXPECT_EQ(s.view->itemCount(), 2u);
  EXPECT_EQ(s.view->selectedItem(), s.audio.get());

  // Removing the selected item leaves no selection behind.
  s.view->removeTabViewItem(s.audio.get());
  EXPECT_EQ(s.view->selectedItem(), nullptr);
  s.view->removeTabViewItem(&stranger);
  EXPECT_EQ(s.view->itemCount(), 1u);
}

TEST(TabViewTest, TheIndicatorLiesAlongTheBottomEdge) {
  Strip s;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.page));
  // Installed with an indicator height of 0: at least 2 high.
  EXPECT_EQ(s.view->tabIndicator(), s.indicator);
  EXPECT_EQ(s.indicator->parentWidget(), s.view);
  EXPECT_EQ(s.indicator->geometry(), QRect(0, 28, 300, 2));

  // It keeps the strip's width and its place on the bottom edge.
  s.view->resize(360, 40);
  EXPECT_EQ(s.indicator->geometry(), QRect(0, 38, 360, 2));
  EXPECT_EQ(s.bar(), QRect(0, 0, 120, 2));

  // The height is read by the next install; the old indicator goes.
  const QPointer<FSTabIndicator> old(s.indicator);
  s.view->setIndicatorHeight(5);
  EXPECT_EQ(s.indicator->geometry().height(), 2);
  auto* next = new FSTabIndicator(QRect(), 3, 2);
  next->setAnimationDuration(0);
  s.view->setTabIndicator(next);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(next->geometry(), QRect(0, 35, 360, 5));
  // Installing moves it to the first option.
  EXPECT_EQ(next->optionIndex(), 0u);
  EXPECT_EQ(next->indicatorView()->geometry(), QRect(0, 0, 120, 5));

  // Selecting without an indicator still selects.
  s.view->setTabIndicator(nullptr);
  EXPECT_EQ(s.view->tabIndicator(), nullptr);
  s.click(300);
  EXPECT_EQ(s.view->selectedItem(), s.device.get());
}

// The bounding box of the pixels in `area` that `match` accepts.
QRect pixelsWhere(const QImage& img, const QRect& area, const std::function<bool(QColor)>& match) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (match(px(img, x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(TabViewTest, LabelsAreDrawnCentredInTheirStateColours) {
  Strip s;
  s.view->setBackgroundColor(QColor(255, 255, 255));
  s.view->setTitleColor(QColor(0, 0, 255));
  s.view->setTitleAlternateColor(QColor(255, 0, 0));
  s.view->setIndicatorHeight(2);
  s.view->selectItemWithTag(20);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.page));
  const QImage img = s.view->grab().toImage();

  EXPECT_EQ(px(img, 2, 2), QColor(255, 255, 255));
  // The underline under the selected tab, the strip's own colour elsewhere.
  EXPECT_EQ(px(img, 150, 29), QColor(255, 113, 0));
  const auto reddish = [](QColor c) { return c.red() > 160 && c.blue() < 120 && c.green() < 120; };
  const auto bluish = [](QColor c) { return c.blue() > 160 && c.red() < 120 && c.green() < 120; };
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    const QRect area(slot * 100, 0, 100, 27);  // above the underline
    const bool selected = slot == 1;
    const QRect label = pixelsWhere(img, area, selected ? reddish : bluish);
    ASSERT_FALSE(label.isEmpty());
    EXPECT_TRUE(pixelsWhere(img, area, selected ? bluish : reddish).isEmpty());
    // Centred both ways in the slot (the glyphs' ink, so within a few pixels).
    EXPECT_NEAR(label.center().x(), slot * 100 + 50, 4);
    EXPECT_NEAR(label.center().y(), 15, 4);
  }
}

}  // namespace
