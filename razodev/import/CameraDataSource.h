#pragma once
// The cameras of the camcorder manager: those waiting for their load (or
// loading), in arrival order, and those loaded, in the order their loads
// ended. One camera loads at a time; when its load ends, or when a loading
// camera is removed and the loader has acknowledged the cancel, the next
// waiting camera starts. A camera removed after its load ended but before it
// was moved to the loaded ones is removed as a loading one (cancel and
// delete told) and the next camera starts at once.
//
// Main thread only: the lists change only there.

#include <QList>
#include <QString>

#include "cameraMediaItem.h"

class AVCHDFolder;
class DiskItem;

// Told by the data source about its cameras (the camcorder manager).
class CameraDataSourceDelegate {
 public:
  virtual ~CameraDataSourceDelegate() = default;
  virtual void cameraDataSourceAddItem(const cameraMediaItemPtr& camera) { (void)camera; }
  virtual void cameraDataSourceDeleteItem(const cameraMediaItemPtr& camera) { (void)camera; }
  virtual void notifyUpdataThumbnail(const cameraMediaItemPtr& camera,
                                     const IM_MediaItemPtr& item) {
    (void)camera, (void)item;
  }
  virtual void notifyCancelCameraLoading() {}
};

class CameraDataSource : public cameraMediaItemDelegate {
 public:
  CameraDataSource();
  ~CameraDataSource() override;
  CameraDataSource(const CameraDataSource&) = delete;
  CameraDataSource& operator=(const CameraDataSource&) = delete;

  CameraDataSourceDelegate* delegate() const { return delegate_; }
  void setDelegate(CameraDataSourceDelegate* delegate) { delegate_ = delegate; }

  // A camcorder volume whose search found videos: queued unless a camera of
  // the same volume already waits or loads.
  void addDiskNotification(const std::shared_ptr<DiskItem>& item);
  // A folder whose search found videos: an already loaded camera of the same
  // folder is announced again; otherwise the folder is queued as a camera.
  void addAVCHDNotification(AVCHDFolder* folder);
  // Queues a camera made elsewhere (the two above end here).
  void addCameraNotification(const cameraMediaItemPtr& camera);
  void addFolderCameraNotification(const cameraMediaItemPtr& camera);
  // A volume went away: its camera is cancelled and dropped.
  void removeDiskNotification(const QString& serialNumber);
  // A folder camera is taken away: cancelled and dropped.
  void deleteAVCHDNotification(const QString& serialNumber);
  void updateDiskNotification(const std::shared_ptr<DiskItem>& item);

  // Starts the first waiting camera unless one loads (or a cancelled load has
  // not yet been acknowledged by the loader).
  void selectDiveceVideoLoad();

  // Loaded cameras first, then waiting ones.
  int cameraMediaItemCount() const;
  cameraMediaItemPtr cameraMediaItemAtIndex(int index) const;
  // Cancels every waiting camera.
  void cancelLoadCameraMediaVideo();

  const QList<cameraMediaItemPtr>& waitingCameras() const { return waitDecoderArr_; }
  const QList<cameraMediaItemPtr>& loadedCameras() const { return cameraMediaItemArr_; }
  // Cameras removed while loading whose cancel the loader has not yet ended.
  int pendingCancelCount() const { return int(cancellingArr_.size()); }

  // cameraMediaItemDelegate.
  void notifyLoadVideoEnd(cameraMediaItem* camera) override;
  void notifyUpdataThumbnail(cameraMediaItem* camera, const IM_MediaItemPtr& item) override;

 private:
  cameraMediaItemPtr takeWaiting(const QString& serialNumber);
  // Drops a loaded camera and tells the delegate.
  void removeLoaded(const QString& serialNumber);
  cameraMediaItemPtr sharedOf(cameraMediaItem* camera) const;
  // A waiting-list camera that loads or whose load has ended: it leaves that
  // list for the loaded ones (and is announced) only on the main thread's
  // next turn, so until then it is still loading for everyone outside.
  static bool hasBegunLoading(const cameraMediaItem& camera);
  // Cancels a camera taken out of the waiting list; a loading one is kept
  // until the loader acknowledges, then the next camera starts.
  void cancelRemovedCamera(const cameraMediaItemPtr& camera);

  QList<cameraMediaItemPtr> waitDecoderArr_;
  QList<cameraMediaItemPtr> cameraMediaItemArr_;
  CameraDataSourceDelegate* delegate_ = nullptr;
  QList<cameraMediaItemPtr> cancellingArr_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
