/*
 * Keeps the double value as the master and the standard slider's integers as its rounded copy.
 * Setters and drags write the double first and pass it down through mirrorValue(), while changes
 * made through the standard slider come back up through valueChanged; mirroring_ tells the two
 * directions apart. A drag runs from the press through follow() to endTracking(), which release,
 * disabling and hiding share.
 */
#include "MediaPlayerProgressIndicator.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

int scaled(double v) {
  const double s = std::round(v * MediaPlayerProgressIndicator::kValueScale);
  // Clamped before the cast, as converting an out-of-range double to int is undefined: 5,000,000
  // scales to 5,000,000,000 and ends as 2,147,483,647.
  return int(std::clamp(s, double(INT_MIN), double(INT_MAX)));
}

}  // namespace

MediaPlayerProgressIndicator::MediaPlayerProgressIndicator(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  mirrorRange();
  // Keys and other callers of the standard slider move the double value too.
  connect(this, &QSlider::valueChanged, this, [this](int v) {
    // Without this the rounded copy would overwrite the exact value: 1.23456 is mirrored as 1235
    // and would come back as 1.235.
    if (mirroring_) return;
    doubleValue_ = std::clamp(v / kValueScale, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
    update();
  });
}

MediaPlayerProgressIndicator::~MediaPlayerProgressIndicator() = default;

void MediaPlayerProgressIndicator::setMinValue(double value) {
  minValue_ = finiteOrZero(value);
  mirrorRange();
  setDoubleValue(doubleValue_);
}

void MediaPlayerProgressIndicator::setMaxValue(double value) {
  maxValue_ = finiteOrZero(value);
  mirrorRange();
  setDoubleValue(doubleValue_);
}

void MediaPlayerProgressIndicator::setDoubleValue(double value) {
  // The minimum may lie above the maximum, for instance between two setter calls, and std::clamp
  // needs the lower bound first.
  doubleValue_ = std::clamp(finiteOrZero(value), std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
  mirrorValue();
  update();
}

void MediaPlayerProgressIndicator::mirrorRange() {
  mirroring_ = true;
  setRange(scaled(std::min(minValue_, maxValue_)), scaled(std::max(minValue_, maxValue_)));
  mirroring_ = false;
}

void MediaPlayerProgressIndicator::mirrorValue() {
  mirroring_ = true;
  // With the slider down, this path also emits sliderMoved, as a standard drag does.
  if (isSliderDown()) setSliderPosition(scaled(doubleValue_));
  else setValue(scaled(doubleValue_));
  mirroring_ = false;
}

void MediaPlayerProgressIndicator::syncCell() {
  cell_.setRange(minValue_, maxValue_);
  cell_.setDoubleValue(doubleValue_);
  cell_.setVertical(orientation() == Qt::Vertical);
  cell_.setTrackRect(QRectF(0, 0, width(), height()));
}

// On a bar 212 wide with range 0 to 100, x 106 gives (106 - 6) / 200 = 0.5, so 50. A bar no wider
// than the knob, or an empty range, gives the minimum.
double MediaPlayerProgressIndicator::valueAt(const QPointF& point) const {
  // The knob (12 wide) starts at share x (width - 12): its centre is 6 further.
  const qreal span = width() - MediaPlayerProgressIndicatorCell::kKnobWidth;
  if (!(span > 0) || maxValue_ == minValue_) return minValue_;
  const qreal share = std::clamp((point.x() - MediaPlayerProgressIndicatorCell::kKnobWidth / 2) / span, 0.0, 1.0);
  return minValue_ + share * (maxValue_ - minValue_);
}

QSize MediaPlayerProgressIndicator::sizeHint() const { return QSize(200, 21); }

void MediaPlayerProgressIndicator::paintEvent(QPaintEvent*) {
  syncCell();
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  cell_.drawWithFrame(&painter);
}

void MediaPlayerProgressIndicator::follow(const QPointF& point) {
  doubleValue_ = valueAt(point);
  mirrorValue();
  update();
}

void MediaPlayerProgressIndicator::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled() || tracking_) {
    QSlider::mousePressEvent(event);
    return;
  }
  event->accept();
  tracking_ = true;
  if (delegate_) delegate_->progressIndicatorWillStartToDrag();
  if (!tracking_) return;  // ended while the delegate ran (disabled, hidden)
  // Comes before follow(), so that mirrorValue() already treats the first move as a drag.
  setSliderDown(true);
  follow(event->position());
  emit trackingAction(LeftMouseDown);
}

void MediaPlayerProgressIndicator::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) {
    QSlider::mouseMoveEvent(event);
    return;
  }
  event->accept();
  follow(event->position());
  emit trackingAction(LeftMouseDragged);
}

void MediaPlayerProgressIndicator::mouseReleaseEvent(QMouseEvent* event) {
  if (!tracking_ || event->button() != Qt::LeftButton) {
    QSlider::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  follow(event->position());
  // Sent while tracking is still on; if a receiver disables the bar, the drag ends there and the
  // call below does nothing.
  emit trackingAction(LeftMouseUp);
  endTracking();
}

void MediaPlayerProgressIndicator::endTracking() {
  if (!tracking_) return;
  // Cleared before the delegate is told, so a delegate that hides or disables the bar gets no
  // second end.
  tracking_ = false;
  setSliderDown(false);
  if (delegate_) delegate_->progressIndicatorDidEndToDrag();
}

void MediaPlayerProgressIndicator::changeEvent(QEvent* event) {
  QSlider::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && !isEnabled()) endTracking();
}

void MediaPlayerProgressIndicator::hideEvent(QHideEvent* event) {
  QSlider::hideEvent(event);
  endTracking();
}
