#pragma once
// The one owner of camcorder detection and loading in the process. On first
// use it starts the disk listener with the camcorder filter: every camcorder
// volume present or arriving is searched for videos (on the listener's
// thread), queued as a camera, and loaded one camera at a time through the
// shared media loader, each video getting a thumbnail. Folders the user
// names are searched and queued the same way.
//
// Tests that play disks install their monitor factory
// (platform::DiskMonitor::setFactory) before the first call of
// sharedCameraDeviceManager().
//
// The camera lists change on the main thread only; listeners and the status
// receiver are told there. Listeners are not owned: one that goes away
// calls deleteDelegate() first.

#include <QString>
#include <memory>
#include <vector>

#include "AVCHDFolderDelegate.h"
#include "CameraDataSource.h"
#include "CameraDeviceManagerListener.h"
#include "CameraDeviceManagerShowInfoDelegate.h"
#include "DiskItemDelegate.h"
#include "DiskListenerDelegate.h"

class AVCHDDiskFilter;
class AVCHDFolder;
class DiskListener;

class CameraDeviceManager : public DiskListenerDelegate,
                            public DiskItemDelegate,
                            public AVCHDFolderDelegate,
                            public CameraDataSourceDelegate {
 public:
  static CameraDeviceManager& sharedCameraDeviceManager();

  CameraDeviceManager(const CameraDeviceManager&) = delete;
  CameraDeviceManager& operator=(const CameraDeviceManager&) = delete;

  void addDelegate(CameraDeviceManagerListener* listener);
  void deleteDelegate(CameraDeviceManagerListener* listener);
  CameraDeviceManagerShowInfoDelegate* showInfoDelegate() const { return showInfoDelegate_; }
  void setShowInfoDelegate(CameraDeviceManagerShowInfoDelegate* delegate) {
    showInfoDelegate_ = delegate;
  }

  int cameraMediaItemCount() const;
  cameraMediaItemPtr cameraMediaItemAtIndex(int index) const;
  void cancelLoadCameraMediaVideo();

  // Searches a folder the user named for camcorder videos; with videos found
  // the folder is queued as a camera.
  void addAVCHDFolder(const QString& folderPath);
  void deleteAVCHDFolder(const QString& folderPath);
  // A directory that is named "AVCHD" or holds an "AVCHD" entry one or two
  // levels down (names compared in upper case).
  static bool isAVCHDFolder(const QString& path);
  void showCameraInfoForID(const QString& serialNumber);

  DiskListener* listener() const { return listener_.get(); }
  CameraDataSource* dataSource() const { return cameraDataSource_.get(); }

  // DiskListenerDelegate (listener thread, through the camcorder filter).
  void didAddDisk(const std::shared_ptr<DiskItem>& item) override;
  void didRemoveDisk(const std::shared_ptr<DiskItem>& item) override;
  void didUpdateDisk(const std::shared_ptr<DiskItem>& item) override;
  // DiskItemDelegate and AVCHDFolderDelegate (main thread).
  void requestLoadDiveceVideo(const std::shared_ptr<DiskItem>& item) override;
  void authorizationDevicePath(const QString& path) override;
  void searchLoadDiveceVideo(AVCHDFolder* folder) override;
  // CameraDataSourceDelegate (main thread).
  void cameraDataSourceAddItem(const cameraMediaItemPtr& camera) override;
  void cameraDataSourceDeleteItem(const cameraMediaItemPtr& camera) override;
  void notifyUpdataThumbnail(const cameraMediaItemPtr& camera,
                             const IM_MediaItemPtr& item) override;
  void notifyCancelCameraLoading() override;

 private:
  CameraDeviceManager();
  ~CameraDeviceManager() override;
  void shutDown();
  std::vector<CameraDeviceManagerListener*> listenerSnapshot() const;

  // The listener outlives the filter, which leaves it on destruction.
  std::unique_ptr<DiskListener> listener_;
  std::unique_ptr<AVCHDDiskFilter> avchdFilter_;
  std::unique_ptr<CameraDataSource> cameraDataSource_;
  std::unique_ptr<AVCHDFolder> Folder;
  std::vector<CameraDeviceManagerListener*> delegateArr_;
  CameraDeviceManagerShowInfoDelegate* showInfoDelegate_ = nullptr;
};
