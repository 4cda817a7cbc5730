/*
 * Works out the values a finished-file row shows, straight from its node and without storing
 * anything. Simple values come from the node's own file. Playlist values go up to the parent node
 * and walk its displayNodeArray, so they follow the children currently shown there rather than the
 * full child list.
 */
#include "DownloadNodeDownloadedUI.h"

#include <QUrl>

namespace DownloadNodeDownloadedUI {

namespace {

// Runs fn on the finished files among the parent's shown children, the node itself included when
// it is listed there. A node with no living parent gets no calls, so sums stay 0. Null children
// and those still downloading are skipped.
template <typename Fn>
void forEachShownItem(const DownloadNode& node, Fn fn) {
  const DownloadNodePtr parent = node.parentNode();
  if (!parent) return;
  for (const DownloadNodePtr& child : parent->displayNodeArray()) {
    if (const DownloadedItemPtr item = child ? child->downloadItem() : nullptr) fn(*item);
  }
}

}  // namespace

QString filePath(const DownloadNode& node) {
  const auto item = node.downloadItem();
  return item ? item->filePath() : QString();
}

QString pageURL(const DownloadNode& node) {
  const auto item = node.downloadItem();
  return item ? item->pageURL() : QString();
}

qint32 downloadID(const DownloadNode& node) {
  const auto item = node.downloadItem();
  return item ? item->downloadID() : 0;
}

QString fileSuffix(const DownloadNode& node) {
  const auto item = node.downloadItem();
  return item ? item->fileSuffix() : QString();
}

qint32 resolution(const DownloadNode& node) {
  const auto item = node.downloadItem();
  return item ? item->resolution() : 0;
}

QString hostURL(const DownloadNode& node) { return QUrl(pageURL(node)).host(); }

QString fileName(const DownloadNode& node) {
  const auto item = node.downloadItem();
  const QString name = item ? item->fileName() : QString();
  return node.isPlaylistNode() ? node.playlistName() + name : name;
}

QDateTime addDate(const DownloadNode& node) {
  if (node.isPlaylistNode()) return getFirstAddData(node);
  const auto item = node.downloadItem();
  return item ? item->addDate() : QDateTime();
}

qint64 time(const DownloadNode& node) {
  if (node.isPlaylistNode()) return getAllChildrenTime(node);
  const auto item = node.downloadItem();
  return item ? qint64(item->time()) : 0;
}

qint64 videoSize(const DownloadNode& node) {
  if (!node.playlistName().isEmpty()) return geChildrenFilesize(node);
  const auto item = node.downloadItem();
  return item ? item->videoSize() : 0;
}

qint64 getAllChildrenTime(const DownloadNode& node) {
  qint64 total = 0;
  // The total is cut to a whole number after each item, so durations of 1.6 and 1.6 give 1, then
  // 2.
  forEachShownItem(
      node, [&total](const DownloadedItem& item) { total = qint64(double(total) + item.time()); });
  return total;
}

qint64 geChildrenFilesize(const DownloadNode& node) {
  qint64 total = 0;
  forEachShownItem(node, [&total](const DownloadedItem& item) { total += item.videoSize(); });
  return total;
}

QDateTime getFirstAddData(const DownloadNode& node) {
  const auto own = node.downloadItem();
  QDateTime first = own ? own->addDate() : QDateTime();
  forEachShownItem(node, [&first](const DownloadedItem& item) {
    const QDateTime d = item.addDate();
    // An invalid date never replaces a found one, and the first valid date replaces an invalid
    // start.
    if (d.isValid() && (!first.isValid() || d < first)) first = d;
  });
  return first;
}

}  // namespace DownloadNodeDownloadedUI
