/*
 * Adds selection, keyboard, context menu and drag and drop to the media item list. A press in
 * viewportEvent settles the selection, and a long enough move turns it into startDrag, which
 * gathers the data and the picture and then waits in the drag's own event loop. Meanwhile the drag
 * handlers ask the delegate whether and where rows may land, and a drag that nobody took may end
 * as a request to delete. Keys and such deletions leave as notifications carrying the table; the
 * rows are not changed here. pressed_, isDrag_ and pressRow_ tie press, move and release together.
 */
#include "ConverterTableView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "ConverterTableViewDelegate.h"
#include "MGHoverButton.h"
#include "MediaItemCell.h"
#include "MediaItemView.h"
#include "NotificationCenter.h"

namespace {

// The line between rows where dragged rows would land.
class DropLine : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), ConverterTableView::dropIndicatorColor());
  }
};

}  // namespace

ConverterTableView::ConverterTableView(QWidget* parent) : MediaItemListView(parent) {
  // The list's own delete button look.
  MGHoverButton* del = deleteButton();
  del->setNormalSliceName(QStringLiteral("Slice-picture-1265_"));
  del->setHoverSliceName(QStringLiteral("Slice-picture-1265_"));
  del->setDownSliceName(QStringLiteral("Slice-picture-1267_"));
  del->setDisableSliceName(QStringLiteral("Slice-picture-1269_"));
  // Moves now arrive with no button held as well, so the MouseMove case tests pressed_ and the
  // left button before it starts a drag.
  viewport()->setMouseTracking(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  dropIndicator_ = new DropLine(viewport());
  dropIndicator_->setObjectName(QStringLiteral("ConverterTableDropIndicator"));
  // The line lies close under the pointer during a drag and must not take events meant for the
  // viewport.
  dropIndicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
  dropIndicator_->hide();
  autoScrollTimer_ = new QTimer(this);
  autoScrollTimer_->setInterval(40);
  connect(autoScrollTimer_, &QTimer::timeout, this, [this] { autoScrollStep(); });
}

ConverterTableView::~ConverterTableView() = default;

// ---- selection ---------------------------------------------------------------------

QList<int> ConverterTableView::selectedRowIndexes() const {
  QList<int> out;
  for (const QPointer<MediaItemViewCtr>& row : selected_) {
    if (!row) continue;
    const int index = int(rows().indexOf(row.data()));
    if (index >= 0) out.append(index);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool ConverterTableView::isRowSelected(int row) const {
  if (row < 0 || row >= numberOfRows()) return false;
  MediaItemViewCtr* r = rows().at(row);
  return std::any_of(selected_.begin(), selected_.end(),
                     [r](const auto& p) { return p.data() == r; });
}

// The one place that changes selected_ and the rows' own selected flags, so that the two agree.
// Null, foreign and duplicate rows in the request are ignored, and flags are set only on rows that
// change.
void ConverterTableView::setSelection(const QList<MediaItemViewCtr*>& newRows) {
  QList<MediaItemViewCtr*> before;
  for (const auto& p : selected_)
    if (p && rows().contains(p.data())) before.append(p.data());
  QList<MediaItemViewCtr*> after;
  for (MediaItemViewCtr* r : newRows)
    if (r && rows().contains(r) && !after.contains(r)) after.append(r);
  for (MediaItemViewCtr* r : before)
    if (!after.contains(r)) r->setIsSelected(false);
  for (MediaItemViewCtr* r : after)
    if (!r->isSelected()) r->setIsSelected(true);
  selected_.clear();
  for (MediaItemViewCtr* r : after) selected_.append(r);
  viewport()->update();
  // Sorting by pointer makes the comparison one of sets, so the same rows in another order emit
  // nothing. Rows that have left the list are missing from both sides, so dropping them alone
  // emits nothing either.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  if (before != after) emit selectionDidChange();
}

// With extend the given rows join the present selection; otherwise they replace it. Indexes out of
// range are skipped. The anchor for a later Shift click becomes the highest selected row: with row
// 7 selected, extending by row 2 leaves it at 7. An empty result keeps the old anchor.
void ConverterTableView::selectRowIndexes(const QList<int>& indexes, bool extend) {
  QList<MediaItemViewCtr*> want;
  if (extend)
    for (const auto& p : selected_)
      if (p) want.append(p.data());
  for (int i : indexes)
    if (i >= 0 && i < numberOfRows()) want.append(rows().at(i));
  setSelection(want);
  const QList<int> now = selectedRowIndexes();
  if (!now.isEmpty()) anchor_ = rows().at(now.last());
}

void ConverterTableView::deselectAll() { setSelection({}); }

// ---- painting and the mouse ----------------------------------------------------------

bool ConverterTableView::isModalUp(const QWidget* widget) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return false;
  // A modal window that holds the table itself does not count.
  return !(widget && modal->isAncestorOf(widget));
}

bool ConverterTableView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: {
      // Rows not covered by a view (or while one is being laid out) show
      // the row's colour and a grid line at its bottom.
      QPainter p(viewport());
      const int n = numberOfRows();
      const int top = verticalScrollBar()->value();
      const int first = qMax(0, top / rowHeight());
      // In an empty list last is -1 and the loop does not run.
      const int last = qMin(n - 1, (top + viewport()->height()) / rowHeight());
      MediaItemCell cell;
      for (int i = first; i <= last; ++i) cell.drawWithFrame(p, rectOfRow(i), isRowSelected(i));
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Other buttons leave the selection and the press state alone; the context menu chooses its
      // row in menuForPoint.
      if (mouse->button() != Qt::LeftButton) return true;
      setFocus(Qt::MouseFocusReason);
      const QPoint pos = mouse->position().toPoint();
      const int row = rowAtPoint(pos);
      pressed_ = true;
      isDrag_ = false;
      pressPoint_ = pos;
      pressRow_ = row;
      const Qt::KeyboardModifiers mods = mouse->modifiers();
      // A click below the rows clears the selection, but with Ctrl or Shift held it is kept, so a
      // near miss does not lose a selection built up click by click.
      if (row < 0) {
        if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier))) deselectAll();
        return true;
      }
      MediaItemViewCtr* r = rows().at(row);
      // Ctrl toggles the one row and leaves the others as they are. The row becomes the anchor
      // even when the click deselected it.
      if (mods & Qt::ControlModifier) {
        QList<MediaItemViewCtr*> now;
        for (const auto& p : selected_)
          if (p && p.data() != r) now.append(p.data());
        if (!isRowSelected(row)) now.append(r);
        setSelection(now);
        anchor_ = r;
      } else if (mods & Qt::ShiftModifier) {
        // Shift selects from the anchor to the clicked row in either direction, replacing the
        // selection: anchor 4 and a click on 2 give rows 2, 3 and 4. The anchor stays, so the next
        // Shift click pivots on the same row. With no anchor, or one no longer in the list, only
        // the clicked row is selected.
        const int a = anchor_ ? int(rows().indexOf(anchor_.data())) : -1;
        QList<int> range;
        for (int i = qMin(a < 0 ? row : a, row); i <= qMax(a < 0 ? row : a, row); ++i)
          range.append(i);
        QList<MediaItemViewCtr*> now;
        for (int i : range) now.append(rows().at(i));
        setSelection(now);
      } else if (!isRowSelected(row)) {
        setSelection({r});
        anchor_ = r;
      }
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The distance test keeps a slightly shaky click from becoming a drag. pressRow_ must be a
      // row, so a press on empty space never drags, and isDrag_ prevents a second start.
      if (pressed_ && (mouse->buttons() & Qt::LeftButton) && pressRow_ >= 0 && !isDrag_ &&
          (mouse->position().toPoint() - pressPoint_).manhattanLength() >=
              QApplication::startDragDistance()) {
        startDrag();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return true;
      // A plain click inside a multiple selection narrows it once no drag followed.
      if (pressed_ && !isDrag_ && pressRow_ >= 0 && pressRow_ < numberOfRows() &&
          mouse->modifiers() == Qt::NoModifier && isRowSelected(pressRow_)) {
        setSelection({rows().at(pressRow_)});
        anchor_ = rows().at(pressRow_);
      }
      pressed_ = false;
      isDrag_ = false;
      pressRow_ = -1;
      return true;
    }
    default:
      break;
  }
  return MediaItemListView::viewportEvent(event);
}

// Keys become notifications for whoever observes this table, and rows are neither deleted nor
// selected here. While another modal window is up they do nothing.
void ConverterTableView::keyPressEvent(QKeyEvent* event) {
  if (isModalUp(this)) return;
  switch (event->key()) {
    case Qt::Key_Space:
      postNotification(kSpaceDownNotification);
      break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      postNotification(kDeleteNotification);
      break;
    case Qt::Key_Down:
      postNotification(kDownArrowKeyDownNotification);
      break;
    case Qt::Key_Up:
      postNotification(kUpArrowKeyDownNotification);
      break;
    default:
      break;
  }
  // Never the standard handling: arrows do not move the selection.
  event->accept();
}

void ConverterTableView::postNotification(const char* name) {
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QString::fromLatin1(name), QVariant::fromValue<QObject*>(this));
}

// ---- menu ------------------------------------------------------------------------------

QMenu* ConverterTableView::menuForPoint(const QPoint& viewportPoint) {
  if (isModalUp(this) || numberOfRows() == 0) return nullptr;
  const int row = rowAtPoint(viewportPoint);
  if (numberOfSelectedRows() == 1 || !isRowSelected(row)) {
    if (row >= 0)
      selectRowIndexes({row});
    else
      deselectAll();
  }
  // The delegate is asked only while no menu is held. menu_ is read again after the call, so a
  // menu set on the table during it is the one returned; without one the answer is null and
  // nothing pops up.
  if (!menu_ && delegate_) delegate_->tableViewRightClick(this, viewportPoint, row);
  return menu_;
}

void ConverterTableView::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint vp = viewport()->mapFromGlobal(event->globalPos());
  if (QMenu* m = menuForPoint(vp)) m->popup(event->globalPos());
  event->accept();
}

// ---- dragging --------------------------------------------------------------------------

int ConverterTableView::dragRowLimit() const {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int h = screen ? screen->availableGeometry().height() : 768;
  return qMax(1, h / rowHeight());
}

// Draws the dragged rows at their true distances, leaving unselected rows between them
// transparent, and adds a badge with the count. offset receives the pointer's place in the
// picture, for use as the hot spot. Returns a null image when no index is valid, and then leaves
// isDrag_ and offset untouched.
QImage ConverterTableView::dragImageForRows(const QList<int>& rowsIn, const QPoint& viewportPoint,
                                            QPoint* offset) {
  QList<int> s;
  for (int i : rowsIn)
    if (i >= 0 && i < numberOfRows()) s.append(i);
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
  if (s.isEmpty()) return {};
  // From here on moves start no second drag and the release does not narrow the selection;
  // startDrag clears the flag once the drag is over.
  isDrag_ = true;
  const int H = rowHeight();
  const int first = s.first(), last = s.last();
  const int span = last - first + 1;
  const int limit = dragRowLimit();
  QList<int> k = s;
  // A span too tall for the screen is cut to a window of limit rows. With a limit of 8 and rows 0
  // to 19 selected, a view starting at row 5 keeps 5 to 12. One starting at row 14 has fewer than
  // 8 rows left, so the last eight, 12 to 19, are kept.
  if (span > limit) {
    const int visibleFirst = qMax(0, verticalScrollBar()->value() / H);
    k.clear();
    if (last - visibleFirst + 1 < limit) {
      for (int i : s)
        if (i > last - limit) k.append(i);
    } else {
      for (int i : s)
        if (i >= visibleFirst && i <= visibleFirst + limit - 1) k.append(i);
    }
    // The window can miss every selected row: with rows 0 and 30 selected, a limit of 8 and a view
    // starting at row 10, none of 10 to 17 is dragged. The last row then stands for all.
    if (k.isEmpty()) k.append(last);
  }
  const int n = qMin(limit, span);
  const int x = 0;
  const int w0 = qMax(viewport()->width(), MediaItemView::kMinimumWidth);
  const int y0 = k.first() * H;  // content coordinates
  int w = w0, height = H * n;
  // The badge beside the pointer (content coordinates of the pointer).
  const QPoint p(viewportPoint.x() + horizontalScrollBar()->value(),
                 viewportPoint.y() + verticalScrollBar()->value());
  const int bx = p.x() + 15 - x;
  // The badge is centred on the pointer's height and may stick out above the picture. With the
  // pointer 5 pixels below the top, by is 5 - 17 = -12, so the badge moves to 0 and everything
  // else 12 pixels down. The row positions and the hot spot add the same shiftDown, or the picture
  // would jump against the pointer.
  int by = p.y() - y0 - 35 / 2;
  int shiftDown = 0;
  if (by < 0) {
    shiftDown = -by;
    by = 0;
  }
  if (by + 35 > height + shiftDown) height = by + 35 - shiftDown;
  height += shiftDown;
  if (bx + 35 > w) w = bx + 35;

  QImage image(w, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setOpacity(0.6);
  for (int i : k) {
    const int top = i * H - y0 + shiftDown;
    if (top >= height) break;
    // The delegate may supply the view to draw; otherwise the row's own view is used, and a row
    // without any is drawn as a plain block in its colour.
    QWidget* view = delegate_ ? delegate_->tableViewItemViewOfIndex(this, i) : nullptr;
    if (!view) view = viewOfRow(i);
    QImage pic;
    if (view) {
      pic = view->grab().toImage();
    } else {
      pic = QImage(w0, H, QImage::Format_ARGB32_Premultiplied);
      pic.fill(isRowSelected(i) ? selectedRowColor() : rowColor());
    }
    painter.drawImage(QRect(0, top, w0, H), pic);
  }
  painter.setOpacity(1.0);
  // The number is that of all dragged rows, including those cut from the picture above.
  if (s.size() > 1) {
    const QRect badge(bx, by, 35, 35);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 60, 50));
    painter.drawEllipse(badge);
    QFont font = QApplication::font("QToolTip");
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, QString::number(s.size()));
  }
  painter.end();
  if (offset) *offset = QPoint(p.x() - x, p.y() - y0 + shiftDown);
  return image;
}

// Deleting is the default: without a delegate, or when the delegate gives no answer, dropping
// outside counts as a request to delete.
bool ConverterTableView::shouldPostDeleteNotification() const {
  if (!delegate_) return true;
  const std::optional<bool> answer = delegate_->shouldDeleteWhenDragOutOfBounds();
  return answer.value_or(true);
}

// The test uses the parent's area, not the table's own, so letting go over a neighbouring part of
// the same parent deletes nothing. Outside it the same notification goes out as for the Delete
// key. True means it was posted.
bool ConverterTableView::dragEndedAt(const QPoint& globalPoint) {
  QWidget* area = parentWidget() ? parentWidget() : this;
  const QPoint local = area->mapFromGlobal(globalPoint);
  if (area->rect().contains(local) || !shouldPostDeleteNotification()) return false;
  postNotification(kDeleteNotification);
  return true;
}

namespace {

// Notes an Escape while a drag runs. Installed once the drag has begun, it
// sees key presses before the drag's own handling, which ends the drag.
class EscapeWatcher : public QObject {
 public:
  explicit EscapeWatcher(bool* canceled) : canceled_(canceled) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
      *canceled_ = true;
    return QObject::eventFilter(watched, event);
  }

 private:
  bool* canceled_;
};

}  // namespace

// The delegate has three answers: true uses what it wrote, false forbids the drag and gives null,
// and no answer falls back to the row numbers as text, "2,5" for rows 2 and 5. The caller owns the
// result and hands it on to the QDrag.
QMimeData* ConverterTableView::mimeDataForRows(const QList<int>& rowsToDrag) {
  auto mime = std::make_unique<QMimeData>();
  if (delegate_) {
    const std::optional<bool> written =
        delegate_->tableViewWriteRowsWithIndexes(this, rowsToDrag, mime.get());
    if (written.has_value()) return *written ? mime.release() : nullptr;
  }
  QStringList text;
  for (int i : rowsToDrag) text.append(QString::number(i));
  mime->setData(QString::fromLatin1(kMediaListDragType), text.join(QLatin1Char(',')).toUtf8());
  return mime.release();
}

void ConverterTableView::startDrag() {
  const QList<int> rowsToDrag = selectedRowIndexes();
  if (rowsToDrag.isEmpty()) return;
  QMimeData* mime = mimeDataForRows(rowsToDrag);
  if (!mime) {
    // Ending the press here keeps further moves from asking the delegate again until the button is
    // pressed anew.
    pressed_ = false;
    return;
  }
  QPoint hot;
  const QImage image = dragImageForRows(rowsToDrag, pressPoint_, &hot);
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(QPixmap::fromImage(image));
  drag->setHotSpot(hot);
  // Must be reset before exec, since an Escape from an earlier drag would otherwise suppress the
  // deletion after this one.
  dragCanceled_ = false;
  QPointer<ConverterTableView> self(this);
  const Qt::DropAction result = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  // exec runs its own event loop, in which the table itself may be destroyed; no member may be
  // touched before this test.
  if (!self) return;
  // The watcher filters the whole application's events, so it must go as soon as the drag ends.
  // dragEnterEvent makes a new one when the pointer member is null.
  delete escapeWatcher_;
  escapeWatcher_ = nullptr;
  endDragOver();
  // Nothing took the rows: dropped outside the list deletes them, unless
  // the user gave the drag up.
  if (result == Qt::IgnoreAction && !dragCanceled_) dragEndedAt(QCursor::pos());
  pressed_ = false;
  isDrag_ = false;
}

// ---- drops ----------------------------------------------------------------------------

int ConverterTableView::dropRowForPoint(const QPoint& viewportPoint) const {
  const int y = viewportPoint.y() + verticalScrollBar()->value();
  return qBound(0, (y + rowHeight() / 2) / rowHeight(), numberOfRows());
}

// A negative row hides the line. The gap is turned into viewport coordinates from the scroll
// position, so it must be called again after scrolling; qMax keeps the line visible at the very
// top.
void ConverterTableView::showDropIndicator(int row) {
  dropIndicatorRow_ = row;
  if (row < 0) {
    dropIndicator_->hide();
    return;
  }
  const int y = row * rowHeight() - verticalScrollBar()->value();
  const int width = qMax(viewport()->width(), MediaItemView::kMinimumWidth);
  dropIndicator_->setGeometry(-horizontalScrollBar()->value(), qMax(0, y - 1), width, 2);
  dropIndicator_->raise();
  dropIndicator_->show();
}

void ConverterTableView::endDragOver() {
  autoScrollTimer_->stop();
  showDropIndicator(-1);
}

// Shared by enter and move. It records the point for autoScrollStep, asks the delegate about the
// gap under it and sets the event's answer to match the returned value.
bool ConverterTableView::validateDragAt(QDropEvent* event) {
  const QPoint vp = viewport()->mapFrom(this, event->position().toPoint());
  dragOverPoint_ = vp;
  const int row = dropRowForPoint(vp);
  const QMimeData* data = event->mimeData();
  const Qt::DropAction action =
      delegate_ ? delegate_->tableViewValidateDrop(this, data, row) : Qt::IgnoreAction;
  // The delegate's action may be one the source does not offer. The drag is then still accepted
  // with its proposed action; it is refused when the delegate says Ignore or the proposed action
  // is not offered either.
  if (action == Qt::IgnoreAction || !(event->possibleActions() & action)) {
    // Every operation is fine: the drag's own choice.
    if (action != Qt::IgnoreAction && (event->possibleActions() & event->proposedAction())) {
      event->acceptProposedAction();
    } else {
      showDropIndicator(-1);
      event->ignore();
      return false;
    }
  } else {
    event->setDropAction(action);
    event->accept();
  }
  // Rows being moved show where they would land.
  const bool reorder = data && data->hasFormat(QString::fromLatin1(kMediaListDragType));
  showDropIndicator(reorder ? row : -1);
  return true;
}

void ConverterTableView::dragEnterEvent(QDragEnterEvent* event) {
  // The first entry into its own table shows that this table's drag is running. Later entries of
  // the same drag find the watcher in place and install no second one.
  if (event->source() == this && !escapeWatcher_) {
    escapeWatcher_ = new EscapeWatcher(&dragCanceled_);
    escapeWatcher_->setParent(this);
    qApp->installEventFilter(escapeWatcher_);
  }
  validateDragAt(event);
  if (event->isAccepted()) autoScrollTimer_->start();
}

void ConverterTableView::dragMoveEvent(QDragMoveEvent* event) {
  if (validateDragAt(event)) {
    // Leaving stops the timer and so does a refused position, so it is started again once a move
    // is accepted.
    if (!autoScrollTimer_->isActive()) autoScrollTimer_->start();
  } else {
    autoScrollTimer_->stop();
  }
}

void ConverterTableView::dragLeaveEvent(QDragLeaveEvent* event) {
  endDragOver();
  event->accept();
}

void ConverterTableView::dropEvent(QDropEvent* event) {
  endDragOver();
  const QPoint vp = viewport()->mapFrom(this, event->position().toPoint());
  const int row = dropRowForPoint(vp);
  // The gap is worked out anew from the drop point, so it does not depend on the line, which is
  // already hidden.
  if (delegate_ && delegate_->tableViewAcceptDrop(this, event->mimeData(), row)) {
    // The action set here is what exec returns to the source. For the table's own rows it must not
    // be Ignore, or startDrag would treat the drop as one that nobody took. Drags from outside are
    // reported as copies where the source allows it.
    if (event->source() == this)
      event->setDropAction(Qt::MoveAction);
    else if (event->possibleActions() & Qt::CopyAction)
      event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

// Runs every 40 ms while an accepted drag is over the table and scrolls when the pointer is near
// the top or bottom edge. The step is half the depth into the margin but at least 4 pixels: 20
// pixels deep scrolls 10, and 3 deep scrolls 4.
void ConverterTableView::autoScrollStep() {
  QScrollBar* bar = verticalScrollBar();
  const int h = viewport()->height();
  const int y = dragOverPoint_.y();
  int step = 0;
  if (y < kAutoScrollMargin)
    step = -qMax(4, (kAutoScrollMargin - y) / 2);
  else if (y > h - kAutoScrollMargin)
    step = qMax(4, (y - (h - kAutoScrollMargin)) / 2);
  if (!step) return;
  const int before = bar->value();
  bar->setValue(before + step);
  // The rows moved under a pointer that may be at rest, so no move event would update the line. At
  // the end of the range the value stays the same and there is nothing to redraw.
  if (bar->value() != before && dropIndicatorRow_ >= 0)
    showDropIndicator(dropRowForPoint(dragOverPoint_));
}
