/*
 * Takes one camera's videos through the shared loader and turns the result into a dated list of
 * items with pictures. startLoadDiveceVideo() submits at once or leaves that to pollLoader();
 * submitLoad() then hands over the paths and arms the watchdog, which the loader's callbacks
 * rearm. The load finishes in mediaLoaderDidEndLoad(), or in loadStalled() when the watchdog fires
 * first. loadstart_ holds the phase and loadSubmitted_ whether the loader has the paths; both are
 * needed, since a cancelled camera may still have a load to wind down.
 */
#include "cameraMediaItem.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <algorithm>
#include <atomic>
#include <utility>

#include "AVCHDFolder.h"
#include "DiskItem.h"
#include "IM_Logger.h"

namespace {

IM_Logger& logger() { return IM_Logger::share(); }

std::atomic<int> gLoaderWaitLimitMs{60000};

// The wait limit is only checked on a tick, so a wait can overrun it by up to one interval: with a
// limit of 700 ms, a busy loader is given up on at about 1000 ms.
constexpr int kPollIntervalMs = 500;

}  // namespace

// The camera path doubles as the serial number. pollTimer_ repeats until stopped, watchdog_ fires
// once per start; both are members, so their lambdas cannot outlive the camera they capture.
cameraMediaItem::cameraMediaItem(const QString& vendorName, const QString& productName,
                                 const QString& volumeName, const QString& cameraPath,
                                 const QStringList& videoPaths)
    : vendorName_(vendorName),
      productName_(productName),
      volumeName_(volumeName),
      cameraPath_(cameraPath),
      serialNumber_(cameraPath),
      videoPathArr_(videoPaths) {
  pollTimer_.setInterval(kPollIntervalMs);
  QObject::connect(&pollTimer_, &QTimer::timeout, [this] { pollLoader(); });
  watchdog_.setSingleShot(true);
  QObject::connect(&watchdog_, &QTimer::timeout, [this] { loadStalled(); });
}

cameraMediaItemPtr cameraMediaItem::initWithDiskItem(const std::shared_ptr<DiskItem>& item) {
  if (!item) return nullptr;
  return std::make_shared<cameraMediaItem>(item->vendorName(), item->productName(),
                                           item->volumeName(), item->serialNumber(),
                                           item->videoPathArr());
}

cameraMediaItemPtr cameraMediaItem::initWithAVCHDItem(AVCHDFolder* folder) {
  if (!folder) return nullptr;
  return std::make_shared<cameraMediaItem>(QString(), folder->folderName(), QString(),
                                           folder->serialNumber(), folder->videoPathArr());
}

cameraMediaItem::~cameraMediaItem() {
  // Nothing may reach a camera that is going away: the loader's questions run
  // on its own thread, so detach before the members go.
  OVMediaLoader::defaultMediaLoader().detachDelegate(this);
  ThumbnailCenter::defaultThumbnailCenter().detachTarget(this);
}

void cameraMediaItem::setLoaderWaitLimit(int milliseconds) {
  gLoaderWaitLimitMs = std::max(1, milliseconds);
}

int cameraMediaItem::loaderWaitLimit() { return gLoaderWaitLimitMs; }

IM_MediaItemPtr cameraMediaItem::videoItemAtIndex(int index) const {
  if (index < 0 || index >= int(mediaItemArr_.size())) return nullptr;
  return mediaItemArr_.at(index);
}

// Does nothing for a cancelled camera, which cannot be started again, or while the loader holds
// this camera's paths. A second call during polling is let through and starts the wait afresh.
void cameraMediaItem::startLoadDiveceVideo() {
  logger().info("Running in %s,'%s'", "cameraMediaItem", "startLoadDiveceVideo");
  if (loadstart_ == kCancelled || loadSubmitted_) return;
  mediaLoader_ = &OVMediaLoader::defaultMediaLoader();
  loadstart_ = kLoading;
  waitStartedMs_ = QDateTime::currentMSecsSinceEpoch();
  if (mediaLoader_->mediaLoadState() == 1) {
    pollTimer_.start();
    return;
  }
  submitLoad();
}

void cameraMediaItem::pollLoader() {
  if (loadstart_ != kLoading) {
    pollTimer_.stop();
    return;
  }
  const bool busy = mediaLoader_->mediaLoadState() == 1;
  const bool waitedEnough =
      QDateTime::currentMSecsSinceEpoch() - waitStartedMs_ >= loaderWaitLimit();
  if (busy && !waitedEnough) return;
  if (busy)
    logger().info("camera %s: the loader stayed busy, queuing the load",
                  qUtf8Printable(serialNumber_));
  pollTimer_.stop();
  submitLoad();
}

void cameraMediaItem::submitLoad() {
  // Flag and watchdog are set before the hand-over, so an end reported from inside loadFiles()
  // clears them for good; set afterwards, they would mark a finished load as running.
  loadSubmitted_ = true;
  watchdog_.start(loaderWaitLimit());
  mediaLoader_->loadFiles(videoPathArr_, 0, this);
}

void cameraMediaItem::mediaLoaderDidStartLoad(const platform::Notification& n) {
  (void)n;
  logger().info("mediaLoaderDidStartLoad..............");
  if (loadstart_ == kCancelled) return;
  loadstart_ = kLoading;
  if (watchdog_.isActive()) watchdog_.start(loaderWaitLimit());
}

void cameraMediaItem::mediaLoaderDidStartLoadFile(const platform::Notification& n) {
  // Rearmed even after a cancel: files still being started show that the loader is alive and its
  // end can still come.
  if (watchdog_.isActive()) watchdog_.start(loaderWaitLimit());
  if (loadstart_ == kCancelled) return;
  const QVariant file = n.userInfo.value(kCurrentFileKey);
  if (file.typeId() != QMetaType::QString) return;
  ThumbnailCenter::defaultThumbnailCenter().thumbnailWithMediaPath(
      file.toString(), this, QSize(kThumbnailWidth, kThumbnailHeight));
}

void cameraMediaItem::mediaLoaderDidEndLoad(const platform::Notification& n) {
  // Watchdog and flag are cleared before anyone is told, so the callbacks below find
  // isLoadRunning() false.
  watchdog_.stop();
  loadSubmitted_ = false;
  if (loadstart_ == kCancelled) {
    finishCancel();
    return;
  }
  loadstart_ = kLoaded;
  IM_MediaItemList items = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>();
  items.removeAll(nullptr);
  // Oldest recording first; items without a date keep their order at the end.
  std::stable_sort(items.begin(), items.end(),
                   [](const IM_MediaItemPtr& a, const IM_MediaItemPtr& b) {
                     const QDateTime da = a->createAt(), db = b->createAt();
                     // An item with a date goes before one without; two without compare as equal,
                     // which keeps this a valid ordering for stable_sort. No date, 2 May, 1 May
                     // become 1 May, 2 May, no date.
                     if (!da.isValid() || !db.isValid()) return da.isValid() && !db.isValid();
                     return da < db;
                   });
  const ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  for (const IM_MediaItemPtr& item : items) {
    takeThumbnail(*item, center.pickThumbnailWithMediaPath(item->mediaPath(), -1, -1));
    mediaItemArr_.append(item);
  }
  if (delegate_) delegate_->notifyLoadVideoEnd(this);
}

void cameraMediaItem::onThumbnailEnd(const QString& mediaPath, double thumbnailTime,
                                     int programID) {
  (void)programID;
  const auto it =
      std::find_if(mediaItemArr_.cbegin(), mediaItemArr_.cend(),
                   [&](const IM_MediaItemPtr& item) { return item->mediaPath() == mediaPath; });
  // Before the load has ended there is no item yet; the picture picked at
  // the end covers it.
  if (it == mediaItemArr_.cend()) return;
  const QString picture = ThumbnailCenter::defaultThumbnailCenter().pickThumbnailWithMediaPath(
      mediaPath, thumbnailTime, -1);
  if (picture.isEmpty()) return;
  takeThumbnail(**it, picture);
  if (delegate_) delegate_->notifyUpdataThumbnail(this, *it);
}

// Image and path change together, and only when the file exists and decodes; otherwise the item
// keeps its previous picture.
void cameraMediaItem::takeThumbnail(IM_MediaItem& item, const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  const QImage image(path);
  if (image.isNull()) return;
  item.setImage(image);
  item.setThumbnailPath(path);
}

void cameraMediaItem::canelLoadDiveceVideo(std::function<void()> acknowledged) {
  logger().info("canelLoadDiveceVideo start..");
  // State and callback are stored before the loader is asked, so an end reported from inside
  // cancelLoads() already finds them.
  loadstart_ = kCancelled;
  pollTimer_.stop();
  cancelAcknowledged_ = std::move(acknowledged);
  // Only a load of this camera that the loader has taken is cancelled there:
  // the loader is shared, and a camera still waiting for it has nothing to stop.
  if (mediaLoader_ && loadSubmitted_) {
    logger().info("canelLoadDiveceVideo do..");
    watchdog_.start(loaderWaitLimit());
    mediaLoader_->cancelLoads();
  } else {
    finishCancel();
  }
  logger().info("canelLoadDiveceVideo end..");
}

void cameraMediaItem::loadStalled() {
  logger().error("camera %s: no word from the loader for %d ms", qUtf8Printable(serialNumber_),
                 loaderWaitLimit());
  // A load already cancelled is not cancelled again; finishCancel() just stands in for the missing
  // answer. Otherwise the camera counts as loaded without new items, and the delegate is told so
  // that it does not wait forever.
  const bool wasCancelled = loadstart_ == kCancelled;
  if (!wasCancelled && mediaLoader_) mediaLoader_->cancelLoads();
  // Whatever the loader says later is no longer for this camera.
  if (mediaLoader_) mediaLoader_->detachDelegate(this);
  loadSubmitted_ = false;
  if (wasCancelled) {
    finishCancel();
    return;
  }
  loadstart_ = kLoaded;
  if (delegate_) delegate_->notifyLoadVideoEnd(this);
}

void cameraMediaItem::finishCancel() {
  watchdog_.stop();
  // The callback is moved out before it runs, so it runs at most once even if it leads back into
  // this camera.
  if (auto done = std::exchange(cancelAcknowledged_, {})) done();
}
