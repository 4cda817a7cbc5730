#pragma once
// A hover button cell with an icon of its own for the disabled state.

#include "MGHoverButtonCell.h"

class MGHoverButtonCellEx : public MGHoverButtonCell {
 public:
  QString disabledIconSliceName() const { return disabledIconSliceName_; }
  void setDisabledIconSliceName(const QString& name) { disabledIconSliceName_ = name; }

  // Disabled: the disabled icon when set, else the normal icon; otherwise as
  // the plain cell.
  QString curIconImageName() const override;

 private:
  QString disabledIconSliceName_;
};
