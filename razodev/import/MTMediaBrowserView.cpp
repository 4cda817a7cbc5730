/*
 * Keeps two maps in step: rectForRows_, the places of headers and cells, and viewsInVisibleRows_,
 * the widgets standing at the places in sight. jisuanRect rebuilds the first from the data source
 * and sizes the grid; updataCells compares it with visibleRect, pools cells that left and asks for
 * the missing ones. A layout pass therefore comes before an update, as in reloadData, showEvent
 * and the call queued by paintEvent. Scrolling enters through onBoundsChanged. Reports from cells
 * are turned into index paths and passed to the delegate.
 */
#include "MTMediaBrowserView.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "IM_Logger.h"
#include "MTMediaBrowserHeaderView.h"
#include "MTMediaBrowserViewCell.h"
#include "MTMediaBrowserViewDataSource.h"
#include "MTMediaBrowserViewDelegate.h"
#include "MTScrollView.h"
#include "NotificationCenter.h"

MTMediaBrowserView::MTMediaBrowserView(QWidget* parent) : QWidget(parent) {
  // The handler captures this, so the destructor has to remove the observer. No sender is named
  // here; onBoundsChanged sorts out whose clip view moved.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, MTScrollView::viewBoundsDidChangeNotification(),
      [this](const platform::Notification& n) { onBoundsChanged(n.object); });
}

MTMediaBrowserView::~MTMediaBrowserView() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // Shown and idle views are children and go with the grid.
}

// ---------------------------------------------------------------------------
// Layout

QRect MTMediaBrowserView::visibleRect() const {
  // Scrolling moves the grid under its parent: at pos (0, -300) in a clip 400 high, the result
  // starts at y 300 and is at most 400 high.
  const QWidget* clip = parentWidget();
  if (!clip) return rect();
  return QRect(-pos(), clip->size()).intersected(rect());
}

// Two passes over the sections: the first adds up the height so that the grid can be resized, the
// second places headers and cells. New views are left to updataCells, which has to follow.
void MTMediaBrowserView::jisuanRect() {
  // Resizing below can raise a bounds notification that leads back here; the flag makes the inner
  // call return before it touches the half-built map.
  if (inLayout_) return;
  inLayout_ = true;
  needReload_ = false;
  const int sections =
      dataSource_ ? std::max(0, dataSource_->numberOfSectionsInMediaBrowser(this)) : 0;
  rectForRows_.clear();
  const QSizeF cell = dataSource_ ? dataSource_->sizeForRowItemInMediaBrowser(this) : QSizeF();
  const double w = cell.width(), h = cell.height();

  // The grid spans its clip view's width, as the scroll view lays it out.
  QWidget* clip = parentWidget();
  if (clip && width() != clip->width()) resize(clip->width(), height());
  // With a width of 800 and cells 180 wide this is (800 - 720) / 5 = 16.
  const double gap = (width() - kColumns * w) / (kColumns + 1);

  QVector<int> counts(sections);
  QVector<double> headers(sections);
  double total = 0;
  for (int s = 0; s < sections; ++s) {
    // Counts and heights are asked for once and kept, so both passes use the same numbers. A
    // negative count is taken as 0.
    counts[s] = std::max(0, dataSource_->mediaBrowserNumberOfRowsInSection(this, s));
    headers[s] = heightForSection(s);
    // Rounds up: 9 cells give (9 + 3) / 4 = 3 rows, no cells give 0.
    const int rows = (counts[s] + kColumns - 1) / kColumns;
    total += headers[s] + rows * (h + kRowSpacing);
  }
  if (clip && total <= clip->height()) {
    resize(clip->size());
    total = clip->height();
  } else {
    resize(width(), int(std::ceil(total)));
  }
  // onBoundsChanged compares this with the clip's width to tell a resize from plain scrolling.
  laidOutWidth_ = clip ? clip->width() : width();

  // From the top down (the first section at the top).
  double y = 0;
  for (int s = 0; s < sections; ++s) {
    rectForRows_.insert(
        MTIndexPath::indexPathForSection(s),
        QRect(qRound(gap), qRound(y), qRound(width() - 2 * gap), qRound(headers[s])));
    y += headers[s];
    for (int i = 0; i < counts[s]; ++i) {
      // Item 5 is row 1, column 1. With w 180 and gap 16 its x is 180 + 32 = 212; with y 30 and h
      // 100 its top is 30 + 5 + 105 = 140, five below the first row's end at 135.
      const int row = i / kColumns, column = i % kColumns;
      const double x = column * w + (column + 1) * gap;
      const double top = y + kRowSpacing + row * (h + kRowSpacing);
      rectForRows_.insert(MTIndexPath::indexPathForItem(s, i),
                          QRect(qRound(x), qRound(top), qRound(w), qRound(h)));
    }
    // Advances by the same amount as the first pass, so the last row ends where the summed height
    // does.
    y += ((counts[s] + kColumns - 1) / kColumns) * (h + kRowSpacing);
  }
  // Views already shown move with their places.
  for (auto it = viewsInVisibleRows_.cbegin(); it != viewsInVisibleRows_.cend(); ++it)
    if (it.value()) it.value()->setGeometry(rectForRows_.value(it.key()));

  QStringList lines;
  for (auto it = rectForRows_.cbegin(); it != rectForRows_.cend(); ++it) {
    const QRect& r = it.value();
    lines << QStringLiteral("%1: (%2, %3, %4, %5)")
                 .arg(it.key().description())
                 .arg(r.x())
                 .arg(r.y())
                 .arg(r.width())
                 .arg(r.height());
  }
  IM_Logger::share().debug(QStringLiteral("{%1} -- ").arg(lines.join(QStringLiteral(", "))));
  inLayout_ = false;
}

// Works on the difference from the last update. If the same paths are in sight nothing happens, so
// new content behind unchanged paths needs one of the reload methods.
void MTMediaBrowserView::updataCells() {
  const QRect visible = visibleRect();
  QVector<MTIndexPath> now;
  // QMap iterates in key order, so now comes out sorted, which binary_search below depends on.
  for (auto it = rectForRows_.cbegin(); it != rectForRows_.cend(); ++it)
    if (it.value().intersects(visible)) now.append(it.key());
  // The flag tells "not updated yet" from "nothing in sight", as both have an empty list.
  if (hasVisibleIndexPaths_ && now == visibleIndexPaths_) return;
  visibleIndexPaths_ = now;
  hasVisibleIndexPaths_ = true;
  viewsNeedUpdate_ = true;

  // A copy of the keys, because removal changes the map. Views that left go first, so that their
  // cells are already idle when the loop below asks for new ones.
  const QList<MTIndexPath> shown = viewsInVisibleRows_.keys();
  for (const MTIndexPath& path : shown)
    if (!std::binary_search(now.cbegin(), now.cend(), path)) removeCachedViewAtIndexPath(path);
  for (const MTIndexPath& path : now) {
    // An empty place is present too, with nullptr as its value, so the data source is not asked
    // again while the path stays in sight.
    if (viewsInVisibleRows_.contains(path)) continue;
    if (path.isSection())
      reloadSectionHeaderAtSection(path.section());
    else
      reloadRowAtIndexPath(path);
  }
}

void MTMediaBrowserView::onBoundsChanged(const QVariant& sender) {
  QWidget* clip = parentWidget();
  if (!clip || sender.value<QObject*>() != clip) return;
  if (needReload_) return;  // the coming layout pass shows what is visible
  if (clip->width() != laidOutWidth_ || (height() < clip->height())) {
    // The clip view changed size: the places move (without scrolling back up).
    jisuanRect();
  }
  updataCells();
}

void MTMediaBrowserView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // needReload_ starts as true, so a grid shown before any reloadData gets its first layout here.
  if (needReload_) {
    jisuanRect();
    updataCells();
  }
}

void MTMediaBrowserView::paintEvent(QPaintEvent*) {
  // Laid out lazily before the first drawing; not from inside the drawing,
  // which must not change the widget tree.
  if (needReload_)
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Several paints can each queue this call; the first run clears needReload_ in
          // jisuanRect and the others stop here. Qt drops the call if the grid is destroyed before
          // it runs.
          if (!needReload_) return;
          jisuanRect();
          updataCells();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Views

void MTMediaBrowserView::discardView(QWidget* view) {
  // Deletion waits for the event loop, so hiding is what takes the view off the screen now. Empty
  // places arrive here as nullptr.
  if (!view) return;
  // Later: the view may be the one whose own event led here.
  view->hide();
  view->deleteLater();
}

// Cells go to the pool of their current identifier and stay children of the grid; any other
// widget, such as a header, is discarded.
void MTMediaBrowserView::removeCachedViewAtIndexPath(const MTIndexPath& indexPath) {
  QWidget* view = viewsInVisibleRows_.take(indexPath);
  if (!view) return;
  auto* cell = qobject_cast<MTMediaBrowserViewCell*>(view);
  if (!cell) {
    IM_Logger::share().debug("Not a MTMediaBrowserViewCell");
    discardView(view);
    return;
  }
  cell->hide();
  reuseableViews_[cell->reuseableIdentify()].push_back(cell);
}

void MTMediaBrowserView::addView(QWidget* view, const MTIndexPath& indexPath) {
  if (view) {
    view->setGeometry(rectForRows_.value(indexPath));
    if (auto* cell = qobject_cast<MTMediaBrowserViewCell*>(view)) {
      cell->setDelegate(this);
      // Dequeuing leaves a cell in its pool, so it is taken out here, once it is placed. Every
      // pool is searched because the identifier can be changed after pooling.
      for (auto& idle : reuseableViews_)
        idle.erase(std::remove(idle.begin(), idle.end(), cell), idle.end());
    }
    // setParent hides a widget, so show() has to come after it.
    if (view->parentWidget() != this) view->setParent(this);
    view->show();
  }
  viewsInVisibleRows_.insert(indexPath, view);
}

// Does not test whether the header is in sight; reloadSection and updataCells do that before
// calling.
void MTMediaBrowserView::reloadSectionHeaderAtSection(int section) {
  const MTIndexPath path = MTIndexPath::indexPathForSection(section);
  QWidget* header =
      delegate_ ? delegate_->mediaBrowserViewForHeaderInSection(this, section) : nullptr;
  if (!header) {
    IM_Logger::share().debug(
        "delegate not impl mediaBrowser:viewForHeaderInSection:  use the default HeaderView");
    auto* view = new MTMediaBrowserHeaderView(this);
    QString title =
        dataSource_ ? dataSource_->mediaBrowserTitleForHeaderInSection(this, section) : QString();
    // Only a null title gets the fallback; an empty one that is not null is shown as it is.
    if (title.isNull()) title = QStringLiteral("section : %1").arg(section);
    view->setTitle(title);
    header = view;
  }
  // A header is never pooled: the one it replaces goes.
  if (QWidget* old = viewsInVisibleRows_.take(path); old && old != header) discardView(old);
  addView(header, path);
}

void MTMediaBrowserView::reloadRowAtIndexPath(const MTIndexPath& indexPath) {
  IM_Logger::share().debug(QStringLiteral("reloadRowAtIndexPath %1").arg(indexPath.description()));
  if (!visibleIndexPaths_.contains(indexPath)) return;
  // Pooling the old cell first puts it at the back of its pool, so a data source that dequeues the
  // same identifier gets this very cell and refills it in place.
  removeCachedViewAtIndexPath(indexPath);
  QWidget* view = nullptr;
  if (indexPath.isItem()) {
    view = dataSource_ ? dataSource_->mediaBrowserCellForRowAtIndexPath(this, indexPath) : nullptr;
    if (!view) IM_Logger::share().debug("delegate not impl mediaBrowser:viewForRowAtIndexPath:");
  }
  addView(view, indexPath);
}

void MTMediaBrowserView::reloadRowsAtIndexPaths(const QVector<MTIndexPath>& indexPaths) {
  for (const MTIndexPath& path : indexPaths) reloadRowAtIndexPath(path);
}

// Places are not computed again, so a changed number of rows needs reloadData. Rows out of sight
// are skipped by reloadRowAtIndexPath.
void MTMediaBrowserView::reloadSection(int section) {
  if (visibleIndexPaths_.contains(MTIndexPath::indexPathForSection(section)))
    reloadSectionHeaderAtSection(section);
  const int rows = dataSource_ ? dataSource_->mediaBrowserNumberOfRowsInSection(this, section) : 0;
  for (int i = 0; i < rows; ++i) reloadRowAtIndexPath(MTIndexPath::indexPathForItem(section, i));
}

void MTMediaBrowserView::reloadSections(const QVector<int>& sections) {
  for (int s : sections) reloadSection(s);
}

void MTMediaBrowserView::reloadData() {
  for (QWidget* view : std::as_const(viewsInVisibleRows_)) discardView(view);
  viewsInVisibleRows_.clear();
  for (auto& idle : reuseableViews_)
    for (MTMediaBrowserViewCell* cell : idle) discardView(cell);
  reuseableViews_.clear();
  visibleIndexPaths_.clear();
  hasVisibleIndexPaths_ = false;
  rectForRows_.clear();
  numberOfSections_ = 0;
  sectionHeight_ = 0;
  jisuanRect();
  // Back to the top, where the first section is.
  if (QWidget* clip = parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(clip->parentWidget()))
      area->verticalScrollBar()->setValue(0);
  // Runs after the scroll bar is reset, since the visible part depends on the grid's position;
  // earlier it would make cells for the old one.
  updataCells();
}

// The cell is not removed from the pool: two calls without placing the first result return the
// same cell.
MTMediaBrowserViewCell* MTMediaBrowserView::dequeueReuseableCellWithIdentify(
    const QString& identifier) {
  auto it = reuseableViews_.find(identifier);
  if (it == reuseableViews_.end() || it->empty()) return nullptr;
  MTMediaBrowserViewCell* cell = it->back();
  cell->reset();
  return cell;
}

int MTMediaBrowserView::idleCellCount(const QString& identifier) const {
  const auto it = reuseableViews_.constFind(identifier);
  return it == reuseableViews_.cend() ? 0 : int(it->size());
}

// ---------------------------------------------------------------------------
// Questions

MTIndexPath MTMediaBrowserView::indexPathForCell(const QWidget* cell) const {
  // Searches the shown views only, so a pooled cell gives an invalid path and its reports are
  // dropped below.
  if (!cell) return MTIndexPath();
  for (auto it = viewsInVisibleRows_.cbegin(); it != viewsInVisibleRows_.cend(); ++it)
    if (it.value() == cell) return it.key();
  return MTIndexPath();
}

QVector<MTIndexPath> MTMediaBrowserView::indexPathsForRowsInRect(const QRect& rect) const {
  QVector<MTIndexPath> out;
  for (auto it = rectForRows_.cbegin(); it != rectForRows_.cend(); ++it)
    if (it.value().intersects(rect)) out.append(it.key());
  return out;
}

QRect MTMediaBrowserView::frameForRowAtIndexPath(const MTIndexPath& indexPath) const {
  return rectForRows_.value(indexPath);
}

// This is the rectangle of the header alone, without the section's rows.
QRect MTMediaBrowserView::frameForSectionAtIndex(int section) const {
  return rectForRows_.value(MTIndexPath::indexPathForSection(section));
}

float MTMediaBrowserView::heightForSection(int section) const {
  return delegate_ ? delegate_->mediaBrowserHeightForSectionAtSection(
                         const_cast<MTMediaBrowserView*>(this), section)
                   : 30.0f;
}

// The layout does not read this; row height comes from sizeForRowItemInMediaBrowser.
float MTMediaBrowserView::heightForRowAtIndexPath(const MTIndexPath& indexPath) const {
  return delegate_ ? delegate_->mediaBrowserHeightForRowAtIndexPath(
                         const_cast<MTMediaBrowserView*>(this), indexPath)
                   : 50.0f;
}

// ---------------------------------------------------------------------------
// Cells' reports

void MTMediaBrowserView::mediaBrowserViewCellDidChangedCheckboxState(MTMediaBrowserViewCell* cell,
                                                                     int state) {
  const MTIndexPath path = indexPathForCell(cell);
  if (!delegate_ || !path.isValid()) return;
  // A partially checked box counts as selected.
  if (state != Qt::Unchecked)
    delegate_->mediaBrowserDidSelectedRowAtIndexPath(this, path);
  else
    delegate_->mediaBrowserDidDiselectedRowAtIndexPath(this, path);
}

void MTMediaBrowserView::mediaBrowserViewCellDidClickedPlayButton(MTMediaBrowserViewCell* cell) {
  const MTIndexPath path = indexPathForCell(cell);
  if (delegate_ && path.isValid()) delegate_->mediaBrowserDidClickedRowAtIndexPath(this, path);
}

void MTMediaBrowserView::mediaBrowserViewCellDidSelected(MTMediaBrowserViewCell* cell) {
  (void)cell;
}
