/*
 * Makes hover rows that share the table's colour and separator settings, and continues their
 * separators into the empty area below. The settings are kept as text and a flag; each setter
 * stores its value and pushes all three to the rows shown, and newRowView() applies the same three
 * to a new row.
 */
#include "HoverTableView.h"

#include <QPainter>

#include "HoverTableRowView.h"

HoverTableView::HoverTableView(QWidget* parent) : NSTableViewExt(parent) {}

HoverTableView::~HoverTableView() = default;

qreal HoverTableView::yPositionPastLastRow() const {
  if (numberOfRows() == 0) return 0;
  const QRectF last = rectOfRow(numberOfRows() - 1);
  return last.y() + last.height();
}

void HoverTableView::drawGridInClipRect(QPainter& painter, const QRectF&) {
  const qreal height = rowHeight();
  // Rows without height would never reach the bottom.
  if (height <= 0) return;
  const QRectF b = bounds();
  // With rows ending at 60, a row height of 20 and bounds from 0 to 120, lines go at 80 and 100;
  // 120 is no longer above the bottom.
  for (qreal y = yPositionPastLastRow() + height; b.y() + b.height() > y; y += height)
    DrawSeparatorInRect(painter, QRectF(b.x(), y, b.width(), 1));
}

void HoverTableView::setRowHoverColor(const QString& hexText) {
  rowHoverColor_ = hexText;
  configureShownRows();
}

void HoverTableView::setRowSelectedColor(const QString& hexText) {
  rowSelectedColor_ = hexText;
  configureShownRows();
}

void HoverTableView::setRowsDrawSeperator(bool draw) {
  rowsDrawSeperator_ = draw;
  configureShownRows();
}

void HoverTableView::configureRow(HoverTableRowView* row) const {
  row->setHoverColor(rowHoverColor_);
  row->setSelectedColor(rowSelectedColor_);
  row->setDrawSeperator(rowsDrawSeperator_);
  row->update();
}

void HoverTableView::configureShownRows() {
  for (int row = 0; row < numberOfRows(); ++row)
    if (auto* view = qobject_cast<HoverTableRowView*>(rowViewAtRow(row))) configureRow(view);
}

TableRowView* HoverTableView::newRowView() {
  auto* row = new HoverTableRowView();
  configureRow(row);
  return row;
}

void HoverTableView::resizeEvent(QResizeEvent* event) {
  NSTableViewExt::resizeEvent(event);
  const qreal past = yPositionPastLastRow();
  const QRectF b = bounds();
  if (b.height() > past) {
    const QRectF below(b.x(), past, b.width(), b.height() - past);
    // Table coordinates become viewport coordinates by taking off the scroll origin.
    viewport()->update(below.translated(-clipOrigin()).toAlignedRect());
  }
}
