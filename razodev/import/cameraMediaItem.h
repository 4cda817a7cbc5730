#pragma once
// One camcorder: a camcorder volume or a folder the user named, the video
// files found on it and, once loaded, their media items (oldest first).
//
// Its videos are loaded through the shared media loader, one camera at a
// time (the data source picks which one). A load first waits for the loader
// to be free, polling every half second without nesting the event loop, but
// never longer than the wait limit; after that the load is queued with the
// loader anyway. A load that gives no sign of life (no file started, no end)
// for the wait limit is cancelled and ended without items, so one stuck
// load cannot hold every other camera back.
//
// Main thread only; the loader and the thumbnail center answer there.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "IM_MediaItem.h"
#include "OVMediaLoader.h"
#include "ThumbnailCenter.h"

class AVCHDFolder;
class DiskItem;
class cameraMediaItem;

using cameraMediaItemPtr = std::shared_ptr<cameraMediaItem>;

// Told by a camera about its load and its thumbnails (the data source).
class cameraMediaItemDelegate {
 public:
  virtual ~cameraMediaItemDelegate() = default;
  // The load ended (not after a cancel); the camera holds its media items.
  virtual void notifyLoadVideoEnd(cameraMediaItem* camera) { (void)camera; }
  virtual void notifyUpdataThumbnail(cameraMediaItem* camera, const IM_MediaItemPtr& item) {
    (void)camera, (void)item;
  }
};

class cameraMediaItem : public OVMediaLoaderDelegate, public ThumbnailTarget {
 public:
  enum LoadState { kWaiting = 1, kLoading = 2, kLoaded = 3, kCancelled = 4 };

  // The thumbnail size asked for each video.
  static constexpr int kThumbnailWidth = 240;
  static constexpr int kThumbnailHeight = 135;

  // A camera from what was found on a volume or in a folder. The identity
  // (serial number) is the volume or folder path.
  cameraMediaItem(const QString& vendorName, const QString& productName, const QString& volumeName,
                  const QString& cameraPath, const QStringList& videoPaths);
  ~cameraMediaItem() override;
  cameraMediaItem(const cameraMediaItem&) = delete;
  cameraMediaItem& operator=(const cameraMediaItem&) = delete;

  // A camera of a camcorder volume: names and volume path from the disk item,
  // its search's videos. Null without an item.
  static cameraMediaItemPtr initWithDiskItem(const std::shared_ptr<DiskItem>& item);
  // A camera of a folder: the product name is the folder's name. Null
  // without a folder.
  static cameraMediaItemPtr initWithAVCHDItem(AVCHDFolder* folder);

  int loadstart() const { return loadstart_; }
  cameraMediaItemDelegate* delegate() const { return delegate_; }
  void setDelegate(cameraMediaItemDelegate* delegate) { delegate_ = delegate; }
  QString vendorName() const { return vendorName_; }
  QString productName() const { return productName_; }
  QString volumeName() const { return volumeName_; }
  QString cameraPath() const { return cameraPath_; }
  QString serialNumberID() const { return serialNumber_; }
  QStringList videoPathArr() const { return videoPathArr_; }
  int videoItemCount() const { return int(mediaItemArr_.size()); }
  IM_MediaItemPtr videoItemAtIndex(int index) const;

  // Starts loading the videos (state 2); see the class comment for the wait.
  void startLoadDiveceVideo();
  // Marks the camera cancelled (state 4) and, when its load runs, cancels it.
  // `acknowledged` runs once the loader has ended the cancelled load (or at
  // once when no load was running, or after the wait limit when the loader
  // never answers); it is how the next camera learns the loader is free.
  void canelLoadDiveceVideo(std::function<void()> acknowledged = {});
  // True between handing the paths to the loader and the loader's end.
  bool isLoadRunning() const { return loadSubmitted_; }

  // The longest wait for the loader (to become free, or for a sign of life
  // from a running load), in milliseconds; 60 s unless a test changes it.
  static void setLoaderWaitLimit(int milliseconds);
  static int loaderWaitLimit();

  // OVMediaLoaderDelegate.
  void mediaLoaderDidStartLoad(const platform::Notification& n) override;
  void mediaLoaderDidStartLoadFile(const platform::Notification& n) override;
  void mediaLoaderDidEndLoad(const platform::Notification& n) override;
  // ThumbnailTarget.
  void onThumbnailEnd(const QString& mediaPath, double thumbnailTime, int programID) override;

 private:
  void pollLoader();
  void submitLoad();
  void loadStalled();
  void finishCancel();
  static void takeThumbnail(IM_MediaItem& item, const QString& path);

  OVMediaLoader* mediaLoader_ = nullptr;
  cameraMediaItemDelegate* delegate_ = nullptr;
  int loadstart_ = kWaiting;
  QString vendorName_;
  QString productName_;
  QString volumeName_;
  QString cameraPath_;
  QString serialNumber_;
  QStringList videoPathArr_;
  IM_MediaItemList mediaItemArr_;

  bool loadSubmitted_ = false;
  QTimer pollTimer_;  // waiting for the loader to be free
  QTimer watchdog_;   // a running load's last sign of life
  qint64 waitStartedMs_ = 0;
  std::function<void()> cancelAcknowledged_;
};
