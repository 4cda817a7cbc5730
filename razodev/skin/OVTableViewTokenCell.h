#pragma once
// A table cell that shows its text on a blue pill with rounded corners, at
// least 50 points wide and 18 high. The text keeps the cell's font and colour.

#include "SkinTextFieldCell.h"

class OVTableViewTokenCell : public SkinTextFieldCell {
 public:
  OVTableViewTokenCell() = default;

  static QColor pillColor() { return QColor(9, 141, 255); }
  static constexpr qreal kPillMinWidth = 50;
  static constexpr qreal kPillHeight = 18;
  static constexpr qreal kPillRadius = 3;

  struct Layout {
    QRectF pill;
    QRectF text;
  };
  // Where the pill and the text go for a title rectangle `title` and a text
  // of measured size `text`. A centred cell whose text fits centres the text
  // in the title rectangle; otherwise the text is centred on the pill. The
  // text rectangle is rounded outward to whole points.
  static Layout layoutFor(const QRectF& title, const QSizeF& text, Qt::Alignment alignment);

  // Nothing when the value is empty.
  void drawWithFrame(QPainter* painter, const QRectF& frame) const override;
};
