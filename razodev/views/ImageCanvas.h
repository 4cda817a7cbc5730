#pragma once
// What the image categories share: a new transparent image of a size in
// points, point sizes of images, and source rectangles given in points with
// the origin at the image's bottom left turned into the image's pixels.

#include <QImage>
#include <QRectF>
#include <QSizeF>

namespace imagecanvas {

// The image's device pixel ratio (1 when unset).
qreal scaleOf(const QImage& image);
// The image's size in points.
QSizeF pointSize(const QImage& image);
// A cleared image of `size` points at `scale` pixels per point; null for an
// empty size or one no picture has.
QImage newImage(const QSizeF& size, qreal scale);
// A rectangle of the image in points, origin at the bottom left, as the
// image's pixel rectangle (origin at the top left).
QRectF pixelRect(const QImage& image, const QRectF& pointsFromBottomLeft);

}  // namespace imagecanvas
