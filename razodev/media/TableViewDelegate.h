#pragma once
// The data source and delegate of a view-based table (NSTableViewExt and
// HoverTableView): how many rows it has, the view of each row's cell, and
// what it may select. Every operation has the body a table uses when its
// delegate does not care.

#include <QString>
#include <QVariant>

class NSTableViewExt;
class QWidget;
class TableRowView;

class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;

  virtual int numberOfRowsInTableView(NSTableViewExt*) { return 0; }

  // The cell view of `row` in the column `column` (the table's column
  // identifier). Answer a new widget or one taken back with
  // NSTableViewExt::makeViewWithIdentifier(); the table takes it over and
  // fits it to the row. Null leaves the row empty.
  virtual QWidget* tableViewViewForTableColumn(NSTableViewExt*, const QString& /*column*/,
                                               int /*row*/) {
    return nullptr;
  }
  // A value handed to the cell's invokable `setObjectValue(QVariant)`, when
  // valid and when the cell has one.
  virtual QVariant tableViewObjectValueForTableColumn(NSTableViewExt*, const QString& /*column*/,
                                                      int /*row*/) {
    return {};
  }
  // A row view of the caller's kind for `row`; null takes the table's own.
  virtual TableRowView* tableViewRowViewForRow(NSTableViewExt*, int /*row*/) { return nullptr; }

  // Asked before a click or a key selects a row (not for selections made
  // by calls).
  virtual bool tableViewShouldSelectRow(NSTableViewExt*, int /*row*/) { return true; }
  // After any change of the selected row, by the user or by a call.
  virtual void tableViewSelectionDidChange(NSTableViewExt*) {}
};
