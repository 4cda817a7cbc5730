#pragma once
// The table of a conversion list: the recycled row views of
// MediaItemListView with a selection of any number of rows, keys turned into
// notifications, a right click that selects before the owner builds the
// menu, and dragging rows (dropping them outside the list deletes them).
//
// Keys (nothing while a modal window is up): Space posts
// "SpaceDownNotification", Backspace and Delete post "DeleteNotification",
// the arrow keys post "UpArrowKeyDown" / "DownArrowKeyDown" and leave the
// selection alone. Each has the table as object.
//
// Drops: the owner validates and takes them (files from a file manager,
// rows of this table). While rows of the table are dragged over it, a line
// shows where they would land and the table scrolls when the pointer nears
// its top or bottom edge. Escape ends a drag without a drop (and without
// deleting anything).
//
// Clicks: a plain click selects the row alone, except on a row of a multiple
// selection, where the selection stays while the button is down (so all of
// it can be dragged) and narrows to the row when no drag followed; Ctrl adds
// or removes a row, Shift extends from the last plain click.
//
// The selection follows the rows (not their indexes) when rows come and go.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>

#include "MediaItemCell.h"
#include "MediaItemListView.h"
#include "MediaItemViewCtr.h"

class ConverterTableViewDelegate;
class QMimeData;

class ConverterTableView : public MediaItemListView {
  Q_OBJECT
 public:
  static constexpr const char* kSpaceDownNotification = "SpaceDownNotification";
  static constexpr const char* kDeleteNotification = "DeleteNotification";
  static constexpr const char* kUpArrowKeyDownNotification = "UpArrowKeyDown";
  static constexpr const char* kDownArrowKeyDownNotification = "DownArrowKeyDown";
  static constexpr const char* kMediaListDragType = "MediaListDragType";

  explicit ConverterTableView(QWidget* parent = nullptr);
  ~ConverterTableView() override;

  ConverterTableViewDelegate* tableDelegate() const { return delegate_; }
  void setTableDelegate(ConverterTableViewDelegate* delegate) { delegate_ = delegate; }

  // ---- selection (indexes ascending; only rows still in the table) ----
  QList<int> selectedRowIndexes() const;
  int numberOfSelectedRows() const { return int(selectedRowIndexes().size()); }
  bool isRowSelected(int row) const;
  // Selects exactly these rows (indexes outside the rows are ignored);
  // extend keeps the rows selected so far.
  void selectRowIndexes(const QList<int>& rows, bool extend = false);
  void deselectAll();

  // ---- menu ----
  QMenu* menu() const { return menu_; }
  void setMenu(QMenu* menu) { menu_ = menu; }
  // What a right click at `viewportPoint` shows: nullptr with no rows or
  // while a modal window is up; otherwise selects as a right click does,
  // lets the owner set the menu, and answers the table's menu.
  QMenu* menuForPoint(const QPoint& viewportPoint);

  // ---- dragging ----
  // The picture that follows the pointer while `rows` are dragged from
  // `viewportPoint`: the rows' views at 60 % opacity in their places, and
  // for more than one row a 35 x 35 badge with their count beside the
  // pointer; `offset` gets where the pointer lies from the image's centre.
  // At most as many rows as fit on the screen are drawn.
  QImage dragImageForRows(const QList<int>& rows, const QPoint& viewportPoint,
                          QPoint* offset = nullptr);
  // Whether rows dropped outside the list are deleted.
  bool shouldPostDeleteNotification() const;
  // Ends a drag of the table's rows at `globalPoint`: outside the table's
  // parent (and with deleting allowed) posts "DeleteNotification"; answers
  // whether it did.
  bool dragEndedAt(const QPoint& globalPoint);
  // How many rows the screen holds (at least 1).
  int dragRowLimit() const;
  // The data a drag of `rows` carries: the owner's, else the row indexes as
  // text under kMediaListDragType; nullptr when the owner refuses.
  QMimeData* mimeDataForRows(const QList<int>& rows);
  // The place between rows (0 to the row count) a drop at the point lands.
  int dropRowForPoint(const QPoint& viewportPoint) const;
  // The place the drop line shows (-1 while none shows) and the line.
  int dropIndicatorRow() const { return dropIndicatorRow_; }
  QWidget* dropIndicator() const { return dropIndicator_; }
  // Whether the last drag of the table's rows ended by Escape.
  bool lastDragWasCanceled() const { return dragCanceled_; }
  static constexpr int kAutoScrollMargin = 24;

  static QColor rowColor() { return MediaItemCell::fillColor(false); }
  static QColor selectedRowColor() { return MediaItemCell::fillColor(true); }
  static QColor gridColor() { return MediaItemCell::gridColor(); }
  static QColor dropIndicatorColor() { return QColor(38, 120, 230); }

 signals:
  void selectionDidChange();

 protected:
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void postNotification(const char* name);
  void setSelection(const QList<MediaItemViewCtr*>& rows);
  void startDrag();
  static bool isModalUp(const QWidget* widget);
  // Validates a drag over the point and shows where it would land.
  bool validateDragAt(QDropEvent* event);
  void showDropIndicator(int row);
  void endDragOver();
  void autoScrollStep();

  ConverterTableViewDelegate* delegate_ = nullptr;
  QList<QPointer<MediaItemViewCtr>> selected_;
  QPointer<MediaItemViewCtr> anchor_;
  QPointer<QMenu> menu_;
  bool isDrag_ = false;
  bool pressed_ = false;
  QPoint pressPoint_;
  int pressRow_ = -1;
  int dropIndicatorRow_ = -1;
  QWidget* dropIndicator_ = nullptr;
  class QTimer* autoScrollTimer_ = nullptr;
  QPoint dragOverPoint_;
  bool dragCanceled_ = false;
  QObject* escapeWatcher_ = nullptr;  // lives while the table's own drag runs
};
