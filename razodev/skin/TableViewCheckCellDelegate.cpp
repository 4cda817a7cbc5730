/*
 * Bridges a model's check state and a painted cell. Painting and mouse handling both build a fresh
 * cell through cellForIndex, so what is hit is what was drawn, and the model alone holds the
 * state.
 */
#include "TableViewCheckCellDelegate.h"

#include <QMouseEvent>
#include <QPainter>

TableViewCheckCellDelegate::TableViewCheckCellDelegate(QObject* parent, const MGTableViewCheckCell& cell)
    : QStyledItemDelegate(parent), cell_(cell) {}

MGTableViewCheckCell TableViewCheckCellDelegate::cellForIndex(const QModelIndex& index) const {
  MGTableViewCheckCell cell(cell_);
  const QVariant v = index.data(Qt::CheckStateRole);
  // An unset role hides the box; the value then converts to Unchecked, which gives state 0.
  cell.setHidden(!v.isValid());
  const auto s = v.value<Qt::CheckState>();
  cell.setState(s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? -1 : 0);
  cell.setEnabled(index.flags() & Qt::ItemIsEnabled);
  return cell;
}

void TableViewCheckCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  cellForIndex(index).drawWithFrame(painter, QRectF(option.rect));
}

QSize TableViewCheckCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(20, 20);
}

bool TableViewCheckCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                             const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
      event->type() != QEvent::MouseButtonDblClick)
    return false;
  // The cast is valid only because the type test above let mouse events alone through.
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const MGTableViewCheckCell cell = cellForIndex(index);
  const unsigned hit = cell.hitTest(mouse->position(), QRectF(option.rect));
  if (!(hit & MGTableViewCheckCell::kHitCheckBox) || !(index.flags() & Qt::ItemIsUserCheckable) ||
      !(index.flags() & Qt::ItemIsEnabled))
    return false;
  // Presses and double clicks on the box are consumed without a change, so one click toggles once.
  if (event->type() != QEvent::MouseButtonRelease) return true;  // the release toggles
  // Only state 0 leads to Checked; every other state turns Unchecked.
  const Qt::CheckState next = cell.state() == 0 ? Qt::Checked : Qt::Unchecked;
  return model->setData(index, next, Qt::CheckStateRole);
}
