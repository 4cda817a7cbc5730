/*
 * The band is painted before the cells, and selected rows are skipped so that it does not tint
 * their highlight.
 */
#include "OVCustomTableSingleLineView.h"

#include <QPainter>

OVCustomTableSingleLineView::OVCustomTableSingleLineView(QWidget* parent)
    : OVCustomTableView(parent) {}

void OVCustomTableSingleLineView::willDrawRow(QPainter& painter, int row, const QRect& rowRect) {
  if (row % 2 == 1 && !isRowSelected(row) && rowHasObjectValue(row))
    painter.fillRect(rowRect, bandColor());
  OVCustomTableView::willDrawRow(painter, row, rowRect);
}
