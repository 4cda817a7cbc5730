#pragma once
// Thumbnails and plain images (the image extend category). Each answer is a
// new image of the requested size in points; the picture given is never
// changed. An operation given no picture answers a null image.

#include <QColor>
#include <QImage>
#include <QSizeF>

// The picture cropped, centred, to the size's proportions and drawn over
// the whole size, with the mask image drawn over it. A null image for an
// empty size.
QImage compositeThumbnail(const QImage& image, const QSizeF& size, const QImage& maskImage);
// The whole picture fitted into the size and centred, the rest black
// (letter-boxed). A size with a side of 0 or less is 108 x 72.
QImage prepareThumbnail(const QImage& image, const QSizeF& imgSize);
// The picture's centred part of the size's proportions filling the size
// (no bars). A size with a side of 0 or less is 100 x 100.
QImage prepareSquareThumbnail(const QImage& image, const QSizeF& imgSize);
// The colour (white when invalid) over the whole size (64 x 64 when a side
// is 0 or less).
QImage generatePureColorImage(const QColor& color, const QSizeF& size);
// A clear image with a one-point line of the colour (black when invalid)
// one point above its bottom edge, across its width (110 x 35 when a side
// is 0 or less).
QImage generateSingleLineImage(const QColor& color, const QSizeF& size);
// A rounded rectangle (radius 2) of the colour (white when invalid) with the
// icon at its own size 8 points from the left edge, centred vertically. A
// null image without an icon or for an empty size.
QImage generateBgImage(const QColor& color, const QImage& icon, const QSizeF& size);
