/*
 * Shows a long list of rows with a small pool of row views laid over the viewport. A change of
 * rows, size or scroll position ends in layoutRows, which takes views from rows out of sight and
 * binds them to rows coming in, while the viewport itself paints selection and separators beneath
 * the views. Pointer events reach the list through viewportEvent and the event filter on each
 * view, and both lead to setHoveredRow, which moves the two shared buttons. rows_, hovered_ and
 * the views' bindings have to agree, so a row is unhovered and unbound before it is dropped.
 */
#include "MediaItemListView.h"

#include "Bundle.h"
#include "MGHoverButton.h"
#include "MediaItemView.h"
#include "MediaItemViewCtr.h"

#include <QCursor>
#include <QKeyEvent>
#include <climits>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Makes a hidden button that looks the same when normal, hovered and disabled; only the pressed
// state has its own picture.
MGHoverButton* makeSharedButton(QWidget* parent, const QString& normal, const QString& down, const QString& tip) {
  auto* b = new MGHoverButton(parent);
  b->setImageName(QStringLiteral("MainSlice"));
  b->setDrawMode(kHoverDrawWhole);
  b->setNormalSliceName(normal);
  b->setHoverSliceName(normal);
  b->setDownSliceName(down);
  b->setDisableSliceName(normal);
  b->setToolTip(platform::LocalizedString(tip));
  // Clicking it leaves the keyboard with the list.
  b->setFocusPolicy(Qt::NoFocus);
  b->hide();
  return b;
}

}  // namespace

MediaItemListView::MediaItemListView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(true);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(pal);
  verticalScrollBar()->setSingleStep(rowHeight() / 5);
  horizontalScrollBar()->setSingleStep(20);

  playButton_ = makeSharedButton(viewport(), QStringLiteral("Slice-picture-332_"), QStringLiteral("Slice-picture-334_"),
                                 QStringLiteral("Play"));
  deleteButton_ = makeSharedButton(viewport(), QStringLiteral("Slice-picture-27_"), QStringLiteral("Slice-picture-29_"),
                                   QStringLiteral("Delete"));
  // The action looks up hovered_ at the time of the click, so moving the button to another row
  // needs no new action.
  playButton_->setAction([this](QObject*) {
    if (hovered_) hovered_->playButtonClick();
  });
  deleteButton_->setAction([this](QObject*) {
    if (hovered_) hovered_->clickDeleteBtn();
  });
}

MediaItemListView::~MediaItemListView() {
  // Dropping the hover first ends the state connection and brings the shared buttons back to the
  // viewport. The rows are then unbound while the views still exist; the views are children of the
  // viewport and are deleted with it later.
  setHoveredRow(nullptr);
  for (MediaItemView* view : views_) {
    if (MediaItemViewCtr* row = view->controller()) row->unbindView();
  }
}

int MediaItemListView::rowHeight() { return MediaItemView::kRowHeight; }

void MediaItemListView::setRows(const QList<MediaItemViewCtr*>& rows) {
  // This must happen while the leaving row is still valid, because it disconnects from that row
  // and takes the buttons off it.
  if (hovered_ && !rows.contains(hovered_)) setHoveredRow(nullptr);
  // Rows that leave the list give their views back.
  for (MediaItemView* view : views_) {
    MediaItemViewCtr* row = view->controller();
    if (row && !rows.contains(row)) {
      parkActionButtons();
      row->unbindView();
      view->hide();
    }
  }
  // The selection follows the row object, not its number: if the selected row moves from place 2
  // to place 0, selectedRow_ becomes 0. If it is gone, the selection becomes -1. Neither case
  // emits selectionChanged.
  MediaItemViewCtr* selected = selectedRow_ >= 0 && selectedRow_ < rows_.size() ? rows_.at(selectedRow_) : nullptr;
  rows_ = rows;
  selectedRow_ = selected ? int(rows_.indexOf(selected)) : -1;
  const int n = int(rows_.size());
  for (int i = 0; i < n; ++i) {
    // A single row is "only"; two rows are first and last with no middle. The setter is called
    // only for rows whose place type changed.
    const int type = n == 1 ? MediaItemViewCtr::kItemOnly
                     : i == 0 ? MediaItemViewCtr::kItemFirst
                     : i == n - 1 ? MediaItemViewCtr::kItemLast
                                  : MediaItemViewCtr::kItemMiddle;
    if (rows_.at(i)->mediaItemType() != type) rows_.at(i)->setMediaItemType(type);
  }
  // The ranges come before the layout, so that a scroll value beyond the new end is clamped before
  // layoutRows reads it. Clamping can itself call layoutRows through scrollContentsBy, so rows_
  // has to hold the new rows by now.
  updateScrollBars();
  layoutRows();
  viewport()->update();
}

QRect MediaItemListView::rectOfRow(int row) const {
  // A row never gets narrower than its minimum; the horizontal bar covers what does not fit.
  const int width = qMax(viewport()->width(), MediaItemView::kMinimumWidth);
  return QRect(-horizontalScrollBar()->value(), row * rowHeight() - verticalScrollBar()->value(), width, rowHeight());
}

int MediaItemListView::rowAtPoint(const QPoint& viewportPoint) const {
  const int y = viewportPoint.y() + verticalScrollBar()->value();
  // Tested before the division, which rounds toward zero and would turn a point just above the
  // first row into row 0.
  if (y < 0) return -1;
  const int row = y / rowHeight();
  return row < rows_.size() ? row : -1;
}

void MediaItemListView::scrollRowToVisible(int row) {
  if (row < 0 || row >= rows_.size()) return;
  const int top = row * rowHeight();
  QScrollBar* bar = verticalScrollBar();
  // Scrolls by the least that shows the whole row. With rows 100 high, a viewport 250 high and the
  // bar at 0, row 2 ends at 300, so the bar goes to 50; a row already in full view moves nothing.
  if (top < bar->value())
    bar->setValue(top);
  else if (top + rowHeight() > bar->value() + viewport()->height())
    bar->setValue(top + rowHeight() - viewport()->height());
}

MediaItemView* MediaItemListView::viewOfRow(int row) const {
  if (row < 0 || row >= rows_.size()) return nullptr;
  MediaItemView* view = rows_.at(row)->view();
  // A row's view counts only when it comes from this list's own pool.
  return views_.contains(view) ? view : nullptr;
}

void MediaItemListView::selectRow(int row) {
  // -1 is accepted and clears the selection, which is announced as selectionChanged(-1). Selecting
  // the current row again does nothing, so no signal is repeated.
  if (row < -1 || row >= rows_.size() || row == selectedRow_) return;
  if (selectedRow_ >= 0 && selectedRow_ < rows_.size()) rows_.at(selectedRow_)->setIsSelected(false);
  selectedRow_ = row;
  if (row >= 0) {
    rows_.at(row)->setIsSelected(true);
    scrollRowToVisible(row);
  }
  viewport()->update();
  emit selectionChanged(row);
}

int MediaItemListView::hoveredRow() const { return hovered_ ? int(rows_.indexOf(hovered_)) : -1; }

void MediaItemListView::updateScrollBars() {
  // Both bars count in pixels, so rectOfRow can subtract their values directly.
  const int content = int(rows_.size()) * rowHeight();
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setRange(0, qMax(0, content - viewport()->height()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setRange(0, qMax(0, MediaItemView::kMinimumWidth - viewport()->width()));
}

bool MediaItemListView::pointerHasMoved() {
  const QPoint now = QCursor::pos();
  // Before the first move this compares with the recorded resting place. After it, the INT_MIN
  // point matches no real position, so later calls return true until showEvent records a new
  // place.
  if (now == restingPointer_) return false;
  restingPointer_ = QPoint(INT_MIN, INT_MIN);  // moved: every place counts from now on
  return true;
}

void MediaItemListView::showEvent(QShowEvent* event) {
  restingPointer_ = QCursor::pos();
  QAbstractScrollArea::showEvent(event);
}

// Binds views to the rows in sight and places them. Views that are no longer needed are collected
// first and then reused, so a new view is made only when none is free.
void MediaItemListView::layoutRows() {
  // Rows moving under a resting pointer do not count as the pointer moving.
  if (restingPointer_.x() != INT_MIN) restingPointer_ = QCursor::pos();
  const int H = rowHeight();
  const int top = verticalScrollBar()->value();
  const int n = int(rows_.size());
  // The bottom edge is exclusive: with rows 100 high and a viewport 200 high at the top, (0 + 200
  // - 1) / 100 gives row 1, and row 2, which starts right at the edge, gets no view. An empty list
  // gives 0 and -1, so all views are freed and the binding loop does not run.
  const int first = n ? qBound(0, top / H, n - 1) : 0;
  const int last = n ? qBound(-1, (top + viewport()->height() - 1) / H, n - 1) : -1;

  // Views whose rows went out of sight wait for the rows coming in.
  QList<MediaItemView*> free;
  for (MediaItemView* view : views_) {
    MediaItemViewCtr* row = view->controller();
    // Searching from first makes a row above the visible range come back as -1, the same as a row
    // not in the list.
    const int index = row ? int(rows_.indexOf(row, first)) : -1;
    if (index >= first && index <= last) continue;
    if (row) {
      // The view will show another row next, so buttons lying in it have to leave, or they would
      // travel along to that row.
      if (playButton_->parentWidget() == view || deleteButton_->parentWidget() == view) parkActionButtons();
      row->unbindView();
    }
    view->hide();
    free.append(view);
  }
  for (int i = first; i <= last; ++i) {
    MediaItemViewCtr* row = rows_.at(i);
    MediaItemView* view = row->view();
    if (!view || !views_.contains(view)) {
      if (!free.isEmpty()) {
        view = free.takeLast();
      } else {
        view = new MediaItemView(viewport());
        // The views cover the viewport, so their Enter and Leave events are needed to tell which
        // row the pointer is over.
        view->installEventFilter(this);
        views_.append(view);
      }
      // Done before binding, because the view asks the row for its subtitle pull-down when it
      // shows the row's state.
      if (!row->isInitSubtitle()) row->initSubtitleStreams();
      row->bindView(view);
    }
    // Views that kept their row are placed again too, since scrolling changes the position of
    // every visible row.
    view->setGeometry(rectOfRow(i));
    if (!view->isVisible()) view->show();
  }
  viewport()->update();
}

void MediaItemListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
  layoutRows();
}

void MediaItemListView::scrollContentsBy(int dx, int dy) {
  (void)dx;
  (void)dy;
  // Nothing is shifted on screen; every visible view is placed afresh from the new bar values.
  layoutRows();
}

bool MediaItemListView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: {
      QPainter p(viewport());
      const int top = verticalScrollBar()->value();
      const int n = int(rows_.size());
      const int first = qMax(0, top / rowHeight());
      const int last = qMin(n - 1, (top + viewport()->height()) / rowHeight());
      for (int i = first; i <= last; ++i) {
        const QRect r = rectOfRow(i);
        // Painted on the viewport, so it shows through wherever the row view above it paints
        // nothing. The separator takes the last pixel line of the row.
        if (i == selectedRow_) p.fillRect(r, selectionColor());
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), separatorColor());
      }
      return true;
    }
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        // A press that a row view leaves unhandled is passed up by Qt with its position mapped to
        // the viewport, so clicks on a row's free area select it as well.
        const int row = rowAtPoint(mouse->position().toPoint());
        if (row >= 0) selectRow(row);
      }
      return true;
    }
    case QEvent::MouseMove: {
      // Moving inside the row the pointer rested on brings its buttons.
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // With a button held down, as in a drag, the hover stays where it is.
      if (mouse->buttons() == Qt::NoButton && pointerHasMoved()) {
        const int row = rowAtPoint(mouse->position().toPoint());
        setHoveredRow(row >= 0 ? rows_.at(row) : nullptr);
      }
      break;
    }
    case QEvent::Leave:
      setHoveredRow(nullptr);
      break;
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool MediaItemListView::eventFilter(QObject* watched, QEvent* event) {
  // Takes the row from the view at the moment of the event, since a view serves different rows
  // over time. Qt sends a view no Leave when the pointer moves onto one of its children, so the
  // hover survives moving onto a button inside the row.
  auto* view = qobject_cast<MediaItemView*>(watched);
  if (view && views_.contains(view)) {
    if (event->type() == QEvent::Enter) {
      // Qt also sends Enter to a view shown under a pointer that has not moved.
      if (pointerHasMoved()) setHoveredRow(view->controller());
    }
    else if (event->type() == QEvent::Leave && hovered_ == view->controller()) setHoveredRow(nullptr);
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void MediaItemListView::keyPressEvent(QKeyEvent* event) {
  const int n = int(rows_.size());
  switch (event->key()) {
    case Qt::Key_Up:
      // With nothing selected (-1), both Up and Down pick row 0. At either end the target is the
      // current row, which selectRow ignores. Returning here keeps the base class from scrolling
      // on these keys.
      if (n) selectRow(selectedRow_ <= 0 ? 0 : selectedRow_ - 1);
      return;
    case Qt::Key_Down:
      if (n) selectRow(qMin(n - 1, selectedRow_ + 1));
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void MediaItemListView::setHoveredRow(MediaItemViewCtr* row) {
  if (hovered_ == row) return;
  // Without this the previous row's state changes would keep moving the buttons of the new one.
  if (hoveredConnection_) disconnect(hoveredConnection_);
  parkActionButtons();
  hovered_ = row;
  if (!row) return;
  // The buttons leave a row that starts running and come back when it ends.
  hoveredConnection_ = connect(row, &MediaItemViewCtr::stateChanged, this, [this] {
    if (!hovered_) return;
    if (!hovered_->isCanShowActionBtn())
      parkActionButtons();
    else
      placeActionButtons();
  });
  placeActionButtons();
}

void MediaItemListView::placeActionButtons() {
  // A hovered row can lose its view by scrolling out of sight while it stays hovered.
  if (!hovered_ || !hovered_->view()) return;
  hovered_->addPlayBtn(playButton_);
  hovered_->addDeleteBtn(deleteButton_);
}

void MediaItemListView::parkActionButtons() {
  for (MGHoverButton* b : {playButton_, deleteButton_}) {
    // setParent hides a widget by itself; the explicit hide is for a button that is already on the
    // viewport.
    if (b->parentWidget() != viewport()) b->setParent(viewport());
    b->hide();
  }
}
