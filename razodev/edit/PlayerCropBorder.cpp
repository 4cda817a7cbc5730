/*
 * Turns mouse drags over a child widget into a new crop rectangle. A press stores the mouse
 * position, the frame at that moment and the handle that was hit; each later move works out the
 * whole frame from those three, so clamping and rounding do not add up over a drag. The exact
 * rectangle lives in frame_, and applyFrame() writes it together with the widget's rounded
 * geometry. The cursor is picked apart from the drag and remembered in cursorPosition_, where -2
 * means that it must be picked again.
 */
#include "PlayerCropBorder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ESCursors.h"

namespace {

constexpr double kHandle = 12;
constexpr double kFirstHandle = 16;  // the bottom-left corner's hit square
constexpr double kKnob = 7;          // painted handle squares
constexpr double kArrowSize = 16;    // corner cursors
const QColor kOrange(255, 113, 0);

// The square of a handle position in a frame of w x h (own coordinates).
QRectF handleSquare(int position, double w, double h, double side) {
  switch (position) {
    case 1:
      return QRectF(0, h - side, side, side);
    case 2:
      return QRectF(0, (h - side) / 2, side, side);
    case 3:
      return QRectF(0, 0, side, side);
    case 4:
      return QRectF((w - side) / 2, h - side, side, side);
    case 5:
      return QRectF((w - side) / 2, 0, side, side);
    case 6:
      return QRectF(w - side, h - side, side, side);
    case 7:
      return QRectF(w - side, (h - side) / 2, side, side);
    case 8:
      return QRectF(w - side, 0, side, side);
    default:
      // An empty rectangle holds no point under the half-open test below, so an unknown position
      // is never hit.
      return QRectF();
  }
}

// Half-open containment: a point on the far edges belongs to the next square.
bool holds(const QRectF& r, const QPointF& p) {
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

}  // namespace

PlayerCropBorder::PlayerCropBorder(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  // Without tracking, moves would arrive only while a button is down and the hover cursor would
  // not follow the pointer.
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
}

PlayerCropBorder::PlayerCropBorder(const QRectF& frame, QWidget* parent)
    : PlayerCropBorder(parent) {
  applyFrame(frame);
}

// The limits are read at each drag step; setting them does not move the frame on show.
void PlayerCropBorder::setCropRestrationRect(const QRectF& rect) { constrainsRect_ = rect; }

void PlayerCropBorder::setCropFrame(const QRectF& frame) {
  QRectF f = frame;
  // The negated test also catches NaN. The top-left corner stays: a frame 10 wide at x = 5 becomes
  // 21 wide at x = 5.
  if (!(f.width() >= kMinimumSide)) f.setWidth(kMinimumSide);
  if (!(f.height() >= kMinimumSide)) f.setHeight(kMinimumSide);
  applyFrame(f);
}

void PlayerCropBorder::applyFrame(const QRectF& frame) {
  frame_ = frame;
  setGeometry(frame.toRect());
  cursorPosition_ = -2;  // the cursor squares moved with the frame
  update();
}

// In a frame 21 wide the upper squares overlap: left covers 0 to 12, middle 4.5 to 16.5, right 9
// to 21. The loop order therefore decides which handle a point such as x = 10 picks.
int PlayerCropBorder::hitTest(const QPointF& point) const {
  const double w = frame_.width();
  const double h = frame_.height();
  if (!holds(QRectF(0, 0, w, h), point)) return -1;
  for (int position = 1; position <= 8; ++position)
    if (holds(handleSquare(position, w, h, position == 1 ? kFirstHandle : kHandle), point))
      return position;
  return 0;
}

int PlayerCropBorder::cursorPositionAt(const QPointF& point) const {
  const double w = frame_.width();
  const double h = frame_.height();
  if (!holds(QRectF(0, 0, w, h), point)) return -1;
  for (int position = 1; position <= 8; ++position)
    if (holds(handleSquare(position, w, h, kHandle), point)) return position;
  return 0;
}

QCursor PlayerCropBorder::cursorForPosition(int position) {
  // Angles as seen on the screen, anticlockwise from the right.
  switch (position) {
    case 1:
      return ESCursors::straightCursorForAngle(5 * M_PI / 4, kArrowSize);
    case 3:
      return ESCursors::straightCursorForAngle(3 * M_PI / 4, kArrowSize);
    case 6:
      return ESCursors::straightCursorForAngle(7 * M_PI / 4, kArrowSize);
    case 8:
      return ESCursors::straightCursorForAngle(M_PI / 4, kArrowSize);
    case 2:
    case 7:
      return QCursor(Qt::SizeHorCursor);
    case 4:
    case 5:
      return QCursor(Qt::SizeVerCursor);
    case 0:
      return QCursor(Qt::OpenHandCursor);
    default:
      return QCursor(Qt::ArrowCursor);
  }
}

// Sets a cursor only when the position changes. The stored -2 equals no result of
// cursorPositionAt(), so after it the next call always sets one.
void PlayerCropBorder::updateCursor(const QPointF& point) {
  const int position = cursorPositionAt(point);
  if (position == cursorPosition_) return;
  cursorPosition_ = position;
  if (position < 0)
    unsetCursor();
  else
    setCursor(cursorForPosition(position));
}

void PlayerCropBorder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double w = frame_.width();
  const double h = frame_.height();
  painter.fillRect(QRectF(0, 0, w, h), QColor(254, 254, 254, 13));  // alpha 0.05

  // Offsets that keep the far knobs inside the frame: at w = 100 the right ones start at 93 and
  // the middle ones at 46.5.
  const double wk = w - kKnob;
  const double hk = h - kKnob;
  const QPointF knobs[] = {{0, 0},       {0, hk / 2}, {0, hk},      {wk / 2, 0},
                           {wk / 2, hk}, {wk, 0},     {wk, hk / 2}, {wk, hk}};
  for (const QPointF& at : knobs) painter.fillRect(QRectF(at, QSizeF(kKnob, kKnob)), kOrange);

  QPen pen(kOrange, 2);
  pen.setDashPattern({6.0 / 2, 3.0 / 2});  // in units of the pen width: 6 on, 3 off
  pen.setDashOffset(0);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  QPainterPath outline;
  outline.setFillRule(Qt::OddEvenFill);
  outline.addRect(QRectF(0, 0, w, h));
  painter.drawPath(outline);
}

void PlayerCropBorder::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // Kept in parent coordinates because the widget itself moves during the drag, which would shift
  // a point held in its own.
  dragPoint_ = mapToParent(event->position());
  oldFrame_ = frame_;
  dragPosition_ = hitTest(event->position());
  event->accept();
}

// Changes no member. Example with limits 0, 0, 200 x 200 and a pressed frame at 50, 50 of 100 x
// 100: the left edge dragged by -70 stops at x = 0 with width 150; dragged by +90 it stops at x =
// 129 with width 21.
QRectF PlayerCropBorder::frameForDrag(const QPointF& location) const {
  const double dx = location.x() - dragPoint_.x();
  const double dy = location.y() - dragPoint_.y();
  const QRectF& c = constrainsRect_;
  const QRectF& old = oldFrame_;
  constexpr double m = kMinimumSide;
  // Working copy: x, y (top), w, h.
  double x = old.x(), y = old.y(), w = old.width(), h = old.height();

  auto leftEdge = [&] {
    const double right = old.x() + old.width();
    x = old.x() + dx;
    if (x < c.x())
      x = c.x();
    else if (x + m > right)
      x = right - m;
    w = right - x;
  };
  // The left edge stays. In the example above +80 asks for a width of 180 and gets 150, the room
  // left of the limit at 200.
  auto rightEdge = [&] {
    w = old.width() + dx;
    if (w < m)
      w = m;
    else if (w > c.x() + c.width() - x)
      w = c.x() + c.width() - x;
  };
  // The lower edge on the screen: the top stays, the bottom follows the
  // mouse but not past the constraint, and never closer than m to the top.
  auto bottomEdge = [&] {
    const double top = old.y();
    double bottom = old.y() + old.height() + dy;
    if (bottom > c.y() + c.height())
      bottom = c.y() + c.height();
    else if (bottom - m < top)
      bottom = top + m;
    h = bottom - top;
  };
  // The upper edge on the screen: the bottom stays.
  auto topEdge = [&] {
    const double bottom = old.y() + old.height();
    h = old.height() - dy;
    if (h < m)
      h = m;
    else if (h > bottom - c.y())
      h = bottom - c.y();
    y = bottom - h;
  };

  // The side helpers write x and w, the upper and lower ones y and h, so a corner can run one of
  // each without either disturbing the other.
  switch (dragPosition_) {
    case 0:
      x = old.x() + dx;
      y = old.y() + dy;
      if (x < c.x())
        x = c.x();
      else if (x + w > c.x() + c.width())
        x = c.x() + c.width() - w;
      if (y < c.y())
        y = c.y();
      else if (y + h > c.y() + c.height())
        y = c.y() + c.height() - h;
      break;
    case 1:
      leftEdge();
      bottomEdge();
      break;
    case 2:
      leftEdge();
      break;
    case 3:
      leftEdge();
      topEdge();
      break;
    case 4:
      bottomEdge();
      break;
    case 5:
      topEdge();
      break;
    case 6:
      rightEdge();
      bottomEdge();
      break;
    case 7:
      rightEdge();
      break;
    case 8:
      rightEdge();
      topEdge();
      break;
    default:
      break;
  }
  return QRectF(x, y, w, h);
}

void PlayerCropBorder::mouseMoveEvent(QMouseEvent* event) {
  // Moves with no left button down only update the cursor and go on to the base class.
  if (!(event->buttons() & Qt::LeftButton) || dragPosition_ < 0) {
    updateCursor(event->position());
    QWidget::mouseMoveEvent(event);
    return;
  }
  event->accept();
  const QRectF f = frameForDrag(mapToParent(event->position()));
  // Each step is computed from the press, but it is compared with the frame
  // on show: a drag back to where it started must put the frame back there.
  if (f.x() == frame_.x() && f.y() == frame_.y() && f.width() == frame_.width() &&
      f.height() == frame_.height())
    return;
  // Applied before the delegate is told, so cropFrame() already answers the new frame inside the
  // callback.
  applyFrame(f);
  if (delegate_) delegate_->changeCropRect(f);
}

void PlayerCropBorder::leaveEvent(QEvent* event) {
  // Forgets the cursor, so that coming back over the same handle sets it again.
  cursorPosition_ = -2;
  QWidget::leaveEvent(event);
}
