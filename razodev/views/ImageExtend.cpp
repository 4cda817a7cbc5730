/*
 * Builds each thumbnail or plain image by the same route: settle the size, get a clear canvas from
 * newImage, then paint on it in points. Canvases made from a picture or icon take over its pixel
 * ratio, while the plain colour ones use 1. A canvas that newImage refuses comes back as a null
 * image, so callers must expect null even for a valid picture.
 */
#include "ImageExtend.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ImageCanvas.h"

using namespace imagecanvas;

namespace {

// A NaN side fails the comparison as well and counts as no area.
bool hasArea(const QSizeF& size) { return size.width() > 0 && size.height() > 0; }

QPainter* begin(QPainter& painter) {
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  return &painter;
}

// The centred part of a picture of `picture` points that has the proportions
// of `target`, its size worked out on `measured` (the picture's size, or that
// size cut to whole points): the whole of it when the proportions agree.
QRectF centredCrop(const QSizeF& picture, const QSizeF& measured, const QSizeF& target) {
  // Both target sides must be above 0, since they divide here; the callers check or replace the
  // size first.
  const qreal rx = measured.width() / target.width(), ry = measured.height() / target.height();
  QSizeF crop = measured;
  // The smaller ratio decides. A 200 x 100 picture for a 50 x 50 target has ratios 4 and 2, so the
  // crop is 100 x 100 starting at x = 50.
  if (rx != ry)
    crop = rx > ry ? QSizeF(ry * target.width(), measured.height())
                   : QSizeF(measured.width(), rx * target.height());
  return QRectF((picture.width() - crop.width()) / 2, (picture.height() - crop.height()) / 2,
                crop.width(), crop.height());
}

}  // namespace

QImage compositeThumbnail(const QImage& image, const QSizeF& size, const QImage& maskImage) {
  if (image.isNull() || !hasArea(size)) return QImage();
  const qreal w = size.width(), h = size.height();
  const QSizeF src = pointSize(image);
  // The crop is measured on whole points but centred on the exact size, so a 100.5-point side
  // leaves a quarter point unused at each end.
  const QRectF source =
      centredCrop(src, QSizeF(std::trunc(src.width()), std::trunc(src.height())), size);
  QImage out = newImage(size, scaleOf(image));
  if (out.isNull()) return out;
  QPainter painter(&out);
  begin(painter);
  // A picture less than one point wide or high truncates to 0 and has no source area; the canvas
  // then gets only the mask.
  if (!source.isEmpty()) painter.drawImage(QRectF(0, 0, w, h), image, pixelRect(image, source));
  // The mask is stretched to the full size, whatever its own proportions.
  if (!maskImage.isNull()) painter.drawImage(QRectF(0, 0, w, h), maskImage);
  return out;
}

QImage prepareThumbnail(const QImage& image, const QSizeF& imgSize) {
  if (image.isNull()) return QImage();
  const QSizeF size = hasArea(imgSize) ? imgSize : QSizeF(108, 72);
  const qreal w = size.width(), h = size.height();
  const QSizeF src = pointSize(image);
  // The larger ratio makes both sides fit. A 216 x 72 picture in 108 x 72 gives s = 2, hence 108 x
  // 36 drawn at y = 18 between two black bars.
  const qreal s = std::max(src.width() / w, src.height() / h);
  QImage out = newImage(size, scaleOf(image));
  if (out.isNull()) return out;
  QPainter painter(&out);
  begin(painter);
  painter.fillRect(QRectF(0, 0, w, h), Qt::black);
  const QSizeF fitted(src.width() / s, src.height() / s);
  painter.drawImage(
      QRectF((w - fitted.width()) / 2, (h - fitted.height()) / 2, fitted.width(), fitted.height()),
      image);
  return out;
}

QImage prepareSquareThumbnail(const QImage& image, const QSizeF& imgSize) {
  if (image.isNull()) return QImage();
  const QSizeF size = hasArea(imgSize) ? imgSize : QSizeF(100, 100);
  const qreal w = size.width(), h = size.height();
  const QSizeF src = pointSize(image);
  // Here the exact size is measured, without cutting to whole points, so even a tiny picture keeps
  // a source area.
  const QRectF source = centredCrop(src, src, size);
  QImage out = newImage(size, scaleOf(image));
  if (out.isNull()) return out;
  QPainter painter(&out);
  begin(painter);
  painter.drawImage(QRectF(0, 0, w, h), image, pixelRect(image, source));
  return out;
}

QImage generatePureColorImage(const QColor& color, const QSizeF& size) {
  QImage out = newImage(hasArea(size) ? size : QSizeF(64, 64), 1);
  if (out.isNull()) return out;
  // Filling replaces the pixels instead of blending, so a translucent colour stays translucent in
  // the result.
  out.fill(color.isValid() ? color : QColor(Qt::white));
  return out;
}

QImage generateSingleLineImage(const QColor& color, const QSizeF& size) {
  // With the default height of 35 the line covers y = 33 to 34, and the last row below it stays
  // clear.
  const QSizeF s = hasArea(size) ? size : QSizeF(110, 35);
  QImage out = newImage(s, 1);
  if (out.isNull()) return out;
  QPainter painter(&out);
  // The whole image first gets the painter's current brush, which nothing
  // has set: it stays clear.
  painter.fillRect(QRectF(0, 0, s.width(), s.height()), painter.brush());
  // One point above the bottom edge, counted upwards.
  painter.fillRect(QRectF(0, s.height() - 2, s.width(), 1),
                   color.isValid() ? color : QColor(Qt::black));
  return out;
}

QImage generateBgImage(const QColor& color, const QImage& icon, const QSizeF& size) {
  if (icon.isNull() || !hasArea(size)) return QImage();
  // Taking the icon's pixel ratio lets it be drawn at its own size without resampling its pixels
  // to another density.
  QImage out = newImage(size, scaleOf(icon));
  if (out.isNull()) return out;
  const qreal w = size.width(), h = size.height();
  QPainter painter(&out);
  begin(painter);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath background;
  background.addRoundedRect(QRectF(0, 0, w, h), 2, 2);
  painter.fillPath(background, color.isValid() ? color : QColor(Qt::white));
  const QSizeF iconSize = pointSize(icon);
  painter.drawImage(QRectF(8, (h - iconSize.height()) / 2, iconSize.width(), iconSize.height()),
                    icon);
  return out;
}
