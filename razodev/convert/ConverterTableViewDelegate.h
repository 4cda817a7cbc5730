#pragma once
// What the conversion table asks its owner (the conversion list). Every
// operation is optional.

#include <QList>
#include <QPoint>
#include <Qt>
#include <optional>

class ConverterTableView;
class QMimeData;
class QWidget;

class ConverterTableViewDelegate {
 public:
  virtual ~ConverterTableViewDelegate() = default;

  // The view that shows the row (drawn into the drag image); nullptr when
  // the index is not a row.
  virtual QWidget* tableViewItemViewOfIndex(ConverterTableView* table, int index) {
    (void)table, (void)index;
    return nullptr;
  }
  // A right click at `point` (viewport coordinates) over `row` (-1 none):
  // the owner may give the table its menu now.
  virtual void tableViewRightClick(ConverterTableView* table, const QPoint& point, int row) {
    (void)table, (void)point, (void)row;
  }
  // false keeps rows dragged out of the list; nullopt (no answer) deletes.
  virtual std::optional<bool> shouldDeleteWhenDragOutOfBounds() { return std::nullopt; }

  // Rows (ascending) are about to be dragged: the owner writes them to the
  // drag's data; nullopt leaves it to the table, false refuses the drag.
  virtual std::optional<bool> tableViewWriteRowsWithIndexes(ConverterTableView* table,
                                                            const QList<int>& rows,
                                                            QMimeData* data) {
    (void)table, (void)rows, (void)data;
    return std::nullopt;
  }
  // What a drop of the data above `row` (0 to the row count) would do;
  // Qt::IgnoreAction refuses it.
  virtual Qt::DropAction tableViewValidateDrop(ConverterTableView* table, const QMimeData* data,
                                               int row) {
    (void)table, (void)data, (void)row;
    return Qt::IgnoreAction;
  }
  // The drop itself; false refuses it.
  virtual bool tableViewAcceptDrop(ConverterTableView* table, const QMimeData* data, int row) {
    (void)table, (void)data, (void)row;
    return false;
  }
};
