/*
 * Drives a time scale with synthetic mouse events and paints, then checks its zoom, ticks, labels
 * and play-head against the ruler that converts between milliseconds and pixels. A fixture builds
 * the view inside a parent widget and attaches a delegate that both answers the view's questions
 * and records its notifications. Ruler positions start after the view's margin, so tests add that
 * margin to get widget coordinates. A press followed by drags and a release must come in that
 * order, because the press decides which kind of drag follows.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include "ScaleAndVernierView.h"
#include "ScaleAndVernierViewDelegate.h"
#include "TimelineRuler.h"
#include "TimelineViewsTestSupport.h"

using namespace timelinetest;

namespace {

// Stands in for the timeline behind the scale. The two optionals are the answers a test wants to
// give, and an empty one means no grid or no latest time. Position reports go to `moves` as time
// and ruler pixel, without the margin, while the start and end of a knob drag go to `calls`.
class RecordingScaleDelegate : public ScaleAndVernierViewDelegate {
 public:
  std::optional<int> grid;
  std::optional<int64_t> maxTime;
  QStringList calls;
  QList<QPair<int64_t, int>> moves;
  int zoomNotices = 0;

  std::optional<int> minOffSetDistOfVernierMoving() override { return grid; }
  void startDragVernier() override { calls << "startDragVernier"; }
  std::optional<int64_t> maxVernierPosition() override { return maxTime; }
  void vernierCurrrentTime(int64_t t, int pos) override { moves << qMakePair(t, pos); }
  void onceDragVernierOverCurrentTime(int64_t t) override {
    calls << QStringLiteral("once %1").arg(t);
  }
  void scaleZoomIsChange(const QPointF&, float) override { ++zoomNotices; }
};

struct ScaleFixture {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  // Owned by `window` through Qt parenthood, so the raw pointer is never deleted here. `window`
  // has to be declared first, as this initializer uses it.
  ScaleAndVernierView* scale = new ScaleAndVernierView(window.get());
  RecordingScaleDelegate delegate;
  int m = 0;
  explicit ScaleFixture(int width = 2000) {
    window->resize(width, 30);
    scale->resize(width, 30);
    scale->setDelegate(&delegate);
    m = scale->leftOrRightMargin();
  }
  // Members die in reverse order, so the delegate goes before the window and the scale in it.
  // Detaching it first keeps the view from holding a pointer to a destroyed delegate.
  ~ScaleFixture() { scale->setDelegate(nullptr); }
  // A point above the knob's row at x of the ruler.
  QPoint at(int rulerX) const { return QPoint(rulerX + m, 25); }
};

TEST(ScaleAndVernierView, TimeTextAndLabelsFollowTheZoom) {
  EXPECT_EQ(ScaleAndVernierView::convertTimeToHMS(3725000), "01:02:05");
  EXPECT_EQ(ScaleAndVernierView::convertTimeToHMS(65000), "00:01:05");
  EXPECT_EQ(ScaleAndVernierView::convertTimeToHMS(999), "00:00:00");
  EXPECT_EQ(ScaleAndVernierView::convertTimeToHMS(-1000), "");
  // The last label field counts units of 40 ms: 1200 ms is 1 s plus 200 ms, and 200 / 40 gives
  // "05". The index matters as well as the time, since odd indexes stay blank and some zooms label
  // index 0 but not index 2.
  struct Case {
    double zoom;
    int64_t time;
    int index;
    const char* want;
  } cases[] = {
      {304, 10000, 0, "00:00:10:00"}, {304, 15000, 1, ""},           {304, 20000, 2, "00:00:20:00"},
      {60, 1200, 0, "00:00:01:05"},   {60, 1000, 2, "00:00:01:00"},  {60, 1400, 1, ""},
      {120.5, 2000, 0, ""},           {240, 4000, 0, "00:00:04:00"}, {240, 6000, 2, ""},
  };
  ScaleFixture f;
  for (const Case& c : cases) {
    f.scale->changeZoom(c.zoom);
    EXPECT_EQ(f.scale->zoom(), c.zoom);
    EXPECT_EQ(f.scale->labelTextForTime(c.time, c.index), QString::fromLatin1(c.want))
        << c.zoom << " " << c.time;
  }
}

TEST(ScaleAndVernierView, PaintsOnlyTheTicksOfTheRectangleBeingDrawn) {
  // Two hours at the most detailed labelled zoom.
  ScaleFixture f(100);
  f.scale->changeZoom(60);
  const int width = f.scale->timeLineRuler()->timeToPixel(2 * 3600 * 1000) + 2 * f.m;
  f.scale->resize(width, 30);
  QImage image(1200, 30, QImage::Format_ARGB32);
  QPainter painter(&image);
  f.scale->render(&painter, QPoint(), QRegion(1'000'000, 0, 1200, 30));
  const QList<int64_t>& ticks = f.scale->xCoordinateArr();
  ASSERT_FALSE(ticks.isEmpty());
  // 1200 / 90 is 13 in whole numbers, so at most 16 ticks may be kept, however long the two-hour
  // scale is. The next two checks make sure those few still span the rectangle from edge to edge.
  EXPECT_LE(ticks.size(), 1200 / 90 + 3);
  EXPECT_LE(f.scale->timeLineRuler()->timeToPixel(ticks.first()), 1'000'000);
  EXPECT_GE(f.scale->timeLineRuler()->timeToPixel(ticks.last()) + 90, 1'001'200);
}

TEST(ScaleAndVernierView, TicksHangFromTheBottomEdge) {
  ScaleFixture f(400);
  const QImage shot = f.scale->grab().toImage();
  const int x = f.scale->timeLineRuler()->timeToPixel(5000) + f.m;
  const QColor ink(52, 49, 58);
  EXPECT_EQ(QColor(shot.pixel(x, 27)), ink);  // major tick, 6 pixels high
  EXPECT_NE(QColor(shot.pixel(x, 20)), ink);
  EXPECT_EQ(QColor(shot.pixel(x + 17, 27)), ink);  // first minor tick
  EXPECT_NE(QColor(shot.pixel(x + 9, 27)), ink);
}

TEST(ScaleAndVernierView, KnobDragStopsAtZeroAndAtTheLatestTime) {
  ScaleFixture f;
  ASSERT_FALSE(f.scale->knobSize().isEmpty());
  f.delegate.maxTime = 20000;
  f.scale->setCurrentTime(5000);
  const int knobX = f.scale->timeLineRuler()->timeToPixel(5000);
  press(f.scale, f.at(knobX));
  EXPECT_EQ(f.scale->mouseMoveType(), 1);
  EXPECT_EQ(f.delegate.calls, QStringList{"startDragVernier"});
  // This point lies left of the widget, so the time is held at 0 instead of going negative. The
  // later drag to 990 is held at the delegate's 20000 in the same way.
  drag(f.scale, QPoint(-50, 25));
  EXPECT_EQ(f.scale->currentTime(), 0);
  EXPECT_EQ(f.scale->vernierPosition(), 0);
  EXPECT_TRUE(f.scale->isMouseDraggingVernier());
  drag(f.scale, f.at(990));
  EXPECT_EQ(f.scale->currentTime(), 20000);
  EXPECT_EQ(f.scale->vernierPosition(), f.scale->timeLineRuler()->timeToPixel(20000));
  release(f.scale, f.at(990));
  EXPECT_FALSE(f.scale->isMouseDraggingVernier());
  // Exactly two moves, one for each drag: the release adds none and reports through the "once"
  // call instead.
  const QList<QPair<int64_t, int>> want{{0, 0},
                                        {20000, f.scale->timeLineRuler()->timeToPixel(20000)}};
  EXPECT_EQ(f.delegate.moves, want);
  EXPECT_EQ(f.delegate.calls.last(), "once 20000");
}

TEST(ScaleAndVernierView, ClickOffTheKnobMovesThePlayHeadOnReleaseOnItsGrid) {
  struct Case {
    std::optional<int> grid;
    int wantPos;
  } cases[] = {{{}, 173}, {0, 173}, {-5, 173}, {7, 168}};
  // With a grid of 7, 173 goes down to 24 * 7 = 168, although 175 is nearer. An unset, zero or
  // negative grid leaves the position as it is.
  for (const Case& c : cases) {
    ScaleFixture f;
    f.delegate.grid = c.grid;
    press(f.scale, f.at(173));
    EXPECT_EQ(f.scale->mouseMoveType(), 2);
    EXPECT_TRUE(f.delegate.moves.isEmpty());
    release(f.scale, f.at(173));
    const int64_t wantTime = f.scale->timeLineRuler()->pixelToTime(c.wantPos);
    EXPECT_EQ(f.delegate.moves, (QList<QPair<int64_t, int>>{{wantTime, c.wantPos}}))
        << c.grid.value_or(-99);
    EXPECT_EQ(f.scale->currentTime(), wantTime);
  }
}

TEST(ScaleAndVernierView, ZoomDragKeepsThePressedTimeUnderThePointerWithinTheLimits) {
  ScaleFixture f;
  TimelineRuler& ruler = *f.scale->timeLineRuler();
  const int64_t pressed = ruler.pixelToTime(395);
  press(f.scale, f.at(395));
  drag(f.scale, QPoint(200, 25));
  EXPECT_EQ(f.scale->mouseMoveType(), 0);
  // A larger zoom value packs more time into each pixel, so pulling the pressed time left towards
  // the pointer raises it.
  EXPECT_GT(f.scale->zoom(), 304);
  EXPECT_NEAR(ruler.timeToPixel(pressed) + f.m, 200, 6);
  drag(f.scale, QPoint(210, 25));
  EXPECT_TRUE(f.scale->isZoomNoticePending());
  // The notice comes once the pointer rests; a loaded machine may take longer
  // than the timer's own delay to deliver it.
  QElapsedTimer waited;
  waited.start();
  while (f.delegate.zoomNotices == 0 && waited.elapsed() < 3000) QTest::qWait(10);
  // Leaves time for a wrong second notice to arrive before the count is checked.
  QTest::qWait(30);
  EXPECT_EQ(f.delegate.zoomNotices, 1);  // one notice per pause of the pointer
  release(f.scale, QPoint(210, 25));
  EXPECT_TRUE(f.delegate.moves.isEmpty());  // a zoom drag does not move the play-head

  // A zoom above the largest allowed is never taken.
  ScaleFixture limited;
  limited.scale->setLimitMaxZoom(320);
  press(limited.scale, limited.at(395));
  drag(limited.scale, QPoint(100, 25));
  // A zoom over the limit is refused, not lowered to it: the value stays at 304 and does not
  // become 320.
  EXPECT_EQ(limited.scale->zoom(), 304);
  release(limited.scale, QPoint(100, 25));
  limited.scale->changeZoom(900);
  limited.scale->changeZoom(500);
  EXPECT_EQ(limited.scale->zoom(), 304);
  limited.scale->changeZoom(310);
  EXPECT_EQ(limited.scale->zoom(), 310);
  EXPECT_EQ(limited.delegate.zoomNotices, 1);  // at once
}

TEST(ScaleAndVernierView, ZoomDragWhereNoZoomFitsTakesTheSmallestAllowed) {
  // The scale scrolled by 400 pixels: the pressed time is 50 pixels from the
  // visible area's left edge, and the pointer goes far to the right.
  QWidget window;
  window.resize(500, 30);
  // Declared after its parent, so it is destroyed first and leaves the parent's child list; the
  // other order would make the window delete an object on the stack.
  ScaleAndVernierView scale(&window);
  scale.setGeometry(-400, 0, 3000, 30);
  scale.setLimitMinZoom(25);
  press(&scale, QPoint(450, 25));
  drag(&scale, QPoint(2900, 25));
  EXPECT_EQ(scale.zoom(), 25);
  release(&scale, QPoint(2900, 25));
}

TEST(ScaleAndVernierView, ZeroUnitsZeroGridAndZeroWidthNeitherCrashNorHang) {
  ScaleFixture f;
  f.delegate.grid = 0;
  // Set on the ruler directly, since the point is a ruler without tick units. A walk over the
  // range in steps of 0 would never end, so the expected result is no ticks at all.
  f.scale->timeLineRuler()->setZoom(900);  // no band: both units are 0
  f.scale->drawPointWithStartTime(0, 10'000'000);
  EXPECT_TRUE(f.scale->xCoordinateArr().isEmpty());
  f.scale->grab();
  EXPECT_TRUE(f.scale->xCoordinateArr().isEmpty());
  f.scale->setCurrentTime(5000);
  EXPECT_EQ(f.scale->vernierPosition(), 0);
  f.scale->resize(0, 0);
  f.scale->grab();
  press(f.scale, QPoint(0, 0));
  drag(f.scale, QPoint(30, 0));
  release(f.scale, QPoint(30, 0));
  EXPECT_GE(f.scale->currentTime(), 0);
}

}  // namespace

TEST(ScaleAndVernierView, TheKnobIsDrawnAtEveryTimeFromZero) {
  ScaleFixture f(400);
  const QSize knob = f.scale->knobSize();
  ASSERT_FALSE(knob.isEmpty());
  // The view with its knob far from the places looked at.
  f.scale->setCurrentTime(15000);
  // Serves as the background: any pixel that differs from it near the new centre was painted by
  // the knob.
  const QImage away = f.scale->grab().toImage();
  for (const int64_t t : {int64_t(0), int64_t(40), int64_t(5000)}) {
    f.scale->setCurrentTime(t);
    const QImage shot = f.scale->grab().toImage();
    const int centre = f.scale->timeLineRuler()->timeToPixel(t) + f.m;
    // Pixels of the knob's rows around its centre that the knob changed.
    int changed = 0;
    // The columns are clipped to the image because near time 0 half the knob's width may reach
    // past the left edge. More than a quarter of the knob's box has to differ, so a stray line
    // does not count as a knob.
    for (int y = shot.height() - knob.height(); y < shot.height(); ++y)
      for (int x = std::max(0, centre - knob.width() / 2);
           x <= std::min(shot.width() - 1, centre + knob.width() / 2); ++x)
        changed += shot.pixel(x, y) != away.pixel(x, y);
    EXPECT_GT(changed, knob.width() * knob.height() / 4) << "no knob at " << t << " ms";
  }
}
