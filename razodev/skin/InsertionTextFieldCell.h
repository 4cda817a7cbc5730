#pragma once
// A vertically centred text field cell with the kit's dark insertion point.

#include "VerticalCenteredTextFieldCell.h"

class InsertionTextFieldCell : public VerticalCenteredTextFieldCell {
 public:
  InsertionTextFieldCell() = default;
  QColor insertionPointColor() const override;
};
