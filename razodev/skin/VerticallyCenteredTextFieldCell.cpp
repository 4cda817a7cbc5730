/*
 * Works out the editor frame that puts the cell's value at mid height.
 */
#include "VerticallyCenteredTextFieldCell.h"

#include <QFontMetricsF>
#include <cmath>

QRectF VerticallyCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(const QRectF& frame) const {
  const QString value = stringValue();
  const qreal h = value.isEmpty() ? 0.0 : boundingSizeOfString(value, frame.size()).height();
  // Rounded down to whole units: a frame 25 high with text 16 high gives d = 4 and a result 17
  // high.
  const qreal d = std::floor((frame.height() - h) * 0.5);
  qreal b = 0.0;
  if (!value.isEmpty()) {
    const QFontMetricsF fm(font());
    b = (sizeOfString(value).height() - (fm.ascent() + std::abs(fm.descent()))) * 0.5;
  }
  QRectF r(frame.x(), frame.y() + d, frame.width(), frame.height() - 2 * d);
  r.translate(0, -b);
  return r;
}
