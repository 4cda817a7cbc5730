#pragma once
// Drawing of a background made of three separate images: a start cap and an
// end cap at their own width (or height, stacked vertically) and a centre
// image stretched over the rest. Vertically the start cap is at the top.
// When the frame is shorter than the two caps together, the caps shrink in
// proportion and the centre is left out.
//
// Geometry is in the painter's top-down coordinates.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QVector>

class QPainter;

class ThreePartImageDrawer {
 public:
  ThreePartImageDrawer() = delete;

  // Start cap, centre and end cap rectangles inside `frame`.
  static QVector<QRectF> pieceRects(const QRectF& frame, const QSizeF& startSize,
                                    const QSizeF& endSize, bool vertical);

  // Draws the pieces source-over at `alpha`; null images are skipped.
  // `upsideDown` mirrors each piece top to bottom.
  static void draw(QPainter* painter, const QRectF& frame, const QImage& start,
                   const QImage& centre, const QImage& end, bool vertical, bool upsideDown = false,
                   qreal alpha = 1.0);
};
