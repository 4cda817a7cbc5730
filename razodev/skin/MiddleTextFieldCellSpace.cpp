#include "MiddleTextFieldCellSpace.h"

QRectF MiddleTextFieldCellSpace::titleRectForBounds(const QRectF& bounds) const {
  return MiddleTextFieldCell::titleRectForBounds(bounds).adjusted(20, 0, 0, 0);
}
