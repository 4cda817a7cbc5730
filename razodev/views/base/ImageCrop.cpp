#include "ImageCrop.h"

#include <QPainter>

#include <cmath>

QImage imageFromRect(const QImage& image, const QRectF& r) {
  if (image.isNull() || !r.isValid() || r.isEmpty()) return QImage();
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  const qreal wPx = r.width() * dpr, hPx = r.height() * dpr;
  // Refuse sizes no picture has (and that would exhaust memory).
  if (!std::isfinite(wPx) || !std::isfinite(hPx) || wPx > 32768 || hPx > 32768 || wPx * hPx > (1 << 28))
    return QImage();
  const int w = std::max(1, int(std::lround(wPx))), h = std::max(1, int(std::lround(hPx)));
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return QImage();
  out.fill(Qt::transparent);
  out.setDevicePixelRatio(dpr);

  // From bottom-left points to the image's top-left pixels.
  const qreal imageHeightPts = image.height() / dpr;
  const QRectF source(r.x() * dpr, (imageHeightPts - r.y() - r.height()) * dpr, wPx, hPx);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QRectF(0, 0, r.width(), r.height()), image, source);
  painter.end();
  return out;
}
