#pragma once
// A text field cell whose drawn title is centred vertically on the value's
// one-line height; an empty cell centres its placeholder the same way.

#include "SkinTextFieldCell.h"

class VerticalCenteredTextFieldCell : public SkinTextFieldCell {
 public:
  VerticalCenteredTextFieldCell() = default;

  // The standard title rectangle starting at the height that centres the
  // value, shortened by as much as it moved down. The inherited interior
  // drawing puts the value (or the placeholder) in it.
  QRectF titleRectForBounds(const QRectF& bounds) const override;
};
