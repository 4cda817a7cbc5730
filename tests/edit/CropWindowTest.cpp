// The crop overlay over a preview pane: picture pixels mapped onto the
// region where the picture is drawn and back, the frame dragged by its body
// and its handles with real mouse events, the dimming, and the arrow cursors.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <array>
#include <cmath>

#include "CropWindow.h"
#include "CropWindowContentView.h"
#include "ESCursors.h"
#include "PlayerCropBorder.h"

namespace {

using Rect = std::array<int, 4>;  // left, top, right, bottom

struct Reports : CropWindowDelegate {
  QList<Rect> rects;
  void cropRectDidChange(int l, int t, int r, int b) override { rects.append({l, t, r, b}); }
};

// A 640x360 pane whose 1920x1080 picture is drawn in the 480x270 region at
// (80, 45); the overlay lies over the whole pane, in crop mode.
struct Stage {
  QWidget pane;
  CropWindow* overlay = nullptr;
  Reports reports;
  Stage() {
    pane.resize(640, 360);
    overlay = new CropWindow(QRect(0, 0, 640, 360), &pane);
    overlay->setCropDelegate(&reports);
    overlay->setOriginVideoSize(QSizeF(1920, 1080));
    overlay->setDesVideoSize(QSizeF(1280, 720));
    overlay->setCropMode(CropWindow::kCropMode);
    overlay->setCropRestrationRect(80, 45, 560, 315);
    overlay->setOverlayHidden(false);
    overlay->setCropRect(0, 0, 960, 540);
    pane.show();
  }
  ~Stage() { overlay->setCropDelegate(nullptr); }
  PlayerCropBorder* border() const { return overlay->masterCropView(); }

  // A drag with the mouse: pressed at `from` and moved through `to`, all in
  // the overlay's coordinates (each event is given in the frame's own
  // coordinates at that moment, as a grabbed mouse reports it).
  void drag(QPoint from, std::initializer_list<QPoint> to) {
    QTest::mousePress(border(), Qt::LeftButton, {}, border()->mapFromParent(from));
    QPoint last = from;
    for (const QPoint& p : to) {
      QTest::mouseMove(border(), border()->mapFromParent(p));
      last = p;
    }
    QTest::mouseRelease(border(), Qt::LeftButton, {}, border()->mapFromParent(last));
  }
};

QRectF frameOf(const Stage& s) { return s.border()->cropFrame(); }

}  // namespace

TEST(CropWindow, PicturePixelsMapOntoTheDrawnRegionAndBack) {
  Stage s;
  // 1920x1080 in 480x270: a quarter; the top-left quarter of the picture is
  // a 240x135 frame at the region's top-left.
  EXPECT_EQ(frameOf(s), QRectF(80, 45, 240, 135));
  EXPECT_EQ(s.border()->geometry(), QRect(80, 45, 240, 135));
  EXPECT_EQ(s.overlay->contentView()->cropRect(), QRectF(80, 45, 240, 135));

  // A drag that ends with that frame reports the same pixels.
  s.drag(QPoint(200, 112), {QPoint(200, 160), QPoint(0, 0)});
  EXPECT_EQ(frameOf(s), QRectF(80, 45, 240, 135));
  ASSERT_FALSE(s.reports.rects.isEmpty());
  EXPECT_EQ(s.reports.rects.last(), (Rect{0, 0, 960, 540}));

  // Bottom-right quarter; the frame lands in the region's bottom-right.
  s.overlay->setCropRect(960, 540, 1920, 1080);
  EXPECT_EQ(frameOf(s), QRectF(320, 180, 240, 135));

  // Watermark mode maps with the output size and does not dim.
  s.overlay->setCropMode(CropWindow::kWatermarkMode);
  EXPECT_FALSE(s.overlay->contentView()->needOutFade());
  s.overlay->setCropRect(0, 360, 640, 720);
  EXPECT_EQ(frameOf(s), QRectF(80, 180, 240, 135));

  // A rectangle smaller than 21 points is shown at 21; the dimming keeps it.
  s.overlay->setCropMode(CropWindow::kCropMode);
  s.overlay->setCropRect(0, 0, 40, 20);
  EXPECT_EQ(frameOf(s), QRectF(80, 45, 21, 21));
  EXPECT_EQ(s.overlay->contentView()->cropRect(), QRectF(80, 45, 10, 5));
}

TEST(CropWindow, ACornerDraggedPastTheOppositeCornerStopsAt21) {
  struct Case {
    const char* name;
    QPoint press;  // in the frame's own coordinates (240 x 135)
    QPoint delta;
    QRectF frame;
    Rect pixels;
  };
  const Case cases[] = {
      {"bottom-left", {5, 130}, {400, -300}, {299, 45, 21, 21}, {876, 0, 960, 84}},
      {"top-left", {5, 5}, {400, 300}, {299, 159, 21, 21}, {876, 456, 960, 540}},
      {"bottom-right", {235, 130}, {-400, -300}, {80, 45, 21, 21}, {0, 0, 84, 84}},
      {"top-right", {235, 5}, {-400, 300}, {80, 159, 21, 21}, {0, 456, 84, 540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    const QPoint from = s.border()->mapToParent(c.press);
    s.drag(from, {from + c.delta / 2, from + c.delta});
    EXPECT_EQ(frameOf(s), c.frame);
    ASSERT_FALSE(s.reports.rects.isEmpty());
    EXPECT_EQ(s.reports.rects.last(), c.pixels);
  }
}

TEST(CropWindow, EdgesStayInsideTheRegionAndTheBodySlidesAlongIt) {
  Stage s;
  // The body pushed far left and a little down: it slides down the left edge
  // and keeps its size.
  s.drag(QPoint(200, 112), {QPoint(-800, 142)});
  EXPECT_EQ(frameOf(s), QRectF(80, 75, 240, 135));
  EXPECT_EQ(s.reports.rects.last(), (Rect{0, 120, 960, 660}));

  // The right edge pulled past the region stops at its right side; the top
  // edge pulled above it stops at its top.
  s.drag(s.border()->mapToParent(QPoint(235, 67)), {QPoint(900, 140)});
  EXPECT_EQ(frameOf(s), QRectF(80, 75, 480, 135));
  s.drag(s.border()->mapToParent(QPoint(240, 3)), {QPoint(300, -50)});
  EXPECT_EQ(frameOf(s), QRectF(80, 45, 480, 165));
  EXPECT_EQ(s.reports.rects.last(), (Rect{0, 0, 1920, 660}));
}

TEST(CropWindow, TheBottomLeftHandleHasTheLargerSquare) {
  Stage s;
  s.overlay->setCropRect(0, 0, 1920, 1080);  // 480 x 270
  PlayerCropBorder* b = s.border();
  const int h = 270;
  // 14 points in from the bottom-left corner: handle 1 (16 x 16); the same
  // distance from the top-left corner is no handle (12 x 12).
  EXPECT_EQ(b->hitTest(QPointF(14, h - 14)), 1);
  EXPECT_EQ(b->hitTest(QPointF(14, 14)), 0);
  EXPECT_EQ(b->hitTest(QPointF(11, 11)), 3);
  EXPECT_EQ(b->hitTest(QPointF(240, 2)), 5);
  EXPECT_EQ(b->hitTest(QPointF(470, 135)), 7);
  EXPECT_EQ(b->hitTest(QPointF(481, 100)), -1);
  // The cursor squares are all 12 x 12.
  EXPECT_EQ(b->cursorPositionAt(QPointF(14, h - 14)), 0);
  EXPECT_EQ(b->cursorPositionAt(QPointF(5, h - 5)), 1);

  // Hovering shows the handle's cursor.
  auto cursorAt = [b](QPoint at) {
    QMouseEvent hover(QEvent::MouseMove, at, b->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(b, &hover);
    return b->cursor().shape();
  };
  EXPECT_EQ(cursorAt(QPoint(5, h - 5)), Qt::BitmapCursor);  // a drawn arrow
  EXPECT_EQ(cursorAt(QPoint(14, h - 14)), Qt::OpenHandCursor);
  EXPECT_EQ(cursorAt(QPoint(3, 135)), Qt::SizeHorCursor);
  EXPECT_EQ(cursorAt(QPoint(240, h - 3)), Qt::SizeVerCursor);

  // A press there moves the bottom-left corner.
  const QPoint from = b->mapToParent(QPoint(14, h - 14));
  s.drag(from, {from + QPoint(40, -20)});
  EXPECT_EQ(b->dragPosition(), 1);
  EXPECT_EQ(frameOf(s), QRectF(120, 45, 440, 250));
}

// A drag that comes back to where it was pressed puts the frame back there
// and reports it: the step is compared with the frame on show.
TEST(CropWindow, ADragBackToThePressPutsTheFrameBack) {
  Stage s;
  s.drag(QPoint(200, 112), {QPoint(240, 112), QPoint(200, 112)});
  EXPECT_EQ(frameOf(s), QRectF(80, 45, 240, 135));
  EXPECT_EQ(s.overlay->contentView()->cropRect(), QRectF(80, 45, 240, 135));
  ASSERT_EQ(s.reports.rects.size(), 2);
  EXPECT_EQ(s.reports.rects[0], (Rect{160, 0, 1120, 540}));
  EXPECT_EQ(s.reports.rects[1], (Rect{0, 0, 960, 540}));

  // A step that changes nothing is still skipped.
  s.drag(QPoint(200, 112), {QPoint(199, 112), QPoint(100, 112)});
  EXPECT_EQ(s.reports.rects.size(), 2);
}

TEST(CropWindow, NothingIsMappedWhileASizeIsEmpty) {
  struct Case {
    const char* name;
    QSizeF source;
    Rect region;
  };
  const Case cases[] = {
      {"source without width", {0, 1080}, {80, 45, 560, 315}},
      {"source without height", {1920, 0}, {80, 45, 560, 315}},
      {"region without width", {1920, 1080}, {80, 45, 80, 315}},
      {"region without height", {1920, 1080}, {80, 45, 560, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    s.overlay->setOriginVideoSize(c.source);
    s.overlay->setCropRestrationRect(c.region[0], c.region[1], c.region[2], c.region[3]);
    s.drag(QPoint(200, 112), {QPoint(230, 112)});
    EXPECT_TRUE(s.reports.rects.isEmpty());
    const QRectF dragged = frameOf(s);
    s.overlay->setCropRect(0, 0, 960, 540);
    EXPECT_EQ(frameOf(s), dragged) << "the frame stays as it was";
  }
}

TEST(CropWindow, DimsOutsideTheCropAndHidesWithTheFrame) {
  QWidget white;
  white.resize(640, 360);
  white.setAutoFillBackground(true);
  QPalette p = white.palette();
  p.setColor(QPalette::Window, Qt::white);
  white.setPalette(p);
  auto* overlay = new CropWindow(QRect(0, 0, 640, 360), &white);
  overlay->setOriginVideoSize(QSizeF(1920, 1080));
  overlay->setCropMode(CropWindow::kCropMode);
  overlay->setCropRestrationRect(80, 45, 560, 315);
  auto* editor = new QLineEdit(&white);
  editor->setGeometry(0, 330, 100, 24);
  white.show();
  white.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&white));
  editor->setFocus();
  // Showing while a text field is edited leaves the field its focus.
  overlay->setOverlayHidden(false);
  EXPECT_EQ(QApplication::focusWidget(), editor);
  overlay->setCropRect(480, 270, 1440, 810);  // (200, 112) 240 x 135

  const QImage shot = white.grab().toImage();
  EXPECT_LT(qGray(shot.pixel(20, 20)), 160) << "outside is dimmed";
  EXPECT_LT(qGray(shot.pixel(620, 300)), 160);
  EXPECT_GT(qGray(shot.pixel(320, 180)), 230) << "inside is not";

  overlay->setOverlayHidden(true);
  EXPECT_TRUE(overlay->masterCropView()->isHidden());
  EXPECT_TRUE(overlay->contentView()->cropRect().isNull());
  EXPECT_GT(qGray(white.grab().toImage().pixel(20, 20)), 230);
}

TEST(CropWindow, ClicksReachThePaneWhereNothingIsOnShow) {
  Stage s;
  const QPoint outside(20, 20);
  const QPoint inside(200, 112);
  // Crop mode: the dimmed area takes clicks too.
  EXPECT_EQ(s.pane.childAt(outside), s.overlay->contentView());
  EXPECT_EQ(s.pane.childAt(inside), s.border());
  // Watermark mode dims nothing: only the frame takes clicks.
  s.overlay->setCropMode(CropWindow::kWatermarkMode);
  EXPECT_EQ(s.pane.childAt(outside), nullptr);
  EXPECT_EQ(s.pane.childAt(inside), s.border());
  s.drag(QPoint(200, 112), {QPoint(300, 112)});
  EXPECT_EQ(s.pane.childAt(QPoint(300, 112)), s.border());
  EXPECT_EQ(s.pane.childAt(QPoint(90, 112)), nullptr);
  // Hidden: nothing.
  s.overlay->setOverlayHidden(true);
  EXPECT_EQ(s.pane.childAt(QPoint(300, 112)), nullptr);
}

TEST(ESCursors, ArrowsTurnAsSeenOnTheScreen) {
  // The straight arrow points along its angle: at pi/4 towards the top-right
  // and bottom-left corners of the picture, at 3pi/4 towards the other two.
  auto painted = [](const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 0; };
  const QImage slash = ESCursors::straightCursorForAngle(M_PI / 4, 16).pixmap().toImage();
  const QImage back = ESCursors::straightCursorForAngle(3 * M_PI / 4, 16).pixmap().toImage();
  ASSERT_EQ(slash.size(), QSize(23, 23));  // 16 * sqrt(2), rounded up
  EXPECT_EQ(ESCursors::straightCursorForAngle(M_PI / 4, 16).hotSpot(), QPoint(11, 11));
  EXPECT_TRUE(painted(slash, 14, 7));
  EXPECT_TRUE(painted(slash, 9, 13));
  EXPECT_FALSE(painted(slash, 8, 7));
  EXPECT_TRUE(painted(back, 8, 7));
  EXPECT_FALSE(painted(back, 14, 7));

  // The shapes in unit coordinates.
  EXPECT_EQ(ESCursors::straightCursorBezierPathForAngle(0).boundingRect(),
            QRectF(-1, -0.525, 2, 1.05));
  EXPECT_EQ(ESCursors::crossCursorBezierPathForAngle(0).boundingRect(), QRectF(-1, -1, 2, 2));
  EXPECT_EQ(ESCursors::threeProngedCursorBezierPathForAngle(0).boundingRect(),
            QRectF(-1, -0.525, 2, 1.525));
  EXPECT_EQ(ESCursors::angleCursorBezierPathForAngle(0).boundingRect(),
            QRectF(-0.525, -0.525, 1.525, 1.525));
  EXPECT_EQ(ESCursors::halfStraightCursorBezierPathForAngle(0).boundingRect(),
            QRectF(-0.45, -1, 1.45, 2));
  EXPECT_EQ(ESCursors::threeProngedCursorBezierPathForAngle(0).elementCount(),
            18);  // 17 points, closed
  EXPECT_EQ(ESCursors::angleCursorBezierPathForAngle(0).elementCount(), 13);
  const QPainterPath curved =
      ESCursors::curvedCursorBezierPathWithRightArrow(true, false, false, false, 0);
  const QPainterPath ring =
      ESCursors::curvedCursorBezierPathWithRightArrow(false, false, false, false, 0);
  EXPECT_TRUE(ring.contains(QPointF(0, 0.52)));
  EXPECT_FALSE(ring.contains(QPointF(0, 0)));
  EXPECT_TRUE(curved.contains(QPointF(0.9, 0.05)));  // the right head sticks out of the ring
  EXPECT_FALSE(ring.contains(QPointF(0.9, 0.05)));
}
