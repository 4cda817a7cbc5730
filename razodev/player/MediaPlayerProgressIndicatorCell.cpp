/*
 * Computes the seek bar's rectangles from the cell's range, value and track rectangle, and paints
 * them with a QPainter. drawWithFrame paints the bar first and the knob over it. Both take the
 * knob's position from knobRectFlipped, so the played part ends where the knob's rectangle begins.
 * No result is cached, so the owner must set range, value and track rectangle before it draws.
 */
#include "MediaPlayerProgressIndicatorCell.h"

#include "UIManager.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Size in points rather than pixels: a 24 x 42 pixel image with ratio 2 gives 12 x 21. A null
// image gives an invalid size, which isEmpty() reports as empty.
QSizeF pointSize(const QImage& image) {
  if (image.isNull()) return {};
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  return QSizeF(image.width() / dpr, image.height() / dpr);
}

}  // namespace

QRectF MediaPlayerProgressIndicatorCell::knobRectFlipped(bool flipped) const {
  (void)flipped;
  const QRectF track = trackRect();
  const double range = maxValue_ - minValue_;
  // On a 212 wide track with range 0 to 100, value 25 gives 200 / 100 * 25 = 50. The value is not
  // clamped here, so one outside the range puts the knob outside the track.
  double x = range != 0.0 ? (track.width() - kKnobWidth) / range * (doubleValue_ - minValue_) : 0.0;
  // Keeps a NaN or infinite value out of the rectangles handed to the painter.
  if (!std::isfinite(x)) x = 0.0;
  return QRectF(x, 0, kKnobWidth, track.height());
}

QRectF MediaPlayerProgressIndicatorCell::barRect(const QRectF& rect) {
  if (rect.height() < kMinimumBarHeight) return QRectF(0, 0, rect.width(), kMinimumBarHeight);
  return rect;
}

QRectF MediaPlayerProgressIndicatorCell::barTrack(const QRectF& rect) {
  const QRectF bar = barRect(rect);
  return QRectF(bar.x(), (bar.height() - kTrackHeight) / 2, bar.width(), kTrackHeight);
}

QRectF MediaPlayerProgressIndicatorCell::playedRect(const QRectF& rect) const {
  QRectF played = barTrack(rect);
  const QRectF knob = knobRectFlipped(true);
  if (vertical_) played.setHeight(std::max<qreal>(0, knob.y()));
  else played.setWidth(std::max<qreal>(0, knob.x()));
  return played;
}

void MediaPlayerProgressIndicatorCell::drawBarInside(QPainter* painter, const QRectF& rect, bool flipped) const {
  (void)flipped;
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(1.0);
  painter->fillRect(barTrack(rect), trackColor());
  const QRectF played = playedRect(rect);
  if (played.width() > 0 && played.height() > 0) painter->fillRect(played, playedColor());
  painter->restore();
}

void MediaPlayerProgressIndicatorCell::drawKnob(QPainter* painter, const QRectF& knobRect) const {
  drawSliceNamedCenterInRect(painter, knobSliceName(), knobRect);
}

void MediaPlayerProgressIndicatorCell::drawWithFrame(QPainter* painter) const {
  drawBarInside(painter, trackRect(), true);
  drawKnob(painter, knobRectFlipped(true));
}

QRectF MediaPlayerProgressIndicatorCell::sliceRectCenterInRect(const QSizeF& slice, const QRectF& rect) {
  if (slice.isEmpty()) return {};
  const qreal x = std::max(rect.x(), rect.x() + (rect.width() - slice.width()) / 2);
  const qreal y = rect.y() + (rect.height() - slice.height()) / 2;
  qreal width = slice.width();
  // A 20 wide slice in a 12 wide knob starts at the knob's left edge, since (12 - 20) / 2 is
  // negative, and is cut to 12.
  if (x + width > rect.x() + rect.width()) width = rect.width();
  return QRectF(x, y, width, slice.height());
}

QRectF MediaPlayerProgressIndicatorCell::drawSliceNamedCenterInRect(QPainter* painter, const QString& name,
                                                                   const QRectF& rect) {
  const QImage image = UIManager::sliceNamedInMain(name);
  const QSizeF size = pointSize(image);
  const QRectF target = sliceRectCenterInRect(size, rect);
  if (target.isEmpty()) return {};
  // Pixels per point. The source rectangle of drawImage is in image pixels while the target is in
  // points.
  const qreal dpr = image.width() / size.width();
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(1.0);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The cut keeps the slice's own scale: only its left part is drawn.
  painter->drawImage(target, image, QRectF(0, 0, target.width() * dpr, target.height() * dpr));
  painter->restore();
  return target;
}
