/*
 * Draws the button's frame from one named picture, fitted to the current width with its end caps
 * kept, and lets the base class draw its interior over it. Without the picture only the base
 * class's drawing appears.
 */
#include "OVBKPopUpButtonCell.h"

#include "ImageNamed.h"
#include "ImageStretchable.h"

QImage OVBKPopUpButtonCell::frameImageForWidth(qreal width) {
  const QImage frame = platform::imageNamed(QStringLiteral("FramePopButtonCell"));
  if (frame.isNull()) return QImage();
  // A frame narrower than both caps gets a middle of 0; drawImage then squeezes the picture into
  // the frame.
  return stretchableImageWithLeftCapWidth(
      frame, kCapWidth, float(std::max<qreal>(0, width - 2 * kCapWidth)), kCapWidth);
}

void OVBKPopUpButtonCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  drawBezelWithFrame(painter, frame);
  drawInteriorWithFrame(painter, frame);
}

void OVBKPopUpButtonCell::drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const {
  if (painter) {
    const QImage image = frameImageForWidth(frame.width());
    if (!image.isNull()) {
      painter->save();
      painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter->setOpacity(1.0);
      painter->drawImage(frame, image);
      painter->restore();
    }
  }
  CustomPopUpButtonCell::drawInteriorWithFrame(painter, frame);
}
