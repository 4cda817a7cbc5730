// What the ad, tip and reminder windows share: their places by the corners
// of the screen's available area, and their fades and slide.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <cmath>

#include "OVHPPopupWindow.h"
#include "TestSupport.h"

namespace {

TEST(PopupWindow, CornerPositionsKeepTheInsetFromBothEdges) {
  const QRect area(100, 50, 1000, 700);  // right edge 1099, bottom 749
  const QSize size(300, 200);
  struct Case {
    Qt::Corner corner;
    int inset;
    QPoint expected;
  };
  const Case cases[] = {
      {Qt::TopLeftCorner, 0, {100, 50}},       {Qt::TopRightCorner, 0, {800, 50}},
      {Qt::BottomLeftCorner, 0, {100, 550}},   {Qt::BottomRightCorner, 0, {800, 550}},
      {Qt::TopRightCorner, 20, {780, 70}},     {Qt::BottomRightCorner, 20, {780, 530}},
      {Qt::BottomLeftCorner, 20, {120, 530}},  {Qt::TopLeftCorner, 20, {120, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.corner << " inset " << c.inset);
    const QPoint at = OVHPPopupWindow::cornerPosition(area, size, c.corner, c.inset);
    EXPECT_EQ(at, c.expected);
    EXPECT_TRUE(area.contains(QRect(at, size)));
  }
}

TEST(PopupWindow, FadesArriveExactlyOnTimeAndInTheirSteps) {
  struct Case {
    const char* name;
    double from, to;
    int durationMs;
    double step;  // 0: smooth
    bool slides;
  };
  const Case cases[] = {
      {"a tip fading in, a step a tick", 0, 1, 1000, 0.1, false},
      {"a tip fading out from halfway", 0.5, 0, 500, 0.1, false},
      {"a reminder fading in", 0, 1, 800, 0, false},
      {"an ad sliding in", 0, 1, 300, 0, true},
  };
  const QPoint start(900, -150), end(700, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OVHPPopupWindow window;
    window.resize(200, 150);
    EXPECT_EQ(window.alpha(), 0.0) << "made invisible";
    window.setAlpha(c.from);
    QSignalSpy finished(&window, &OVHPPopupWindow::fadeFinished);
    QList<double> seen;
    QList<QPoint> places;
    QElapsedTimer clock;
    clock.start();
    if (c.slides)
      window.slideTo(start, end, c.to, c.durationMs, QEasingCurve::InQuad);
    else
      window.fadeTo(c.to, c.durationMs, QEasingCurve::Linear, c.step);
    EXPECT_TRUE(window.isFading());
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          seen << window.alpha();
          places << window.pos();
          return !finished.isEmpty();
        },
        10000));
    EXPECT_GE(clock.elapsed(), c.durationMs * 9 / 10);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(window.isFading());
    EXPECT_DOUBLE_EQ(window.alpha(), c.to);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), c.to);
    for (int i = 1; i < seen.size(); ++i) {
      // Always on the way from the start to the target.
      EXPECT_GE((seen[i] - seen[i - 1]) * (c.to - c.from), -1e-9) << i;
      if (c.step > 0) {
        const double steps = (seen[i] - c.from) / c.step;
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << "between the steps: " << seen[i];
      }
    }
    if (c.slides) {
      EXPECT_EQ(window.pos(), end);
      for (const QPoint& p : places) {
        EXPECT_TRUE(p.x() <= start.x() && p.x() >= end.x()) << p.x();
        EXPECT_TRUE(p.y() >= start.y() && p.y() <= end.y()) << p.y();
      }
    }
  }
}

TEST(PopupWindow, ANewFadeReplacesARunningOne) {
  OVHPPopupWindow window;
  QSignalSpy finished(&window, &OVHPPopupWindow::fadeFinished);
  window.fadeTo(1, 1000, QEasingCurve::Linear, 0.1);
  ASSERT_TRUE(testsupport::waitFor([&] { return window.alpha() >= 0.3; }, 10000));
  window.fadeTo(0, 300);
  ASSERT_TRUE(testsupport::waitFor([&] { return !finished.isEmpty(); }, 10000));
  testsupport::waitFor([] { return false; }, 1200);  // past the first fade's end
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(window.alpha(), 0.0);

  // Stopped, a fade stays where it is and tells nothing.
  window.fadeTo(1, 1000);
  ASSERT_TRUE(testsupport::waitFor([&] { return window.alpha() > 0; }, 10000));
  window.stopFade();
  const double held = window.alpha();
  testsupport::waitFor([] { return false; }, 1200);
  EXPECT_EQ(window.alpha(), held);
  EXPECT_EQ(finished.count(), 1);
}

}  // namespace
