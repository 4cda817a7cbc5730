/*
 * Paints a white framed shape over a fresh canvas and then lays the picture on top, so the frame
 * shows only where the picture leaves it uncovered. The rectangular variant shrinks the picture
 * into the border, while the oval one keeps it at full size and clips it.
 */
#include "ImageFrameDrawer.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ImageCanvas.h"

using namespace imagecanvas;

namespace {

const QColor kFrameOutline = QColor::fromRgbF(0.5, 0.5, 0.5);

// The white frame with its grey outline, under the picture.
void drawFrame(QPainter& painter, const QPainterPath& shape) {
  painter.save();
  painter.fillPath(shape, Qt::white);
  // The pen is centred on the path, which touches the canvas edge, so the outer half of the line
  // is lost there.
  painter.strokePath(shape, QPen(kFrameOutline, 1));
  painter.restore();
}

}  // namespace

QImage imageWithRoundRectSize(const QImage& image, const QSizeF& size, unsigned borderWidth) {
  if (image.isNull()) return QImage();
  QImage out = newImage(size, scaleOf(image));
  if (out.isNull()) return out;
  const qreal w = size.width(), h = size.height(), b = borderWidth;
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
  drawFrame(painter, frame);

  // The target is symmetric within the image, the same top-down.
  const QRectF target(b, b, w - 2 * b, h - 2 * b);
  if (target.width() <= 0 || target.height() <= 0) return out;  // a border that leaves no room
  const QSizeF src = pointSize(image);
  QRectF source(0, 0, src.width(), src.height());
  // Only the height is cropped. A 100 x 200 picture for an 80 x 60 target gives a band of 75
  // points starting at y = 62.5.
  if (src.height() > src.width()) {
    const qreal bandHeight = src.width() * target.height() / target.width();
    source = QRectF(0, (src.height() - bandHeight) / 2, src.width(), bandHeight);
  }
  // Smoothing of edges was needed for the rounded frame only; the picture is a plain rectangle.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.drawImage(target, image, pixelRect(image, source));
  return out;
}

QImage imageWithRoundSize(const QImage& image, const QSizeF& size, unsigned borderWidth) {
  if (image.isNull()) return QImage();
  QImage out = newImage(size, scaleOf(image));
  if (out.isNull()) return out;
  const qreal w = size.width(), h = size.height(), b = borderWidth;
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  QPainterPath oval;
  oval.addEllipse(QRectF(0, 0, w, h));
  drawFrame(painter, oval);

  const QSizeF src = pointSize(image);
  // The larger ratio fills the canvas. A 200 x 100 picture on 100 x 100 gives s = 1, so the middle
  // 100 x 100 is taken from x = 50.
  const qreal s = std::max(w / src.width(), h / src.height());
  const QSizeF part(w / s, h / s);
  const QRectF source((src.width() - part.width()) / 2, (src.height() - part.height()) / 2,
                      part.width(), part.height());
  const QRectF inner = QRectF(0, 0, w, h).adjusted(b, b, -b, -b);
  // A border that uses up the whole oval leaves just the frame.
  if (inner.width() <= 0 || inner.height() <= 0) return out;
  QPainterPath clip;
  clip.addEllipse(inner);
  painter.setClipPath(clip);
  // The picture is laid out on the full canvas and not on the inner oval, so a wider border hides
  // more of it instead of shrinking it.
  painter.drawImage(QRectF(0, 0, w, h), image, pixelRect(image, source));
  return out;
}
