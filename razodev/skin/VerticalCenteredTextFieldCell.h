#pragma once
// A text field cell whose drawn title is centred vertically on the value's
// one-line height; an empty cell centres its placeholder the same way.

#include "SkinTextFieldCell.h"

class VerticalCenteredTextFieldCell : public SkinTextFieldCell {
 public:
  VerticalCenteredTextFieldCell() = default;

  // The standard title rectangle starting at the height that centres the
  // value, shortened by as much as it moved down.
  QRectF titleRectForBounds(const QRectF& bounds) const override;
  void drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const override;
};
