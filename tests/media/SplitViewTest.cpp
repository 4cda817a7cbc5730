// The split view and its general delegate: the three ways of sharing a
// size change (and that they stop when nothing more can move), divider
// limits, dragging, collapsing, hidden dividers and divider drawing.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <vector>

#include "AGNSSplitView.h"
#include "AGNSSplitViewDelegate.h"
#include "SplitViewDelegate.h"

namespace {

// fromRgb drops the alpha and gives an opaque colour, so the result compares equal to plain
// colours such as QColor(Qt::red).
QColor px(const QImage& img, int x, int y) { return QColor::fromRgb(img.pixel(x, y)); }

// A shown vertical split view 100 high with subviews of the given widths,
// dividers 1 point thick, and a general delegate of the given style.
struct Split {
  // The view is a child of page, which deletes it. Members are destroyed in reverse order, so the
  // delegate goes first, while the view it is attached to still exists.
  QWidget page;
  AGNSSplitView* view;
  AGNSSplitViewDelegate delegate;

  // The length is the sum of the widths plus one point for each divider between them: {100, 200,
  // 100} gives 402. At least one width is needed, because widths.size() - 1 is unsigned and would
  // wrap around for an empty list.
  explicit Split(const std::vector<qreal>& widths, unsigned style = 0, bool vertical = true) {
    page.resize(1000, 300);
    view = new AGNSSplitView(&page);
    view->setVertical(vertical);
    view->setDividerThickness(1);
    qreal total = 0;
    for (qreal w : widths) total += w;
    total += widths.size() - 1;
    // "Vertical" speaks of the dividers: the subviews then stand side by side and share the width.
    // Otherwise they are stacked and share the height, and 100 is the width.
    view->setGeometry(0, 0, vertical ? int(total) : 100, vertical ? 100 : int(total));
    for (size_t i = 0; i < widths.size(); ++i) view->addSubview(new QWidget);
    page.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The starting frames are set once the window is exposed and before the delegate is attached,
    // so a test starts from exactly the given sizes and its own grow() is what the delegate shares
    // out.
    setSizes(widths);
    // The delegate gets the view after the subviews are in it. Limits are kept per subview index,
    // and indexes beyond the subviews are ignored, so tests set limits only after this
    // constructor.
    delegate.setSplitView(view);
    delegate.setResizingStyle(style);
    view->setDelegate(&delegate);
  }
  // Places the subviews one after another with a divider's room between them: {100, 200, 100} puts
  // them at 0, 101 and 302. The sizes should add up to the length chosen in the constructor, since
  // the view itself is not resized here.
  void setSizes(const std::vector<qreal>& sizes) {
    qreal offset = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      view->setFrameOfSubview(int(i), view->isVertical() ? QRectF(offset, 0, sizes[i], 100)
                                                          : QRectF(0, offset, 100, sizes[i]));
      offset += sizes[i] + view->dividerThickness();
    }
  }
  // Changes the length along the axis by `delta`.
  void grow(int delta) {
    if (view->isVertical())
      view->resize(view->width() + delta, view->height());
    else
      view->resize(view->width(), view->height() + delta);
  }
  // Reads the frames the view keeps, not the widgets' geometry. A collapsed subview therefore
  // still reports the size it had, which the collapse test relies on.
  std::vector<qreal> sizes() const {
    std::vector<qreal> list;
    for (int i = 0; i < view->subviewCount(); ++i)
      list.push_back(view->sizeAlongAxis(view->frameOfSubview(i)));
    return list;
  }
  std::vector<qreal> positions() const {
    std::vector<qreal> list;
    for (int i = 0; i < view->subviewCount(); ++i)
      list.push_back(view->positionAlongAxis(view->frameOfSubview(i)));
    return list;
  }
};

using Sizes = std::vector<qreal>;

}  // namespace

// --- Sharing a size change --------------------------------------------------

TEST(SplitViewDelegateTest, ProportionalGrowthFollowsTheSizes) {
  // The view goes from 402 to 442, and the 40 points split 10, 20 and 10 over a total size of 400.
  // Each position is the previous one plus that size and the divider: 0 + 110 + 1 = 111, then 111
  // + 220 + 1 = 332.
  Split s({100, 200, 100}, AGNSSplitViewDelegate::ResizingStyleProportional);
  s.grow(40);
  EXPECT_EQ(s.sizes(), (Sizes{110, 220, 110}));
  EXPECT_EQ(s.positions(), (Sizes{0, 111, 332}));
  // The widgets sit on their frames, across the whole height.
  EXPECT_EQ(s.view->subviews()[1]->geometry(), QRect(111, 0, 220, 100));
}

TEST(SplitViewDelegateTest, UniformGrowthGivesEachTheSameAndSettlesTheRest) {
  Split s({100, 200, 100}, AGNSSplitViewDelegate::ResizingStyleUniform);
  s.grow(40);
  // 14 each (40 / 3 rounded up) leaves -2; then 1 less for the first two.
  EXPECT_EQ(s.sizes(), (Sizes{113, 213, 114}));
}

TEST(SplitViewDelegateTest, PriorityGivesTheChangeInOrderUpToTheLimits) {
  Split s({100, 200, 100}, AGNSSplitViewDelegate::ResizingStylePriority);
  // Subview 1 is served first, then 0, then 2. The call is asserted because the sizes below depend
  // on this order being accepted.
  ASSERT_TRUE(s.delegate.setPriorityIndexes({1, 0, 2}));
  // The size comes first and the index second. Subview 1 can take only 30 of the coming 40 points,
  // and the other 10 pass on to subview 0.
  s.delegate.setMaxSizeForSubviewAtIndex(230, 1);
  s.grow(40);
  EXPECT_EQ(s.sizes(), (Sizes{110, 230, 100}));
  EXPECT_EQ(s.positions(), (Sizes{0, 111, 342}));
  // The same order holds for shrinking. Subview 1 has no minimum, so it gives all 100 points by
  // itself, going from 230 to 130, and the others are not touched.
  s.grow(-100);
  EXPECT_EQ(s.sizes(), (Sizes{110, 130, 100}));
}

TEST(SplitViewDelegateTest, AShrinkSparesSubviewsAtTheirMinimum) {
  Split s({100, 200, 100}, AGNSSplitViewDelegate::ResizingStyleProportional);
  // At 100 the subview could still give 0.4 points, but it is treated as already at its minimum.
  // The 30 points then come from sizes 200 and 100, as 20 and 10.
  s.delegate.setMinSizeForSubviewAtIndex(99.6f, 0);
  s.grow(-30);
  // Subview 0 lies within 0.5 of its minimum: the others share the change.
  EXPECT_EQ(s.sizes(), (Sizes{100, 180, 90}));
}

TEST(SplitViewDelegateTest, OtherStylesLeaveTheSizes) {
  // 7 is none of the named styles. The view grows to 442 while the frames go on covering 402, so
  // the subviews no longer fill it.
  Split s({100, 200, 100}, 7);
  s.grow(40);
  EXPECT_EQ(s.sizes(), (Sizes{100, 200, 100}));
}

// Constraints under which a pass of the sharing changes nothing: the
// sharing must end, keep every limit, and place what it can.
TEST(SplitViewDelegateTest, SharingEndsWhenAPassChangesNothing) {
  struct Case {
    const char* name;
    unsigned style;
    Sizes start;
    // One maximum per subview, where 0 means no limit. In the last row subview 0 stops at 105
    // after taking 5 points, and subview 1, with 0, takes the other 35.
    std::vector<float> maxima;
    int delta;
    Sizes expected;
  } cases[] = {
      // Every subview already at its maximum: nothing may grow.
      {"proportional, all at maximum", 0, {100, 100}, {100, 100}, 40, {100, 100}},
      {"uniform, all at maximum", 1, {100, 100}, {100, 100}, 40, {100, 100}},
      // Both reach their maximum in the first pass and 25 points are left.
      {"proportional, limits reached", 0, {100, 100}, {105, 110}, 40, {105, 110}},
      {"uniform, limits reached", 1, {100, 100}, {105, 110}, 40, {105, 110}},
      // Every share of one point rounds to nothing: the point goes to the first.
      {"proportional, shares round to nothing", 0, {100, 100, 100}, {0, 0, 0}, 1, {101, 100, 100}},
      // What the limited subview cannot take goes to the one without limits.
      {"proportional, the free subview takes the rest", 0, {100, 100}, {105, 0}, 40, {105, 135}},
  };
  // Each case gets a fresh Split, so no limit carries over to the next. A sharing that did not end
  // would hang inside grow() and not show up as a failed expectation.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Split s(c.start, c.style);
    for (size_t i = 0; i < c.maxima.size(); ++i)
      s.delegate.setMaxSizeForSubviewAtIndex(c.maxima[i], int(i));
    s.grow(c.delta);
    EXPECT_EQ(s.sizes(), c.expected);
  }
}

TEST(SplitViewDelegateTest, NoSubviewShrinksBelowNothing) {
  for (unsigned style : {0u, 1u, 2u}) {
    SCOPED_TRACE(style);
    Split s({10, 100}, style);
    s.delegate.setPriorityIndexes({0, 1});
    // The length drops from 111 to 0, a change of 111, while the subviews have only 110 points to
    // give. The point of the divider cannot be taken from anyone, so the sizes must stop at 0 and
    // not turn negative.
    s.view->resize(0, 100);
    for (qreal size : s.sizes()) EXPECT_GE(size, 0);
    EXPECT_EQ(s.sizes(), (Sizes{0, 0}));
  }
}

TEST(SplitViewDelegateTest, CollapsedSubviewsKeepTheirSizeAndTakeNoRoom) {
  Split s({100, 200, 100}, AGNSSplitViewDelegate::ResizingStyleProportional);
  s.delegate.setCanCollapseSubviewAtIndex(true, 0);
  s.delegate.setMinSizeForSubviewAtIndex(50, 0);
  // Here the index comes first and the flag second, the reverse of setCanCollapseSubviewAtIndex.
  // With the divider hidden, the next subview starts at 0 after the collapse and not at 1.
  s.delegate.setHidesDividerAtIndexWhenAdjacentSubviewCollapses(0, true);
  // Past the nearer half of the least size: the subview collapses.
  s.view->setPositionOfDividerAtIndex(30, 0);
  // Half of the minimum of 50 is 25. A divider sent to 30 is still beyond that, so it stops at the
  // minimum and the subview stays open.
  EXPECT_FALSE(s.view->isSubviewCollapsedAt(0));
  EXPECT_EQ(s.sizes()[0], 50);
  // 20 lies below 25, so this time the subview collapses. Its frame keeps the 50 points it had
  // before.
  s.view->setPositionOfDividerAtIndex(20, 0);
  ASSERT_TRUE(s.view->isSubviewCollapsedAt(0));
  EXPECT_FALSE(s.view->subviews()[0]->isVisible());
  EXPECT_TRUE(s.view->dividerRect(0).isEmpty());
  // The collapsed subview takes no part in the growth. The two open ones and the single divider
  // left between them fill the whole new width of 442.
  s.grow(40);
  EXPECT_EQ(s.sizes()[0], 50);
  EXPECT_EQ(s.positions()[1], 0);
  EXPECT_EQ(s.sizes()[1] + 1 + s.sizes()[2], s.view->width());
}

TEST(SplitViewDelegateTest, HorizontalSplitViewsShareHeights) {
  Split s({100, 200, 100}, AGNSSplitViewDelegate::ResizingStyleProportional, false);
  s.grow(40);
  EXPECT_EQ(s.sizes(), (Sizes{110, 220, 110}));
  // The sizes are now heights: subview 2 starts at y 110 + 1 + 220 + 1 = 332, and its width stays
  // at the full 100.
  EXPECT_EQ(s.view->subviews()[2]->geometry(), QRect(0, 332, 100, 110));
}

// --- Settings kept per subview ----------------------------------------------

TEST(SplitViewDelegateTest, PriorityListMustNameEverySubview) {
  Split s({100, 100, 100}, AGNSSplitViewDelegate::ResizingStylePriority);
  // Two indexes for three subviews are refused as a whole, and the stored list stays as it was,
  // here empty.
  EXPECT_FALSE(s.delegate.setPriorityIndexes({0, 1}));
  EXPECT_TRUE(s.delegate.priorityIndexes().isEmpty());
  EXPECT_TRUE(s.delegate.setPriorityIndexes({2, 1, 0}));
  EXPECT_EQ(s.delegate.priorityIndexes(), (QList<int>{2, 1, 0}));
  EXPECT_EQ(AGNSSplitViewDelegate::priorityCountMessage(),
            "Priority indexes must equal number of splitview subvies.");
}

TEST(SplitViewDelegateTest, AnotherSplitViewForgetsEverything) {
  Split s({100, 100}, 0);
  s.delegate.setMinSizeForSubviewAtIndex(40, 1);
  s.delegate.setCanCollapseSubviewAtIndex(true, 0);
  s.delegate.setHidesDividerAtIndexWhenAdjacentSubviewCollapses(0, true);
  s.delegate.setCollapseSubviewAtIndexForDoubleClickOnDividerAtIndex(1, 0);
  EXPECT_EQ(s.delegate.subviewIndexToCollapseForDoubleClickOnDividerAtIndex(0), 1);

  s.delegate.setSplitView(s.view);  // the same view: kept
  EXPECT_EQ(s.delegate.minSizeForSubviewAtIndex(1), 40);

  // Declared after s, so it is destroyed first: the delegate outlives the split view it was last
  // given.
  AGNSSplitView other;
  for (int i = 0; i < 3; ++i) other.addSubview(new QWidget);
  s.delegate.setSplitView(&other);
  EXPECT_EQ(s.delegate.minSizeForSubviewAtIndex(1), 0);
  EXPECT_FALSE(s.delegate.canCollapseSubviewAtIndex(0));
  EXPECT_FALSE(s.delegate.hidesDividerWhenAdjacentSubviewCollapses(0));
  // A missing target is reported as NSNotFound and not as 0, because 0 is the index of a real
  // subview.
  EXPECT_EQ(s.delegate.subviewIndexToCollapseForDoubleClickOnDividerAtIndex(0), NSNotFound);
  // Indexes beyond the subviews are ignored.
  s.delegate.setMaxSizeForSubviewAtIndex(10, 3);
  // Index 3 is the first one past the three subviews, and reading it gives the same 0 as a limit
  // never set. The check on index 2 shows that the ignored value did not land on the last subview
  // either.
  EXPECT_EQ(s.delegate.maxSizeForSubviewAtIndex(3), 0);
  EXPECT_EQ(s.delegate.maxSizeForSubviewAtIndex(2), 0);
}

TEST(SplitViewDelegateTest, GoingAwayLeavesTheViewWithoutDelegate) {
  AGNSSplitView view;
  view.addSubview(new QWidget);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  {
    AGNSSplitViewDelegate delegate(&view);
    view.setDelegate(&delegate);
  }
  // The delegate's end must clear the view's pointer to it, or the resize below would call a
  // destroyed object.
  EXPECT_EQ(view.delegate(), nullptr);
  view.resize(300, 50);  // lays out without a delegate
  // A lone subview has no divider beside it and gets the full width.
  EXPECT_EQ(view.frameOfSubview(0).width(), 300);
}

TEST(SplitViewDelegateTest, AnswersAboutCollapseAndTheDividersAreas) {
  Split s({100, 100, 100}, 0);
  QWidget* a = s.view->subviews()[0];
  QWidget* b = s.view->subviews()[1];
  // Never added to the view, so it has no index there and no collapse setting can apply to it.
  QWidget stranger;
  s.delegate.setCanCollapseSubviewAtIndex(true, 1);
  EXPECT_FALSE(s.delegate.splitViewCanCollapseSubview(s.view, a));
  EXPECT_TRUE(s.delegate.splitViewCanCollapseSubview(s.view, b));
  EXPECT_FALSE(s.delegate.splitViewCanCollapseSubview(s.view, &stranger));
  // No target stored: any subview; a target: only that one.
  EXPECT_TRUE(s.delegate.splitViewShouldCollapseSubview(s.view, a, 0));
  s.delegate.setCollapseSubviewAtIndexForDoubleClickOnDividerAtIndex(1, 0);
  EXPECT_FALSE(s.delegate.splitViewShouldCollapseSubview(s.view, a, 0));
  EXPECT_TRUE(s.delegate.splitViewShouldCollapseSubview(s.view, b, 0));

  const QRectF proposed(100, 0, 1, 100), drawn(100, 0, 1, 100);
  EXPECT_EQ(s.delegate.splitViewEffectiveRect(s.view, proposed, drawn, 0), proposed);
  EXPECT_EQ(s.delegate.splitViewAdditionalEffectiveRectOfDividerAtIndex(s.view, 0), QRectF());
  s.delegate.setEffectiveRectHandler([](int index, const QRectF& p, const QRectF& d) {
    return QRectF(p.x() - index - 5, d.y(), 11, p.height());
  });
  s.delegate.setAdditionalEffectiveRectHandler([](int index) { return QRectF(index, 0, 3, 3); });
  // The handler's result is used as it is, with the divider's index passed in: 100 - 1 - 5 = 94.
  EXPECT_EQ(s.delegate.splitViewEffectiveRect(s.view, proposed, drawn, 1), QRectF(94, 0, 11, 100));
  EXPECT_EQ(s.delegate.splitViewAdditionalEffectiveRectOfDividerAtIndex(s.view, 2),
            QRectF(2, 0, 3, 3));
}

// --- Divider limits -----------------------------------------------------------

TEST(SplitViewDelegateTest, DividerLimitsFollowTheSubviewsLimits) {
  // Subview 0 spans 0 to 100 and subview 1 spans 101 to 301. The limits below are worked out from
  // these edges.
  Split s({100, 200}, 0);
  // Neither limited: the proposed values.
  EXPECT_EQ(s.delegate.splitViewConstrainMinCoordinate(s.view, 3, 0), 3);
  EXPECT_EQ(s.delegate.splitViewConstrainMaxCoordinate(s.view, 297, 0), 297);
  s.delegate.setMinSizeForSubviewAtIndex(50, 0);
  s.delegate.setMaxSizeForSubviewAtIndex(150, 1);
  // max(0 + 50, 101 + 200 - 150)
  EXPECT_EQ(s.delegate.splitViewConstrainMinCoordinate(s.view, 3, 0), 151);
  // A maximum of 0 lifts the limit, so only subview 0's minimum counts: 0 + 50, which beats the
  // proposed 3.
  s.delegate.setMaxSizeForSubviewAtIndex(0, 1);
  EXPECT_EQ(s.delegate.splitViewConstrainMinCoordinate(s.view, 3, 0), 50);
  s.delegate.setMinSizeForSubviewAtIndex(60, 1);
  s.delegate.setMaxSizeForSubviewAtIndex(180, 0);
  // min(0 + 180, max(100, 301) - 60)
  EXPECT_EQ(s.delegate.splitViewConstrainMaxCoordinate(s.view, 297, 0), 180);
  s.delegate.setMaxSizeForSubviewAtIndex(0, 0);
  // With subview 0 unlimited again, 301 - 60 = 241 remains and is below the proposed 297.
  EXPECT_EQ(s.delegate.splitViewConstrainMaxCoordinate(s.view, 297, 0), 241);
  // The limits can only lower the proposed value here: 200 is already under 241 and comes back
  // unchanged.
  EXPECT_EQ(s.delegate.splitViewConstrainMaxCoordinate(s.view, 200, 0), 200);
}

TEST(SplitViewTest, DraggingADividerStopsAtItsLimits) {
  Split s({100, 200}, 0);
  s.delegate.setMinSizeForSubviewAtIndex(50, 0);
  s.delegate.setMinSizeForSubviewAtIndex(60, 1);
  QWidget* target = s.view;
  // The divider covers 100 to 101, so the press lands on it and starts the drag. The button stays
  // down through the three moves, which all belong to one drag.
  QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
  QTest::mouseMove(target, QPoint(150, 50));
  EXPECT_EQ(s.sizes(), (Sizes{150, 150}));
  // The pointer is at 10, but the divider stops at subview 0's minimum of 50, leaving 301 - 1 - 50
  // = 250 for the other. The next move shows that the drag goes on after reaching a limit.
  QTest::mouseMove(target, QPoint(10, 50));
  EXPECT_EQ(s.sizes(), (Sizes{50, 250}));
  QTest::mouseMove(target, QPoint(290, 50));
  // The far limit: the farther far edge (301) less subview 1's minimum.
  EXPECT_EQ(s.view->positionOfDividerAtIndex(0), 241);
  QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(290, 50));
  // Neither subview was allowed to collapse, so being dragged far past both limits must leave both
  // open.
  EXPECT_FALSE(s.view->isSubviewCollapsedAt(0));
  EXPECT_FALSE(s.view->isSubviewCollapsedAt(1));
  EXPECT_EQ(s.sizes()[0] + 1 + s.sizes()[1], 301);
}

// The way the format picker holds its left pane: both limits at 148, the
// pane collapsible only at times.
class FixedPaneDelegate : public SplitViewDelegate {
 public:
  bool collapsible = false;
  bool splitViewCanCollapseSubview(AGNSSplitView* view, QWidget* subview) override {
    // The object name decides, so the test has to give the left pane exactly this name. The flag
    // lets one delegate refuse at first and allow later.
    return collapsible && subview->objectName() == "category list view" && view;
  }
  qreal splitViewConstrainMinCoordinate(AGNSSplitView*, qreal, int index) override {
    // The minimum and the maximum are the same value, which pins divider 0 at 148 wherever it is
    // sent. The 0 for other indexes is not reached with two panes.
    return index == 0 ? 148 : 0;
  }
  qreal splitViewConstrainMaxCoordinate(AGNSSplitView*, qreal, int index) override {
    return index == 0 ? 148 : 0;
  }
};

TEST(SplitViewTest, MovingADividerPastALimitCollapsesOnlyWhatMayCollapse) {
  QWidget page;
  page.resize(600, 300);
  // The view is both a local and a child of page. Declared after page, it is destroyed first and
  // leaves its parent; in the other order page would try to delete an object on the stack.
  AGNSSplitView view(&page);
  view.setVertical(true);
  view.setDividerStyle(AGNSSplitView::DividerStyleThin);
  view.setGeometry(0, 0, 600, 300);
  auto* left = new QWidget;
  left->setObjectName("category list view");
  view.addSubview(left);
  view.addSubview(new QWidget);
  FixedPaneDelegate delegate;
  view.setDelegate(&delegate);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  EXPECT_EQ(view.subviewWithIdentifier("category list view"), left);

  view.setPositionOfDividerAtIndex(300, 0);
  EXPECT_EQ(view.positionOfDividerAtIndex(0), 148);
  // 0 is far below half of 148, yet without the delegate's leave to collapse the pane goes back to
  // its limit.
  view.setPositionOfDividerAtIndex(0, 0);
  EXPECT_FALSE(view.isSubviewCollapsed(left));
  EXPECT_EQ(view.frameOfSubview(0).width(), 148);

  delegate.collapsible = true;
  view.setPositionOfDividerAtIndex(0, 0);
  EXPECT_TRUE(view.isSubviewCollapsed(left));
  EXPECT_FALSE(left->isVisible());
  // This delegate does not ask for the divider to be hidden, so it stays at 0 with its one point
  // and the right pane gets 600 - 1 = 599.
  EXPECT_EQ(view.frameOfSubview(1), QRectF(1, 0, 599, 300));
  // Moving the divider back to the limit reopens the pane and shows its widget again. The right
  // pane starts at 149 and keeps 600 - 149 = 451.
  view.setPositionOfDividerAtIndex(148, 0);
  EXPECT_FALSE(view.isSubviewCollapsed(left));
  EXPECT_TRUE(left->isVisible());
  EXPECT_EQ(view.frameOfSubview(0), QRectF(0, 0, 148, 300));
  EXPECT_EQ(view.frameOfSubview(1), QRectF(149, 0, 451, 300));
}

TEST(SplitViewTest, DoubleClickCollapsesTheStoredTargetAndBringsItBack) {
  Split s({100, 100, 100}, 0);
  s.delegate.setCanCollapseSubviewAtIndex(true, 0);
  s.delegate.setCanCollapseSubviewAtIndex(true, 1);
  // Subviews 0 and 1 both touch divider 0 and both may collapse. The stored target settles which
  // of them a double click takes.
  s.delegate.setCollapseSubviewAtIndexForDoubleClickOnDividerAtIndex(1, 0);
  s.delegate.setHidesDividerAtIndexWhenAdjacentSubviewCollapses(0, true);
  QTest::mouseDClick(s.view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
  EXPECT_FALSE(s.view->isSubviewCollapsedAt(0));
  ASSERT_TRUE(s.view->isSubviewCollapsedAt(1));
  // Subview 0 takes the room of the collapsed one and of the hidden divider.
  EXPECT_EQ(s.view->frameOfSubview(0).width(), 201);
  // Subview 0 is now 100 + 100 + 1 = 201 wide, so divider 1 follows directly at 201, the place it
  // had before.
  EXPECT_TRUE(s.view->dividerRect(0).isEmpty());
  EXPECT_EQ(s.view->dividerRect(1), QRectF(201, 0, 1, 100));
  // The divider next to the collapsed subview brings it back.
  QTest::mouseDClick(s.view, Qt::LeftButton, Qt::NoModifier, QPoint(201, 50));
  EXPECT_FALSE(s.view->isSubviewCollapsedAt(1));
  EXPECT_EQ(s.sizes()[0] + s.sizes()[1] + s.sizes()[2] + 2, 302);
}

TEST(SplitViewTest, AWiderGrabbingAreaFromTheDelegateStartsADrag) {
  Split s({100, 200}, 0);
  s.delegate.setEffectiveRectHandler(
      [](int, const QRectF& proposed, const QRectF&) { return proposed.adjusted(-10, 0, 10, 0); });
  // The divider is drawn at 100, and the handler widens its area to 90 to 111. A press at 92
  // therefore counts, although it is 8 points off the line.
  QTest::mousePress(s.view, Qt::LeftButton, Qt::NoModifier, QPoint(92, 50));
  QTest::mouseMove(s.view, QPoint(122, 50));
  QTest::mouseRelease(s.view, Qt::LeftButton, Qt::NoModifier, QPoint(122, 50));
  // The divider moves by the pointer's 30 points, from 100 to 130, and does not jump to the
  // pointer at 122.
  EXPECT_EQ(s.sizes(), (Sizes{130, 170}));
}

TEST(SplitViewTest, SubviewsThatLeaveAreForgotten) {
  AGNSSplitView view;
  view.resize(300, 50);
  auto* a = new QWidget;
  auto* b = new QWidget;
  view.addSubview(a);
  view.addSubview(b);
  view.addSubview(a);  // already there
  EXPECT_EQ(view.subviewCount(), 2);
  // Deleting a widget is enough to take it out of the view's list, and the subviews after it move
  // up: b goes from index 1 to 0.
  delete a;
  EXPECT_EQ(view.subviewCount(), 1);
  EXPECT_EQ(view.indexOfSubview(b), 0);
  // Taking the parent away removes the subview too. From here on nobody owns b, so the test
  // deletes it itself.
  b->setParent(nullptr);
  EXPECT_EQ(view.subviewCount(), 0);
  delete b;
}

// --- Drawing the divider ------------------------------------------------------

namespace {

// The painted pixels of one divider 10 x 6 drawn at (2, 2) in red on white.
QImage drawDivider(AGNSSplitView& view) {
  // The image leaves a margin of 2 pixels on every side of the divider, so red painted outside the
  // rectangle would show up in the comparison.
  QImage img(14, 10, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  view.drawDividerInRect(painter, QRectF(2, 2, 10, 6));
  return img;
}

// Counts only pure red, not blended shades, and lists the pixels row by row. The order matters
// because whole lists are compared.
QList<QPoint> redPixels(const QImage& img) {
  QList<QPoint> list;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (px(img, x, y) == QColor(Qt::red)) list << QPoint(x, y);
  return list;
}

// Must run through rows first and columns second, as redPixels does, or equal areas would compare
// as different lists.
QList<QPoint> block(int x, int y, int w, int h) {
  QList<QPoint> list;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) list << QPoint(i, j);
  return list;
}

}  // namespace

TEST(SplitViewTest, TheLineGoesAlongTheChosenEdge) {
  AGNSSplitView view;
  view.setDividerColor(Qt::red);
  // The handle is switched off so that the line is the only thing painted in red.
  view.setDrawsDividerHandle(false);
  struct Case {
    int edge;
    QList<QPoint> expected;
  } cases[] = {
      {AGNSSplitView::MinXEdge, block(2, 2, 1, 6)},
      {AGNSSplitView::MinYEdge, block(2, 2, 10, 1)},
      {AGNSSplitView::MaxXEdge, block(11, 2, 1, 6)},
      {AGNSSplitView::MaxYEdge, block(2, 7, 10, 1)},
      {7, block(2, 2, 10, 6)},
      {-1, block(2, 2, 10, 6)},
  };
  for (const Case& c : cases) {
    // The far edges lie on the last pixel inside the rectangle: x = 2 + 10 - 1 = 11 and y = 2 + 6
    // - 1 = 7. Values that name no edge, 7 and -1, fill the whole rectangle.
    view.setDividerLineEdge(c.edge);
    EXPECT_EQ(redPixels(drawDivider(view)), c.expected) << "edge " << c.edge;
  }
  EXPECT_EQ(AGNSSplitView::dividerLineRect(QRectF(0, 0, 1, 100), 3), QRectF(0, 99, 1, 1));
}

TEST(SplitViewTest, DividerDefaultsAndTheWaysItIsDrawn) {
  AGNSSplitView view;
  EXPECT_TRUE(view.drawsDivider());
  EXPECT_TRUE(view.drawsDividerHandle());
  EXPECT_FALSE(view.overridesThickness());
  EXPECT_EQ(view.dividerThickness(), AGNSSplitView::platformDividerThickness(1));
  EXPECT_EQ(view.dividerLineEdge(), 3);
  EXPECT_EQ(view.dividerColor(), QColor::fromRgbF(0.6, 0.6, 0.6));
  // An invalid colour does not make the divider invisible; it brings back the platform's colour.
  view.setDividerColor(QColor());
  EXPECT_EQ(view.dividerColor(), AGNSSplitView::platformDividerColor());

  view.setDividerColor(Qt::red);
  // The thick style keeps the handle in the middle, clear around it.
  QImage img = drawDivider(view);
  EXPECT_EQ(px(img, 2, 2), QColor(Qt::white));
  EXPECT_EQ(px(img, 7, 2), QColor(Qt::white));
  // (7, 5) is the centre of the rectangle, where the handle is. The red at (7, 7) is the line
  // along the default edge 3, the bottom row.
  EXPECT_NE(px(img, 7, 5), QColor(Qt::white));
  EXPECT_EQ(px(img, 7, 7), QColor(Qt::red));

  // The thin style fills the whole rectangle, even though the handle and the line edge are still
  // set to their defaults.
  view.setDividerStyle(AGNSSplitView::DividerStyleThin);
  EXPECT_EQ(redPixels(drawDivider(view)), block(2, 2, 10, 6));

  int handled = 0;
  // The handler replaces the built-in drawing. It paints a single pixel, 10 - 9 by 6 - 5, so
  // anything else in red would mean that both had run.
  view.setDividerDrawingHandler([&](AGNSSplitView* sv, QPainter& painter, const QRectF& rect) {
    ++handled;
    EXPECT_EQ(sv, &view);
    painter.fillRect(rect.adjusted(0, 0, -9, -5), Qt::red);
  });
  EXPECT_EQ(redPixels(drawDivider(view)), block(2, 2, 1, 1));
  EXPECT_EQ(handled, 1);

  view.setDrawsDivider(false);
  EXPECT_TRUE(redPixels(drawDivider(view)).isEmpty());
  // Switching the divider off also comes before the handler, which is not called again.
  EXPECT_EQ(handled, 1);
}

TEST(SplitViewTest, OverridingTheThicknessLaysTheSubviewsOutAgain) {
  AGNSSplitView view;
  view.setVertical(true);
  view.resize(309, 40);
  view.addSubview(new QWidget);
  view.addSubview(new QWidget);
  // 309 - 300 leaves 9 points for the default divider. The view is never shown, so the layout must
  // not wait for a window.
  EXPECT_EQ(view.frameOfSubview(0).width() + view.frameOfSubview(1).width(), 300);
  // Takes effect at once, without a resize: the 4 points the divider gives up go to the subviews,
  // 309 - 5 = 304.
  view.setDividerThickness(5);
  EXPECT_TRUE(view.overridesThickness());
  EXPECT_EQ(view.dividerThickness(), 5);
  EXPECT_EQ(view.frameOfSubview(0).width() + view.frameOfSubview(1).width(), 304);
  EXPECT_EQ(view.dividerRect(0).width(), 5);
}

TEST(SplitViewTest, ThePaintedDividerShowsBetweenThePanes) {
  QWidget page;
  page.resize(300, 100);
  AGNSSplitView view(&page);
  view.setVertical(true);
  view.setGeometry(0, 0, 300, 100);
  view.setDividerStyle(AGNSSplitView::DividerStyleThin);
  view.setDividerColor(QColor(235, 235, 235));
  for (int i = 0; i < 2; ++i) {
    auto* pane = new QWidget;
    // Without this a plain QWidget paints no background of its own, and the white checked beside
    // the divider would not come from the panes.
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, Qt::white);
    pane->setPalette(palette);
    view.addSubview(pane);
  }
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  view.setPositionOfDividerAtIndex(148, 0);
  const QImage shot = view.grab().toImage();
  // The divider at 148 is one point thick, so it covers just this column: the left pane ends at
  // 147 and the right one starts at 149.
  EXPECT_EQ(px(shot, 148, 50), QColor(235, 235, 235));
  EXPECT_EQ(px(shot, 147, 50), QColor(Qt::white));
  EXPECT_EQ(px(shot, 149, 50), QColor(Qt::white));
}
