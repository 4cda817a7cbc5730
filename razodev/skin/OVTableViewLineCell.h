#pragma once
// A table cell that shows no text: it paints its background colour over the
// cell, grown by one point above and below, so the row reads as a plain band
// of that colour joined to its neighbours.

#include "SkinTextFieldCell.h"

class OVTableViewLineCell : public SkinTextFieldCell {
 public:
  OVTableViewLineCell() = default;

  // The band: the frame grown by 1 point at the top and at the bottom.
  static QRectF bandRect(const QRectF& frame) { return frame.adjusted(0, -1, 0, 1); }

  void drawWithFrame(QPainter* painter, const QRectF& frame) const override;
};
