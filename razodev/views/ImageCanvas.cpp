/*
 * Converts between points and device pixels for the image code, and allocates the canvases it
 * draws on.
 */
#include "ImageCanvas.h"

#include <cmath>

namespace imagecanvas {

qreal scaleOf(const QImage& image) {
  return image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
}

QSizeF pointSize(const QImage& image) {
  const qreal dpr = scaleOf(image);
  return QSizeF(image.width() / dpr, image.height() / dpr);
}

QImage newImage(const QSizeF& size, qreal scale) {
  // Written as a negation so that NaN also falls back to 1.
  if (!(scale > 0)) scale = 1;
  const qreal wPx = size.width() * scale, hPx = size.height() * scale;
  // Below 0.5 a side would round to 0 pixels; the area cap of 2^28 pixels is 1 GiB at four bytes
  // each.
  if (!std::isfinite(wPx) || !std::isfinite(hPx) || wPx < 0.5 || hPx < 0.5 || wPx > 32768 ||
      hPx > 32768 || wPx * hPx > double(1 << 28))
    return QImage();
  QImage out(int(std::lround(wPx)), int(std::lround(hPx)), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  out.fill(Qt::transparent);
  out.setDevicePixelRatio(scale);
  return out;
}

QRectF pixelRect(const QImage& image, const QRectF& r) {
  const qreal dpr = scaleOf(image);
  // Example: 100 pixels at ratio 2 are 50 points, so a 10-point square at the bottom left starts
  // at pixel row 80.
  const qreal heightPts = image.height() / dpr;
  return QRectF(r.x() * dpr, (heightPts - r.y() - r.height()) * dpr, r.width() * dpr,
                r.height() * dpr);
}

}  // namespace imagecanvas
