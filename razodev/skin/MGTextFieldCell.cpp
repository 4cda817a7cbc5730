#include "MGTextFieldCell.h"

#include "SkinTypes.h"
#include "SliceAssistant.h"
#include "UIManager.h"

QString MGTextFieldCell::imageName() const {
  return style_ == 1 ? QStringLiteral("MainSlice") : imageName_;
}

QString MGTextFieldCell::normalBGImageSliceName() const {
  return style_ == 1 ? QStringLiteral("Slice-picture-613_") : normalBGImageSliceName_;
}

QColor MGTextFieldCell::textColor() const {
  if (style_ == 1) return QColor(kSkinDarkTextRed, kSkinDarkTextGreen, kSkinDarkTextBlue);
  return InsertionTextFieldCell::textColor();
}

void MGTextFieldCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  drawBackgroundWithFrame(painter, frame);
  drawInteriorWithFrame(painter, frame);
}

void MGTextFieldCell::drawBackgroundWithFrame(QPainter* painter, const QRectF& frame) const {
  drawBackgroundWithSliceName(painter, normalBGImageSliceName(), imageName(), frame);
}

void MGTextFieldCell::drawBackgroundWithSliceName(QPainter* painter, const QString& sliceName,
                                                  const QString& imageName, const QRectF& frame) const {
  if (!painter || sliceName.isEmpty() || imageName.isEmpty() || frame.isEmpty()) return;
  UIManager::ensureRegistered();
  if (drawMode_ == 1) {
    SliceAssistant::draw3PartImage(painter, frame, sliceName, imageName, 2, 1.0, true);
  } else if (drawMode_ == 0) {
    const QImage slice = UIManager::sliceNamed(sliceName, imageName);
    if (slice.isNull()) return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(frame, slice);
    painter->restore();
  } else {
    SliceAssistant::draw9PartImage(painter, frame, sliceName, imageName, 2, 1.0, true);
  }
}
