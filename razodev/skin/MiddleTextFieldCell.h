#pragma once
// A text field cell that draws its value and its placeholder centred
// vertically in the title rectangle (and horizontally when centre-aligned
// and the text fits), with no highlight fill.

#include <QImage>

#include "SkinTextFieldCell.h"

class MiddleTextFieldCell : public SkinTextFieldCell {
 public:
  MiddleTextFieldCell() = default;

  QColor highlightColor() const override { return QColor(); }
  void drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const override;

  // Where a text of `textSize` is drawn in the title rectangle `title`.
  static QRectF centredTextRect(const QRectF& title, const QSizeF& textSize, bool centreAligned);

  // Placement of an image beside the text in the frame `frame` whose title
  // rectangle is `title`: direct 1 puts the image left of the text (which
  // moves right by the image's width + 10), direct 0 right after the text of
  // width `textWidth`; any other value leaves the image at the title's
  // origin.
  struct ImagePlacement {
    QRectF imageRect;
    QRectF textFrame;
  };
  static ImagePlacement placeImage(const QRectF& frame, const QRectF& title, qreal textWidth,
                                   const QSizeF& imageSize, int direct);
};
