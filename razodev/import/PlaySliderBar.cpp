/*
 * Turns presses and drags along a horizontal track into a value between 0 and a maximum, and
 * paints the track, the played part and the knob to match. The value changes only in setValue,
 * which clamps it, moves the knob and schedules a repaint; setters that shift the knob sideways
 * call it again with the current value. A user's change goes from the mouse handlers through
 * enqueueChange to the notification centre, whose observer, set up in init, passes it to
 * handleChange and so to the delegate. tracking_ ties press, moves and release into one drag.
 */
#include "PlaySliderBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "NotificationCenter.h"
#include "PlaySliderBarDelegate.h"
#include "SliderKnob.h"

namespace {
const QString kValueKey = QStringLiteral("value");
}

PlaySliderBar::PlaySliderBar(QWidget* parent) : QWidget(parent) { init(); }

PlaySliderBar::PlaySliderBar(const QRect& frame, QWidget* parent) : QWidget(parent) {
  // The geometry has to be set before init, which works out the vertical distances from height().
  setGeometry(frame);
  init();
}

PlaySliderBar::~PlaySliderBar() {
  // The observer's lambda holds a bare pointer to this slider, so it must not outlive it.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void PlaySliderBar::init() {
  // Centres track and knob vertically. At height 40 the distances are 15 and 12.5: the 10 high
  // track spans y 15 to 25, the 15 high knob 12.5 to 27.5, both around 20. Later resizes keep
  // these distances.
  fSliderBarBottomDis_ = (height() - 10) / 2.0f;
  fKnobBottomDis_ = fSliderBarBottomDis_ - 2.5f;
  // The knob is a child widget, so Qt deletes it with the slider. It must exist before the first
  // setValue, because placeKnob uses it unchecked.
  viewSliderKnob_ = new SliderKnob(this);
  viewSliderKnob_->setGeometry(
      QRect(qRound(fSliderBarLeftDis_ - 4), qRound(height() - fKnobBottomDis_ - 15), 15, 15));
  // Changes reach the delegate through the notification, as they are posted.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, didChangeValueNotification(),
      [this](const platform::Notification& n) {
        handleChange(n.userInfo.value(kValueKey).toFloat());
      },
      QVariant::fromValue<QObject*>(this));
}

// ---------------------------------------------------------------------------
// Value and geometry

void PlaySliderBar::setValue(float value) {
  // std::clamp would let NaN through, since its comparisons are all false. Infinity also becomes
  // 0, not the maximum. Nothing is posted from here: callers that act for the user report the
  // change themselves.
  if (!std::isfinite(value)) value = 0;
  fValue_ = std::clamp(value, 0.0f, fMaxValue_);
  placeKnob();
  update();
}

void PlaySliderBar::setMaxValue(float maxValue) {
  if (maxValue == 0 || !std::isfinite(maxValue)) return;
  // A negative maximum would leave no range to keep the value in.
  fMaxValue_ = std::max(maxValue, 0.0f);
  // Clamps the old value to the new range: 80 becomes 50 when the maximum drops to 50, and raising
  // the maximum later does not bring 80 back.
  setValue(fValue_);
}

double PlaySliderBar::playedLength() const {
  // A maximum of 0 is possible after a negative setMaxValue, so the division is guarded.
  return fMaxValue_ > 0 ? double(sliderLength()) * fValue_ / fMaxValue_ : 0.0;
}

QRectF PlaySliderBar::trackRect() const {
  return QRectF(fSliderBarLeftDis_, height() - fSliderBarBottomDis_ - fSliderBarHeight_,
                sliderLength(), fSliderBarHeight_);
}

QRectF PlaySliderBar::knobFrame() const { return QRectF(viewSliderKnob_->geometry()); }

void PlaySliderBar::placeKnob() {
  const QSizeF size = knobSize();
  // Puts the knob's centre on the end of the played part. With width 248, both side distances 24
  // and value 25 of 100, the track is 200 long and 50 is played; a 15 wide knob gets x = 50 + 24 -
  // 7.5 = 66.5, rounded to 67.
  const double x = playedLength() + fSliderBarLeftDis_ - size.width() / 2;
  const double y = height() - fKnobBottomDis_ - size.height();
  viewSliderKnob_->move(qRound(x), qRound(y));
}

QSizeF PlaySliderBar::knobSize() const { return QSizeF(viewSliderKnob_->size()); }

void PlaySliderBar::setKnobSize(const QSizeF& size) {
  viewSliderKnob_->resize(size.toSize());
  setValue(fValue_);
}

void PlaySliderBar::setKnobBottomDistance(float distance) {
  fKnobBottomDis_ = distance;
  setValue(fValue_);
}

QImage PlaySliderBar::knobImage() const { return viewSliderKnob_->image(); }
void PlaySliderBar::setKnobImage(const QImage& image) { viewSliderKnob_->setImage(image); }

void PlaySliderBar::setSliderLeftDistance(float d) {
  fSliderBarLeftDis_ = d;
  setValue(fValue_);
}
void PlaySliderBar::setSliderRightDistance(float d) {
  fSliderBarRightDis_ = d;
  setValue(fValue_);
}
void PlaySliderBar::setSliderBottomDistance(float d) {
  fSliderBarBottomDis_ = d;
  // A repaint is enough: the knob's height above the bottom comes from fKnobBottomDis_, not from
  // the track.
  update();
}
void PlaySliderBar::setSliderHeight(float h) {
  fSliderBarHeight_ = h;
  update();
}

void PlaySliderBar::setTrimMode(bool on) {
  trimMode_ = on;
  update();
}

void PlaySliderBar::setBackGroundImage(const QImage& image) {
  imgBackGround_ = image;
  update();
}
void PlaySliderBar::setSliderImage(const QImage& image) {
  imgSlider_ = image;
  update();
}
void PlaySliderBar::setPlayedSectionImage(const QImage& image) {
  imgPlayedSection_ = image;
  update();
}

void PlaySliderBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The knob's place depends on both width and height, so it is worked out anew.
  setValue(fValue_);
}

void PlaySliderBar::refreshKnob() { viewSliderKnob_->raise(); }

bool PlaySliderBar::shouldSeekTo(float value) {
  (void)value;
  return true;
}

// ---------------------------------------------------------------------------
// Changes

void PlaySliderBar::enqueueChange() {
  // Sends value(), which is already clamped, under the same key that the observer in init reads.
  platform::Notification n{didChangeValueNotification(), QVariant::fromValue<QObject*>(this),
                           QVariantMap{{kValueKey, value()}}};
  platform::NotificationQueue::defaultQueue().enqueueNotification(
      n, platform::NotificationQueue::PostNow, platform::NotificationQueue::CoalescingOnName);
}

void PlaySliderBar::handleChange(float value) {
  if (delegate_) delegate_->playSliderBarDidChangeValue(this, value);
}

void PlaySliderBar::performDragedToValue(float value) {
  setValue(value);
  // Reports the clamped value: with maximum 100, a call with 130 tells the delegate 100. This path
  // neither asks shouldSeekTo nor posts a notification.
  handleChange(this->value());
}

float PlaySliderBar::valueForX(double x) const {
  const double length = sliderLength();
  if (length <= 0) return 0;
  // The inverse of the sum in placeKnob: x = 74 on a 200 long track starting at 24 gives 50 / 200
  // * 100 = 25. The result is not clamped here.
  return float((x - fSliderBarLeftDis_) / length * fMaxValue_);
}

// ---------------------------------------------------------------------------
// Mouse

void PlaySliderBar::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled() || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // Sent before the hit test, so the delegate also hears of left presses that miss the track.
  if (delegate_) delegate_->playSliderBarDidMouseDown(this);
  const QPointF pos = event->position();
  const QRectF knob = knobFrame();
  // The band that takes presses follows the knob's height plus 2 on either side, not the track's,
  // so a thin track is still easy to hit.
  const QRectF hit(fSliderBarLeftDis_, knob.y() - 2, sliderLength(), knob.height() + 4);
  const bool onKnob = knob.contains(pos);
  if (!onKnob && !hit.contains(pos)) return;
  // A press on the knob leaves the value alone until the pointer moves. The knob is tested apart
  // from the band because at value 0 half of it lies left of the track.
  if (onKnob) {
    refreshKnob();
    if (delegate_) delegate_->playSliderBarDidStartDragging(this);
  } else {
    const float target = valueForX(pos.x());
    if (shouldSeekTo(target)) {
      // The delegate learns of the drag before the first change it brings.
      if (delegate_) delegate_->playSliderBarDidStartDragging(this);
      setValue(target);
      enqueueChange();
      refreshKnob();
    }
  }
  tracking_ = true;
  beyondEnd_ = 0;
}

void PlaySliderBar::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_ || !(event->buttons() & Qt::LeftButton)) return;
  const double lo = fSliderBarLeftDis_, hi = width() - fSliderBarRightDis_;
  const double raw = event->position().x();
  const int beyond = raw < lo ? -1 : raw > hi ? 1 : 0;
  // Further drags past an end already reached change nothing.
  if (beyond != 0 && beyond == beyondEnd_) return;
  beyondEnd_ = beyond;
  // std::clamp needs its lower bound not above the upper one; std::max ensures that when the side
  // distances exceed the width.
  const float target = valueForX(std::clamp(raw, lo, std::max(lo, hi)));
  if (!shouldSeekTo(target)) return;
  setValue(target);
  enqueueChange();
}

void PlaySliderBar::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go of another button does not end the drag.
  if (!tracking_ || event->button() != Qt::LeftButton) return;
  endTracking();
}

void PlaySliderBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Disabled in the middle of a drag: the drag ends there.
  if (event->type() == QEvent::EnabledChange && !isEnabled() && tracking_) endTracking();
}

void PlaySliderBar::endTracking() {
  // Cleared before the delegate is called, so disabling the slider from that callback does not
  // report a second stop through changeEvent.
  tracking_ = false;
  beyondEnd_ = 0;
  if (delegate_) delegate_->playSliderBarDidStopDragging(this);
}

// ---------------------------------------------------------------------------
// Drawing

void PlaySliderBar::drawImagePart(QPainter& painter, const QRectF& target, const QImage& image,
                                  const QRectF& source) {
  // Skips empty pieces, such as the played part at value 0 or the middle of a picture no wider
  // than its two 5 point caps.
  if (image.isNull() || target.width() <= 0 || target.height() <= 0 || source.width() <= 0) return;
  const qreal dpr = image.devicePixelRatio();
  // The source rectangle counts image pixels, so points are scaled: at a ratio of 2 a 5 point cap
  // is 10 pixels wide.
  painter.drawImage(
      target, image,
      QRectF(source.x() * dpr, source.y() * dpr, source.width() * dpr, source.height() * dpr));
}

void PlaySliderBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (!imgBackGround_.isNull()) painter.drawImage(QRectF(rect()), imgBackGround_);
  const QRectF track = trackRect();
  const double left = track.x(), top = track.y(), th = track.height(), length = track.width();
  if (!imgSlider_.isNull()) {
    const QSizeF s = imgSlider_.deviceIndependentSize();
    // The track picture is cut in three: caps 5 wide keep their width just outside the track's
    // ends, and the middle is stretched between them.
    drawImagePart(painter, QRectF(left - 5, top, 5, th), imgSlider_, QRectF(0, 0, 5, s.height()));
    drawImagePart(painter, QRectF(left, top, length, th), imgSlider_,
                  QRectF(5, 0, s.width() - 10, s.height()));
    drawImagePart(painter, QRectF(width() - fSliderBarRightDis_, top, 5, th), imgSlider_,
                  QRectF(s.width() - 5, 0, 5, s.height()));
  }
  if (!trimMode_ && !imgPlayedSection_.isNull()) {
    const QSizeF s = imgPlayedSection_.deviceIndependentSize();
    const double played = playedLength();
    drawImagePart(painter, QRectF(left - 5, top, 5, th), imgPlayedSection_,
                  QRectF(0, 0, 5, s.height()));
    // The played picture is uncovered at its own width first and stretched only when its middle
    // runs out. With a 60 point picture the middle is 50: 30 played shows its first 30 points, 120
    // played stretches all 50.
    drawImagePart(painter, QRectF(left, top, played, th), imgPlayedSection_,
                  QRectF(5, 0, std::min(played, s.width() - 10), s.height()));
  }
}
