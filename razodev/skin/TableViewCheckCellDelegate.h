#pragma once
// Draws a model column's check state (Qt::CheckStateRole) with a table check
// cell and toggles it on a click inside the cell. Rows whose check state is
// unset show no check box; items that are not enabled draw at half opacity.

#include "TableViewCheckCell.h"

#include <QStyledItemDelegate>

class TableViewCheckCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // `cell` gives the slices every row's cell draws.
  explicit TableViewCheckCellDelegate(QObject* parent = nullptr,
                                      const MGTableViewCheckCell& cell = TableViewCheckCell());

  // The cell set up for an index: state, hidden, enabled.
  MGTableViewCheckCell cellForIndex(const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  MGTableViewCheckCell cell_;
};
