/*
 * Paints the background image stretched over the frame, or the inherited background when none is
 * set, then the inherited interior on top.
 */
#include "CustomTextFieldCell.h"

void CustomTextFieldCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  if (!backgroundImg_.isNull()) {
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(frame, backgroundImg_);
    painter->restore();
  } else {
    drawBackgroundWithFrame(painter, frame);
  }
  drawInteriorWithFrame(painter, frame);
}
