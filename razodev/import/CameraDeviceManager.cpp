#include "CameraDeviceManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "AVCHDDiskFilter.h"
#include "AVCHDFolder.h"
#include "DiskItem.h"
#include "DiskListener.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "OTDataColleciton.h"

namespace {

IM_Logger& logger() { return IM_Logger::share(); }

CameraDeviceManager* gManager = nullptr;

bool isAVCHDName(const QString& name) { return name.toUpper() == QLatin1String("AVCHD"); }

}  // namespace

CameraDeviceManager& CameraDeviceManager::sharedCameraDeviceManager() {
  // Made once, on the main thread's first call; it lives for the process and
  // stops its listener thread when the application object goes.
  static CameraDeviceManager* instance = [] {
    gManager = new CameraDeviceManager();
    qAddPostRoutine([] {
      if (gManager) gManager->shutDown();
    });
    return gManager;
  }();
  return *instance;
}

CameraDeviceManager::CameraDeviceManager()
    : listener_(std::make_unique<DiskListener>()),
      cameraDataSource_(std::make_unique<CameraDataSource>()) {
  cameraDataSource_->setDelegate(this);
  avchdFilter_ = AVCHDDiskFilter::initWithDiskListener(listener_.get(), this);
  listener_->startListener();
}

CameraDeviceManager::~CameraDeviceManager() { shutDown(); }

void CameraDeviceManager::shutDown() {
  // The listener thread may be searching a volume for us: stop it first.
  avchdFilter_.reset();
  if (listener_) listener_->stopListener();
  if (Folder) Folder->setDelegate(nullptr);
  cameraDataSource_->cancelLoadCameraMediaVideo();
}

void CameraDeviceManager::addDelegate(CameraDeviceManagerListener* listener) {
  if (!listener ||
      std::find(delegateArr_.begin(), delegateArr_.end(), listener) != delegateArr_.end())
    return;
  delegateArr_.push_back(listener);
}

void CameraDeviceManager::deleteDelegate(CameraDeviceManagerListener* listener) {
  std::erase(delegateArr_, listener);
}

std::vector<CameraDeviceManagerListener*> CameraDeviceManager::listenerSnapshot() const {
  return delegateArr_;
}

int CameraDeviceManager::cameraMediaItemCount() const {
  return cameraDataSource_ ? cameraDataSource_->cameraMediaItemCount() : 0;
}

cameraMediaItemPtr CameraDeviceManager::cameraMediaItemAtIndex(int index) const {
  return cameraDataSource_ ? cameraDataSource_->cameraMediaItemAtIndex(index) : nullptr;
}

void CameraDeviceManager::cancelLoadCameraMediaVideo() {
  if (cameraDataSource_) cameraDataSource_->cancelLoadCameraMediaVideo();
}

void CameraDeviceManager::addAVCHDFolder(const QString& folderPath) {
  if (folderPath.isEmpty()) return;
  if (Folder) Folder->setDelegate(nullptr);
  Folder = std::make_unique<AVCHDFolder>(folderPath);
  Folder->searchAVCHDVideoforDelegate(this);
}

void CameraDeviceManager::deleteAVCHDFolder(const QString& folderPath) {
  cameraDataSource_->deleteAVCHDNotification(folderPath);
}

bool CameraDeviceManager::isAVCHDFolder(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isDir()) return false;
  if (isAVCHDName(info.fileName())) return true;
  const QDir::Filters filters =
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
  const QFileInfoList entries = QDir(path).entryInfoList(filters, QDir::Unsorted);
  for (const QFileInfo& entry : entries)
    if (isAVCHDName(entry.fileName())) return true;
  for (const QFileInfo& entry : entries) {
    // Links are not followed down: a link loop must not be walked.
    if (!entry.isDir() || entry.isSymLink()) continue;
    const QStringList names = QDir(entry.filePath()).entryList(filters, QDir::Unsorted);
    if (std::any_of(names.cbegin(), names.cend(), isAVCHDName)) return true;
  }
  return false;
}

void CameraDeviceManager::showCameraInfoForID(const QString& serialNumber) {
  if (showInfoDelegate_) showInfoDelegate_->notifyShowCameraInfoForID(serialNumber);
}

// ---- disks (listener thread) --------------------------------------------------

void CameraDeviceManager::didAddDisk(const std::shared_ptr<DiskItem>& item) {
  if (!item) return;
  logger().info("**** didAddDisk = %s , Name = %s ****",
                qUtf8Printable(item->volumeURL().toLocalFile()),
                qUtf8Printable(item->productName()));
  item->searchDiskVideoforDelegate(this);
}

void CameraDeviceManager::didRemoveDisk(const std::shared_ptr<DiskItem>& item) {
  if (!item) return;
  item->setDelegate(nullptr);
  const QString serialNumber = item->serialNumber();
  platform::MainThread::post(
      [this, serialNumber] { cameraDataSource_->removeDiskNotification(serialNumber); });
}

void CameraDeviceManager::didUpdateDisk(const std::shared_ptr<DiskItem>& item) {
  if (!item) return;
  platform::MainThread::post([this, item] { cameraDataSource_->updateDiskNotification(item); });
}

// ---- searches (main thread) ------------------------------------------------------

void CameraDeviceManager::requestLoadDiveceVideo(const std::shared_ptr<DiskItem>& item) {
  if (!item) return;
  if (showInfoDelegate_) showInfoDelegate_->notifyStartCameraLoader();
  logger().info("**** requestLoadDiveceVideo serialNumber = %s ****",
                qUtf8Printable(item->serialNumber()));
  OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("InputTimes"),
                                                    QStringLiteral("InputCamcorderDeviceFiles"));
  cameraDataSource_->addDiskNotification(item);
}

void CameraDeviceManager::authorizationDevicePath(const QString& path) {
  if (showInfoDelegate_) showInfoDelegate_->authorizationPathWindow(path);
}

void CameraDeviceManager::searchLoadDiveceVideo(AVCHDFolder* folder) {
  if (!folder) return;
  if (showInfoDelegate_) showInfoDelegate_->notifyStartCameraLoader();
  OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("InputTimes"),
                                                    QStringLiteral("InputLocalCamcorderFiles"));
  cameraDataSource_->addAVCHDNotification(folder);
}

// ---- cameras (main thread) ---------------------------------------------------------

void CameraDeviceManager::cameraDataSourceAddItem(const cameraMediaItemPtr& camera) {
  if (showInfoDelegate_) showInfoDelegate_->notifyShowCameraInfomation(camera);
  for (CameraDeviceManagerListener* listener : listenerSnapshot())
    if (std::find(delegateArr_.begin(), delegateArr_.end(), listener) != delegateArr_.end())
      listener->notifyMediaVideoAddItem(camera);
}

void CameraDeviceManager::cameraDataSourceDeleteItem(const cameraMediaItemPtr& camera) {
  for (CameraDeviceManagerListener* listener : listenerSnapshot())
    if (std::find(delegateArr_.begin(), delegateArr_.end(), listener) != delegateArr_.end())
      listener->notifyMediaVideoDeleteItem(camera);
}

void CameraDeviceManager::notifyUpdataThumbnail(const cameraMediaItemPtr& camera,
                                                const IM_MediaItemPtr& item) {
  for (CameraDeviceManagerListener* listener : listenerSnapshot())
    if (std::find(delegateArr_.begin(), delegateArr_.end(), listener) != delegateArr_.end())
      listener->notifyUpdataThumbnail(camera, item);
}

void CameraDeviceManager::notifyCancelCameraLoading() {
  if (showInfoDelegate_) showInfoDelegate_->notifyCancelCameraLoader();
}
