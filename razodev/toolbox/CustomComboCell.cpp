/*
 * Draws the inherited combo face, or the background picture with the text on top when one is set.
 */
#include "CustomComboCell.h"

#include <QPainter>

void CustomComboCell::drawWithFrame(QPainter* painter, const QRectF& cellFrame, const QString& text,
                                    const QFont& font, const QColor& textColor) const {
  if (backgroundImg_.isNull()) {
    MGComboBoxCell::drawWithFrame(painter, cellFrame, text, font, textColor);
    return;
  }
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(1.0);
  painter->drawImage(cellFrame, backgroundImg_);
  // The interior: the text left of where the arrow would be.
  painter->setFont(font);
  painter->setPen(textColor);
  // The right edge moves in by the frame's height, keeping a square free: a 200 x 24 frame ends
  // its text at 176.
  const QRectF textRect = cellFrame.adjusted(kTextInset, 2, -cellFrame.height(), 0);
  painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                    painter->fontMetrics().elidedText(text, Qt::ElideRight, int(textRect.width())));
  painter->restore();
}
