#include "OVCustomSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

OVCustomSlider::OVCustomSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  connect(this, &QSlider::sliderPressed, this, [this] {
    cell_.startTracking();
    update();
  });
  connect(this, &QSlider::sliderReleased, this, [this] {
    cell_.stopTracking();
    update();
  });
}

OVCustomSlider::~OVCustomSlider() = default;

void OVCustomSlider::setNumberOfTickMarks(int count) {
  cell_.setNumberOfTickMarks(count);
  update();
}

void OVCustomSlider::syncCell() {
  cell_.setRange(minimum(), maximum());
  cell_.setDoubleValue(sliderPosition());
  cell_.setEnabled(isEnabled());
  cell_.setVertical(orientation() == Qt::Vertical);
  cell_.setCellSize(QSizeF(width(), height()));
}

QSize OVCustomSlider::sizeHint() const { return orientation() == Qt::Vertical ? QSize(21, 120) : QSize(120, 21); }

void OVCustomSlider::paintEvent(QPaintEvent* event) {
  (void)event;
  syncCell();
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  cell_.drawWithFrame(&painter);
}

int OVCustomSlider::valueAt(const QPointF& point) const {
  const QRectF knobRect = cell_.knobRectFlipped(true);
  const bool vertical = orientation() == Qt::Vertical;
  const qreal knob = vertical ? knobRect.height() : knobRect.width();
  const qreal span = (vertical ? height() : width()) - knob;
  if (!(span > 0) || maximum() == minimum()) return minimum();
  qreal share = std::clamp(((vertical ? point.y() : point.x()) - knob / 2) / span, 0.0, 1.0);
  if (vertical) share = 1.0 - share;  // the minimum at the bottom
  return minimum() + int(std::lround(share * (maximum() - minimum())));
}

void OVCustomSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    QSlider::mousePressEvent(event);
    return;
  }
  syncCell();
  setSliderDown(true);  // sends sliderPressed: the cell is tracking
  setSliderPosition(valueAt(event->position()));
  event->accept();
}

void OVCustomSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!isSliderDown()) {
    QSlider::mouseMoveEvent(event);
    return;
  }
  setSliderPosition(valueAt(event->position()));
  event->accept();
}

void OVCustomSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!isSliderDown() || event->button() != Qt::LeftButton) {
    QSlider::mouseReleaseEvent(event);
    return;
  }
  setSliderPosition(valueAt(event->position()));
  setSliderDown(false);  // sends sliderReleased and, when not tracking, the value
  event->accept();
}
