/*
 * Tests the background widgets in three ways. Static functions such as backgroundLayout are
 * compared with rectangles worked out by hand, whose y axis runs up from the bottom edge. Real
 * widgets are then grabbed into images and sampled at single pixels, where y runs down from the
 * top, so row 39 of a 40-high image is layout y 0. The last test shows a window and sends it
 * synthetic mouse events to see which ones reach the parent. Every test builds its own widgets, so
 * the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <optional>

#include "BackgroundView.h"
#include "EventBlockBackgroundView.h"
#include "FlipBackgroundView.h"
#include "GradientBackgroundView.h"
#include "NoMoveBackgroundView.h"

namespace {

using Layout = BackgroundView::Layout;

// Coordinates are image pixels, which equal widget coordinates only at a device pixel ratio of 1.
// Alpha is kept, so a match with an opaque colour also proves that the pixel is opaque.
QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }
QImage shot(QWidget& w) { return w.grab().toImage(); }

// One row of the layout table: the fields up to bottomLine are inputs, the rest are expected
// results. Rows are filled by position, so a field that is moved or inserted shifts the values in
// every row.
struct LayoutCase {
  const char* label;
  // In the table, bit 1 squares the bottom strip, 2 the top, 4 the right and 8 the left. Two bits
  // from different axes square only the corner where their strips meet: 1+4 with radius 4 gives
  // (96, 0, 4, 4). Masks 3 and 15 square nothing.
  quint32 mask;
  qreal radius;
  qreal margin;
  bool boundsLine;
  bool bottomLine;
  QRectF area;
  bool rounded;
  qreal wantRadius;
  bool outline;
  // An empty value means that nothing may be drawn there, which is different from an empty
  // rectangle.
  std::optional<QRectF> patch;
  std::optional<QRectF> line;
};

// Bounds 100 x 40, y up from the bottom edge.
TEST(BackgroundLayoutTest, MaskRadiusMarginAndLines) {
  const QRectF full(0, 0, 100, 40);
  // The margin cuts the area from the top, so this line keeps its place even when the area has no
  // height left.
  const QRectF line(0, 0, 100, 1);
  const LayoutCase cases[] = {
      {"plain", 0, 0, 0, false, false, full, false, 0, false, {}, {}},
      {"plain with bottom line", 0, 0, 0, false, true, full, false, 0, false, {}, line},
      {"plain never outlines", 0, 0, 0, true, false, full, false, 0, false, {}, {}},
      {"margin shortens from the top",
       0,
       0,
       10,
       false,
       true,
       {0, 0, 100, 30},
       false,
       0,
       false,
       {},
       line},
      {"margin past the height: empty area, line kept",
       0,
       0,
       50,
       false,
       true,
       {0, 0, 100, 0},
       false,
       0,
       false,
       {},
       line},
      {"title bar: mask 1, radius 0 becomes 4", 1, 0, 0, false, true, full, true, 4, false,
       QRectF(0, 0, 100, 4), line},
      {"negative radius becomes 4",
       1,
       -3,
       0,
       false,
       false,
       full,
       true,
       4,
       false,
       QRectF(0, 0, 100, 4),
       {}},
      {"mask 2", 2, 6, 0, false, false, full, true, 6, false, QRectF(0, 34, 100, 6), {}},
      {"mask 4", 4, 4, 0, false, false, full, true, 4, false, QRectF(96, 0, 4, 40), {}},
      {"mask 8", 8, 4, 0, false, false, full, true, 4, false, QRectF(0, 0, 4, 40), {}},
      {"mask 1+4: one corner",
       5,
       4,
       0,
       false,
       false,
       full,
       true,
       4,
       false,
       QRectF(96, 0, 4, 4),
       {}},
      {"mask 1+8", 9, 4, 0, false, false, full, true, 4, false, QRectF(0, 0, 4, 4), {}},
      {"mask 2+4", 6, 4, 0, false, false, full, true, 4, false, QRectF(96, 36, 4, 4), {}},
      {"mask 2 with margin",
       2,
       4,
       10,
       false,
       false,
       {0, 0, 100, 30},
       true,
       4,
       false,
       QRectF(0, 26, 100, 4),
       {}},
      {"mask 3 outlines, no bottom line", 3, 5, 0, true, true, full, true, 5, true, {}, {}},
      {"mask 15 outlines, no bottom line", 15, 0, 0, true, true, full, true, 4, true, {}, {}},
      {"mask 15 without outline colour", 15, 0, 0, false, false, full, true, 4, false, {}, {}},
      {"patch stays inside the area",
       1,
       4,
       38,
       false,
       false,
       {0, 0, 100, 2},
       true,
       4,
       false,
       QRectF(0, 0, 100, 2),
       {}},
      {"empty area, no patch", 1, 4, 40, false, false, {0, 0, 100, 0}, true, 4, false, {}, {}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Layout l = BackgroundView::backgroundLayout({100, 40}, c.mask, c.radius, c.margin,
                                                      c.boundsLine, c.bottomLine);
    EXPECT_EQ(l.area, c.area);
    EXPECT_EQ(l.rounded, c.rounded);
    // The radius has no meaning for a plain rectangle, so it is compared only for rounded results.
    if (c.rounded) {
      EXPECT_EQ(l.radius, c.wantRadius);
    }
    EXPECT_EQ(l.outline, c.outline);
    // Comparing optionals checks presence as well as value: an unexpected patch fails just as a
    // wrong one does.
    EXPECT_EQ(l.patch, c.patch);
    EXPECT_EQ(l.bottomLine, c.line);
  }
}

TEST(BackgroundViewTest, SettersAndDefaults) {
  BackgroundView v;
  // The colour stays invalid until it is set; the default grey appears only in the painted result,
  // not in this getter.
  EXPECT_FALSE(v.backgroundColor().isValid());
  EXPECT_EQ(v.cornerRadius(), 0.f);
  EXPECT_EQ(v.boundsToMask(), 0u);
  v.setBackgroundColor(Qt::red, false);
  v.setBoundsLineColor(Qt::green);
  v.setBottomLineColor(Qt::blue, false);
  v.setCornerRadius(7);
  v.setBoundsToMask(15);
  v.setMarginHeight(3);
  EXPECT_EQ(v.backgroundColor(), QColor(Qt::red));
  EXPECT_EQ(v.boundsLineColor(), QColor(Qt::green));
  EXPECT_EQ(v.bottomLineColor(), QColor(Qt::blue));
  EXPECT_EQ(v.cornerRadius(), 7.f);
  EXPECT_EQ(v.boundsToMask(), 15u);
  EXPECT_EQ(v.marginHeight(), 3.f);
  EXPECT_TRUE(v.mouseDownCanMoveWindow());
  EXPECT_FALSE(NoMoveBackgroundView().mouseDownCanMoveWindow());
  EXPECT_FALSE(v.isFlipped());
  EXPECT_TRUE(FlipBackgroundView().isFlipped());
}

TEST(BackgroundViewTest, PlainFillUsesTheDefaultGrey) {
  BackgroundView v;
  v.resize(30, 20);
  const QImage img = shot(v);
  // Opposite corners of the 30 x 20 image, so the fill has to reach the full bounds.
  EXPECT_EQ(px(img, 0, 0), QColor(221, 221, 221));
  EXPECT_EQ(px(img, 29, 19), QColor(221, 221, 221));
}

TEST(BackgroundViewTest, TitleBarRoundsTheTopAndDrawsTheBottomLine) {
  for (bool flipped : {false, true}) {
    SCOPED_TRACE(flipped);
    std::unique_ptr<BackgroundView> v(flipped ? new FlipBackgroundView : new BackgroundView);
    v->resize(100, 40);
    v->setBackgroundColor(QColor(255, 0, 0));
    v->setBottomLineColor(QColor(0, 0, 255));
    v->setBoundsToMask(1);
    // The grab must come before the radius is read: the radius was never set, and drawing is what
    // replaces the 0 with 4.
    const QImage img = shot(*v);
    EXPECT_EQ(v->cornerRadius(), 4.f);  // stored back after drawing
    // Flipping mirrors the rows, row r becoming 39 - r. The line covers the outermost row, so the
    // squared corner is sampled one row further in: 38, or 1 when flipped.
    const int lineRow = flipped ? 0 : 39, roundRow = flipped ? 39 : 0, squareRow = flipped ? 1 : 38;
    EXPECT_EQ(px(img, 0, lineRow), QColor(0, 0, 255));
    EXPECT_EQ(px(img, 99, lineRow), QColor(0, 0, 255));
    EXPECT_EQ(px(img, 0, squareRow), QColor(255, 0, 0));  // squared corner
    EXPECT_EQ(px(img, 99, squareRow), QColor(255, 0, 0));
    // The exact colour of a corner pixel depends on how the curve is smoothed, so the test only
    // demands that it is not the plain fill.
    EXPECT_NE(px(img, 0, roundRow), QColor(255, 0, 0));  // rounded corner
    EXPECT_NE(px(img, 99, roundRow), QColor(255, 0, 0));
    EXPECT_EQ(px(img, 50, 20), QColor(255, 0, 0));
  }
}

TEST(BackgroundViewTest, FullyRoundedOutlineAndNoBottomLine) {
  for (quint32 mask : {3u, 15u}) {
    SCOPED_TRACE(mask);
    BackgroundView v;
    v.resize(60, 30);
    v.setBackgroundColor(QColor(255, 0, 0));
    v.setBoundsLineColor(QColor(0, 255, 0));
    v.setBottomLineColor(QColor(0, 0, 255));
    v.setBoundsToMask(mask);
    const QImage img = shot(v);
    // The fill has no green, so any green here comes from the outline. The threshold leaves room
    // for the outline blending with what lies around it.
    EXPECT_GT(px(img, 0, 15).green(), 60);  // outline on the left edge
    EXPECT_GT(px(img, 30, 0).green(), 60);
    EXPECT_GT(px(img, 30, 29).green(), 60);
    EXPECT_EQ(px(img, 30, 29).blue(), 0);          // never the bottom line
    EXPECT_NE(px(img, 0, 29), QColor(255, 0, 0));  // every corner rounded
    EXPECT_NE(px(img, 59, 0), QColor(255, 0, 0));
    EXPECT_EQ(px(img, 30, 15), QColor(255, 0, 0));
  }
  // Mask 0 never uses the outline colour.
  BackgroundView plain;
  plain.resize(60, 30);
  plain.setBackgroundColor(QColor(255, 0, 0));
  plain.setBoundsLineColor(QColor(0, 255, 0));
  const QImage img = shot(plain);
  EXPECT_EQ(px(img, 0, 15), QColor(255, 0, 0));
  EXPECT_EQ(px(img, 0, 0), QColor(255, 0, 0));
}

TEST(BackgroundViewTest, MarginLeavesTheTopUnpainted) {
  // The white parent is what shows through wherever the child paints nothing, which is why the
  // parent is grabbed and not the child.
  QWidget parent;
  parent.resize(40, 40);
  parent.setAutoFillBackground(true);
  QPalette pal;
  pal.setColor(QPalette::Window, Qt::white);
  parent.setPalette(pal);
  BackgroundView v(&parent);
  v.resize(40, 40);
  v.setBackgroundColor(QColor(255, 0, 0));
  v.setMarginHeight(10);
  const QImage img = shot(parent);
  EXPECT_EQ(px(img, 20, 5), QColor(Qt::white));
  // With height 40 and margin 10 the area is 30 high from the bottom, which is image rows 10 to
  // 39; row 10 is the first painted one.
  EXPECT_EQ(px(img, 20, 10), QColor(255, 0, 0));
  EXPECT_EQ(px(img, 20, 39), QColor(255, 0, 0));
}

TEST(GradientBackgroundViewTest, BandsAlongTheBottomEdge) {
  const auto bands = GradientBackgroundView::gradientBands({50, 20});
  ASSERT_EQ(bands.size(), 5);
  // Band 0 lies on the bottom edge and each later band is 2 higher, so the five cover y 0 to 10.
  EXPECT_EQ(bands[0].rect, QRectF(0, 0, 50, 2));
  EXPECT_EQ(bands[4].rect, QRectF(0, 8, 50, 2));
  EXPECT_EQ(bands[0].color, QColor(60, 56, 57));
  EXPECT_EQ(bands[4].color, QColor(55, 51, 52));

  GradientBackgroundView v;
  v.resize(50, 20);
  v.setBoundsToMask(15);  // not used by this view
  // In a 20-high view this margin would leave only the lowest 5 rows painted; the fill found at
  // row 0 shows that it has no effect here.
  v.setMarginHeight(15);
  QImage img = shot(v);
  EXPECT_EQ(px(img, 0, 0), QColor(70, 66, 67));
  EXPECT_EQ(px(img, 25, 9), QColor(70, 66, 67));
  // Band i lands on image rows 18 - 2i and 19 - 2i: band 4 on rows 10 and 11, band 3 on 12 and 13,
  // band 2 on 14 and 15, band 0 on 18 and 19.
  EXPECT_EQ(px(img, 25, 10), QColor(55, 51, 52));
  EXPECT_EQ(px(img, 25, 13), QColor(56, 52, 55));
  EXPECT_EQ(px(img, 25, 14), QColor(57, 53, 54));
  EXPECT_EQ(px(img, 25, 19), QColor(60, 56, 57));
  // A background colour replaces the fill above the bands but leaves the bands themselves alone.
  v.setBackgroundColor(QColor(10, 20, 30));
  img = shot(v);
  EXPECT_EQ(px(img, 0, 0), QColor(10, 20, 30));
  EXPECT_EQ(px(img, 0, 18), QColor(60, 56, 57));
}

// Counts the mouse events that a child ignored and Qt therefore passed up. The handlers leave the
// event accepted, so it stops here.
class RecordingParent : public QWidget {
 public:
  int presses = 0, releases = 0, moves = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
  void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

TEST(EventBlockBackgroundViewTest, MouseEventsGoNoFurther) {
  // Declared before its children so that they are destroyed first and detach themselves; otherwise
  // the parent would try to delete objects that live on the stack.
  RecordingParent parent;
  // Qt delivers a move without a pressed button only to a widget with tracking on, so the parent
  // needs it to be able to count such moves.
  parent.setMouseTracking(true);
  parent.resize(100, 50);
  BackgroundView passing(&parent);
  passing.setGeometry(0, 0, 50, 50);
  EventBlockBackgroundView blocking(&parent);
  blocking.setGeometry(50, 0, 50, 50);
  // A child created after its parent is shown stays hidden until shown itself, so both exist
  // before this call.
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

  // A plain background hands the press on: the parent sees it.
  QTest::mouseClick(&passing, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(parent.presses, 1);
  EXPECT_EQ(parent.releases, 1);

  // A click, a double click and a drag all land on the blocking view, and the parent's counts must
  // stay at the 1 left by the plain view.
  QTest::mouseClick(&blocking, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseDClick(&blocking, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mousePress(&blocking, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(&blocking, QPoint(20, 20));
  QTest::mouseRelease(&blocking, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(parent.presses, 1);
  EXPECT_EQ(parent.releases, 1);
  // The count is taken after the drag, so the next check covers only a move with no button held.
  const int movesBefore = parent.moves;
  QTest::mouseMove(&blocking, QPoint(30, 30));
  EXPECT_EQ(parent.moves, movesBefore);
}

}  // namespace
