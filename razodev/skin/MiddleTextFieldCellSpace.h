#pragma once
// A middle text field cell whose title starts 20 points further right.

#include "MiddleTextFieldCell.h"

class MiddleTextFieldCellSpace : public MiddleTextFieldCell {
 public:
  MiddleTextFieldCellSpace() = default;
  QRectF titleRectForBounds(const QRectF& bounds) const override;
};
