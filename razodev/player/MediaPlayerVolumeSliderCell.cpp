/*
 * Places and paints the volume bar and knob from atlas slices. The rectangle methods look a slice
 * up for its size and the draw methods look it up again for its pixels, so both must use the same
 * slice name. drawWithFrame paints the bar, then the knob on top of it.
 */
#include "MediaPlayerVolumeSliderCell.h"

#include "UIManager.h"

#include <QPainter>

#include <cmath>

namespace {

QSizeF pointSize(const QImage& image) {
  if (image.isNull()) return {};
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  return QSizeF(image.width() / dpr, image.height() / dpr);
}

// Scales the whole image into the target, which is what stretches the bar slice. A null image or
// empty target paints nothing, and save and restore keep the painter settings from reaching the
// next drawing.
void drawSlice(QPainter* painter, const QImage& image, const QRectF& target) {
  if (image.isNull() || target.isEmpty()) return;
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(1.0);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter->drawImage(target, image);
  painter->restore();
}

}  // namespace

QRectF MediaPlayerVolumeSliderCell::knobRectFlipped(bool flipped) const {
  (void)flipped;
  const QRectF track = trackRect();
  const double range = maxValue_ - minValue_;
  double x = range != 0.0 ? (track.width() - 3) / range * (doubleValue_ - minValue_) : 0.0;
  if (!std::isfinite(x)) x = 0.0;
  // On a 103 wide track with range 0 to 100, value 50 gives x = 50 and a rectangle from 44 to 59,
  // centred at 51.5. The slider's valueAt inverts this, so the 3 and the 6 must change together
  // with it.
  return QRectF(x - 6, 0, kKnobWidth, track.height());
}

QRectF MediaPlayerVolumeSliderCell::barRect(const QRectF& rect) const {
  const QSizeF slice = pointSize(UIManager::sliceNamedInMain(barSliceName()));
  if (slice.isEmpty()) return {};
  return QRectF(rect.x(), rect.y() + (rect.height() - slice.height()) / 2, trackRect().width(), slice.height());
}

QRectF MediaPlayerVolumeSliderCell::knobImageRect(const QRectF& knob) const {
  const QSizeF slice = pointSize(UIManager::sliceNamedInMain(currentKnobSliceName()));
  if (slice.isEmpty()) return {};
  return QRectF(knob.x() + (knob.width() - slice.width()) / 2, knob.y() + (knob.height() - slice.height()) / 2,
                slice.width(), slice.height());
}

void MediaPlayerVolumeSliderCell::drawBarInside(QPainter* painter, const QRectF& rect, bool flipped) const {
  (void)flipped;
  drawSlice(painter, UIManager::sliceNamedInMain(barSliceName()), barRect(rect));
}

void MediaPlayerVolumeSliderCell::drawKnob(QPainter* painter, const QRectF& knobRect) const {
  drawSlice(painter, UIManager::sliceNamedInMain(currentKnobSliceName()), knobImageRect(knobRect));
}

void MediaPlayerVolumeSliderCell::drawWithFrame(QPainter* painter) const {
  drawBarInside(painter, trackRect(), true);
  drawKnob(painter, knobRectFlipped(true));
}
