#pragma once
// A text cell with an image column at its left, for the rows of the export
// window's service table: the image 8 points from the left edge, centred in
// the height, the text 8 points after the column. Without an image the cell
// draws like a plain text cell.
//
// Frames are in the view's top-down coordinates.

#include <QImage>
#include <QMutex>

#include "SkinTextFieldCell.h"

class VECustomTextFieldCell : public SkinTextFieldCell {
 public:
  VECustomTextFieldCell() = default;
  VECustomTextFieldCell(const VECustomTextFieldCell& other);
  VECustomTextFieldCell& operator=(const VECustomTextFieldCell& other);

  static constexpr qreal kImageMargin = 8.0;

  QImage image() const;
  void setImage(const QImage& image);

  // Where the parts go in `frame`: the image's rectangle (its own size) and
  // the text's rectangle; the text starts kImageMargin after the column.
  struct Layout {
    QRectF imageRect;
    QRectF textRect;
  };
  Layout layoutForFrame(const QRectF& frame, const QSizeF& imageSize) const;

  void drawWithFrame(QPainter* painter, const QRectF& frame) const override;

 private:
  mutable QMutex mutex_;
  QImage _image;
};
