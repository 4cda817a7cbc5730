/*
 * Replaces the inherited background with a picture when one is set.
 */
#include "CustomTokenFieldCell.h"

#include <QPainter>

void CustomTokenFieldCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (backgroundImg_.isNull()) {
    MGTokenTextFieldCell::drawWithFrame(painter, frame);
    return;
  }
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(1.0);
  painter->drawImage(frame, backgroundImg_);
  painter->restore();
  // Drawn after restore(), so the interior starts from the caller's painter state.
  drawInteriorWithFrame(painter, frame);
}
