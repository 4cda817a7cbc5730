/*
 * Replaces QSlider's painting and left-button mouse handling, leaving value, range and signals to
 * the base class. Each paint first copies the slider's state into the cell, which then draws from
 * that copy. The mouse handlers turn a pointer position into a value with valueAt(), the inverse
 * of the cell's knob placement, so the two formulas must change together.
 */
#include "CustomSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

CustomSlider::CustomSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

CustomSlider::~CustomSlider() = default;

void CustomSlider::syncCell() {
  cell_.setRange(minimum(), maximum());
  // sliderPosition() follows a drag even without tracking, when value() changes only on release.
  cell_.setDoubleValue(sliderPosition());
  cell_.setControlViewWidth(width());
}

QSize CustomSlider::sizeHint() const { return QSize(120, 21); }

void CustomSlider::paintEvent(QPaintEvent* event) {
  (void)event;
  syncCell();
  QPainter painter(this);
  if (!isEnabled()) painter.setOpacity(0.5);
  cell_.drawWithFrame(&painter, QSizeF(width(), height()));
}

int CustomSlider::valueAt(const QPointF& point) const {
  // The knob (10 wide) sits at share x (width - 12): its centre is 5 further.
  const qreal span = width() - 12.0;
  if (!(span > 0) || maximum() == minimum()) return minimum();
  // With width 112 and range 0 to 50, x = 55 gives share 50 / 100 and value 25.
  const qreal share = std::clamp((point.x() - 5.0) / span, 0.0, 1.0);
  return minimum() + int(std::lround(share * (double(maximum()) - minimum())));
}

void CustomSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    QSlider::mousePressEvent(event);
    return;
  }
  // Must come first: setSliderPosition() emits sliderMoved() only while the slider is down.
  setSliderDown(true);
  setSliderPosition(valueAt(event->position()));
  event->accept();
}

void CustomSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!isSliderDown()) {
    QSlider::mouseMoveEvent(event);
    return;
  }
  setSliderPosition(valueAt(event->position()));
  event->accept();
}

void CustomSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!isSliderDown() || event->button() != Qt::LeftButton) {
    QSlider::mouseReleaseEvent(event);
    return;
  }
  setSliderPosition(valueAt(event->position()));
  setSliderDown(false);  // sends the value when the slider is not tracking
  event->accept();
}
