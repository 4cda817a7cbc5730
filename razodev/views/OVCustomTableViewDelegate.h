#pragma once
// What an OVCustomTableView asks of and tells its owner about the rows under
// the mouse and the cells. Every operation is optional: the default bodies do
// nothing. Where the table behaves differently depending on whether an
// operation is there, the receiver says so through implementedOperations().
//
// The table holds a plain pointer; a receiver clears it (setDelegate(nullptr))
// before it goes away.

#include <QVariant>

class OVCustomTableView;
class QEvent;
class QStyleOptionViewItem;

class OVCustomTableViewDelegate {
 public:
  enum Operation : unsigned {
    // Hover reports: the table follows the mouse only while this is there.
    MouseEnterAtRow = 1u << 0,
    // Cells are prepared by the receiver: a change of the hover row redraws
    // the rows concerned so the receiver can paint the hover row.
    WillDisplayCell = 1u << 1,
    // The receiver takes cell values: a click on a check box reaches the cell.
    SetObjectValue = 1u << 2,
  };

  virtual ~OVCustomTableViewDelegate() = default;

  virtual unsigned implementedOperations() const { return 0; }
  bool implements(Operation operation) const { return (implementedOperations() & operation) != 0; }

  // The mouse moved onto another row (-1: below the rows).
  virtual void tableViewMouseEnterAtRow(OVCustomTableView* table, int row) {
    (void)table;
    (void)row;
  }
  // The mouse left the table.
  virtual void tableViewMouseExist(OVCustomTableView* table, QEvent* event) {
    (void)table;
    (void)event;
  }
  // A cell of the table's own cell painter is about to be drawn; `cell` may
  // be changed (background, colours, font). The hover row is mouseOverRow().
  virtual void tableViewWillDisplayCell(OVCustomTableView* table, QStyleOptionViewItem* cell,
                                        int column, int row) {
    (void)table;
    (void)cell;
    (void)column;
    (void)row;
  }
  // A click on a check box changed the cell at (column, row) to `value`
  // (a Qt::CheckState); the model already holds it.
  virtual void tableViewSetObjectValue(OVCustomTableView* table, const QVariant& value, int column,
                                       int row) {
    (void)table;
    (void)value;
    (void)column;
    (void)row;
  }
};
