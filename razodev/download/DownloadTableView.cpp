/*
 * Runs the one-column table behind a download list. Row views sit in DownloadCell widgets, which
 * draw the selection themselves, so selection changes are copied to the cells before
 * selectionDidChange goes out. Right-clicks settle the selection first and then open the menu;
 * keys become notifications or selection moves. Pointer moves are caught by an application-wide
 * event filter and handed to the delegate in viewport coordinates.
 */
#include "DownloadTableView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "DownloadCell.h"
#include "DownloadTableViewDelegate.h"
#include "NotificationCenter.h"

DownloadTableView::DownloadTableView(QWidget* parent) : QTableWidget(parent) {
  setColumnCount(1);
  horizontalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->hide();
  setShowGrid(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  viewport()->setMouseTracking(true);
  viewport()->installEventFilter(this);
  // Moves over the row views go to the views themselves; the application
  // filter sees them all and reports those inside the viewport.
  qApp->installEventFilter(this);
}

DownloadTableView::~DownloadTableView() { qApp->removeEventFilter(this); }

void DownloadTableView::setNumberOfRows(int count) { setRowCount(count < 0 ? 0 : count); }

// The row must exist already, so setNumberOfRows comes first; a row out of range is ignored. A
// cell is made once per row and then reused, with just its view replaced.
void DownloadTableView::setRowView(int row, QWidget* view, int height) {
  if (row < 0 || row >= rowCount()) return;
  DownloadCell* cell = cellAt(row);
  if (!cell) {
    cell = new DownloadCell;
    // The row's size from the start: a table that is not laid out yet (a
    // hidden page) would otherwise hand the row view a widget's default
    // size until it is shown.
    cell->resize(std::max(columnWidth(0), viewport()->width()), height);
    setCellWidget(row, 0, cell);
  }
  cell->setCellView(view);
  setRowHeight(row, height);
  // A new cell has missed earlier selection changes, so it takes its highlight from the selection
  // now.
  cell->setHighlighted(selectionModel()->isRowSelected(row, QModelIndex()));
}

DownloadCell* DownloadTableView::cellAt(int row) const {
  return qobject_cast<DownloadCell*>(cellWidget(row, 0));
}

QWidget* DownloadTableView::rowView(int row) const {
  DownloadCell* cell = cellAt(row);
  return cell ? cell->cellView() : nullptr;
}

bool DownloadTableView::isBlockedByModal() const {
  if (QApplication::activeModalWidget()) return true;
  const QWidget* win = window();
  // The search covers the window's whole widget tree; isWindow() separates attached dialogs and
  // sheets from ordinary child widgets.
  for (const QWidget* w : win->findChildren<QWidget*>())
    if (w->isWindow() && w->isVisible() && w->windowModality() != Qt::NonModal) return true;
  return false;
}

std::shared_ptr<CMMenu> DownloadTableView::cmMenuForEvent(const QPoint& pos) {
  if (isBlockedByModal()) return nullptr;
  const int rows = rowCount();
  if (!bShowMenuWithEmptyTable_ && rows == 0) return nullptr;
  const int row = rowAt(pos.y());
  // rowAt gives -1 below the last row, so a click on the empty area of a filled table offers no
  // menu unless bShowMenuWithEmptyTable_ is set.
  if (!bShowMenuWithEmptyTable_ && (row >= rows || (row < 0 && rows > 0))) return nullptr;
  const QModelIndexList selected = selectionModel()->selectedRows();
  if (selected.size() != 1) {
    // A click inside a multiple selection keeps it, so the menu acts on all of its rows. With
    // nothing selected the loop finds no match and the clicked row gets selected below.
    for (const QModelIndex& index : selected)
      if (index.row() == row) return cmMenu_;
  } else if (selected.first().row() == row) {
    // The selection stays as it is here, so Qt reports no change and the signal has to be sent by
    // hand.
    emit selectionDidChange();
    return cmMenu_;
  }
  if (row >= 0) selectOnly(row);
  return cmMenu_;
}

void DownloadTableView::contextMenuEvent(QContextMenuEvent* event) {
  // Events of a scroll area's viewport arrive here in viewport coordinates.
  const QPoint pos = event->pos();
  if (const std::shared_ptr<CMMenu> menu = cmMenuForEvent(pos)) {
    menu->popUpContextMenuAtLocation(QPointF(pos), viewport());
  }
  event->accept();
}

void DownloadTableView::keyPressEvent(QKeyEvent* event) {
  // Accepted before any test, so that keys ignored below do not travel on to the parent widgets.
  event->accept();
  if (isBlockedByModal()) return;
  const QVariant self = QVariant::fromValue(static_cast<QObject*>(this));
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      platform::NotificationCenter::defaultCenter().postNotificationName(
          QLatin1String(kDeleteNotification), self);
      return;
    case Qt::Key_Space:
      platform::NotificationCenter::defaultCenter().postNotificationName(
          QLatin1String(kSpaceDownNotification), self);
      return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const QModelIndexList selected = selectionModel()->selectedRows();
      if (selected.isEmpty()) return;
      // Counts from the first entry of the selection, and selectOnly then reduces a multiple
      // selection to one row. Up on row 0 gives -1 and changes nothing.
      const int target = selected.first().row() + (event->key() == Qt::Key_Up ? -1 : 1);
      if (target < 0 || target >= rowCount()) return;
      selectOnly(target);
      scrollTo(model()->index(target, 0));
      return;
    }
    default:
      return;
  }
}

void DownloadTableView::selectOnly(int row) {
  selectionModel()->select(model()->index(row, 0),
                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // NoUpdate moves the current index along without touching the selection just made.
  selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

void DownloadTableView::selectionChanged(const QItemSelection& selected,
                                         const QItemSelection& deselected) {
  QTableWidget::selectionChanged(selected, deselected);
  updateHighlights();
  emit selectionDidChange();
}

void DownloadTableView::updateHighlights() {
  for (int row = 0; row < rowCount(); ++row)
    if (DownloadCell* cell = cellAt(row))
      cell->setHighlighted(selectionModel()->isRowSelected(row, QModelIndex()));
}

bool DownloadTableView::eventFilter(QObject* watched, QEvent* event) {
  // Events are watched here, not consumed: each path ends in the base class filter.
  if (!delegate_) return QTableWidget::eventFilter(watched, event);
  QWidget* vp = viewport();
  if (watched == vp && event->type() == QEvent::Enter) {
    pointerInside_ = true;
    delegate_->tableMouseEntered(this, vp->mapFromGlobal(QCursor::pos()));
  } else if (watched == vp && event->type() == QEvent::Leave) {
    pointerInside_ = false;
    delegate_->tableMouseExited(this);
  } else if (event->type() == QEvent::MouseMove) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && (w == vp || vp->isAncestorOf(w))) {
      const auto* move = static_cast<QMouseEvent*>(event);
      // A move over a row view carries that view's local coordinates, so the global position is
      // mapped back to the viewport.
      delegate_->tableMouseMoved(this, vp->mapFromGlobal(move->globalPosition().toPoint()));
    }
  }
  return QTableWidget::eventFilter(watched, event);
}
