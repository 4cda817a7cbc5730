/*
 * Paints just the band, and nothing without a painter or valid colour.
 */
#include "OVTableViewLineCell.h"

void OVTableViewLineCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter || !backgroundColor().isValid()) return;
  painter->fillRect(bandRect(frame), backgroundColor());
}
