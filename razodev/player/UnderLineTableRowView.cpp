#include "UnderLineTableRowView.h"

#include <QPainter>

UnderLineTableRowView::UnderLineTableRowView(QWidget* parent) : TableRowView(parent) {}

UnderLineTableRowView::~UnderLineTableRowView() = default;

void UnderLineTableRowView::setUnderlineColor(const QColor& color) {
  underlineColor_ = color.isValid() ? color : defaultUnderlineColor();
  update();
}

QRectF UnderLineTableRowView::underlineRect(const QSizeF& size) {
  // Drawn at the row's own top edge whatever part of the row is repainted,
  // so that a partial repaint never leaves a line across the middle.
  return QRectF(5.5, 0, size.width() - 10, 1);
}

void UnderLineTableRowView::drawBackgroundInRect(QPainter&, const QRectF&) {}

void UnderLineTableRowView::drawSelectionInRect(QPainter& painter, const QRectF& dirty) {
  painter.fillRect(dirty, selectionColor());
}

void UnderLineTableRowView::drawSeparatorInRect(QPainter& painter, const QRectF&) {
  const QRectF line = underlineRect(QSizeF(size()));
  if (line.width() <= 0) return;
  painter.fillRect(line, underlineColor_);
}

void UnderLineTableRowView::resizeEvent(QResizeEvent* event) {
  TableRowView::resizeEvent(event);
  update();
}

void UnderLineTableRowView::moveEvent(QMoveEvent* event) {
  TableRowView::moveEvent(event);
  update();
}
