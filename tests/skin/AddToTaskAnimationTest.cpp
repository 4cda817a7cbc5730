// The add-to-task flight: its path, timing and size maths, and real flights
// in an overlay over a host window.

#include "AddToTaskAnimationWnd.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(AddToTaskAnimation, CentresAndPathEnds) {
  EXPECT_EQ(AddToTaskAnimationWnd::centreOf(QRectF(10, 20, 40, 60)), QPointF(30, 50));
  EXPECT_EQ(AddToTaskAnimationWnd::centreOf(QRectF(0.5, 0, 3, 0)), QPointF(2, 0));
  const QPointF s(100, 400), e(700, 40);
  EXPECT_EQ(AddToTaskAnimationWnd::pathPoint(s, e, 0), s);
  EXPECT_EQ(AddToTaskAnimationWnd::pathPoint(s, e, 1), e);
  // Sideways first at the start height, then into the target.
  const QPointF early = AddToTaskAnimationWnd::pathPoint(s, e, 0.2);
  EXPECT_GT(early.x() - s.x(), std::abs(early.y() - s.y()));
  const QPointF late = AddToTaskAnimationWnd::pathPoint(s, e, 0.9);
  EXPECT_GT(std::abs(late.y() - s.y()), 0.5 * std::abs(e.y() - s.y()));
  EXPECT_NEAR(late.x(), e.x(), 1.0);
  // The curve for u = 0.5: (S + 3(E.x, S.y) + 3E + E) / 8.
  const QPointF mid = AddToTaskAnimationWnd::pathPoint(s, e, 0.5);
  EXPECT_NEAR(mid.x(), (100 + 3 * 700 + 3 * 700 + 700) / 8.0, 1e-9);
  EXPECT_NEAR(mid.y(), (400 + 3 * 400 + 3 * 40 + 40) / 8.0, 1e-9);
}

TEST(AddToTaskAnimation, TimingSizeAndOpacity) {
  EXPECT_DOUBLE_EQ(AddToTaskAnimationWnd::easeInEaseOut(0), 0);
  EXPECT_DOUBLE_EQ(AddToTaskAnimationWnd::easeInEaseOut(1), 1);
  EXPECT_NEAR(AddToTaskAnimationWnd::easeInEaseOut(0.5), 0.5, 1e-3);
  EXPECT_LT(AddToTaskAnimationWnd::easeInEaseOut(0.1), 0.1);  // slow start
  EXPECT_GT(AddToTaskAnimationWnd::easeInEaseOut(0.9), 0.9);  // slow end

  const QPointF s(0, 0), e(100, 100);
  const auto start = AddToTaskAnimationWnd::frameAt(s, e, 0);
  EXPECT_EQ(start.centre, s);
  EXPECT_DOUBLE_EQ(start.size, 40);
  EXPECT_DOUBLE_EQ(start.opacity, 1.0);
  const auto half = AddToTaskAnimationWnd::frameAt(s, e, 0.5);
  EXPECT_DOUBLE_EQ(half.size, 33);
  EXPECT_DOUBLE_EQ(half.opacity, 0.6);
  const auto end = AddToTaskAnimationWnd::frameAt(s, e, 1);
  EXPECT_EQ(end.centre, e);
  EXPECT_DOUBLE_EQ(end.size, 26);
  EXPECT_DOUBLE_EQ(end.opacity, 0.2);
  // Same centre: the dot stays in place and only shrinks and fades.
  for (double t : {0.0, 0.3, 0.7, 1.0}) EXPECT_EQ(AddToTaskAnimationWnd::frameAt(e, e, t).centre, e);
}

TEST(AddToTaskAnimation, DefaultDotIsAnOrangeCircle) {
  const QImage dot = AddToTaskAnimationWnd::defaultDotImage();
  EXPECT_EQ(dot.deviceIndependentSize(), QSizeF(40, 40));
  EXPECT_EQ(dot.pixelColor(dot.width() / 2, dot.height() / 2), QColor(255, 113, 0));
  EXPECT_EQ(dot.pixelColor(1, 1).alpha(), 0);  // round, not square
}

struct CountingDelegate : AddToTaskAnimationWndDelegate {
  int stops = 0;
  void animationWindowDidStop() override { ++stops; }
};

TEST(AddToTaskAnimation, FlightsRunInTheOverlayAndItHidesAfterTheLast) {
  QWidget host;
  host.resize(600, 400);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  AddToTaskAnimationWnd overlay(&host);
  CountingDelegate delegate;
  overlay.setAnimateDelegate(&delegate);
  EXPECT_FALSE(overlay.isVisible());
  EXPECT_EQ(overlay.geometry(), host.rect());

  const QPoint origin = host.mapToGlobal(QPoint(0, 0));
  const QRectF from(origin.x() + 80, origin.y() + 280, 40, 40);  // centre (100, 300)
  const QRectF to(origin.x() + 480, origin.y() + 20, 40, 40);    // centre (500, 40)
  QElapsedTimer clock;
  clock.start();
  overlay.animateImage(QImage(), from, to);
  EXPECT_TRUE(overlay.isVisible());
  EXPECT_EQ(overlay.runningFlights(), 1);
  // The dot at its start, in the overlay.
  QImage frame = overlay.grab().toImage();
  EXPECT_EQ(frame.pixelColor(100, 300), QColor(255, 113, 0));
  EXPECT_EQ(frame.pixelColor(500, 40).alpha(), 0);

  qint64 secondStarted = 0;
  QTimer::singleShot(300, [&] {
    secondStarted = clock.elapsed();
    overlay.animateImage(QImage(), to, from);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.stops == 1; }, 3000));
  EXPECT_GE(clock.elapsed(), 780);
  EXPECT_TRUE(overlay.isVisible());  // the second one still flies
  EXPECT_EQ(overlay.runningFlights(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.stops == 2; }, 3000));
  EXPECT_GE(clock.elapsed(), secondStarted + 780);
  EXPECT_FALSE(overlay.isVisible());
  EXPECT_EQ(overlay.runningFlights(), 0);

  // The overlay follows the host's size.
  host.resize(700, 500);
  EXPECT_EQ(overlay.geometry(), host.rect());
}

}  // namespace
