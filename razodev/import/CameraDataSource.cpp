/*
 * Keeps the list of cameras and loads their videos one camera at a time. A camera enters
 * waitDecoderArr_, is started by selectDiveceVideoLoad() when nothing else holds the loader, and
 * moves to cameraMediaItemArr_ when its load ends. One removed in the middle of a load stays in
 * cancellingArr_ until the loader lets go of it, which blocks the next start. Steps that follow a
 * loader callback are posted to the main thread and check alive_ first, as this object may be gone
 * by then.
 */
#include "CameraDataSource.h"

#include <algorithm>

#include "AVCHDFolder.h"
#include "DiskItem.h"
#include "IM_Logger.h"
#include "MainThread.h"

namespace {

IM_Logger& logger() { return IM_Logger::share(); }

}  // namespace

CameraDataSource::CameraDataSource() = default;

CameraDataSource::~CameraDataSource() {
  *alive_ = false;
  // Cameras are shared and may outlive this object, so their pointers back to it are cleared in
  // the three lists.
  for (const auto& list : {waitDecoderArr_, cameraMediaItemArr_, cancellingArr_})
    for (const cameraMediaItemPtr& camera : list) camera->setDelegate(nullptr);
}

void CameraDataSource::addDiskNotification(const std::shared_ptr<DiskItem>& item) {
  addCameraNotification(cameraMediaItem::initWithDiskItem(item));
}

void CameraDataSource::addAVCHDNotification(AVCHDFolder* folder) {
  addFolderCameraNotification(cameraMediaItem::initWithAVCHDItem(folder));
}

void CameraDataSource::updateDiskNotification(const std::shared_ptr<DiskItem>& item) {
  (void)item;
  logger().info("***** updateDiskNotification *****");
}

void CameraDataSource::addCameraNotification(const cameraMediaItemPtr& camera) {
  if (!camera) return;
  logger().info("addDiskNotification:(%s)", qUtf8Printable(camera->serialNumberID()));
  // A second camera with a waiting serial number is not queued, but the attempt to start a load
  // below is made all the same.
  const bool waiting =
      std::any_of(waitDecoderArr_.cbegin(), waitDecoderArr_.cend(),
                  [&](const auto& c) { return c->serialNumberID() == camera->serialNumberID(); });
  if (!waiting) {
    camera->setDelegate(this);
    waitDecoderArr_.append(camera);
  }
  selectDiveceVideoLoad();
}

// A folder that is already loaded is not loaded again: the delegate is given the existing camera,
// and the new one is dropped.
void CameraDataSource::addFolderCameraNotification(const cameraMediaItemPtr& camera) {
  if (!camera) return;
  const auto loaded =
      std::find_if(cameraMediaItemArr_.cbegin(), cameraMediaItemArr_.cend(),
                   [&](const auto& c) { return c->serialNumberID() == camera->serialNumberID(); });
  if (loaded != cameraMediaItemArr_.cend()) {
    if (delegate_) delegate_->cameraDataSourceAddItem(*loaded);
    return;
  }
  addCameraNotification(camera);
}

// Starts the first waiting camera in list order, if the loader is free. It can be called at any
// time: a call made too early is turned away, and the end of the current load or cancellation
// calls it again.
void CameraDataSource::selectDiveceVideoLoad() {
  logger().info("Running in %s,'%s'", "CameraDataSource", "selectDiveceVideoLoad");
  const bool loading =
      std::any_of(waitDecoderArr_.cbegin(), waitDecoderArr_.cend(),
                  [](const auto& c) { return c->loadstart() == cameraMediaItem::kLoading; });
  // A removed camera whose load the loader has not yet ended still holds it.
  if (loading || !cancellingArr_.isEmpty()) {
    logger().info("selectDeviceVideoLoad rejected");
    return;
  }
  const auto next =
      std::find_if(waitDecoderArr_.cbegin(), waitDecoderArr_.cend(),
                   [](const auto& c) { return c->loadstart() == cameraMediaItem::kWaiting; });
  if (next != waitDecoderArr_.cend()) (*next)->startLoadDiveceVideo();
}

// Takes the camera out of the waiting list and hands it to the caller, or returns null if the
// serial number is not there. Once taken out, it can no longer be picked for loading.
cameraMediaItemPtr CameraDataSource::takeWaiting(const QString& serialNumber) {
  for (qsizetype i = 0; i < waitDecoderArr_.size(); ++i) {
    logger().info("===== removeDiskNotification ku Current: %s", qUtf8Printable(serialNumber));
    logger().info("===== removeDiskNotification Ku Item: %s",
                  qUtf8Printable(waitDecoderArr_.at(i)->serialNumberID()));
    if (waitDecoderArr_.at(i)->serialNumberID() == serialNumber) return waitDecoderArr_.takeAt(i);
  }
  return nullptr;
}

// Finds the owning pointer for a raw one received in a callback. A camera already removed is in
// neither list and gives null.
cameraMediaItemPtr CameraDataSource::sharedOf(cameraMediaItem* camera) const {
  for (const auto& list : {waitDecoderArr_, cameraMediaItemArr_})
    for (const cameraMediaItemPtr& c : list)
      if (c.get() == camera) return c;
  return nullptr;
}

// Loaded counts as well: a camera in the waiting list can have finished while its move to the
// loaded list is still posted.
bool CameraDataSource::hasBegunLoading(const cameraMediaItem& camera) {
  return camera.loadstart() == cameraMediaItem::kLoading ||
         camera.loadstart() == cameraMediaItem::kLoaded;
}

// Expects a camera that has already left the waiting list; otherwise selectDiveceVideoLoad() could
// still find it there.
void CameraDataSource::cancelRemovedCamera(const cameraMediaItemPtr& camera) {
  camera->setDelegate(nullptr);
  if (camera->loadstart() != cameraMediaItem::kLoading) {
    camera->canelLoadDiveceVideo();
    // Nothing of this camera holds the loader any more. One whose load had
    // ended was to start the next camera on its move to the loaded list,
    // which now finds it gone: the next one starts here instead.
    selectDiveceVideoLoad();
    return;
  }
  // The loader is shared and still busy with this camera's files until it
  // ends the cancelled load; the next camera starts only then. The camera is
  // dropped after the callback that told us, never from inside it.
  cancellingArr_.append(camera);
  std::weak_ptr<bool> alive = alive_;
  cameraMediaItem* raw = camera.get();
  camera->canelLoadDiveceVideo([this, alive, raw] {
    platform::MainThread::post([this, alive, raw] {
      // Has to come before any use of a member, because the posted call may run after the data
      // source is destroyed.
      if (alive.expired() || !*alive.lock()) return;
      // Comparing addresses is enough here: cancellingArr_ has kept the camera alive, so no other
      // camera can have taken its address.
      cancellingArr_.removeIf([raw](const cameraMediaItemPtr& c) { return c.get() == raw; });
      selectDiveceVideoLoad();
    });
  });
}

void CameraDataSource::removeDiskNotification(const QString& serialNumber) {
  logger().info(" removeDiskNotification start....");
  if (serialNumber.isEmpty()) {
    logger().info(" removeDiskNotification end....");
    return;
  }
  if (cameraMediaItemPtr camera = takeWaiting(serialNumber)) {
    logger().info("find remove disk : %s....", qUtf8Printable(serialNumber));
    // A camera whose load had begun is reported to the delegate as cancelled and then as deleted.
    // One that was still waiting goes without a report.
    if (hasBegunLoading(*camera)) {
      logger().info("find remove disk ,stus is doLoading, and cancel do....");
      cancelRemovedCamera(camera);
      if (delegate_) {
        delegate_->notifyCancelCameraLoading();
        delegate_->cameraDataSourceDeleteItem(camera);
      }
    } else {
      logger().info("find remove disk ,stus is waitloading, and cancel do....");
      cancelRemovedCamera(camera);
    }
  }
  // Runs whether or not a waiting camera was found, since the loaded list may hold the same serial
  // number.
  removeLoaded(serialNumber);
  logger().info(" removeDiskNotification end....");
}

void CameraDataSource::removeLoaded(const QString& serialNumber) {
  const auto loaded =
      std::find_if(cameraMediaItemArr_.cbegin(), cameraMediaItemArr_.cend(),
                   [&](const auto& c) { return c->serialNumberID() == serialNumber; });
  if (loaded != cameraMediaItemArr_.cend()) {
    // The copy keeps the camera alive past the erase, which ends the list's own reference and
    // invalidates the iterator, so the delegate still gets a valid object.
    const cameraMediaItemPtr camera = *loaded;
    cameraMediaItemArr_.erase(loaded);
    camera->setDelegate(nullptr);
    if (delegate_) delegate_->cameraDataSourceDeleteItem(camera);
  }
}

// Unlike removeDiskNotification(), this reports the deletion of a waiting camera even if its load
// had not begun.
void CameraDataSource::deleteAVCHDNotification(const QString& serialNumber) {
  if (serialNumber.isEmpty()) return;
  if (cameraMediaItemPtr camera = takeWaiting(serialNumber)) {
    // Read before the cancellation, which may change the camera's load state.
    const bool wasLoading = hasBegunLoading(*camera);
    cancelRemovedCamera(camera);
    if (wasLoading && delegate_) delegate_->notifyCancelCameraLoading();
    if (delegate_) delegate_->cameraDataSourceDeleteItem(camera);
  }
  removeLoaded(serialNumber);
}

int CameraDataSource::cameraMediaItemCount() const {
  logger().info("cameraMediaItemArr_ count:%d", int(cameraMediaItemArr_.size()));
  // Counts loaded and waiting cameras together, matching the index range of
  // cameraMediaItemAtIndex(); the log line gives the loaded ones alone.
  return int(cameraMediaItemArr_.size() + waitDecoderArr_.size());
}

// Indexes run through the loaded cameras first, then the waiting ones. With 2 loaded and 3
// waiting, index 3 becomes 1 and gives the second waiting camera, while index 5 becomes 3 and
// gives null. A camera's index can change when its load ends.
cameraMediaItemPtr CameraDataSource::cameraMediaItemAtIndex(int index) const {
  if (index < 0) return nullptr;
  if (index < cameraMediaItemArr_.size()) return cameraMediaItemArr_.at(index);
  index -= int(cameraMediaItemArr_.size());
  if (index < waitDecoderArr_.size()) return waitDecoderArr_.at(index);
  return nullptr;
}

void CameraDataSource::cancelLoadCameraMediaVideo() {
  logger().info(" cancelLoadCameraMediaVideo All start...");
  // The cameras stay in the waiting list; unlike a removal, this neither clears their delegates
  // nor tells the data source's own delegate.
  for (const cameraMediaItemPtr& camera : waitDecoderArr_) camera->canelLoadDiveceVideo();
  logger().info(" cancelLoadCameraMediaVideo All end...");
}

void CameraDataSource::notifyLoadVideoEnd(cameraMediaItem* camera) {
  // Hopped to the main thread's next turn: the camera is in the middle of
  // its loader callback, and moving it may start the next load.
  // The camera is held weakly: one removed meanwhile may be gone, and another
  // camera made since could have its address.
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<cameraMediaItem> ended = sharedOf(camera);
  platform::MainThread::post([this, alive, ended] {
    if (alive.expired() || !*alive.lock()) return;
    const cameraMediaItemPtr shared = ended.lock();
    // A camera removed between the callback and this turn is no longer in the waiting list.
    // Without the check it would come back as a loaded camera after its deletion had been
    // reported.
    if (!shared || !waitDecoderArr_.contains(shared)) return;
    waitDecoderArr_.removeOne(shared);
    cameraMediaItemArr_.append(shared);
    logger().info("Enter notifyLoadVideoEndMain......");
    // Comes after the move, so the finished camera is out of the waiting list when the next is
    // chosen. The delegate is told last, when the camera can already be found among the loaded
    // ones.
    selectDiveceVideoLoad();
    logger().info("notifyLoadVideoEndMain");
    if (delegate_) delegate_->cameraDataSourceAddItem(shared);
    logger().info("Exit notifyLoadVideoEndMain......");
  });
}

void CameraDataSource::notifyUpdataThumbnail(cameraMediaItem* camera, const IM_MediaItemPtr& item) {
  const cameraMediaItemPtr shared = sharedOf(camera);
  // A thumbnail from a camera that has been removed finds no owner and is dropped.
  if (shared && delegate_) delegate_->notifyUpdataThumbnail(shared, item);
}
