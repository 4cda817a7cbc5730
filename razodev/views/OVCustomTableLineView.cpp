/*
 * The line is drawn after the cells and so covers their last pixel row.
 */
#include "OVCustomTableLineView.h"

#include <QPainter>
#include <cmath>

OVCustomTableLineView::OVCustomTableLineView(QWidget* parent) : OVCustomTableView(parent) {}

void OVCustomTableLineView::setDrawLine(bool draw) {
  drawLine_ = draw;
  viewport()->update();
}

// Truncating first keeps the line on a whole pixel: a row from 10.5 to 30.5 gets it at y 29.
QRectF OVCustomTableLineView::lineRect(const QRectF& rowRect) {
  return QRectF(rowRect.x(), std::trunc(rowRect.y() + rowRect.height()) - 1, rowRect.width(), 1);
}

void OVCustomTableLineView::didDrawRow(QPainter& painter, int row, const QRect& rowRect) {
  OVCustomTableView::didDrawRow(painter, row, rowRect);
  if (drawLine_ && row % 2 == 1 && rowHasObjectValue(row))
    painter.fillRect(lineRect(QRectF(rowRect)), lineColor());
}
