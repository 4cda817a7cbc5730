/*
 * Works in whole device pixels: widths given in points are converted first, each of the three
 * pieces is made as an image of its own, and the pieces are then drawn side by side. The device
 * pixel ratio is set to 1 during this work and put back on the result.
 */
#include "ImageStretchable.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Example: 10.4 points at ratio 2 give 20.8, rounded to 21 pixels. NaN, infinite, zero and
// negative widths give 0, and the cap of a million keeps the value within an int.
int toPixels(qreal points, qreal ratio) {
  if (!std::isfinite(points) || points <= 0) return 0;
  return int(std::lround(std::min(points * ratio, 1.0e6)));
}

// A new image w x h pixels holding `part` of the source scaled to it (empty
// when either is empty).
QImage piece(const QImage& source, const QRect& part, int w, int h) {
  QImage out(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  out.fill(Qt::transparent);
  // A cap wider than the source is reduced to the source here and then scaled up to the width
  // asked for.
  const QRect inside = part.intersected(source.rect());
  if (w <= 0 || inside.isEmpty()) return out;
  // Pieces are cut and put together in pixels.
  QImage cut = source.copy(inside);
  cut.setDevicePixelRatio(1.0);
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  if (cut.size() == out.size()) {
    p.drawImage(0, 0, cut);
  } else {
    p.drawImage(QRect(0, 0, w, h),
                cut.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  return out;
}

}  // namespace

QImage stretchableImageWithLeftCapWidth(const QImage& source, float leftCapWidth, float middleWidth,
                                        float rightCapWidth) {
  if (source.isNull()) return QImage();
  const qreal ratio = source.devicePixelRatio() > 0 ? source.devicePixelRatio() : 1.0;
  QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  src.setDevicePixelRatio(1.0);
  const int W = src.width();
  const int H = src.height();
  const int L = toPixels(leftCapWidth, ratio);
  const int M = toPixels(middleWidth, ratio);
  const int R = toPixels(rightCapWidth, ratio);

  const QImage left = piece(src, QRect(0, 0, L, H), L, H);
  // Example at ratio 2 with a source 30 pixels wide, caps of 5 points and a middle of 40: L and R
  // are 10, M is 80, so source columns 10 to 19 are stretched to 80 and the result is 100 pixels,
  // 50 points.
  const QImage middle = piece(src, QRect(L, 0, W - R - L, H), M, H);
  const QImage right = piece(src, QRect(W - R, 0, R, H), R, H);

  QImage result(L + M + R, H, QImage::Format_ARGB32_Premultiplied);
  // Three widths of 0 end here with a null image.
  if (result.isNull()) return result;
  result.fill(Qt::transparent);
  {
    QPainter p(&result);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(1.0);
    if (L > 0) p.drawImage(0, 0, left);
    if (M > 0) p.drawImage(L, 0, middle);
    if (R > 0) p.drawImage(L + M, 0, right);
  }
  result.setDevicePixelRatio(ratio);
  return result;
}
