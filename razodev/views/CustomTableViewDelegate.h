#pragma once
// The second receiver of an OVCustomTableView (its "external" delegate): it
// hears of clicks, double clicks, wheel turns and the delete keys, and may
// supply the pictures rows are dragged with. Every operation is optional; the
// two that supply pictures count only when implementedOperations() names them.
//
// The table holds a plain pointer; a receiver clears it
// (setExtenalDelegate(nullptr)) before it goes away.

#include <QImage>
#include <QList>

class OVCustomTableView;
class QWheelEvent;
class QWidget;

class CustomTableViewDelegate {
 public:
  enum Operation : unsigned {
    ItemViewAtIndex = 1u << 0,
    DragImageForRowsWithIndexes = 1u << 1,
  };

  virtual ~CustomTableViewDelegate() = default;

  virtual unsigned implementedOperations() const { return 0; }
  bool implements(Operation operation) const { return (implementedOperations() & operation) != 0; }

  // A click on a row (row >= 0), once the table has handled it.
  virtual void tableViewDidClickedRow(OVCustomTableView* table, int row) {
    (void)table;
    (void)row;
  }
  // A double click, once the table has handled it; the row may be -1.
  virtual void tableViewDoubleClickRow(OVCustomTableView* table, int row) {
    (void)table;
    (void)row;
  }
  // Every wheel turn, before the table scrolls.
  virtual void tableViewScrollWheel(OVCustomTableView* table, QWheelEvent* event) {
    (void)table;
    (void)event;
  }
  // Backspace (the delete key) or Delete (forward delete) with these rows
  // selected (ascending).
  virtual void tableViewWillDeleteRowsAtIndexes(OVCustomTableView* table, const QList<int>& rows) {
    (void)table;
    (void)rows;
  }
  // A view whose picture stands for the row in a one-row drag, or null. The
  // table only renders it; the receiver keeps it.
  virtual QWidget* tableViewItemViewAtIndex(OVCustomTableView* table, int row) {
    (void)table;
    (void)row;
    return nullptr;
  }
  // The picture of several dragged rows (ascending), or a null image.
  virtual QImage tableViewDragImageForRowsWithIndexes(OVCustomTableView* table,
                                                      const QList<int>& rows) {
    (void)table;
    (void)rows;
    return QImage();
  }
};
