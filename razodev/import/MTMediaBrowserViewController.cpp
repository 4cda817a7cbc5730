/*
 * Feeds the grid from a map of day keys to lists of videos and keeps track of which ones are
 * ticked. changedDataSource sorts the days into sortedKeys_, whose positions are the section
 * numbers, so an index path means something only together with the current map. The tick itself
 * lives in each entry; notSelectedItems_ lists the unticked entries, and the two have to be
 * changed together. Ticks made in cells come back through the grid's delegate calls, which update
 * both and inform this controller's own delegate.
 */
#include "MTMediaBrowserViewController.h"

#include <QCheckBox>
#include <QDate>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "ImageNamed.h"
#include "MTMediaBrowserItemView.h"
#include "MTMediaBrowserView.h"
#include "MTScrollView.h"

namespace {

// The picture of a video whose thumbnail has not come (yet): the skin's
// image when it has one, else a dark frame with a play mark.
QImage defaultVideoIcon() {
  // Built on the first call and kept for the rest of the run, so the named image is looked up only
  // once.
  static const QImage icon = [] {
    QImage named = platform::imageNamed(QStringLiteral("VideoDefaultIcon"));
    if (!named.isNull()) return named;
    QImage image(176, 99, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(58, 56, 64));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 205));
    const QPointF c(image.width() / 2.0, image.height() / 2.0);
    const QPointF triangle[3] = {c + QPointF(-10, -14), c + QPointF(-10, 14), c + QPointF(16, 0)};
    p.drawPolygon(triangle, 3);
    return image;
  }();
  return icon;
}

}  // namespace

MTMediaBrowserViewController::MTMediaBrowserViewController(QWidget* parent)
    : scrollView_(new MTScrollView(parent)), mediaBrowserView_(new MTMediaBrowserView()) {
  // The grid sets its own size in jisuanRect, so the scroll view must not resize it.
  scrollView_->setWidgetResizable(false);
  scrollView_->setWidget(mediaBrowserView_);
  mediaBrowserView_->setDataSource(this);
  mediaBrowserView_->setDelegate(this);
}

MTMediaBrowserViewController::~MTMediaBrowserViewController() {
  // The grid may outlive us inside a window that is still open.
  if (mediaBrowserView_) {
    // The grid keeps plain pointers to this controller and would go on calling them when it
    // scrolls or reloads.
    mediaBrowserView_->setDataSource(nullptr);
    mediaBrowserView_->setDelegate(nullptr);
  }
  // With a parent, the scroll view is deleted by that parent; without one, nobody else would do
  // it.
  if (!scrollView_->parentWidget()) delete scrollView_;
}

QWidget* MTMediaBrowserViewController::view() const { return scrollView_; }

// Newest day first, then the keys that are not dates. For 2023-01-05, abc and 2023-02-01 the
// result is 2023-02-01, 2023-01-05, abc.
QStringList MTMediaBrowserViewController::sortedDayKeys(const MTVideoDayMap& map) {
  QStringList keys = map.keys();
  const QString format = QStringLiteral("yyyy-MM-dd");
  std::stable_sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
    const QDate da = QDate::fromString(a, format), db = QDate::fromString(b, format);
    if (da.isValid() != db.isValid()) return da.isValid();
    // Two invalid dates compare equal, so the stable sort keeps such keys in the order the map
    // gave them.
    return da > db;
  });
  return keys;
}

void MTMediaBrowserViewController::changedDataSource(const MTVideoDayMapPtr& map) {
  // Compares the pointer, not the content: a map edited in place and passed again is not reloaded.
  if (map == sourceDict_) return;
  sourceDict_ = map;
  sortedKeys_ = map ? sortedDayKeys(*map) : QStringList();
  // What the user unticked belongs to the map it came from; those ticks stay
  // in that map's entries.
  notSelectedItems_.clear();
  if (map)
    for (const auto& day : *map)
      for (const MTMediaItemPtr& entry : day)
        if (!entry->checked()) notSelectedItems_.append(entry);
  const int width = scrollView_->viewport()->width();
  if (width > 0 && mediaBrowserView_->width() != width)
    mediaBrowserView_->resize(width, mediaBrowserView_->height());
  // Comes last, because the grid calls back into the data source methods, which read sourceDict_
  // and sortedKeys_.
  mediaBrowserView_->reloadData();
}

// Goes by the entries' own ticks and returns them in display order, day by day.
QList<MTMediaItemPtr> MTMediaBrowserViewController::getSelectedItems() const {
  QList<MTMediaItemPtr> selected;
  if (!sourceDict_) return selected;
  for (const QString& key : sortedKeys_)
    for (const MTMediaItemPtr& entry : sourceDict_->value(key))
      if (entry->checked()) selected.append(entry);
  return selected;
}

// Returns nullptr for a header path or one outside the current map; the grid's callbacks below
// rely on this to ignore such paths.
MTMediaItemPtr MTMediaBrowserViewController::entryAtIndexPath(const MTIndexPath& indexPath) const {
  if (!sourceDict_ || !indexPath.isItem() || indexPath.section() < 0 ||
      indexPath.section() >= sortedKeys_.size())
    return nullptr;
  const QList<MTMediaItemPtr> day = sourceDict_->value(sortedKeys_.at(indexPath.section()));
  if (indexPath.item() < 0 || indexPath.item() >= day.size()) return nullptr;
  return day.at(indexPath.item());
}

MTIndexPath MTMediaBrowserViewController::indexPathForItem(const MTMediaItemPtr& item) const {
  if (!sourceDict_ || !item) return MTIndexPath();
  for (int s = 0; s < sortedKeys_.size(); ++s) {
    const int row = int(sourceDict_->value(sortedKeys_.at(s)).indexOf(item));
    if (row >= 0) return MTIndexPath::indexPathForItem(s, row);
  }
  return MTIndexPath();
}

// Matches the media item held by an entry, where indexPathForItem looks for the entry itself. The
// first match in display order is returned.
MTIndexPath MTMediaBrowserViewController::indexPathForMediaItem(const IM_MediaItemPtr& item) const {
  if (!sourceDict_ || !item) return MTIndexPath();
  for (int s = 0; s < sortedKeys_.size(); ++s) {
    const QList<MTMediaItemPtr> day = sourceDict_->value(sortedKeys_.at(s));
    for (int row = 0; row < day.size(); ++row)
      if (day.at(row)->mediaItem() == item) return MTIndexPath::indexPathForItem(s, row);
  }
  return MTIndexPath();
}

void MTMediaBrowserViewController::updateRowAtIndexPath(const MTIndexPath& indexPath) {
  // reloadRowAtIndexPath makes views for items only, so a section path would leave its header's
  // place empty.
  if (indexPath.isItem()) mediaBrowserView_->reloadRowAtIndexPath(indexPath);
}

void MTMediaBrowserViewController::selectAllVideos() {
  // The list is emptied before any row is reloaded. Only unticked entries need work, as the others
  // are ticked already.
  const QList<MTMediaItemPtr> unticked = std::exchange(notSelectedItems_, {});
  for (const MTMediaItemPtr& entry : unticked) {
    entry->setChecked(true);
    updateRowAtIndexPath(indexPathForItem(entry));
  }
}

void MTMediaBrowserViewController::unSelectAllVideos() {
  if (!sourceDict_) return;
  for (const QString& key : sortedKeys_)
    for (const MTMediaItemPtr& entry : sourceDict_->value(key)) {
      // The tick has to be set before the row is reloaded, because the new cell reads it from the
      // entry.
      entry->setChecked(false);
      // Keeps each entry in the list once, even if it was unticked before.
      if (!notSelectedItems_.contains(entry)) notSelectedItems_.append(entry);
      updateRowAtIndexPath(indexPathForItem(entry));
    }
}

// ---- data source --------------------------------------------------------------

int MTMediaBrowserViewController::numberOfSectionsInMediaBrowser(MTMediaBrowserView* browser) {
  (void)browser;
  return int(sortedKeys_.size());
}

int MTMediaBrowserViewController::mediaBrowserNumberOfRowsInSection(MTMediaBrowserView* browser,
                                                                    int section) {
  (void)browser;
  // An unknown section simply has no rows.
  if (!sourceDict_ || section < 0 || section >= sortedKeys_.size()) return 0;
  return int(sourceDict_->value(sortedKeys_.at(section)).size());
}

QSizeF MTMediaBrowserViewController::sizeForRowItemInMediaBrowser(MTMediaBrowserView* browser) {
  (void)browser;
  return QSizeF(kCellWidth, kCellHeight);
}

MTMediaBrowserViewCell* MTMediaBrowserViewController::mediaBrowserCellForRowAtIndexPath(
    MTMediaBrowserView* browser, const MTIndexPath& indexPath) {
  const MTMediaItemPtr entry = entryAtIndexPath(indexPath);
  if (!entry) return nullptr;
  // The cast gives nullptr when no cell is idle or the idle one is of another type; both lead to a
  // new cell. That one has no parent until the grid's addView adopts it.
  auto* cell = dynamic_cast<MTMediaBrowserItemView*>(
      browser->dequeueReuseableCellWithIdentify(cellIdentifier()));
  if (!cell) cell = new MTMediaBrowserItemView(0, cellIdentifier());
  const IM_MediaItemPtr item = entry->mediaItem();
  const QImage image = item ? item->image() : QImage();
  cell->setImage(image.isNull() ? defaultVideoIcon() : image);
  QCheckBox* box = cell->checkBox();
  if (item && !item->dstTitle().isEmpty()) {
    box->setText(item->dstTitle());
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    box->setPalette(palette);
  }
  // Setting the tick from the entry is not a user action. With signals blocked it cannot come back
  // as a report and change notSelectedItems_. The blocker ends when the method returns.
  const QSignalBlocker quiet(box);
  box->setChecked(entry->checked());
  return cell;
}

QString MTMediaBrowserViewController::mediaBrowserTitleForHeaderInSection(
    MTMediaBrowserView* browser, int section) {
  (void)browser;
  // The null string for an unknown section makes the grid use its own numbered title.
  return section >= 0 && section < sortedKeys_.size() ? sortedKeys_.at(section) : QString();
}

// ---- delegate -------------------------------------------------------------------

float MTMediaBrowserViewController::mediaBrowserHeightForSectionAtSection(
    MTMediaBrowserView* browser, int section) {
  (void)browser, (void)section;
  // The grid's layout reads this for each section, so a change takes effect at the next layout
  // pass.
  return kHeaderHeight;
}

float MTMediaBrowserViewController::mediaBrowserHeightForRowAtIndexPath(
    MTMediaBrowserView* browser, const MTIndexPath& indexPath) {
  (void)browser, (void)indexPath;
  return 100;
}

void MTMediaBrowserViewController::mediaBrowserDidSelectedRowAtIndexPath(
    MTMediaBrowserView* browser, const MTIndexPath& indexPath) {
  (void)browser;
  const MTMediaItemPtr entry = entryAtIndexPath(indexPath);
  if (!entry) return;
  entry->setChecked(true);
  notSelectedItems_.removeAll(entry);
  // Reports once nothing is left unticked: with two unticked entries, ticking the first reports
  // nothing and ticking the second does.
  if (notSelectedItems_.isEmpty() && delegate_) delegate_->allVideoDidSelected();
}

void MTMediaBrowserViewController::mediaBrowserDidDiselectedRowAtIndexPath(
    MTMediaBrowserView* browser, const MTIndexPath& indexPath) {
  (void)browser;
  const MTMediaItemPtr entry = entryAtIndexPath(indexPath);
  if (!entry) return;
  entry->setChecked(false);
  if (!notSelectedItems_.contains(entry)) notSelectedItems_.append(entry);
  // Unlike the report for a complete selection, this is sent at each untick, whatever the state of
  // the other entries.
  if (delegate_) delegate_->anyVideoDidDiselected();
}

void MTMediaBrowserViewController::mediaBrowserDidClickedRowAtIndexPath(
    MTMediaBrowserView* browser, const MTIndexPath& indexPath) {
  (void)browser;
  const MTMediaItemPtr entry = entryAtIndexPath(indexPath);
  // Playing leaves the tick as it is.
  if (entry && delegate_) delegate_->playMediaItem(entry->mediaItem());
}
