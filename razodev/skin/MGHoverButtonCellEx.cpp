/*
 * Gives disabled buttons their own icon and leaves enabled ones to the base.
 */
#include "MGHoverButtonCellEx.h"

QString MGHoverButtonCellEx::curIconImageName() const {
  if (!isEnabled()) return disabledIconSliceName_.isNull() ? iconSliceName() : disabledIconSliceName_;
  return MGHoverButtonCell::curIconImageName();
}
