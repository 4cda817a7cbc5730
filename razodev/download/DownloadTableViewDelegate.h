#pragma once
// Where a DownloadTableView reports the pointer (its list controller moves
// the hover action view with it). Positions are in the table's viewport.
// Every operation is optional.

#include <QPoint>

class DownloadTableView;

class DownloadTableViewDelegate {
 public:
  virtual ~DownloadTableViewDelegate() = default;
  virtual void tableMouseEntered(DownloadTableView* table, const QPoint& pos) {
    (void)table;
    (void)pos;
  }
  virtual void tableMouseMoved(DownloadTableView* table, const QPoint& pos) {
    (void)table;
    (void)pos;
  }
  virtual void tableMouseExited(DownloadTableView* table) { (void)table; }
};
