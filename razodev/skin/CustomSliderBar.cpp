/*
 * Converts between 64-bit times and x coordinates, and uses the result to paint a track, a fill
 * and a knob and to answer the mouse. setLength() and setPos() derive curPointX_ from the time, a
 * press or drag derives it from the pointer, and painting reads it for both fill and knob. The
 * mouse handlers leave pos_ alone and report times through the forwarding methods, which do
 * nothing without a delegate. Shapes are laid out with y up and turned over only in
 * drawImagePiece().
 */
#include "CustomSliderBar.h"

#include "UIManager.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

const char* const kProgressSlice = "Slice-picture-310_";
const char* const kBackSlice = "Slice-picture-313_";
const char* const kKnobSlice = "TWknobFocusImage_";

QSizeF logicalSize(const QImage& image) {
  if (image.isNull()) return {};
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  return QSizeF(image.width() / dpr, image.height() / dpr);
}

}  // namespace

CustomSliderBar::CustomSliderBar(QWidget* parent) : QWidget(parent) {}

CustomSliderBar::~CustomSliderBar() = default;

void CustomSliderBar::setLength(int64_t length) {
  length_ = length;
  valuesChanged();
}

void CustomSliderBar::setPos(int64_t pos) {
  pos_ = pos;
  valuesChanged();
}

void CustomSliderBar::valuesChanged() {
  // The position is lowered for good, not just for display. On a new bar the length is 0, so
  // setPos(50) before setLength() stores 0: set the length first.
  if (pos_ > length_) pos_ = length_;
  curPointX_ = pointXFromTime(pos_);
  update();
}

QImage CustomSliderBar::currentProgressImage() const {
  return progressImage_.isNull() ? UIManager::sliceNamedInMain(kProgressSlice) : progressImage_;
}

QImage CustomSliderBar::currentProgressBackImage() const {
  return progressBackImage_.isNull() ? UIManager::sliceNamedInMain(kBackSlice) : progressBackImage_;
}

QImage CustomSliderBar::currentProgressPointImage() const {
  return progressPointImage_.isNull() ? UIManager::sliceNamedInMain(kKnobSlice) : progressPointImage_;
}

QRectF CustomSliderBar::sliderBarRect(float width, float height) {
  return QRectF(kInset, (height - kTrackHeight) * 0.5f, width - 2 * kInset, kTrackHeight);
}

bool CustomSliderBar::hasRange(int64_t length, float width) { return length != 0 && width - 2 * kInset > 0.0f; }

float CustomSliderBar::pointXFromTime(int64_t t, int64_t length, float width) {
  if (!hasRange(length, width)) return kInset;
  // With width 228 and length 1000 the track is 200 wide, so time 250 lands at 200 * 250 / 1000 +
  // 14 = 64.
  const float x = (width - 2 * kInset) * float(t) / float(length) + kInset;
  return std::isfinite(x) ? x : kInset;
}

int64_t CustomSliderBar::timeFromPointX(float x, int64_t length, float width) {
  if (!hasRange(length, width)) return 0;
  // The inverse of pointXFromTime(): with width 228 and length 1000, x = 64 gives 50 * 1000 / 200
  // = 250. An x outside the track gives a time outside 0 to length.
  const float t = (x - kInset) * float(length) / (width - 2 * kInset);
  if (std::isnan(t)) return 0;
  // Out-of-range floats cannot be converted; saturate instead.
  if (t >= 9.2233720e18f) return std::numeric_limits<int64_t>::max();
  if (t <= -9.2233720e18f) return std::numeric_limits<int64_t>::min();
  // As a float the limit above rounds to 2^63, the first value too big for int64_t, so whatever
  // reaches this cast fits.
  return int64_t(t);
}

float CustomSliderBar::clampPointX(float x, float width) {
  if (x < kInset) x = kInset;
  // In a bar narrower than 28 this bound wins: at width 20 every x ends at 6.
  if (x > width - kInset) x = width - kInset;
  return x;
}

void CustomSliderBar::customSliderBarChangePosValue(CustomSliderBar* bar, int64_t value) {
  if (delegate_) delegate_->customSliderBarChangePosValue(bar, value);
}

void CustomSliderBar::customSliderBarDragStateChanged(CustomSliderBar* bar, bool dragging, int64_t value) {
  if (delegate_) delegate_->customSliderBarDragStateChanged(bar, dragging, value);
}

void CustomSliderBar::customSliderBarTrimChanged(CustomSliderBar* bar) {
  (void)bar;
  if (delegate_) delegate_->customSliderBarTrimChanged(this);
}

QVector<CustomSliderBar::Piece> CustomSliderBar::threePartPieces(const QSizeF& imageSize, const QRectF& rect) {
  QVector<Piece> pieces;
  const qreal w = rect.width();
  const qreal h = rect.height();
  const qreal imgW = imageSize.width();
  const qreal imgH = imageSize.height();
  // Written as negated comparisons so that NaN sizes are turned away too.
  if (!(w > 0) || !(h > 0) || !(imgW > 0) || !(imgH > 0)) return pieces;
  // c is the width of an end cap on screen, s the width cut from the image for each piece. Both
  // are 4 at most; a narrow target gives c half its width and a narrow image gives s a third of
  // its own, rounded down.
  const qreal c = (w / 2 < 4) ? std::floor(w / 2) : 4.0;
  const qreal s = (imgW / 3 < 4) ? std::floor(imgW / 3) : 4.0;
  pieces.push_back({QRectF(0, 0, s, imgH), QRectF(rect.x(), rect.y(), c, h)});
  // The middle reaches half a point under each cap so that no seam shows between them. For a
  // 100-wide target the caps cover 0 to 4 and 96 to 100, and the middle 3.5 to 96.5.
  pieces.push_back({QRectF(s, 0, s, imgH), QRectF(rect.x() + c - 0.5, rect.y(), w - 2 * c + 1, h)});
  pieces.push_back({QRectF(imgW - s, 0, s, imgH), QRectF(rect.x() + w - c, rect.y(), c, h)});
  return pieces;
}

void CustomSliderBar::drawImagePiece(QPainter* painter, const QImage& image, const QRectF& source,
                                     const QRectF& target, float viewHeight) {
  if (image.isNull() || source.width() <= 0 || source.height() <= 0 || target.width() <= 0 ||
      target.height() <= 0)
    return;
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  const qreal imgH = image.height() / dpr;
  // Source rectangles arrive in points with y up, while QImage counts device pixels from the top,
  // so the rows are mirrored and everything is scaled by the pixel ratio.
  const QRectF src(source.x() * dpr, (imgH - source.y() - source.height()) * dpr, source.width() * dpr,
                   source.height() * dpr);
  // In a view 30 high, a target at y = 4 with height 3 starts at painter row 30 - 4 - 3 = 23.
  const QRectF dst(target.x(), viewHeight - target.y() - target.height(), target.width(), target.height());
  painter->drawImage(dst, image, src);
}

void CustomSliderBar::drawThreePartImage(QPainter* painter, const QImage& image, const QRectF& rect,
                                         float viewHeight) {
  for (const Piece& piece : threePartPieces(logicalSize(image), rect))
    drawImagePiece(painter, image, piece.source, piece.target, viewHeight);
}

void CustomSliderBar::drawHighlightFrom(QPainter* painter, int64_t from, int64_t to) const {
  QRectF r = getSliderBarRect();
  const float x0 = pointXFromTime(from);
  // setX() moves the left edge and keeps the right one, which changes the width, so the width has
  // to be set afterwards. If `to` is not after `from`, the width is not positive and nothing is
  // drawn.
  r.setX(x0);
  r.setWidth(pointXFromTime(to) - x0);
  drawThreePartImage(painter, currentProgressImage(), r, float(height()));
}

void CustomSliderBar::drawHighlightSelectedFrom(QPainter* painter, int64_t from, int64_t to) const {
  drawHighlightFrom(painter, from, to);
}

void CustomSliderBar::drawPlayerProgressBackground(QPainter* painter) const {
  drawThreePartImage(painter, currentProgressBackImage(), getSliderBarRect(), float(height()));
}

void CustomSliderBar::drawPlayerProgressBar(QPainter* painter) const {
  QRectF r = getSliderBarRect();
  // The fill ends at the knob's centre: a knob at 64 gives a width of 64 - 14 = 50.
  r.setWidth(curPointX_ - pointXFromTime(0));
  // A knob at (or before) the start leaves the fill empty.
  if (!(r.width() > 0)) return;
  drawThreePartImage(painter, currentProgressImage(), r, float(height()));
}

void CustomSliderBar::drawPlayerProgressPoint(QPainter* painter) const {
  const QImage knob = currentProgressPointImage();
  if (knob.isNull()) return;
  const QSizeF size = logicalSize(knob);
  const QRectF target(curPointX_ - size.width() / 2, (height() - size.height()) * 0.5, size.width(), size.height());
  drawImagePiece(painter, knob, QRectF(QPointF(0, 0), size), target, float(height()));
}

void CustomSliderBar::drawContents(QPainter* painter) {
  // Must run before the fill and the knob are drawn, as both read curPointX_, which starts at 0,
  // left of the track.
  curPointX_ = clampPointX(curPointX_, float(width()));
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(1.0);
  drawPlayerProgressBackground(painter);
  drawPlayerProgressBar(painter);
  drawPlayerProgressPoint(painter);
}

void CustomSliderBar::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  drawContents(&painter);
}

int64_t CustomSliderBar::pressTime(float x) const {
  int64_t t = timeFromPointX(x);
  // A pointer right of the track would give more than the length: with width 228 and length 1000,
  // x = 220 maps to 1030 and is cut to 1000.
  if (t > length_) t = length_;
  return t;
}

void CustomSliderBar::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled_ || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // A press reports nothing yet. The first move turns it into a drag; if none comes, the release
  // reports it as a click.
  isDraged_ = false;
  dragStepRan_ = false;
  tracking_ = true;
  const float x = float(event->position().x());
  lastTime_ = pressTime(x);
  curPointX_ = clampPointX(pointXFromTime(lastTime_), float(width()));
  event->accept();
}

void CustomSliderBar::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  if (!isDraged_) {
    // lastTime_ still holds the time of the press here, so the drag is reported as starting where
    // the button went down. It is overwritten just below.
    customSliderBarDragStateChanged(this, true, lastTime_);
    isDraged_ = true;
  }
  dragStepRan_ = true;
  lastTime_ = pressTime(float(event->position().x()));
  curPointX_ = clampPointX(pointXFromTime(lastTime_), float(width()));
  customSliderBarChangePosValue(this, lastTime_);
  event->accept();
}

void CustomSliderBar::mouseReleaseEvent(QMouseEvent* event) {
  if (!tracking_ || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  tracking_ = false;
  // Each move has already reported its position, so only a click without movement reports one
  // here. A drag therefore sends the start, one or more positions, then the end; a click sends a
  // single position.
  if (!dragStepRan_) customSliderBarChangePosValue(this, lastTime_);
  if (isDraged_) customSliderBarDragStateChanged(this, false, lastTime_);
  isDraged_ = false;
  dragStepRan_ = false;
  event->accept();
}
