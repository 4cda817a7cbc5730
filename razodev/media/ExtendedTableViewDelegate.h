#pragma once
// What a table with click reporting (NSTableViewExt) tells its extended
// delegate: a single click on one of its rows, after the table has handled
// the click (the row is already selected when it allows that).

class NSTableViewExt;

class ExtendedTableViewDelegate {
 public:
  virtual ~ExtendedTableViewDelegate() = default;

  // `row` is the row under the press that began the click (never -1).
  virtual void tableViewDidClickedRow(NSTableViewExt* tableView, int row) = 0;
};
