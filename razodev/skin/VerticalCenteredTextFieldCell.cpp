#include "VerticalCenteredTextFieldCell.h"

QRectF VerticalCenteredTextFieldCell::titleRectForBounds(const QRectF& bounds) const {
  QRectF t = SkinTextFieldCell::titleRectForBounds(bounds);
  // The text shown: the value, or the placeholder while there is none (an
  // empty string has no height and would put the placeholder below the
  // middle, cut off by the frame).
  const QString shown = stringValue().isEmpty() ? placeholderString() : stringValue();
  const qreal s = sizeOfString(shown).height();
  const qreal y = bounds.y() + (bounds.height() - s) * 0.5;
  const qreal height = t.height() - (y - bounds.y());
  t.setY(y);
  t.setHeight(height);
  return t;
}
