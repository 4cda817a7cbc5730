#include "ImageReflectedImage.h"

#include <QPainter>
#include <cmath>

#include "CTGradient.h"
#include "ImageCanvas.h"

using namespace imagecanvas;

QImage reflectedImage(const QImage& image, float amountReflected) {
  if (image.isNull()) return QImage();
  const QSizeF size = pointSize(image);
  QImage out = newImage(size, scaleOf(image));
  if (out.isNull()) return out;
  const float amount = std::isfinite(amountReflected) ? amountReflected : 0.0f;
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The fade, drawn top-down: half-opaque white at the top edge to clear.
  const CTGradient fade = CTGradient::gradientWithBeginningColor(QColor::fromRgbF(1, 1, 1, 0.5),
                                                                 QColor::fromRgbF(0, 0, 0, 0));
  if (amount > 0)
    fade.fillRect(&painter, QRectF(0, 0, size.width(), size.height() * amount), 90, true);
  // The picture, upside down, only where the fade is.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.translate(0, size.height());
  painter.scale(1, -1);
  painter.drawImage(QRectF(QPointF(0, 0), size), image);
  return out;
}
