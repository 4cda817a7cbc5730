/*
 * Turns mouse input into slider positions and paints through the cell. A left press is handled
 * here instead of in QSlider, and moves and releases are handled here only while isSliderDown()
 * holds. The cell is refreshed at the start of each paint, so between paints it may lag behind the
 * slider.
 */
#include "MediaPlayerVolumeSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

MediaPlayerVolumeSlider::MediaPlayerVolumeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, 100);
  // The pressed knob has its own slice, so a press that leaves the position unchanged must still
  // repaint.
  connect(this, &QSlider::sliderPressed, this, qOverload<>(&QWidget::update));
  connect(this, &QSlider::sliderReleased, this, qOverload<>(&QWidget::update));
}

MediaPlayerVolumeSlider::~MediaPlayerVolumeSlider() = default;

void MediaPlayerVolumeSlider::syncCell() {
  cell_.setRange(minimum(), maximum());
  cell_.setDoubleValue(sliderPosition());
  cell_.setTrackRect(QRectF(0, 0, width(), height()));
  cell_.setHighlighted(isSliderDown());
}

int MediaPlayerVolumeSlider::valueAt(const QPointF& point) const {
  // The knob's centre stands at share x (width - 3) + 1.5.
  const qreal span = width() - 3.0;
  if (!(span > 0) || maximum() == minimum()) return minimum();
  // At width 103 and range 0 to 100, a point at x 26.5 gives share 0.25 and value 25. Points
  // beyond either end give the end values.
  const qreal share = std::clamp((point.x() - 1.5) / span, 0.0, 1.0);
  return minimum() + int(std::lround(share * (double(maximum()) - minimum())));
}

QSize MediaPlayerVolumeSlider::sizeHint() const { return QSize(80, 21); }

void MediaPlayerVolumeSlider::paintEvent(QPaintEvent*) {
  syncCell();
  QPainter painter(this);
  cell_.drawWithFrame(&painter);
}

void MediaPlayerVolumeSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    QSlider::mousePressEvent(event);
    return;
  }
  setSliderDown(true);
  setSliderPosition(valueAt(event->position()));
  event->accept();
}

void MediaPlayerVolumeSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!isSliderDown()) {
    QSlider::mouseMoveEvent(event);
    return;
  }
  setSliderPosition(valueAt(event->position()));
  event->accept();
}

void MediaPlayerVolumeSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!isSliderDown() || event->button() != Qt::LeftButton) {
    QSlider::mouseReleaseEvent(event);
    return;
  }
  // The last position goes in while the slider still counts as down, so sliderReleased is emitted
  // with the final position in place.
  setSliderPosition(valueAt(event->position()));
  setSliderDown(false);
  event->accept();
}
