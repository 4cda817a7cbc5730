#pragma once
// The table of a download list (running downloads, finished files, the
// converted files of the conversion queue). One column; each row hosts a
// row view in a DownloadCell. The table
// - offers its custom menu (CMMenu) on a right-click, first making the
//   clicked row the selection unless it is part of a multiple selection;
// - reports the pointer's movements over it to its delegate;
// - turns Delete / Backspace into "DeleteNotification" and Space into
//   "SpaceDownNotification" (object: the table, as a QObject*), moves the
//   single selection with the arrow keys and swallows every other key; all
//   of this only while no modal window or sheet is up.

#include <QTableWidget>
#include <memory>

#include "CMMenu.h"

class DownloadCell;
class DownloadTableViewDelegate;

class DownloadTableView : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr const char* kDeleteNotification = "DeleteNotification";
  static constexpr const char* kSpaceDownNotification = "SpaceDownNotification";

  explicit DownloadTableView(QWidget* parent = nullptr);
  ~DownloadTableView() override;

  std::shared_ptr<CMMenu> cmMenu() const { return cmMenu_; }
  void setCmMenu(const std::shared_ptr<CMMenu>& menu) { cmMenu_ = menu; }
  bool isShowMenuWithEmptyTable() const { return bShowMenuWithEmptyTable_; }
  void setIsShowMenuWithEmptyTable(bool on) { bShowMenuWithEmptyTable_ = on; }

  DownloadTableViewDelegate* tableDelegate() const { return delegate_; }
  void setTableDelegate(DownloadTableViewDelegate* delegate) { delegate_ = delegate; }

  // Rows: the count, and the view shown in a row at the given height.
  void setNumberOfRows(int count);
  void setRowView(int row, QWidget* view, int height);
  QWidget* rowView(int row) const;
  DownloadCell* cellAt(int row) const;

  // The menu to show for a right-click at pos (viewport coordinates), after
  // adjusting the selection; null when none is offered.
  std::shared_ptr<CMMenu> cmMenuForEvent(const QPoint& pos);

  // True while a modal window runs or a sheet is attached to the table's
  // window: keys and menus are then left alone.
  bool isBlockedByModal() const;

 signals:
  // The selection changed or was confirmed by a right-click on the one
  // selected row (the list refreshes its menu state).
  void selectionDidChange();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void selectOnly(int row);
  void updateHighlights();

  bool bShowMenuWithEmptyTable_ = false;
  std::shared_ptr<CMMenu> cmMenu_;
  DownloadTableViewDelegate* delegate_ = nullptr;
  bool pointerInside_ = false;
};
