/*
 * Keeps one value inside a range and draws it either as a filled bar or as a row of stars. Clicks
 * and keys in the rating style go through setIntValue, the one path that tells the delegate;
 * changing a limit can move the value too, but silently. Painting and hit testing both take their
 * cells from starRect, so the stars drawn and the places that answer a click stay aligned.
 */
#include "CustomLevelIndicator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

const QString CustomLevelIndicator::kIntValueDidChangeNotification =
    QStringLiteral("IntValueDidChangeNotification");

CustomLevelIndicator::CustomLevelIndicator(QWidget* parent) : QWidget(parent) {}

CustomLevelIndicator::~CustomLevelIndicator() = default;

double CustomLevelIndicator::clamped(double value) const {
  // NaN and infinities fall back to the minimum. The limits are then put in order, because
  // std::clamp is undefined when its low bound is above its high one, which can be so while the
  // two are set one after the other.
  if (!std::isfinite(value)) value = minValue_;
  return std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

void CustomLevelIndicator::setMinValue(double value) {
  minValue_ = std::isfinite(value) ? value : 0.0;
  value_ = clamped(value_);
  update();
}

void CustomLevelIndicator::setMaxValue(double value) {
  maxValue_ = std::isfinite(value) ? value : 0.0;
  value_ = clamped(value_);
  update();
}

// Halves round away from zero, so 2.5 reads as 3.
int CustomLevelIndicator::intValue() const { return int(std::lround(value_)); }

void CustomLevelIndicator::setIntValue(int value) {
  const int previous = intValue();
  value_ = clamped(value);
  update();
  // Compares the rounded values after clamping: in a range of 0..5 with the value at 5, asking for
  // 6 ends at 5 again and tells nobody.
  if (intValue() == previous || !delegate_) return;
  platform::Notification note;
  note.name = kIntValueDidChangeNotification;
  note.object = QVariant::fromValue<QObject*>(this);
  delegate_->levelIndicatorIntValueDidChange(note);
}

QRectF CustomLevelIndicator::levelRect(const QSizeF& size) const {
  const double range = maxValue_ - minValue_;
  // In a range of 0..100 a value of 25 gives a share of 0.25, which is 24 of a 96 wide bar. An
  // empty or reversed range fills nothing and avoids dividing by zero.
  const double share = range > 0 ? std::clamp((value_ - minValue_) / range, 0.0, 1.0) : 0.0;
  return QRectF(0, 0, size.width() * share, size.height());
}

void CustomLevelIndicator::setLevelIndicatorStyle(LevelIndicatorStyle style) {
  style_ = style;
  // Only the rating takes the focus (for its keys) and answers the mouse.
  setFocusPolicy(style_ == kRating ? Qt::StrongFocus : Qt::NoFocus);
  updateGeometry();
  update();
}

int CustomLevelIndicator::starCount() const {
  const double top = std::max(minValue_, maxValue_);
  // The initial maximum of 100 is cut to 10 stars.
  return std::clamp(int(std::lround(top)), 0, 10);
}

QRectF CustomLevelIndicator::starRect(int index) const {
  const int count = starCount();
  if (count <= 0 || index < 0 || index >= count) return QRectF();
  // The cell is square and must fit both ways: five stars in 100 by 16 get min(16, 20) = 16, so
  // the row is packed to the left and ends at 80.
  const qreal cell = std::min(qreal(height()), qreal(width()) / count);
  const qreal top = (height() - cell) / 2;
  return QRectF(index * cell, top, cell, cell);
}

int CustomLevelIndicator::ratingAt(const QPointF& pos) const {
  for (int i = 0; i < starCount(); ++i) {
    const QRectF cell = starRect(i);
    // The right edge is left out, so a shared edge belongs to the star on its right. Only x is
    // tested; the height of the click does not matter.
    if (pos.x() >= cell.left() && pos.x() < cell.right()) return i + 1;
  }
  return -1;
}

void CustomLevelIndicator::mousePressEvent(QMouseEvent* event) {
  if (style_ != kRating || !isEnabled() || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  int value = ratingAt(event->position());
  if (value < 0) {
    event->ignore();
    return;
  }
  // A click on the one lit star clears the rating, as desktop ratings do.
  if (value == 1 && intValue() == 1) value = 0;
  setIntValue(value);
  event->accept();
}

void CustomLevelIndicator::keyPressEvent(QKeyEvent* event) {
  if (style_ != kRating || !isEnabled()) {
    QWidget::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  if (key == Qt::Key_Left || key == Qt::Key_Down) {
    // A step past either end is held by the clamp in setIntValue, and the key still counts as
    // handled.
    setIntValue(intValue() - 1);
  } else if (key == Qt::Key_Right || key == Qt::Key_Up) {
    setIntValue(intValue() + 1);
  } else if (key >= Qt::Key_0 && key <= Qt::Key_9 && key - Qt::Key_0 <= starCount()) {
    setIntValue(key - Qt::Key_0);
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

QSize CustomLevelIndicator::sizeHint() const {
  if (style_ == kRating) return QSize(16 * std::max(starCount(), 1), 16);
  return QSize(96, 8);
}

void CustomLevelIndicator::paintStars(QPainter& painter) {
  const QColor fill = isEnabled() ? levelColor() : levelColor().lighter(150);
  const QColor outline(128, 128, 128);
  const int lit = intValue() - int(std::lround(minValue_));
  for (int i = 0; i < starCount(); ++i) {
    const QRectF cell = starRect(i);
    const QPointF centre = cell.center();
    const qreal outer = cell.width() / 2 - 1;
    const qreal inner = outer * 0.45;
    QPolygonF star;
    for (int p = 0; p < 10; ++p) {
      // Ten corners 36 degrees apart, alternating between the outer and inner radius; -90 degrees
      // points up because y grows downwards.
      const qreal angle = -M_PI / 2 + p * M_PI / 5;
      const qreal r = (p % 2 == 0) ? outer : inner;
      star << QPointF(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
    }
    if (i < lit) {
      painter.setPen(QPen(fill, 1));
      painter.setBrush(fill);
    } else {
      painter.setPen(QPen(outline, 1));
      painter.setBrush(Qt::NoBrush);
    }
    painter.drawPolygon(star);
  }
  if (hasFocus()) {
    painter.setPen(QPen(fill, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void CustomLevelIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (style_ == kRating) {
    paintStars(painter);
    return;
  }
  const QRectF bounds(rect());
  const qreal radius = std::min(bounds.height(), bounds.width()) / 2;
  QPainterPath trough;
  trough.addRoundedRect(bounds, radius, radius);
  painter.fillPath(trough, troughColor());
  const QRectF level = levelRect(bounds.size());
  if (level.width() > 0) {
    // Without the clip, the square corners of the level would stick out of the trough's rounded
    // ends.
    painter.setClipPath(trough);
    painter.fillRect(level, isEnabled() ? levelColor() : levelColor().lighter(150));
  }
}
