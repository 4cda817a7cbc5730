/*
 * Shows a one-column list by keeping widgets just for the rows in sight and recycling the others.
 * Reloads, resizes, scrolling and height changes all end in layoutRows(), which returns rows out
 * of sight to the pools, asks the delegate for missing ones and places them by the scroll bar's
 * value. Delegate calls may reenter the table, so generation_ marks reloads and layoutAgain_ asks
 * a running layout for another pass. Selection is a row index that mouse and arrow keys change
 * through setSelection(), which updates the row views before it notifies anyone.
 */
#include "NSTableViewExt.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "ExtendedTableViewDelegate.h"
#include "TableRowView.h"
#include "TableViewDelegate.h"

namespace {

// Idle views of one kind kept for reuse, beyond the rows in sight.
constexpr int kSparePooledViews = 4;

// Looks the method up by its normalised signature, so a cell takes part by declaring
// setObjectValue(QVariant) as a slot or invokable; other cells are passed over. The direct
// connection makes the call finish before this returns.
void sendObjectValue(QWidget* cell, const QVariant& value) {
  const QMetaObject* meta = cell->metaObject();
  const int index = meta->indexOfMethod("setObjectValue(QVariant)");
  if (index >= 0) meta->method(index).invoke(cell, Qt::DirectConnection, Q_ARG(QVariant, value));
}

}  // namespace

NSTableViewExt::NSTableViewExt(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  // Idle views need a parent that is itself hidden: they stay invisible, and whatever is still
  // pooled is destroyed with the table.
  poolHolder_ = new QWidget(this);
  poolHolder_->hide();
}

NSTableViewExt::~NSTableViewExt() {
  // The views go with their parents; nobody is told anything from here on.
  delegate_ = nullptr;
  extendedDelegate_ = nullptr;
}

void NSTableViewExt::setDelegate(TableViewDelegate* delegate) {
  if (delegate_ == delegate) return;
  delegate_ = delegate;
  reloadData();
}

void NSTableViewExt::reloadData() {
  // Raised before anything else, so that a layout or row creation further up the call stack sees
  // that its rows are stale.
  ++generation_;
  // Recycling comes before the delegate is asked for rows, so it can get these very cells back
  // through makeViewWithIdentifier().
  for (auto& [row, shown] : shown_) recycleRow(shown);
  shown_.clear();
  rowCount_ = delegate_ ? std::max(0, delegate_->numberOfRowsInTableView(this)) : 0;
  updateScrollRange();
  layoutRows();
  viewport()->update();
  // The selection is kept by index, not by content: after a reload the same row number stays
  // selected even if it now shows another item.
  if (selectedRow_ >= rowCount_) setSelection(-1);
}

void NSTableViewExt::setRowHeight(qreal height) {
  height = std::max<qreal>(0, height);
  if (rowHeight_ == height) return;
  rowHeight_ = height;
  updateScrollRange();
  layoutRows();
  viewport()->update();
}

void NSTableViewExt::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  for (auto& [row, shown] : shown_)
    if (shown.rowView) shown.rowView->setBackgroundColor(color);
  viewport()->update();
}

void NSTableViewExt::setSelectionHighlightStyle(int style) {
  selectionHighlightStyle_ = style;
  for (auto& [row, shown] : shown_)
    if (shown.rowView) shown.rowView->setSelectionHighlightStyle(style);
}

QRectF NSTableViewExt::bounds() const {
  const QSize v = viewport()->size();
  return QRectF(0, 0, v.width(), std::max<qreal>(rowCount_ * rowHeight_, v.height()));
}

QRectF NSTableViewExt::rectOfRow(int row) const {
  if (row < 0 || row >= rowCount_) return QRectF();
  return QRectF(0, row * rowHeight_, viewport()->width(), rowHeight_);
}

int NSTableViewExt::rowAtPoint(const QPointF& point) const {
  if (rowHeight_ <= 0 || point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width())
    return -1;
  // With rows 17 high, y = 40 gives 40 / 17 = 2.35, so row 2. The check above also keeps a zero
  // height from being a divisor.
  const int row = int(std::floor(point.y() / rowHeight_));
  return row < rowCount_ ? row : -1;
}

QRectF NSTableViewExt::visibleRect() const {
  return QRectF(clipOrigin(), QSizeF(viewport()->size()));
}

QPointF NSTableViewExt::clipOrigin() const { return QPointF(0, verticalScrollBar()->value()); }

void NSTableViewExt::scrollToPoint(const QPointF& origin) {
  // The scroll bar holds whole pixels and clamps the value to its range; a changed value comes
  // back through scrollContentsBy(), which lays the rows out.
  verticalScrollBar()->setValue(int(std::lround(origin.y())));
}

void NSTableViewExt::scrollRowToVisible(int row) {
  const QRectF r = rectOfRow(row);
  if (r.isNull()) return;
  const QRectF visible = visibleRect();
  if (r.top() < visible.top())
    scrollToPoint(QPointF(0, r.top()));
  else if (r.bottom() > visible.bottom())
    scrollToPoint(QPointF(0, std::ceil(r.bottom() - visible.height())));
}

QPoint NSTableViewExt::viewportPointFromTable(const QPointF& point) const {
  return (point - clipOrigin()).toPoint();
}

QPointF NSTableViewExt::tablePointFromViewport(const QPointF& point) const {
  return point + clipOrigin();
}

void NSTableViewExt::selectRow(int row) {
  if (row < 0 || row >= rowCount_) return;
  setSelection(row);
}

void NSTableViewExt::deselectRow(int row) {
  if (row >= 0 && row == selectedRow_) setSelection(-1);
}

void NSTableViewExt::deselectAll() { setSelection(-1); }

void NSTableViewExt::setSelection(int row) {
  // Choosing the selected row again reports nothing.
  if (row == selectedRow_) return;
  const int old = selectedRow_;
  // The new index is stored before the views and listeners hear of it, so a listener that asks for
  // selectedRow() gets the new one.
  selectedRow_ = row;
  if (auto it = shown_.find(old); it != shown_.end() && it->second.rowView)
    it->second.rowView->setSelected(false);
  if (auto it = shown_.find(row); it != shown_.end() && it->second.rowView)
    it->second.rowView->setSelected(true);
  // A slot on the signal may destroy the table; without the guard, delegate_ would be read from a
  // dead object.
  const QPointer<NSTableViewExt> alive(this);
  emit selectionDidChange();
  if (alive && delegate_) delegate_->tableViewSelectionDidChange(this);
}

TableRowView* NSTableViewExt::rowViewAtRow(int row, bool makeIfNecessary) {
  if (row < 0 || row >= rowCount_) return nullptr;
  auto it = shown_.find(row);
  if (it == shown_.end()) {
    if (!makeIfNecessary) return nullptr;
    // makeRow() calls the delegate, which may reload the table or have this same row made. The
    // fresh row is then recycled and the one already in shown_, if there is one, is used, so that
    // a row never has two views.
    const quint64 generation = generation_;
    ShownRow made = makeRow(row);
    if (generation != generation_ || shown_.count(row)) {
      recycleRow(made);
      it = shown_.find(row);
      if (it == shown_.end()) return nullptr;
    } else {
      it = shown_.emplace(row, made).first;
      placeRow(row, it->second);
    }
  }
  return it->second.rowView;
}

QWidget* NSTableViewExt::viewAtColumn(int column, int row, bool makeIfNecessary) {
  if (column != 0) return nullptr;
  if (!rowViewAtRow(row, makeIfNecessary)) return nullptr;
  // Looked up again because making the row can change shown_; the cell is null when the delegate
  // supplied none.
  auto it = shown_.find(row);
  return it == shown_.end() ? nullptr : it->second.cell.data();
}

QWidget* NSTableViewExt::makeViewWithIdentifier(const QString& identifier) {
  if (identifier.isEmpty()) return nullptr;
  auto it = cellPool_.find(identifier);
  // Entries hold guarded pointers: cells destroyed while idle are dropped on the way to the first
  // living one. That one leaves the pool but remains a hidden child of poolHolder_ until a row
  // adopts it.
  while (it != cellPool_.end() && it.key() == identifier) {
    QPointer<QWidget> cell = it.value();
    it = cellPool_.erase(it);
    if (cell) return cell;
  }
  return nullptr;
}

void NSTableViewExt::drawBackgroundInClipRect(QPainter& painter, const QRectF& clip) {
  if (backgroundColor_.isValid() && backgroundColor_.alpha() > 0)
    painter.fillRect(clip, backgroundColor_);
}

void NSTableViewExt::drawGridInClipRect(QPainter&, const QRectF&) {}

TableRowView* NSTableViewExt::newRowView() { return new TableRowView(); }

void NSTableViewExt::updateScrollRange() {
  const int viewHeight = viewport()->height();
  const qreal content = rowCount_ * rowHeight_;
  QScrollBar* bar = verticalScrollBar();
  // Ten rows of 17 in a viewport of 100 give a range of 0 to 70. If the current value no longer
  // fits, the bar clamps it, which can itself start a layout.
  bar->setRange(0, std::max(0, int(std::ceil(content)) - viewHeight));
  bar->setPageStep(std::max(1, viewHeight));
  bar->setSingleStep(std::max(1, int(std::lround(rowHeight_))));
}

void NSTableViewExt::layoutRows() {
  // Reached when the delegate reloads, or geometry changes, during a layout. A nested pass would
  // alter shown_ under the outer one, so it is only noted and the outer loop runs again.
  if (layingOut_) {
    layoutAgain_ = true;
    return;
  }
  layingOut_ = true;
  do {
    layoutAgain_ = false;
    const quint64 generation = generation_;
    // This empty range stands when there are no rows or they have no height; every shown row is
    // then recycled.
    int first = 0, last = -1;
    if (rowHeight_ > 0 && rowCount_ > 0) {
      const QRectF visible = visibleRect();
      first = std::clamp(int(std::floor(visible.top() / rowHeight_)), 0, rowCount_ - 1);
      // The row that merely touches the bottom edge is left out. Rows 17 high, visible 20 to 120:
      // first is 1 and last is ceil(7.06) - 1 = 7; with the bottom at 119, last is 6.
      last = std::clamp(int(std::ceil(visible.bottom() / rowHeight_)) - 1, first, rowCount_ - 1);
    }
    // Rows leaving sight are recycled before new ones are made, so their cells can serve the rows
    // coming in.
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (it->first < first || it->first > last) {
        recycleRow(it->second);
        it = shown_.erase(it);
      } else {
        ++it;
      }
    }
    QList<int> madeRows;
    for (int row = first; row <= last && generation == generation_; ++row) {
      if (shown_.count(row)) continue;
      ShownRow made = makeRow(row);
      // The delegate may have reloaded the table while it made the cell.
      if (generation != generation_ || shown_.count(row)) {
        recycleRow(made);
        break;
      }
      shown_.emplace(row, made);
      madeRows << row;
    }
    if (generation != generation_) {
      layoutAgain_ = true;
      // In a do-while, continue jumps to the loop condition, so layoutAgain_ must be set first for
      // the pass to be repeated.
      continue;
    }
    for (auto& [row, shown] : shown_) placeRow(row, shown);
    // A row that comes into sight under a still pointer hovers at once.
    for (int row : madeRows)
      if (auto it = shown_.find(row); it != shown_.end() && it->second.rowView)
        it->second.rowView->updateTrackingAreas();
  } while (layoutAgain_);
  layingOut_ = false;
  // Trimmed once the layout has settled; earlier, cells about to be reused could be deleted.
  trimPools();
}

NSTableViewExt::ShownRow NSTableViewExt::makeRow(int row) {
  ShownRow shown;
  TableRowView* rowView = delegate_ ? delegate_->tableViewRowViewForRow(this, row) : nullptr;
  if (rowView) {
    // A row view from the delegate is deleted after use, whereas the table's own go back to
    // rowViewPool_.
    shown.ownRowView = false;
  } else {
    while (!rowViewPool_.isEmpty() && !rowView) rowView = rowViewPool_.takeLast();
    if (!rowView) rowView = newRowView();
    shown.ownRowView = true;
  }
  shown.rowView = rowView;
  rowView->setParent(viewport());
  rowView->setRow(row);
  rowView->setSelectionHighlightStyle(selectionHighlightStyle_);
  rowView->setBackgroundColor(backgroundColor_);
  rowView->setSelected(row == selectedRow_);
  QWidget* cell =
      delegate_ ? delegate_->tableViewViewForTableColumn(this, columnIdentifier_, row) : nullptr;
  if (cell && rowView) {
    shown.cell = cell;
    cell->setParent(rowView);
    const QVariant value =
        delegate_ ? delegate_->tableViewObjectValueForTableColumn(this, columnIdentifier_, row)
                  : QVariant();
    // An invalid value means the delegate has nothing to hand over, and the cell keeps what it was
    // given when made.
    if (value.isValid()) sendObjectValue(cell, value);
    rowView->updateSubviewsBackgroundStyle();
    // setParent() hides a widget, so the cell has to be shown again; the row view itself is shown
    // by placeRow().
    cell->show();
  }
  return shown;
}

void NSTableViewExt::recycleCell(QWidget* cell) {
  if (!cell) return;
  cell->hide();
  cell->setParent(poolHolder_);
  // A cell without an identifier could never be asked for again, so it is deleted. deleteLater()
  // waits for the event loop, which lets a handler of the cell that is still running finish.
  if (cell->objectName().isEmpty())
    cell->deleteLater();
  else
    cellPool_.insert(cell->objectName(), cell);
}

void NSTableViewExt::recycleRow(ShownRow& shown) {
  // The cell must leave the row view first, or it would be destroyed along with a row view that is
  // deleted below.
  recycleCell(shown.cell);
  shown.cell = nullptr;
  TableRowView* rowView = shown.rowView;
  shown.rowView = nullptr;
  if (!rowView) return;
  rowView->hide();
  rowView->setParent(poolHolder_);
  // Pooled row views are reset to no row and unselected, so nothing of the old row shows up on
  // reuse.
  rowView->setRow(-1);
  rowView->setSelected(false);
  // Out of sight: no longer under the pointer.
  rowView->updateTrackingAreas();
  if (shown.ownRowView)
    rowViewPool_.append(rowView);
  else
    rowView->deleteLater();
}

void NSTableViewExt::trimPools() {
  // With 10 rows shown, up to 14 idle cells per identifier and 14 idle row views are kept.
  const int keep = int(shown_.size()) + kSparePooledViews;
  // uniqueKeys() returns a copy, which allows removing and inserting entries inside the loop.
  for (const QString& key : cellPool_.uniqueKeys()) {
    QList<QPointer<QWidget>> cells = cellPool_.values(key);
    if (cells.size() <= keep) continue;
    cellPool_.remove(key);
    for (int i = 0; i < cells.size(); ++i) {
      if (!cells[i]) continue;
      if (i < keep)
        cellPool_.insert(key, cells[i]);
      else
        cells[i]->deleteLater();
    }
  }
  while (rowViewPool_.size() > keep) {
    // The longest idle go first, as makeRow() takes from the other end.
    QPointer<TableRowView> rowView = rowViewPool_.takeFirst();
    if (rowView) rowView->deleteLater();
  }
}

void NSTableViewExt::placeRow(int row, const ShownRow& shown) {
  if (!shown.rowView) return;
  const qreal scroll = clipOrigin().y();
  const int top = int(std::lround(row * rowHeight_ - scroll));
  // Both edges are rounded, not the height, so neighbours meet without gap or overlap. At height
  // 17.5 and no scroll, row 0 covers 0 to 18 and row 1 covers 18 to 35.
  const int bottom = int(std::lround((row + 1) * rowHeight_ - scroll));
  shown.rowView->setGeometry(0, top, viewport()->width(), bottom - top);
  if (shown.cell) shown.cell->setGeometry(shown.rowView->rect());
  if (shown.rowView->isHidden()) shown.rowView->show();
}

void NSTableViewExt::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QPointF origin = clipOrigin();
  // From here the painter works in table coordinates, and the clip is shifted to match: scrolled
  // by 70, a viewport rect at y = 10 becomes y = 80.
  painter.translate(-origin);
  const QRectF clip = QRectF(event->rect()).translated(origin);
  drawBackgroundInClipRect(painter, clip);
  drawGridInClipRect(painter, clip);
}

void NSTableViewExt::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRange();
  layoutRows();
}

bool NSTableViewExt::viewportEvent(QEvent* event) {
  const bool result = QAbstractScrollArea::viewportEvent(event);
  // The viewport also changes size when the scroll bar appears or goes, with the table's own size
  // unchanged. The range is updated first because the layout reads the scroll value.
  if (event->type() == QEvent::Resize) {
    updateScrollRange();
    layoutRows();
  }
  return result;
}

void NSTableViewExt::scrollContentsBy(int, int) {
  // The deltas are not needed: rows are placed from the absolute scroll value.
  layoutRows();
  viewport()->update();
  // Rows have moved under a pointer that stayed where it was.
  for (auto& [row, shown] : shown_)
    if (shown.rowView) shown.rowView->updateTrackingAreas();
}

void NSTableViewExt::mouseDown(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const int row = rowAtPoint(tablePointFromViewport(event->position()));
  if (row < 0) {
    deselectAll();
    return;
  }
  // A refused row leaves the current selection as it is.
  if (!delegate_ || delegate_->tableViewShouldSelectRow(this, row)) selectRow(row);
}

void NSTableViewExt::onMouseClicked(QMouseEvent* event) {
  // The origin saved at the press is used because selecting may scroll the table before the
  // release. Pressed at y = 10 with origin 70, the point is 80, row 4 at height 17, wherever the
  // table stands now.
  const int row = rowAtPoint(event->position() + clickOrigin_);
  if (row != -1 && extendedDelegate_) extendedDelegate_->tableViewDidClickedRow(this, row);
}

void NSTableViewExt::rightMouseDown(QMouseEvent* event) {
  QAbstractScrollArea::mousePressEvent(event);
}

void NSTableViewExt::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    rightMouseDown(event);
    return;
  }
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  // Qt's event ends with this handler, so a copy is kept for the release. It is stored before
  // mouseDown(), whose listeners may destroy the table.
  press_.reset(static_cast<QMouseEvent*>(event->clone()));
  clickOrigin_ = clipOrigin();
  const QPointer<NSTableViewExt> alive(this);
  mouseDown(event);
  if (alive) event->accept();
}

void NSTableViewExt::mouseReleaseEvent(QMouseEvent* event) {
  // A release without a recorded left press is no click.
  if (event->button() != Qt::LeftButton || !press_) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  // The report may close the window that holds the table: nothing of the
  // table is touched after it.
  const std::unique_ptr<QMouseEvent> press = std::move(press_);
  event->accept();
  onMouseClicked(press.get());
}

void NSTableViewExt::moveSelection(int step) {
  if (rowCount_ == 0) return;
  // With nothing selected, down starts at the first row and up at the last.
  int row = selectedRow_ < 0 ? (step > 0 ? 0 : rowCount_ - 1) : selectedRow_ + step;
  for (; row >= 0 && row < rowCount_; row += step) {
    // Rows the delegate refuses are skipped: from 3 going down with 4 refused, 5 is selected. If
    // none is left in that direction, the selection stays.
    if (!delegate_ || delegate_->tableViewShouldSelectRow(this, row)) {
      const QPointer<NSTableViewExt> alive(this);
      selectRow(row);
      if (alive) scrollRowToVisible(row);
      return;
    }
  }
}

void NSTableViewExt::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      moveSelection(-1);
      event->accept();
      return;
    case Qt::Key_Down:
      moveSelection(1);
      event->accept();
      return;
    default:
      // Other keys, such as page up and page down, keep the scroll area's own handling.
      QAbstractScrollArea::keyPressEvent(event);
  }
}
