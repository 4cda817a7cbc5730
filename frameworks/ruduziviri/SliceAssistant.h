#pragma once
// Stretch drawing of registered slices (see SlicesManager.h): three parts
// (end caps at their own width, the centre stretched across the rest) and
// nine parts (corners at their own size, edges and centre stretched).
//
// Caps: those of the atlas description when it gives them; otherwise a
// three-part slice keeps min(height / 2, (width - 1) / 2) points at each end
// and a nine-part slice min(width, height) / 3 points at each edge (whole
// points, at least 0). When the target is narrower (or lower) than the two
// caps together, the caps shrink in proportion and the centre is not drawn.
//
// `compositing` uses the classic numbering of compositing operations:
// 0 clear, 1 copy, 2 source-over, 3 source-in, 4 source-out, 5 source-atop,
// 6 destination-over, 7 destination-in, 8 destination-out,
// 9 destination-atop, 10 xor, 11 plus-darker, 13 plus-lighter; any other
// value draws source-over. `alpha` multiplies the painter's opacity.
// `flip` true is the normal case for widgets (y grows downwards): the slice
// is drawn upright. false draws it mirrored top to bottom, as an image drawn
// into an upward-growing coordinate system would appear.

#include <QMargins>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class SliceAssistant {
 public:
  static void draw3PartImage(QPainter* painter, const QRectF& rect, const QString& sliceName,
                             const QString& atlas, int compositing = 2, qreal alpha = 1.0, bool flip = true);
  static void draw9PartImage(QPainter* painter, const QRectF& rect, const QString& sliceName,
                             const QString& atlas, int compositing = 2, qreal alpha = 1.0, bool flip = true);

  // The same for an image that is not in a registry (caps in points).
  static void draw3PartImage(QPainter* painter, const QRectF& rect, const QImage& image, const QMargins& caps,
                             int compositing = 2, qreal alpha = 1.0, bool flip = true);
  static void draw9PartImage(QPainter* painter, const QRectF& rect, const QImage& image, const QMargins& caps,
                             int compositing = 2, qreal alpha = 1.0, bool flip = true);

  // Geometry, for tests and for controls that measure before drawing: each
  // pair is (target rectangle, source rectangle in points of the slice).
  struct Piece {
    QRectF target;
    QRectF source;
  };
  static QVector<Piece> threePartLayout(const QSizeF& sliceSize, const QMargins& caps, const QRectF& target);
  static QVector<Piece> ninePartLayout(const QSizeF& sliceSize, const QMargins& caps, const QRectF& target);
  static QMargins defaultThreePartCaps(const QSizeF& sliceSize);
  static QMargins defaultNinePartCaps(const QSizeF& sliceSize);

  static QPainter::CompositionMode compositionMode(int compositing);
};
