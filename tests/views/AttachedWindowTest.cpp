/*
 * Checks a bubble window that points at a spot with an arrow, and the shared tip built on it. The
 * geometry tests call static functions with fixed numbers, in coordinates whose y grows upwards;
 * the window tests then compare real widgets in Qt's downward coordinates, flipped at the screen
 * or at the parent's bottom edge. A side names where the bubble lies from the point, so a bubble
 * below has its arrow on its top edge. The tip tests share one instance, so what one shows or
 * closes carries over to the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <memory>

#include "MAAttachedWindow.h"
#include "NotificationCenter.h"
#include "ShowTipMessage.h"
#include "SkinTextField.h"
#include "TestSupport.h"

namespace {

using W = MAAttachedWindow;

// A fixed scale keeps the snapping to pixels, and so the expected numbers, independent of the
// screen the tests run on.
constexpr qreal kScale = 1.0;

// The arrow's tip: the outline point farthest out on the arrow's edge.
QPointF arrowTip(const QPainterPath& path, int side) {
  // Needs a path with at least one element. Control points of curves count as elements too, so the
  // answer is the tip only while the arrow reaches farther out than the rounded corners.
  QPointF best = path.elementAt(0);
  auto further = [side](const QPointF& a, const QPointF& b) {
    switch (side) {
      case W::MAPositionBottom:
      case W::MAPositionBottomLeft:
      case W::MAPositionBottomRight:
        // Path coordinates grow upwards: for a bubble below the point, the arrow's tip has the
        // largest y.
        return a.y() > b.y();
      case W::MAPositionTop:
      case W::MAPositionTopLeft:
      case W::MAPositionTopRight:
        return a.y() < b.y();
      case W::MAPositionLeft:
      case W::MAPositionLeftTop:
      case W::MAPositionLeftBottom:
        return a.x() > b.x();
      default:
        // Covers the three sides to the right of the point, whose arrow leaves through the left
        // edge.
        return a.x() < b.x();
    }
  };
  for (int i = 1; i < path.elementCount(); ++i) {
    const QPointF p = path.elementAt(i);
    if (further(p, best)) best = p;
  }
  return best;
}

// fromRgba keeps the alpha, which the plain QColor constructor from a QRgb value drops; the
// transparency checks depend on it.
QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

// Shows `window` at `geometry` on the screen; true once it is exposed.
bool showAt(QWidget& window, const QRect& geometry) {
  window.setGeometry(geometry);
  window.show();
  return QTest::qWaitForWindowExposed(&window);
}

// A view that paints nothing, so the bubble shows through it.
std::unique_ptr<QWidget> plainView(int w, int h) {
  // Handed out as a unique_ptr, then released into initWithView, where the window becomes the
  // view's parent and takes over its lifetime.
  auto v = std::make_unique<QWidget>();
  v->resize(w, h);
  return v;
}

TEST(AttachedWindowGeometryTest, ViewBelowAPointTouchesItWithItsArrow) {
  const W::Metrics m;  // margin 2, arrow 16 x 20, radius 8
  const QPointF p(300, 400);
  // The width is 100 + 2 * 2 = 104 and the height 40 + 2 * 2 + 16 = 60. Centred below (300, 400),
  // the window starts at 300 - 52 = 248 and 400 - 60 = 340.
  const W::Geometry g = W::geometryFor(QSizeF(100, 40), p, W::MAPositionBottom, 0, m, kScale);
  EXPECT_EQ(g.frame, QRectF(248, 340, 104, 60));
  EXPECT_EQ(g.viewFrame, QRectF(2, 2, 100, 40));
  // The window's top edge is the point; the tip is the topmost outline
  // point, on the pixel row just under it, right under the point.
  const QPointF tip =
      arrowTip(W::bubblePath(g.viewFrame, W::MAPositionBottom, m, kScale), W::MAPositionBottom);
  EXPECT_EQ(g.frame.y() + g.frame.height(), p.y());
  EXPECT_EQ(tip + g.frame.topLeft(), QPointF(300, 399));
  // Nothing of the outline leaves the window.
  const QRectF bounds = W::bubblePath(g.viewFrame, W::MAPositionBottom, m, kScale).boundingRect();
  // Anything outside the window would be clipped when painted, most visibly the arrow's tip.
  EXPECT_TRUE(QRectF(QPointF(0, 0), g.frame.size()).contains(bounds));
}

// One row of the position table. The frame is in upward screen coordinates, the view's origin is
// relative to that frame.
struct OriginCase {
  int side;
  QRectF frame;
  QPointF viewOrigin;
  QPointF tipOffset;  // where the tip lies from the point: the distance out along the arrow
};

TEST(AttachedWindowGeometryTest, TwelvePositionsPlaceTheWindowAndTheArrowTipOnThePoint) {
  const W::Metrics m;
  const QPointF p(500, 300);
  // Left, for example, gives x = 500 - 5 - 120 = 375 and y = 300 - 22 = 278. LeftTop puts the
  // arrow 18 from the lower edge, 300 - 18 = 282, and LeftBottom 18 from the upper one, 300 - (44
  // - 18) = 274.
  const qreal d = 5;
  // View 100 x 40: 120 x 44 beside the point, 104 x 60 above or below;
  // arrow inset 20/2 + 8 = 18.
  const OriginCase cases[] = {
      {W::MAPositionLeft, {375, 278, 120, 44}, {2, 2}, {-d, 0}},
      {W::MAPositionBottom, {448, 235, 104, 60}, {2, 2}, {0, -d}},
      {W::MAPositionRight, {505, 278, 120, 44}, {18, 2}, {d, 0}},
      {W::MAPositionTop, {448, 305, 104, 60}, {2, 18}, {0, d}},
      {W::MAPositionLeftTop, {375, 282, 120, 44}, {2, 2}, {-d, 0}},
      {W::MAPositionLeftBottom, {375, 274, 120, 44}, {2, 2}, {-d, 0}},
      {W::MAPositionRightTop, {505, 282, 120, 44}, {18, 2}, {d, 0}},
      {W::MAPositionRightBottom, {505, 274, 120, 44}, {18, 2}, {d, 0}},
      {W::MAPositionTopLeft, {414, 305, 104, 60}, {2, 18}, {0, d}},
      {W::MAPositionTopRight, {482, 305, 104, 60}, {2, 18}, {0, d}},
      {W::MAPositionBottomLeft, {414, 235, 104, 60}, {2, 2}, {0, -d}},
      {W::MAPositionBottomRight, {482, 235, 104, 60}, {2, 2}, {0, -d}},
  };
  // Each position runs twice, with and without a rounded corner next to the arrow, because that
  // setting changes the inset.
  for (bool round : {true, false}) {
    W::Metrics metrics = m;
    metrics.drawsRoundCornerBesideArrow = round;
    for (const OriginCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "side " << c.side << (round ? " round" : " square"));
      const W::Geometry g = W::geometryFor(QSizeF(100, 40), p, c.side, d, metrics, kScale);
      QRectF want = c.frame;
      // Square corners beside the arrow take the radius out of the inset.
      if (!round && c.side >= W::MAPositionLeftTop) {
        // The inset drops from 18 to 10, the radius of 8 less. LeftTop then starts at 300 - 10 =
        // 290, which is 282 + 8.
        const qreal shift = 8;
        switch (c.side) {
          case W::MAPositionLeftTop:
          case W::MAPositionRightTop:
            want.translate(0, shift);
            break;
          case W::MAPositionLeftBottom:
          case W::MAPositionRightBottom:
            want.translate(0, -shift);
            break;
          case W::MAPositionTopLeft:
          case W::MAPositionBottomLeft:
            want.translate(-shift, 0);
            break;
          default:
            // Only TopRight and BottomRight get here, and both move right.
            want.translate(shift, 0);
            break;
        }
      }
      // Frame and outline are computed by separate functions. The frame must match exactly, while
      // the tip may be a pixel off because the outline is drawn just inside the window's edge.
      EXPECT_EQ(g.frame, want);
      EXPECT_EQ(g.viewFrame.topLeft(), c.viewOrigin);
      // The outline's tip agrees with the origin table to within a pixel.
      const QPointF tip =
          arrowTip(W::bubblePath(g.viewFrame, c.side, metrics, kScale), c.side) + g.frame.topLeft();
      const QPointF want_tip = p + c.tipOffset;
      EXPECT_LE(std::abs(tip.x() - want_tip.x()), 1.0) << tip.x() << " vs " << want_tip.x();
      EXPECT_LE(std::abs(tip.y() - want_tip.y()), 1.0) << tip.y() << " vs " << want_tip.y();
    }
  }
}

TEST(AttachedWindowGeometryTest, WithoutArrowTheOutlineStaysOnTheContentRectangle) {
  W::Metrics m;
  m.hasArrow = false;
  const QRectF view(2, 18, 100, 40);
  // The view spans 2 to 102 and 18 to 58. The margin of 2 widens that to 0 to 104 and 16 to 60,
  // and the snapped outline ends one pixel inside.
  const QRectF content = W::contentRect(view, m, kScale);
  EXPECT_EQ(content, QRectF(QPointF(1, 17), QPointF(103, 59)));  // snapped inside the margin
  // The side is still passed, but without an arrow it adds nothing to the outline.
  EXPECT_EQ(W::bubblePath(view, W::MAPositionTop, m, kScale).boundingRect(), content);
}

// Input and expected side for one automatic choice. The screen and parent rectangles have their
// origin at the lower left, so a small y means near the bottom.
struct AutoCase {
  const char* label;
  QRectF screen;
  QRectF parent;  // null: no parent window
  QPointF point;
  int want;
};

TEST(AttachedWindowGeometryTest, AutomaticSideFitsTheScreenAndLeansAwayFromTheParent) {
  const W::Metrics m;
  const QRectF screen(0, 0, 800, 600);
  // Below is tried first and needs 60 under the point, then right and left with 120 beside it,
  // then above; if none fits, below is used anyway. At (780, 30) below lacks room, right would end
  // at 900, and left starts at 660. A parent then shifts the bubble along its edge: centred at x
  // 400 it spans 348 to 452, past a parent ending at 420, while leaning left it spans 314 to 418.
  const AutoCase cases[] = {
      {"room below", screen, {}, {400, 300}, W::MAPositionBottom},
      {"near the screen's bottom: right", screen, {}, {100, 30}, W::MAPositionRight},
      {"bottom right corner: left", screen, {}, {780, 30}, W::MAPositionLeft},
      {"narrow and low screen: above", {0, 0, 150, 600}, {}, {75, 20}, W::MAPositionTop},
      {"nothing fits: below", {0, 0, 150, 70}, {}, {75, 20}, W::MAPositionBottom},
      {"parent left of the bubble's middle: below to the right",
       screen,
       {380, 0, 300, 500},
       {400, 300},
       W::MAPositionBottomRight},
      {"parent ends under the bubble: below to the left",
       screen,
       {0, 0, 420, 500},
       {400, 300},
       W::MAPositionBottomLeft},
      {"parent's bottom above the bubble's: right, rising",
       screen,
       {50, 20, 400, 300},
       {100, 30},
       W::MAPositionRightTop},
      {"parent's top under the bubble's: right, hanging",
       screen,
       {0, 0, 400, 60},
       {100, 50},
       W::MAPositionRightBottom},
  };
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(W::automaticSide(QSizeF(100, 40), c.point, 0, c.screen, c.parent, m, kScale), c.want);
  }
}

// The limits depend on each other through the view's smaller dimension, so the metrics passed in
// must already hold the other values in force.
TEST(AttachedWindowGeometryTest, SetterLimitsKeepTheArrowOnItsEdge) {
  W::Metrics m;  // margin 2, base 20, radius 8
  const QSizeF lowView(100, 20);
  // A radius of 100 on a 20-high view leaves room for the arrow base:
  // 2 * 2 + 20 = 24 = 2 * radius + base.
  EXPECT_EQ(W::clampCornerRadius(100, m, lowView), 2);
  // The limited radius goes back into the metrics first: with it, 24 - 2 * 2 = 20 is left for the
  // base, so both limits agree.
  m.cornerRadius = 2;
  EXPECT_EQ(W::clampArrowBaseWidth(20, m, lowView), 20);
  EXPECT_EQ(W::clampArrowBaseWidth(100, m, lowView), 20);
  m.drawsRoundCornerBesideArrow = false;
  // With a square corner beside the arrow, only one radius is taken off: 24 - 2 = 22.
  EXPECT_EQ(W::clampArrowBaseWidth(100, m, lowView), 22);
  EXPECT_EQ(W::clampCornerRadius(-4, m, lowView), 0);
  EXPECT_EQ(W::clampArrowBaseWidth(40, m, QSizeF(0, 0)), 2);  // 2 * 2 + 0 - 2
  m.drawsRoundCornerBesideArrow = true;
  EXPECT_EQ(W::clampArrowBaseWidth(40, m, QSizeF(0, 0)), 0);  // never negative
  EXPECT_EQ(W::clampBorderWidth(10, 2), 2);
  EXPECT_EQ(W::clampViewMargin(-3), 0);
}

class AttachedWindowTest : public ::testing::Test {
 protected:
  // The line at which y is flipped: a Qt y equals this value minus the upward one.
  qreal line() const { return W::screenFlipLine(); }
};

TEST_F(AttachedWindowTest, NoViewNoWindow) {
  // A missing view yields a null pointer, not an empty window, so callers have to check the
  // result.
  EXPECT_EQ(W::initWithView(nullptr, QPointF(10, 10)), nullptr);
}

TEST_F(AttachedWindowTest, PlacesItselfOnTheScreenInQtCoordinates) {
  auto view = plainView(100, 40);
  // The raw pointer is kept because ownership passes to the window in the next statement.
  QWidget* v = view.get();
  auto w = W::initWithView(view.release(), QPointF(300, 400), W::MAPositionBottom);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(v->parentWidget(), w.get());
  EXPECT_EQ(w->bubbleFrame(), QRectF(248, 340, 104, 60));
  // The frame's upper edge is 340 + 60 = 400 upwards, and that edge becomes the top in Qt's
  // coordinates.
  EXPECT_EQ(w->geometry(), QRect(248, int(line()) - 400, 104, 60));
  // The view sits 2 in from the left and 18 down from the top (arrow above).
  EXPECT_EQ(v->geometry(), QRect(2, 18, 100, 40));
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(AttachedWindowTest, AutomaticSideIsChosenOnCreationFromTheScreen) {
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  // 30 above the bottom of the screen, in upward screen coordinates.
  const QPointF nearBottom(avail.x() + 100, line() - (avail.y() + avail.height()) + 30);
  // No side is given, so it is chosen here: below needs 60 and only 30 are left, while 120 to the
  // right fits.
  auto w = W::initWithView(plainView(100, 40).release(), nearBottom, 0.0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->side(), W::MAPositionRight);
  // setPointSide with the automatic value chooses again.
  w->setPointSide(QPointF(avail.x() + 400, line() - avail.y() - 300), W::MAPositionAutomatic);
  // The new point lies 300 under the top of the available area, so this needs a screen with at
  // least 360 of usable height.
  EXPECT_EQ(w->side(), W::MAPositionBottom);
}

TEST_F(AttachedWindowTest, RadiusAndMarginSettersClampAndPlaceAgain) {
  auto w = W::initWithView(plainView(100, 20).release(), QPointF(300, 300), W::MAPositionBottom);
  // The view is only 20 high, so the radius is cut to (4 + 20 - 20) / 2 = 2 and the arrow base
  // stays as it was.
  w->setCornerRadius(100);
  EXPECT_EQ(w->cornerRadius(), 2);
  EXPECT_EQ(w->arrowBaseWidth(), 20);
  w->setBorderWidth(10);
  EXPECT_EQ(w->borderWidth(), 2);  // never wider than the margin
  w->setViewMargin(10);
  // 100 + 2 * 10 wide, and 20 + 2 * 10 + 16 high.
  EXPECT_EQ(w->geometry().size(), QSize(120, 56));  // placed again with the new margin
  w->setViewMargin(-3);
  // A smaller margin also tightens the other limits, so the margin setter has to clamp the radius
  // again, as the next check shows.
  EXPECT_EQ(w->viewMargin(), 0);
  EXPECT_EQ(w->cornerRadius(), 0);  // (0 + 20 - 20) / 2
  EXPECT_EQ(w->geometry().size(), QSize(100, 36));
}

TEST_F(AttachedWindowTest, FollowsItsParentWindowWhenItMovesOrResizes) {
  QWidget parent;
  ASSERT_TRUE(showAt(parent, QRect(100, 100, 400, 300)));
  // 150 up from the parent's bottom edge.
  auto w = W::initWithView(plainView(100, 40).release(), QPointF(200, 150), &parent,
                           W::MAPositionBottom, 0.0);
  // 150 up from the bottom of a 300-high parent is also 150 down from its top, so the same pair of
  // numbers serves in both directions.
  const QPoint anchor = parent.mapToGlobal(QPoint(200, 150));
  EXPECT_EQ(w->geometry(), QRect(anchor.x() - 52, anchor.y(), 104, 60));

  const QRect before = w->geometry();
  parent.move(parent.pos() + QPoint(50, 30));
  // Move and resize events may arrive later than the call, so the test waits for the bubble to
  // change before comparing.
  ASSERT_TRUE(testsupport::waitFor([&] { return w->geometry() != before; }));
  EXPECT_EQ(w->geometry(), before.translated(50, 30));

  // The point is measured from the bottom edge: a taller parent carries it down.
  const QRect moved = w->geometry();
  parent.resize(400, 320);
  ASSERT_TRUE(testsupport::waitFor([&] { return w->geometry() != moved; }));
  // Growing by 20 lowers the parent's bottom edge by 20, and the bubble goes with it although the
  // parent's top stays put.
  EXPECT_EQ(w->geometry(), moved.translated(0, 20));
}

TEST_F(AttachedWindowTest, EscapePostsResignKeyAndLeavesTheWindowOpen) {
  auto w = W::initWithView(plainView(60, 30).release(), QPointF(300, 300), W::MAPositionTop);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  int posted = 0;
  QObject* sender = nullptr;
  auto& center = platform::NotificationCenter::defaultCenter();
  // The callback refers to local variables, so the observer is removed before they go out of
  // scope.
  const quint64 token = center.addObserver(this, QString::fromLatin1(W::kResignKeyNotification),
                                           [&](const platform::Notification& n) {
                                             ++posted;
                                             sender = n.object.value<QObject*>();
                                           });
  QTest::keyClick(w.get(), Qt::Key_Escape);
  center.removeObserver(token);
  EXPECT_EQ(posted, 1);
  // The notification carries the window as its object, which lets observers tell one bubble from
  // another.
  EXPECT_EQ(sender, w.get());
  EXPECT_TRUE(w->isVisible());
}

TEST_F(AttachedWindowTest, CloseGoesToTheParentWindow) {
  QWidget parent;
  ASSERT_TRUE(showAt(parent, QRect(100, 100, 300, 200)));
  // Declared after the parent and so destroyed before it, which keeps the parent alive for as long
  // as the bubble refers to it.
  auto w = W::initWithView(plainView(60, 30).release(), QPointF(100, 100), &parent,
                           W::MAPositionTop, 0.0);
  w->show();
  // The request is passed on: the parent closes, while the bubble itself stays visible.
  w->performClose();
  EXPECT_FALSE(parent.isVisible());
  EXPECT_TRUE(w->isVisible());
}

TEST_F(AttachedWindowTest, PaintsTheBubbleWithItsBorderAndLeavesTheRestClear) {
  auto w = W::initWithView(plainView(100, 40).release(), QPointF(300, 400), W::MAPositionBottom);
  w->setBackgroundColor(QColor(20, 40, 200));
  w->setBorderColor(QColor(250, 250, 0));
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  // The image counts y downwards, so the arrow's strip is the top 16 rows and the content starts
  // below it.
  const QImage img = w->grab().toImage();
  ASSERT_EQ(img.size(), QSize(104, 60));
  EXPECT_EQ(px(img, 0, 59).alpha(), 0);             // outside the rounded corner
  EXPECT_EQ(px(img, 5, 5).alpha(), 0);              // beside the arrow
  EXPECT_EQ(px(img, 52, 12), QColor(20, 40, 200));  // in the arrow
  EXPECT_EQ(px(img, 30, 40), QColor(20, 40, 200));  // behind the view
  EXPECT_EQ(px(img, 2, 40), QColor(250, 250, 0));   // the border inside the left edge
  // Arrow gone: the strip above the content is clear.
  w->setHasArrow(false);
  // Column 52 was inside the arrow before, so a clear pixel there shows that the setter led to a
  // repaint without it.
  const QImage flat = w->grab().toImage();
  EXPECT_EQ(px(flat, 52, 8).alpha(), 0);
}

// --- the shared tip bubble ---------------------------------------------------

TEST(ShowTipMessageTest, SharedAndMadeOnFirstUse) {
  // Each call returns the same object, so tests must not assume a fresh bubble.
  EXPECT_EQ(ShowTipMessage::share(), ShowTipMessage::share());
  ASSERT_NE(ShowTipMessage::share()->tipTextField(), nullptr);
  EXPECT_FALSE(ShowTipMessage::share()->tipTextField()->isEnabled());
  EXPECT_EQ(ShowTipMessage::share()->tipTextField()->font().pixelSize(), 12);
}

TEST(ShowTipMessageTest, TextAtAPointHangsBelowItAndReads) {
  QWidget host;
  ASSERT_TRUE(showAt(host, QRect(50, 60, 300, 200)));
  ShowTipMessage* tip = ShowTipMessage::share();
  tip->showTipWithStringPoint(QStringLiteral("Crop"), QPointF(100, 50), &host);
  MAAttachedWindow* w = tip->tipWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible());
  EXPECT_EQ(w->side(), W::MAPositionBottom);
  EXPECT_EQ(w->tipView(), tip->tipTextField());
  EXPECT_EQ(tip->tipTextField()->text(), QStringLiteral("Crop"));
  // The tip must not take the focus from the window it explains.
  EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));

  // The field is the text's size + (12, 6); the bubble adds the margin of 2
  // and the arrow of 6, and hangs 10 under the point, centred on it.
  const QSize field = tip->tipTextField()->size();
  const qreal textWidth =
      QFontMetricsF(tip->tipTextField()->font()).horizontalAdvance(QStringLiteral("Crop"));
  EXPECT_NEAR(field.width(), textWidth + 12, 1.0);
  // The tip uses a shorter arrow than the default metrics, 6 instead of 16.
  EXPECT_EQ(w->geometry().size(), QSize(field.width() + 4, field.height() + 4 + 6));
  // The point is given upwards from the host's bottom edge, so 50 becomes 200 - 50 = 150 from the
  // top.
  const QPoint anchor = host.mapToGlobal(QPoint(100, 200 - 50));
  EXPECT_EQ(w->geometry().top(), anchor.y() + 10);
  EXPECT_LE(std::abs(w->geometry().center().x() - anchor.x()), 1);

  // Dark text on the white bubble.
  const QImage img = w->grab().toImage();
  // Counting dark, opaque pixels shows that text was drawn without depending on how a font renders
  // it.
  int dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 160 && qAlpha(img.pixel(x, y)) == 255) ++dark;
  EXPECT_GT(dark, 5);

  tip->closeTipWindow();
  // The window object still exists after closing, so it can be asked for its state.
  EXPECT_FALSE(w->isVisible());
}

TEST(ShowTipMessageTest, UnderAControlAndWithAViewOfItsOwn) {
  QWidget host;
  // A child on the stack has to be declared after its parent: it is destroyed first and takes
  // itself out of the host, which would otherwise delete it.
  QWidget control(&host);
  control.setGeometry(40, 30, 80, 24);
  ASSERT_TRUE(showAt(host, QRect(40, 40, 300, 200)));
  ShowTipMessage* tip = ShowTipMessage::share();

  // Measured 50 wide: a longer text wraps into a taller field.
  tip->showTipWithStringSendControl(QStringLiteral("Rotate the video clockwise"), &control);
  MAAttachedWindow* w = tip->tipWindow();
  ASSERT_TRUE(w && w->isVisible());
  // The middle of the control's bottom edge, from its size of 80 x 24.
  const QPoint under = control.mapToGlobal(QPoint(40, 24));
  EXPECT_EQ(w->geometry().top(), under.y() + 10);
  EXPECT_LE(std::abs(w->geometry().center().x() - under.x()), 1);
  EXPECT_LE(tip->tipTextField()->width(), 50 + 12);
  EXPECT_GT(tip->tipTextField()->height(), QFontMetrics(tip->tipTextField()->font()).height() + 6);

  auto* view = new QWidget;
  view->resize(120, 30);
  // Turns null when the view is deleted, which makes the deletion visible to the test.
  QPointer<QWidget> guard(view);
  tip->showTipWithView(view, &control);
  EXPECT_EQ(w->tipView(), view);
  // A view of its own gets no text padding: 120 + 4 wide, and 30 + 4 + 6 high.
  EXPECT_EQ(w->geometry().size(), QSize(124, 40));
  EXPECT_FALSE(tip->tipTextField()->isVisible());

  // A text replaces the view, which the bubble then deletes.
  tip->showTipWithStringPoint(QStringLiteral("Trim"), QPointF(10, 10), &host);
  // A deferred deletion normally waits for the event loop, so it is delivered by hand before the
  // guard is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  // Unlike a caller's view, the text field outlives being replaced and is used again.
  EXPECT_TRUE(tip->tipTextField()->isVisible());
  tip->closeTipWindow();
}

}  // namespace
