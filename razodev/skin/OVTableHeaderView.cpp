/*
 * Paints each section through its own cell, copied from a template on first use and kept by
 * logical index. A left press stores the section for paintSection() to pass on as highlighted, and
 * the next release clears it. Cells ask for a repaint through a callback to the viewport.
 */
#include "OVTableHeaderView.h"

#include <QMouseEvent>
#include <QPainter>

OVTableHeaderView::OVTableHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
  setSectionsClickable(true);
  template_.setRepaint([this] { viewport()->update(); });
}

OVTableViewHeaderCell& OVTableHeaderView::cellForSection(int logicalIndex) {
  auto it = cells_.find(logicalIndex);
  if (it == cells_.end()) {
    // Map nodes stay put on insertion, so references handed out earlier remain valid.
    it = cells_.emplace(logicalIndex, template_).first;
    it->second.setRepaint([this] { viewport()->update(); });
  }
  return it->second;
}

void OVTableHeaderView::forEachCell(const std::function<void(OVTableViewHeaderCell&)>& change) {
  // Changing the template too gives cells made later the same settings.
  change(template_);
  for (auto& [section, cell] : cells_) change(cell);
  viewport()->update();
}

QString OVTableHeaderView::titleForSection(int logicalIndex) const {
  return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
}

void OVTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  auto& cell = const_cast<OVTableHeaderView*>(this)->cellForSection(logicalIndex);
  // With a model, its text replaces the cell's title at every paint; without one the cell keeps
  // its own.
  if (model()) cell.setStringValue(titleForSection(logicalIndex));
  const QRectF frame(rect);
  cell.drawWithFrame(painter, frame, logicalIndex == pressedSection_);
  if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
    cell.drawSortIndicator(painter, frame, sortIndicatorOrder() == Qt::AscendingOrder, 0);
}

void OVTableHeaderView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const int section = logicalIndexAt(event->position().toPoint());
    if (section >= 0) {
      // The frame is in viewport coordinates, like the event position: a section at 120, 80 wide,
      // in a viewport 24 high gives (120, 0, 80, 24).
      const QRectF frame = orientation() == Qt::Horizontal
                               ? QRectF(sectionViewportPosition(section), 0, sectionSize(section), viewport()->height())
                               : QRectF(0, sectionViewportPosition(section), viewport()->width(), sectionSize(section));
      cellForSection(section).trackMouse(event->position(), frame);
      pressedSection_ = section;
      viewport()->update();
    }
  }
  QHeaderView::mousePressEvent(event);
}

void OVTableHeaderView::mouseReleaseEvent(QMouseEvent* event) {
  if (pressedSection_ >= 0) {
    pressedSection_ = -1;
    viewport()->update();
  }
  QHeaderView::mouseReleaseEvent(event);
}
