/*
 * Computes where a three-image strip goes and paints it. pieces() is plain geometry in points and
 * touches no image, while paintEvent() measures the images, asks it for the list and draws the
 * pieces in order.
 */
#include "BackGroundFrameView.h"

#include <QPainter>

BackGroundFrameView::BackGroundFrameView(QWidget* parent) : QWidget(parent) {}

BackGroundFrameView::~BackGroundFrameView() = default;

QVector<BackGroundFrameView::Piece> BackGroundFrameView::pieces(const QSizeF& size, qreal leftWidth,
                                                                qreal rightWidth, qreal middleWidth,
                                                                qreal middleHeight) {
  QVector<Piece> out;
  const qreal W = size.width();
  const qreal H = size.height();
  out.append({Piece::Left, QRectF(0, 0, leftWidth, H), QRectF()});
  // The caps come first in the list and do not depend on the tile, so they remain when there is no
  // room for a middle. In a view narrower than both caps they overlap, and the right one is drawn
  // on top.
  out.append({Piece::Right, QRectF(W - rightWidth, 0, rightWidth, H), QRectF()});
  // A tile of no width would never move on: such a strip has no middle.
  if (middleWidth <= 0 || W - rightWidth < leftWidth) return out;
  qreal c = leftWidth;
  // With a view 100 wide, caps of 10 and a tile of 30, whole tiles go to 10 and 40. The next would
  // end at 100, past 90, so the loop stops with c at 70.
  while (c + middleWidth <= W - rightWidth) {
    out.append({Piece::Middle, QRectF(c, 0, middleWidth, H), QRectF()});
    c += middleWidth;
  }
  const qreal gap = (W - rightWidth) - c;
  // In that example the gap is 20, and the source is the tile's left 20 points, so the last tile
  // is cut and not squeezed.
  if (gap > 0) out.append({Piece::Middle, QRectF(c, 0, gap, H), QRectF(0, 0, gap, middleHeight)});
  return out;
}

void BackGroundFrameView::paintEvent(QPaintEvent* event) {
  (void)event;
  if (leftImage_.isNull() || rightImage_.isNull() || middleImage_.isNull()) return;
  const QSizeF lw = leftImage_.deviceIndependentSize();
  const QSizeF rw = rightImage_.deviceIndependentSize();
  const QSizeF mw = middleImage_.deviceIndependentSize();
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setOpacity(1.0);
  for (const Piece& piece : pieces(QSizeF(size()), lw.width(), rw.width(), mw.width(), mw.height())) {
    const QImage& image = piece.which == Piece::Left ? leftImage_ : piece.which == Piece::Right ? rightImage_ : middleImage_;
    // A null source means the whole image, stretched to the target's height.
    if (piece.source.isNull()) {
      p.drawImage(piece.target, image);
    } else {
      // The source rectangle in the image's own pixels.
      const qreal dpr = image.devicePixelRatio();
      const QRectF px(piece.source.x() * dpr, piece.source.y() * dpr, piece.source.width() * dpr,
                      piece.source.height() * dpr);
      p.drawImage(piece.target, image, px);
    }
  }
}
