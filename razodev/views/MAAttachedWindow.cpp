/*
 * Shows a view inside a speech-bubble window whose arrow points at an anchor, optionally following
 * a parent window. The static functions do the arithmetic: automaticSide picks a placement,
 * geometryFor sizes and positions the frame, and bubblePath outlines it. All of them work with y
 * growing upwards, and the window code flips the results to Qt's top-down coordinates just before
 * using them. Setters for the shape clamp their values and go through redisplay, which stores
 * frame_ and viewFrame_; paintEvent then draws from that stored state. A side names where the
 * bubble lies, so its arrow is on the opposite edge.
 */
#include "MAAttachedWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "NotificationCenter.h"

namespace {

// The twelve fixed placements are 0 to 11; the constructor and setPointSide replace other values
// with an automatic choice.
bool validSide(int side) { return side >= 0 && side <= 11; }

// Qt rectangle for a frame given in floating point: the origin rounded, the
// size rounded up, so the bubble is never cut.
QRect pixelRect(const QRectF& r) {
  // The 1e-9 absorbs floating-point noise, so a width of 100.0000000001 stays 100 instead of
  // becoming 101.
  return QRect(qRound(r.x()), qRound(r.y()), int(std::ceil(r.width() - 1e-9)),
               int(std::ceil(r.height() - 1e-9)));
}

// A quarter arc, clockwise in y-up coordinates, starting at the math angle
// `fromDeg` around `center`. A radius of 0 is a square corner.
void quarterArc(QPainterPath& path, const QPointF& center, qreal radius, qreal fromDeg) {
  // With no radius the centre coincides with the corner itself, so a line to it completes the
  // edge.
  if (radius <= 0) {
    path.lineTo(center);
    return;
  }
  // QPainterPath angles run against the y axis; negating them gives the
  // math angle in these upward coordinates, and a positive sweep turns
  // clockwise here.
  path.arcTo(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius), -fromDeg,
             90);
}

}  // namespace

// Distance along the edge from the bubble's near corner to the arrow tip in the off-centre
// placements. A base of 20 and a radius of 8 give 18, or 10 when the corner beside the arrow is
// square. geometryFor and automaticSide both rely on it, so it must match where bubblePath puts
// the arrow.
qreal MAAttachedWindow::arrowInset(const Metrics& m, qreal scale) {
  return (m.arrowBaseWidth * 0.5 + (m.drawsRoundCornerBesideArrow ? m.cornerRadius : 0)) * scale;
}

MAAttachedWindow::Geometry MAAttachedWindow::geometryFor(const QSizeF& viewSize,
                                                         const QPointF& anchor, int side,
                                                         qreal distance, const Metrics& m,
                                                         qreal scale) {
  // Example at scale 1: a 100 x 40 view, margin 5, arrow 10, distance 2, anchor (200, 300), below.
  // The frame is 110 x 60 with its origin at (145, 238), so its top edge lies at 298, 2 under the
  // anchor.
  const qreal margin = m.viewMargin * scale;
  const qreal arrow = m.arrowHeight * scale;
  qreal w = viewSize.width() + 2 * margin;
  qreal h = viewSize.height() + 2 * margin;
  QPointF viewOrigin(margin, margin);
  // The arrow adds its height on one axis only. The view moves along just for arrows on the left
  // or bottom edge, because the frame's origin is its bottom-left corner.
  switch (side) {
    case MAPositionLeft:
    case MAPositionLeftTop:
    case MAPositionLeftBottom:
      w += arrow;
      break;
    case MAPositionRight:
    case MAPositionRightTop:
    case MAPositionRightBottom:
      w += arrow;
      viewOrigin.rx() += arrow;
      break;
    case MAPositionBottom:
    case MAPositionBottomLeft:
    case MAPositionBottomRight:
      h += arrow;
      break;
    case MAPositionTop:
    case MAPositionTopLeft:
    case MAPositionTopRight:
      h += arrow;
      viewOrigin.ry() += arrow;
      break;
    default:
      break;
  }
  const qreal i = arrowInset(m, scale);
  const qreal px = anchor.x(), py = anchor.y(), d = distance;
  QPointF origin(px, py);
  switch (side) {
    case MAPositionLeft:
      origin = {px - w - d, py - h / 2};
      break;
    case MAPositionBottom:
      origin = {px - w / 2, py - h - d};
      break;
    case MAPositionRight:
      origin = {px + d, py - h / 2};
      break;
    case MAPositionTop:
      origin = {px - w / 2, py + d};
      break;
    // From here on the arrow sits near a corner. The second word of the name tells which way the
    // bubble extends: for LeftTop the frame starts i below the anchor and rises from there.
    case MAPositionLeftTop:
      origin = {px - w - d, py - i};
      break;
    case MAPositionLeftBottom:
      origin = {px - w - d, py - (h - i)};
      break;
    case MAPositionRightTop:
      origin = {px + d, py - i};
      break;
    case MAPositionRightBottom:
      origin = {px + d, py - (h - i)};
      break;
    case MAPositionTopLeft:
      origin = {px - (w - i), py + d};
      break;
    case MAPositionTopRight:
      origin = {px - i, py + d};
      break;
    case MAPositionBottomLeft:
      origin = {px - (w - i), py - h - d};
      break;
    case MAPositionBottomRight:
      origin = {px - i, py - h - d};
      break;
    default:
      break;
  }
  // The frame is in screen coordinates, the view's rectangle relative to the frame's bottom-left
  // corner.
  return Geometry{QRectF(origin, QSizeF(w, h)), QRectF(viewOrigin, viewSize)};
}

int MAAttachedWindow::automaticSide(const QSizeF& viewSize, const QPointF& p, qreal distance,
                                    const QRectF& screen, const QRectF& parentFrame,
                                    const Metrics& m, qreal scale) {
  const qreal margin = m.viewMargin * scale;
  const qreal w = viewSize.width() + 2 * margin;
  const qreal h = viewSize.height() + 2 * margin;
  // Room needed between the anchor and the bubble's body, on whichever side it goes.
  const qreal gap = m.arrowHeight * scale + distance;
  const qreal sx = screen.x(), sy = screen.y(), sw = screen.width(), sh = screen.height();

  // Sides are tried in the order below, right, left, above, and the first that fits wins. Below is
  // also the fallback when none has room.
  int side = MAPositionBottom;
  if (sy <= p.y() - h - gap)
    side = MAPositionBottom;
  else if (p.x() + w + gap < sx + sw)
    side = MAPositionRight;
  else if (sx <= p.x() - w - gap)
    side = MAPositionLeft;
  else if (sy + sh > p.y() + h + gap)
    side = MAPositionTop;

  // Move the bubble along its edge, towards where the parent window leaves
  // room, as long as the screen holds it.
  const QRectF f = parentFrame.isNull() ? screen : parentFrame;
  // The body is centred on the anchor until one of the tests below moves it.
  const qreal i = arrowInset(m, scale);
  if (side == MAPositionBottom || side == MAPositionTop) {
    // Example with a width of 110, an inset of 18, the parent's left edge at 0 and the anchor at x
    // = 30: centred, the bubble would start at -25, so it moves right and spans 12 to 122,
    // provided the screen's right edge lies beyond 122.
    if (f.left() > p.x() - w / 2 && sx + sw > p.x() + w - i)
      side = side == MAPositionBottom ? MAPositionBottomRight : MAPositionTopRight;
    else if (p.x() + w / 2 >= f.right() && p.x() - w + i >= sx)
      side = side == MAPositionBottom ? MAPositionBottomLeft : MAPositionTopLeft;
  } else {
    // Bubble coordinates: a rectangle's y is its bottom edge.
    const qreal fBottom = f.y(), fTop = f.y() + f.height();
    // The same two tests turned upright: extend upwards when the centred bubble would drop below
    // the parent, downwards when it would reach its top.
    if (fBottom > p.y() - h / 2 && sy + sh > p.y() + h - i)
      side = side == MAPositionRight ? MAPositionRightTop : MAPositionLeftTop;
    else if (p.y() - h + i >= sy && p.y() + h / 2 >= fTop)
      side = side == MAPositionRight ? MAPositionRightBottom : MAPositionLeftBottom;
  }
  return side;
}

// The bubble's body without the arrow: the view plus its margin, pulled in to whole numbers. At
// scale 1 a view at (5, 5) of 100 x 40 with margin 5 gives (1, 1) to (109, 49), which leaves a rim
// for the smoothed outline.
QRectF MAAttachedWindow::contentRect(const QRectF& viewFrame, const Metrics& m, qreal scale) {
  const qreal margin = m.viewMargin * scale;
  const QRectF c = viewFrame.adjusted(-margin, -margin, margin, margin);
  const qreal minX = std::ceil(c.left() * scale + 0.5);
  const qreal minY = std::ceil(c.top() * scale + 0.5);  // bottom edge (y up)
  const qreal maxX = std::floor((c.left() + c.width()) * scale - 0.5);
  const qreal maxY = std::floor((c.top() + c.height()) * scale - 0.5);
  return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

QPainterPath MAAttachedWindow::bubblePath(const QRectF& viewFrame, int side, const Metrics& m,
                                          qreal scale) {
  // The outline runs clockwise from the top-left corner, edge by edge, and each edge inserts the
  // arrow if it faces the anchor. Reordering the pieces would make the outline cross itself.
  const QRectF c = contentRect(viewFrame, m, scale);
  const qreal minX = c.left(), maxX = c.left() + c.width();
  const qreal minY = c.top(), maxY = c.top() + c.height();
  const qreal midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
  const qreal r = m.cornerRadius * scale;
  const qreal base = m.arrowBaseWidth * scale;
  const qreal tip = m.arrowHeight * scale;
  const bool arrow = m.hasArrow;

  // Corners beside the arrow may be square.
  auto square = [&](int a, int b) {
    return !m.drawsRoundCornerBesideArrow && (side == a || side == b);
  };
  // Each corner lists the two placements whose arrow touches it. The top-left one, for example,
  // adjoins an arrow high on the left edge or far left on the top edge.
  const qreal rTL = square(MAPositionRightBottom, MAPositionBottomRight) ? 0 : r;
  const qreal rTR = square(MAPositionLeftBottom, MAPositionBottomLeft) ? 0 : r;
  const qreal rBR = square(MAPositionLeftTop, MAPositionTopLeft) ? 0 : r;
  const qreal rBL = square(MAPositionRightTop, MAPositionTopRight) ? 0 : r;

  QPainterPath path;
  path.moveTo(minX + rTL, maxY);

  // Top edge, left to right; the arrow points up.
  if (arrow &&
      (side == MAPositionBottom || side == MAPositionBottomLeft || side == MAPositionBottomRight)) {
    // For an edge from 1 to 109 and a base of 20, the centred arrow starts at 45 with its tip at
    // 55. In the off-centre cases it starts or ends exactly where the corner does.
    const qreal start = side == MAPositionBottom        ? midX - base / 2
                        : side == MAPositionBottomRight ? minX + rTL
                                                        : maxX - rTR - base;
    path.lineTo(start, maxY);
    path.lineTo(start + base / 2, maxY + tip);
    path.lineTo(start + base, maxY);
  }
  path.lineTo(maxX - rTR, maxY);
  quarterArc(path, QPointF(maxX - rTR, maxY - rTR), rTR, 90);

  // Right edge, top to bottom; the arrow points right.
  if (arrow &&
      (side == MAPositionLeft || side == MAPositionLeftBottom || side == MAPositionLeftTop)) {
    // This edge is walked downwards, so start is the arrow's upper end and the base is subtracted.
    const qreal start = side == MAPositionLeft         ? midY + base / 2
                        : side == MAPositionLeftBottom ? maxY - rTR
                                                       : minY + rBR + base;
    path.lineTo(maxX, start);
    path.lineTo(maxX + tip, start - base / 2);
    path.lineTo(maxX, start - base);
  }
  path.lineTo(maxX, minY + rBR);
  quarterArc(path, QPointF(maxX - rBR, minY + rBR), rBR, 0);

  // Bottom edge, right to left; the arrow points down.
  if (arrow && (side == MAPositionTop || side == MAPositionTopLeft || side == MAPositionTopRight)) {
    // Walked leftwards, so start is the arrow's right end.
    const qreal start = side == MAPositionTop       ? midX + base / 2
                        : side == MAPositionTopLeft ? maxX - rBR
                                                    : minX + rBL + base;
    path.lineTo(start, minY);
    path.lineTo(start - base / 2, minY - tip);
    path.lineTo(start - base, minY);
  }
  path.lineTo(minX + rBL, minY);
  quarterArc(path, QPointF(minX + rBL, minY + rBL), rBL, -90);

  // Left edge, bottom to top; the arrow points left.
  if (arrow &&
      (side == MAPositionRight || side == MAPositionRightTop || side == MAPositionRightBottom)) {
    // Walked upwards, so start is the arrow's lower end and the base is added.
    const qreal start = side == MAPositionRight      ? midY - base / 2
                        : side == MAPositionRightTop ? minY + rBL
                                                     : maxY - rTL - base;
    path.lineTo(minX, start);
    path.lineTo(minX - tip, start + base / 2);
    path.lineTo(minX, start + base);
  }
  path.lineTo(minX, maxY - rTL);
  quarterArc(path, QPointF(minX + rTL, maxY - rTL), rTL, 180);
  // Closing joins the last corner to the first point, so the border stroke has no open ends there.
  path.closeSubpath();
  return path;
}

// Keeps the border no wider than the margin around the view. A negative width passes through, and
// paintEvent then strokes nothing.
qreal MAAttachedWindow::clampBorderWidth(qreal width, qreal viewMargin) {
  return std::min(width, viewMargin);
}

qreal MAAttachedWindow::clampViewMargin(qreal margin) { return std::max<qreal>(margin, 0); }

// Two corners and the arrow base must fit on the body's shorter side. Margin 5, a shorter side of
// 40 and a base of 20 allow (10 + 40 - 20) / 2 = 15; a base longer than the side would give a
// negative limit, hence the floor of 0.
qreal MAAttachedWindow::clampCornerRadius(qreal radius, const Metrics& m, const QSizeF& size) {
  const qreal smaller = std::min(size.width(), size.height());
  const qreal most = (2 * m.viewMargin + smaller - m.arrowBaseWidth) / 2;
  return std::max<qreal>(std::min(radius, most), 0);
}

// The counterpart of clampCornerRadius, with the radius held fixed. Margin 5, a shorter side of 40
// and a radius of 8 allow 34 between two round corners, or 42 when the corner beside the arrow is
// square and takes no room.
qreal MAAttachedWindow::clampArrowBaseWidth(qreal width, const Metrics& m, const QSizeF& size) {
  const qreal smaller = std::min(size.width(), size.height());
  qreal most = 2 * m.viewMargin + smaller - m.cornerRadius;
  if (m.drawsRoundCornerBesideArrow) most -= m.cornerRadius;
  // A negative base would fold the arrow back over the edge.
  return std::max<qreal>(std::min(width, most), 0);
}

// The bottom edge of the primary screen in Qt coordinates, which is the zero line for upward y. It
// is read again on each call, so a changed screen layout counts from the next placement.
qreal MAAttachedWindow::screenFlipLine() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 0;
  const QRect g = screen->geometry();
  return g.y() + g.height();
}

// --- the window ---------------------------------------------------------------

std::unique_ptr<MAAttachedWindow> MAAttachedWindow::initWithView(QWidget* view,
                                                                 const QPointF& point,
                                                                 QWidget* window, int side,
                                                                 qreal distance) {
  // The shorter overloads all end here with no parent, an automatic side or a distance of 0 filled
  // in. This one test therefore covers them, and the constructor can use the view unchecked.
  if (!view) return nullptr;
  return std::unique_ptr<MAAttachedWindow>(
      new MAAttachedWindow(view, point, window, side, distance));
}

std::unique_ptr<MAAttachedWindow> MAAttachedWindow::initWithView(QWidget* view,
                                                                 const QPointF& point,
                                                                 QWidget* window, qreal distance) {
  return initWithView(view, point, window, MAPositionAutomatic, distance);
}

std::unique_ptr<MAAttachedWindow> MAAttachedWindow::initWithView(QWidget* view,
                                                                 const QPointF& point, int side,
                                                                 qreal distance) {
  return initWithView(view, point, nullptr, side, distance);
}

std::unique_ptr<MAAttachedWindow> MAAttachedWindow::initWithView(QWidget* view,
                                                                 const QPointF& point,
                                                                 qreal distance) {
  return initWithView(view, point, nullptr, MAPositionAutomatic, distance);
}

std::unique_ptr<MAAttachedWindow> MAAttachedWindow::initWithView(QWidget* view,
                                                                 const QPointF& point,
                                                                 QWidget* window) {
  return initWithView(view, point, window, MAPositionAutomatic, 0.0);
}

std::unique_ptr<MAAttachedWindow> MAAttachedWindow::initWithView(QWidget* view,
                                                                 const QPointF& point, int side) {
  return initWithView(view, point, nullptr, side, 0.0);
}

std::unique_ptr<MAAttachedWindow> MAAttachedWindow::initWithView(QWidget* view,
                                                                 const QPointF& point) {
  return initWithView(view, point, nullptr, MAPositionAutomatic, 0.0);
}

MAAttachedWindow::MAAttachedWindow(QWidget* view, const QPointF& point, QWidget* window, int side,
                                   qreal distance)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      view_(view),
      window_(window),
      point_(point),
      side_(side),
      distance_(distance) {
  // Lets the area of the window outside the bubble's outline show what is behind it.
  setAttribute(Qt::WA_TranslucentBackground);
  resize(view->size());
  viewFrame_ = QRectF(QPointF(0, 0), QSizeF(view->size()));
  // The view becomes a child, so Qt deletes it with this window unless it is given another parent
  // first. Reparenting also hides a widget, which is why show() follows.
  view->setParent(this);
  view->show();
  // The side has to be settled before redisplay, because the placement and the arrow both depend
  // on it.
  if (!validSide(side_)) side_ = chooseSide();
  redisplay();
  // Follow the parent window when it moves or resizes.
  if (window_) {
    // The top-level window is watched, as the parent given may be a widget inside it. The object
    // is remembered so that the destructor removes the filter from the same one.
    observed_ = window_->window();
    observed_->installEventFilter(this);
  }
}

MAAttachedWindow::~MAAttachedWindow() {
  if (observed_) observed_->removeEventFilter(this);
}

// The anchor in upward screen coordinates. Without a parent window the point is taken as such
// already; with one, a point at y = 250 in a window 300 high is first turned into y = 50 from its
// top.
QPointF MAAttachedWindow::anchorOnScreen() const {
  if (!window_) return point_;
  // Window coordinates grow upwards from the window's bottom edge.
  const QPointF local(point_.x(), window_->height() - point_.y());
  return flipPoint(window_->mapToGlobal(local), screenFlipLine());
}

// Prefers the parent's screen, so the bubble is fitted where the parent is shown. The available
// geometry leaves out areas such as task bars.
QRectF MAAttachedWindow::screenArea() const {
  QScreen* screen = window_ ? window_->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return QRectF();
  return flipRect(QRectF(screen->availableGeometry()), screenFlipLine());
}

// Includes the title bar and borders. The null rectangle returned without a parent makes
// automaticSide use the screen instead.
QRectF MAAttachedWindow::parentFrame() const {
  if (!window_) return QRectF();
  return flipRect(QRectF(window_->window()->frameGeometry()), screenFlipLine());
}

int MAAttachedWindow::chooseSide() const {
  // The last stored size stands in when there is no view any more.
  const QSizeF size = view_ ? QSizeF(view_->size()) : viewFrame_.size();
  return automaticSide(size, anchorOnScreen(), distance_, screenArea(), parentFrame(), metrics_,
                       scaleFactor());
}

void MAAttachedWindow::placeWindow() {
  const QSizeF size = view_ ? QSizeF(view_->size()) : viewFrame_.size();
  const Geometry g = geometryFor(size, anchorOnScreen(), side_, distance_, metrics_, scaleFactor());
  // Both rectangles are kept unflipped: paintEvent needs viewFrame_ in upward coordinates, and the
  // clamping setters use its size.
  frame_ = g.frame;
  viewFrame_ = g.viewFrame;
  setGeometry(pixelRect(flipRect(frame_, screenFlipLine())));
  // A view that has since moved to another parent is left alone. The flip uses the frame's own
  // height: a view at y = 5, 40 high, in a frame of 60 lands 15 from the top, under 10 of arrow
  // and 5 of margin.
  if (view_ && view_->parentWidget() == this)
    view_->setGeometry(pixelRect(flipRect(viewFrame_, frame_.height())));
}

void MAAttachedWindow::redisplay() {
  // Changing the geometry can deliver events that lead back here; the flag stops such a nested
  // call.
  if (resizing_) return;
  resizing_ = true;
  // The earlier setting is restored instead of simply switching updates on, so a caller that had
  // turned them off keeps that state. Painting is held back until window and view are both in
  // place.
  const bool updates = updatesEnabled();
  setUpdatesEnabled(false);
  placeWindow();
  setUpdatesEnabled(updates);
  update();
  resizing_ = false;
}

void MAAttachedWindow::setPointSide(const QPointF& point, int side) {
  // The point must be stored first, since chooseSide reads it through anchorOnScreen.
  point_ = point;
  side_ = validSide(side) ? side : chooseSide();
  redisplay();
}

void MAAttachedWindow::setBackgroundColor(const QColor& color) {
  if (color == backgroundColor_) return;
  backgroundColor_ = color;
  update();
}

void MAAttachedWindow::setBorderColor(const QColor& color) {
  if (color == borderColor_) return;
  borderColor_ = color;
  update();
}

void MAAttachedWindow::setBorderWidth(qreal width) {
  // The border does not affect the layout, so a repaint is enough here.
  width = clampBorderWidth(width, metrics_.viewMargin);
  if (width == borderWidth_) return;
  borderWidth_ = width;
  update();
}

void MAAttachedWindow::setViewMargin(qreal margin) {
  // Order matters: the new margin limits the radius, and both then limit the arrow base. Going
  // from 5 to 0 with a shorter side of 40, a base of 20 and a radius of 15 cuts the radius to 10,
  // after which the base of 20 still fits.
  margin = clampViewMargin(margin);
  if (margin == metrics_.viewMargin) return;
  metrics_.viewMargin = margin;
  // The margin changes what the corner and the arrow may take.
  metrics_.cornerRadius = clampCornerRadius(metrics_.cornerRadius, metrics_, viewFrame_.size());
  setArrowBaseWidth(metrics_.arrowBaseWidth);
}

void MAAttachedWindow::setCornerRadius(qreal radius) {
  radius = clampCornerRadius(radius, metrics_, viewFrame_.size());
  if (radius == metrics_.cornerRadius) return;
  metrics_.cornerRadius = radius;
  // A new radius changes the room left for the arrow, and this call also does the redisplay.
  setArrowBaseWidth(metrics_.arrowBaseWidth);
}

void MAAttachedWindow::setArrowBaseWidth(qreal width) {
  // There is no early return for an unchanged width, because setViewMargin and setCornerRadius
  // count on the redisplay below to show their own changes.
  metrics_.arrowBaseWidth = clampArrowBaseWidth(width, metrics_, viewFrame_.size());
  redisplay();
}

void MAAttachedWindow::setArrowHeight(qreal height) {
  if (height == metrics_.arrowHeight) return;
  metrics_.arrowHeight = height;
  // The arrow's height is part of the frame's size, so the window has to be placed again.
  redisplay();
}

void MAAttachedWindow::setHasArrow(bool hasArrow) {
  if (hasArrow == metrics_.hasArrow) return;
  metrics_.hasArrow = hasArrow;
  // Repainting suffices, as geometryFor reserves the arrow's strip whether or not the arrow is
  // drawn.
  update();
}

void MAAttachedWindow::setDrawsRoundCornerBesideArrow(bool round) {
  if (round == metrics_.drawsRoundCornerBesideArrow) return;
  metrics_.drawsRoundCornerBesideArrow = round;
  // Square corners shorten arrowInset, which shifts the frame in the off-centre placements.
  redisplay();
}

void MAAttachedWindow::setBackgroundImage(const QImage& image) {
  backgroundImage_ = image;
  update();
}

// With a parent, the close request goes to the parent's top-level window and not to the bubble
// itself.
void MAAttachedWindow::performClose() {
  if (window_)
    window_->window()->close();
  else
    close();
}

void MAAttachedWindow::paintEvent(QPaintEvent*) {
  const qreal s = scaleFactor();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Bubble coordinates: y grows upwards from the bottom edge.
  p.translate(0, height());
  // Together with the translation this maps y to height() - y, so the outline can be used as
  // computed.
  p.scale(1, -1);
  const QPainterPath path = bubblePath(viewFrame_, side_, metrics_, s);
  // The clip must be set before the fill and the stroke, as the border's width relies on it.
  p.setClipPath(path);
  if (!backgroundImage_.isNull()) {
    QBrush pattern(backgroundImage_);
    pattern.setTransform(QTransform(1, 0, 0, -1, 0, 0));  // upright again
    p.fillPath(path, pattern);
  } else {
    p.fillPath(path, backgroundColor_);
  }
  if (borderWidth_ > 0) {
    // Twice the width: the half outside the bubble is clipped away.
    QPen pen(borderColor_, 2 * borderWidth_ * s);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(path, pen);
  }
}

// Plain Escape only posts a notification with this window as the object; whoever listens decides
// what happens. The platform's close shortcut goes to performClose, and other keys, including
// Escape with a modifier, get the default handling.
void MAAttachedWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QString::fromLatin1(kResignKeyNotification),
        QVariant::fromValue(static_cast<QObject*>(this)));
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Close)) {
    performClose();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool MAAttachedWindow::eventFilter(QObject* watched, QEvent* event) {
  // The side stays as it was chosen; only the position is worked out again. The event is not
  // consumed here, so the parent window still handles its own move or resize.
  if (watched == observed_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    redisplay();
  return QWidget::eventFilter(watched, event);
}
