/*
 * The line is drawn in the hook that runs after the cells, so it lies over their contents.
 */
#include "OVCustomTableItemBottomLineView.h"

#include <QPainter>

OVCustomTableItemBottomLineView::OVCustomTableItemBottomLineView(QWidget* parent)
    : OVCustomTableView(parent) {}

// A row at y 40, 20 high, gets its line at y 59.
QRectF OVCustomTableItemBottomLineView::lineRect(const QRectF& rowRect) {
  return QRectF(rowRect.x(), rowRect.y() + rowRect.height() - 1, rowRect.width(), 1);
}

void OVCustomTableItemBottomLineView::didDrawRow(QPainter& painter, int row, const QRect& rowRect) {
  OVCustomTableView::didDrawRow(painter, row, rowRect);
  painter.fillRect(lineRect(QRectF(rowRect)), lineColor());
}
