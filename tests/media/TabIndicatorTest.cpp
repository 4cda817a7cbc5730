// The colour view and the animated tab indicator: where the bar goes for an
// index or an explicit frame, what it does with no options, how moves end
// and a few painted pixels.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "FSColorView.h"
#include "FSTabIndicator.h"
#include "TestSupport.h"

namespace {

QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

// A shown page holding one indicator at (10, 20), `size` big.
struct IndicatorPage {
  QWidget page;
  FSTabIndicator* indicator;

  explicit IndicatorPage(FSTabIndicator* made, const QSize& size = QSize(300, 4)) : indicator(made) {
    page.resize(size.width() + 20, size.height() + 40);
    indicator->setParent(&page);
    indicator->setGeometry(QRect(QPoint(10, 20), size));
    page.show();
  }
  QRect bar() const { return indicator->indicatorView()->geometry(); }
};

TEST(ColorViewTest, FillsWithItsColourAndRedrawsWhenSet) {
  QWidget page;
  page.setAutoFillBackground(true);
  QPalette pal = page.palette();
  pal.setColor(QPalette::Window, Qt::white);
  page.setPalette(pal);
  page.resize(60, 30);
  auto* view = new FSColorView(&page);
  view->setGeometry(10, 5, 20, 10);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

  // No colour: the view is clear and its parent shows through.
  EXPECT_EQ(px(page.grab().toImage(), 15, 10), QColor(Qt::white));

  view->setColor(QColor(255, 113, 0));
  EXPECT_EQ(view->color(), QColor(255, 113, 0));
  QImage img = page.grab().toImage();
  EXPECT_EQ(px(img, 10, 5), QColor(255, 113, 0));
  EXPECT_EQ(px(img, 29, 14), QColor(255, 113, 0));
  EXPECT_EQ(px(img, 30, 14), QColor(Qt::white));
  EXPECT_EQ(px(img, 9, 5), QColor(Qt::white));

  // Setting the colour asks for a redraw of its own.
  view->setColor(QColor(10, 58, 162));
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return px(page.grab().toImage(), 20, 10) == QColor(10, 58, 162); }, 2000));
}

TEST(ColorViewTest, FlipsBottomUpFramesAndRoundsEdgesToPixels) {
  struct Case {
    const char* label;
    QRectF in;
    qreal height;
    QRectF flipped;
  };
  const Case cases[] = {
      {"at the bottom edge", {10, 0, 30, 4}, 20, {10, 16, 30, 4}},
      {"at the top edge", {0, 16, 30, 4}, 20, {0, 0, 30, 4}},
      {"taller than the view", {0, 0, 50, 60}, 2, {0, -58, 50, 60}},
      {"whole view", {0, 0, 300, 2}, 2, {0, 0, 300, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FSColorView::flipRect(c.in, c.height), c.flipped);
    EXPECT_EQ(FSColorView::flipRect(c.flipped, c.height), c.in);
  }
  // Edges rounded one by one: neighbouring slots of a fractional width meet.
  EXPECT_EQ(FSColorView::pixelRect(QRectF(0, 0, 42.8, 2)), QRect(0, 0, 43, 2));
  EXPECT_EQ(FSColorView::pixelRect(QRectF(42.8, 0, 42.8, 2)), QRect(43, 0, 43, 2));
  EXPECT_EQ(FSColorView::pixelRect(QRectF(85.6, 0, 42.8, 2)), QRect(86, 0, 42, 2));
  EXPECT_EQ(FSColorView::pixelRect(QRectF(10.4, -58.2, 30, 60)), QRect(10, -58, 30, 60));
}

TEST(TabIndicatorTest, TargetFramesAreEqualSlotsOfTheBounds) {
  struct Case {
    quint32 index, amount;
    QRectF bounds, want;
  };
  const Case cases[] = {
      {0, 3, {0, 0, 300, 2}, {0, 0, 100, 2}},
      {2, 3, {0, 0, 300, 2}, {200, 0, 100, 2}},
      {1, 5, {0, 0, 214, 2}, {42.8, 0, 42.8, 2}},
      {1, 2, {5, 3, 100, 4}, {55, 3, 50, 4}},
      {0, 0, {0, 0, 300, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.amount);
    EXPECT_EQ(FSTabIndicator::targetFrameForIndex(c.index, c.amount, c.bounds), c.want);
  }
}

TEST(TabIndicatorTest, MovesTheBarUnderAnOptionAndClampsTheIndex) {
  auto* made = new FSTabIndicator(QRect(0, 0, 300, 4), 3, 0);
  made->setAnimationDuration(0);
  IndicatorPage p(made);
  FSTabIndicator& ind = *p.indicator;
  EXPECT_EQ(ind.optionsAmount(), 3u);

  ind.moveToIndex(1, false);
  EXPECT_EQ(ind.optionIndex(), 1u);
  EXPECT_EQ(p.bar(), QRect(100, 0, 100, 4));

  struct Case {
    quint32 index, wantIndex;
    QRect wantBar;
  };
  const Case cases[] = {
      {2, 2, {200, 0, 100, 4}},
      {3, 2, {200, 0, 100, 4}},  // one past the last option
      {0, 0, {0, 0, 100, 4}},
      {1000, 2, {200, 0, 100, 4}},
      {FSTabIndicator::kNotFound, 2, {200, 0, 100, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ind.moveToIndex(c.index, false);
    EXPECT_EQ(ind.optionIndex(), c.wantIndex);
    EXPECT_EQ(p.bar(), c.wantBar);
  }
}

TEST(TabIndicatorTest, TheConstructorKeepsTheIndexAndANewSizeReplacesTheBar) {
  // The stored index is limited to the last option.
  FSTabIndicator beyond(QRect(0, 0, 90, 2), 3, 9);
  EXPECT_EQ(beyond.optionIndex(), 2u);
  EXPECT_FALSE(beyond.hasIndicatorView());
  FSTabIndicator none(QRect(0, 0, 90, 2), 0, 0);
  EXPECT_EQ(none.optionIndex(), FSTabIndicator::kNotFound);

  // A new size puts the bar under the current option at once, even while
  // moves are animated.
  IndicatorPage p(new FSTabIndicator(QRect(), 3, 1));
  FSTabIndicator& ind = *p.indicator;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));
  EXPECT_EQ(ind.animationDuration(), FSTabIndicator::kDefaultAnimationDurationMs);
  EXPECT_EQ(p.bar(), QRect(100, 0, 100, 4));
  ind.resize(600, 6);
  EXPECT_FALSE(ind.isAnimating());
  EXPECT_EQ(p.bar(), QRect(200, 0, 200, 6));

  // A resize in the middle of an animated move ends it at the new target.
  ind.moveToIndex(2, true);
  ASSERT_TRUE(ind.isAnimating());
  ind.resize(300, 4);
  EXPECT_FALSE(ind.isAnimating());
  EXPECT_EQ(p.bar(), QRect(200, 0, 100, 4));
}

TEST(TabIndicatorTest, WithoutOptionsOnlyExplicitFramesMakeAndMoveTheBar) {
  IndicatorPage p(new FSTabIndicator, QSize(200, 20));
  FSTabIndicator& ind = *p.indicator;
  ind.setAnimationDuration(0);
  EXPECT_EQ(ind.optionsAmount(), 0u);
  EXPECT_EQ(ind.optionIndex(), FSTabIndicator::kNotFound);

  for (bool animated : {false, true}) {
    ind.moveToIndex(1, animated);
    EXPECT_EQ(ind.optionIndex(), FSTabIndicator::kNotFound);
    EXPECT_FALSE(ind.hasIndicatorView());
    EXPECT_TRUE(ind.findChildren<FSColorView*>().isEmpty());
  }
  ind.moveToPoint(QRectF(), true);
  EXPECT_FALSE(ind.hasIndicatorView());

  // Frames are bottom-up: y 0 is the indicator's bottom edge.
  ind.moveToPoint(QRectF(10, 0, 30, 4), false);
  ASSERT_TRUE(ind.hasIndicatorView());
  EXPECT_EQ(ind.findChildren<FSColorView*>().size(), 1);
  EXPECT_EQ(p.bar(), QRect(10, 16, 30, 4));
  ind.moveToPoint(QRectF(50, 6, 60, 10), false);
  EXPECT_EQ(p.bar(), QRect(50, 4, 60, 10));

  // The zero rectangle leaves the bar alone; an empty one elsewhere is a frame.
  ind.moveToPoint(QRectF(0, 0, 0, 0), false);
  EXPECT_EQ(p.bar(), QRect(50, 4, 60, 10));

  // A taller indicator keeps the bar at its distance from the bottom edge.
  ind.resize(200, 30);
  EXPECT_EQ(p.bar(), QRect(50, 14, 60, 10));
}

TEST(TabIndicatorTest, TheBarIsMadeInTheIndicatorColourAndKeepsIt) {
  // As the windows set it up: colours first, then shown (which places the bar).
  auto* made = new FSTabIndicator(QRect(), 3, 0);
  made->setAnimationDuration(0);
  made->setColor(QColor(221, 221, 221));
  made->setIndicatorColor(QColor(255, 113, 0));
  IndicatorPage p(made, QSize(300, 6));
  FSTabIndicator& ind = *p.indicator;
  ind.moveToIndex(1, false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));
  QImage img = ind.grab().toImage();
  EXPECT_EQ(px(img, 99, 3), QColor(221, 221, 221));
  EXPECT_EQ(px(img, 100, 3), QColor(255, 113, 0));
  EXPECT_EQ(px(img, 199, 0), QColor(255, 113, 0));
  EXPECT_EQ(px(img, 200, 5), QColor(221, 221, 221));

  ind.setIndicatorColor(QColor(0, 0, 255));
  EXPECT_EQ(ind.indicatorView()->color(), QColor(255, 113, 0));
}

// Runs the event loop until the indicator's move has finished; fails after 2 s.
bool moveFinishes(const FSTabIndicator& ind) {
  return testsupport::waitFor([&] { return !ind.isAnimating(); }, 2000);
}

TEST(TabIndicatorTest, AnAnimatedMoveEasesInAndEndsAtItsTarget) {
  IndicatorPage p(new FSTabIndicator(QRect(), 3, 0));
  FSTabIndicator& ind = *p.indicator;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));
  ASSERT_EQ(p.bar(), QRect(0, 0, 100, 4));

  QElapsedTimer clock;
  clock.start();
  ind.moveToIndex(2, true);
  // The call returns at once, the bar still at its start.
  EXPECT_TRUE(ind.isAnimating());
  EXPECT_EQ(p.bar(), QRect(0, 0, 100, 4));
  EXPECT_EQ(ind.optionIndex(), 2u);
  ASSERT_TRUE(moveFinishes(ind));
  EXPECT_GE(clock.elapsed(), 150);
  EXPECT_EQ(p.bar(), QRect(200, 0, 100, 4));
}

TEST(TabIndicatorTest, MovesEaseIn) {
  const QEasingCurve curve = FSTabIndicator::easeInCurve();
  EXPECT_DOUBLE_EQ(curve.valueForProgress(0.0), 0.0);
  EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-6);
  // Slow at the start: well behind an even pace early on, then catching up.
  EXPECT_LT(curve.valueForProgress(0.25), 0.12);
  EXPECT_LT(curve.valueForProgress(0.5), 0.35);
  EXPECT_GT(curve.valueForProgress(0.9), curve.valueForProgress(0.8) + 0.1);
}

TEST(TabIndicatorTest, ALaterMoveWinsOverARunningOne) {
  IndicatorPage p(new FSTabIndicator(QRect(), 3, 0));
  FSTabIndicator& ind = *p.indicator;
  ind.setAnimationDuration(120);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));

  // Animated after animated: the bar ends at the second target.
  ind.moveToIndex(2, true);
  QTest::qWait(40);
  ind.moveToIndex(1, true);
  ASSERT_TRUE(moveFinishes(ind));
  EXPECT_EQ(p.bar(), QRect(100, 0, 100, 4));

  // At once after animated: there at once, and the first move never pulls it away.
  ind.moveToIndex(2, true);
  QTest::qWait(30);
  ind.moveToIndex(0, false);
  EXPECT_FALSE(ind.isAnimating());
  EXPECT_EQ(p.bar(), QRect(0, 0, 100, 4));
  QTest::qWait(200);
  EXPECT_EQ(p.bar(), QRect(0, 0, 100, 4));

  // Explicit frames stop a running index move the same way.
  ind.moveToIndex(2, true);
  QTest::qWait(30);
  ind.moveToPoint(QRectF(20, 0, 10, 4), false);
  QTest::qWait(200);
  EXPECT_EQ(p.bar(), QRect(20, 0, 10, 4));
}

TEST(TabIndicatorTest, AnotherAnimatedViewIsPutAtItsEndWhenTheBarMoves) {
  IndicatorPage p(new FSTabIndicator(QRect(), 3, 0), QSize(300, 20));
  FSTabIndicator& ind = *p.indicator;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));
  auto* other = new FSColorView(&ind);
  other->setGeometry(0, 0, 10, 10);
  ind.animationView(other, QRectF(100, 0, 10, 10));
  ASSERT_TRUE(ind.isAnimating());
  ind.moveToIndex(2, false);
  EXPECT_EQ(other->geometry(), QRect(100, 10, 10, 10));
  EXPECT_EQ(p.bar(), QRect(200, 0, 100, 20));

  // A null view is ignored.
  ind.animationView(nullptr, QRectF(1, 1, 1, 1));
  EXPECT_FALSE(ind.isAnimating());
}

}  // namespace
