#pragma once
// Cropping images (the image crop category).

#include <QImage>
#include <QRectF>

// A new image of the rectangle's size (in points) holding that part of the
// image, copied as it is (transparent pixels stay transparent). The
// rectangle is in the image's own coordinates in points with the origin at
// the bottom left; the answer keeps the image's device pixel ratio. Parts of
// the rectangle outside the image come out transparent. A null image, an
// empty rectangle or an absurdly large one gives a null image.
QImage imageFromRect(const QImage& image, const QRectF& rectInImageCoordinatesOriginBottomLeft);
