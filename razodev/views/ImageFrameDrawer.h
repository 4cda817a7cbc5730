#pragma once
// Framed thumbnails (the image frame drawer category): a new image of the
// requested size (points) holding the picture inside a white frame with a
// grey outline. The picture is never changed; a null picture or an empty
// size gives a null image.

#include <QImage>
#include <QSizeF>

// A rounded-rectangle frame (radius 5) with the picture drawn `borderWidth`
// points inside its edges. A picture taller than wide gives its centred band
// of the target's proportions; a wider one is squeezed into the target. With
// no border the picture covers the frame entirely.
QImage imageWithRoundRectSize(const QImage& image, const QSizeF& size, unsigned borderWidth);
// An oval frame with the picture scaled to fill the size, centred, clipped
// to the oval `borderWidth` points inside the frame.
QImage imageWithRoundSize(const QImage& image, const QSizeF& size, unsigned borderWidth);
