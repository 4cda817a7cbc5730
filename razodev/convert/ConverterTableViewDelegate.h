#pragma once
// What the conversion table asks its owner (the conversion list). Every
// operation is optional.

#include <QPoint>
#include <optional>

class ConverterTableView;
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
};
