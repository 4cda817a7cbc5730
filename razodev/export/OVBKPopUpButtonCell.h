#pragma once
// The pop-up cell of the export pages: before the usual interior it draws
// the application's image "FramePopButtonCell" stretched over the cell's
// frame, its 20-point caps kept and its middle widened.

#include "CustomPopUpButtonCell.h"

class OVBKPopUpButtonCell : public CustomPopUpButtonCell {
 public:
  static constexpr float kCapWidth = 20.0f;

  // The stretched frame image for a frame `width` points wide (null without
  // the image).
  static QImage frameImageForWidth(qreal width);

  // The bezel, then the interior (which begins with the frame image).
  void drawWithFrame(QPainter* painter, const QRectF& frame) const override;
  void drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const override;
};
