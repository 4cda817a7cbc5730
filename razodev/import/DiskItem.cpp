/*
 * Holds the state of one disk behind a mutex and runs the search for videos on its volume. The
 * device name and its hash are fixed at construction and read without the lock; the USB names,
 * description, delegate and results may change, so their accessors lock and hand out copies. A
 * search runs on the caller's thread, stores its results, then posts the delegate call to the main
 * thread.
 */
#include "DiskItem.h"

#include <QHash>
#include <QMutexLocker>

#include "DeviceVideoSearch.h"
#include "DiskItemDelegate.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "OTDataColleciton.h"

std::shared_ptr<DiskItem> DiskItem::diskWithDiskRef(const platform::DiskDescription& disk) {
  if (disk.bsdName.isEmpty()) return nullptr;
  std::shared_ptr<DiskItem> item(new DiskItem(disk));
  item->updateDeviceInfo();
  return item;
}

// The hash comes from the parameter, not from bsdName_, so it does not depend on the order in
// which the members are declared.
DiskItem::DiskItem(const platform::DiskDescription& disk)
    : bsdName_(disk.bsdName), hash_(hashForDisk(disk)), diskDescription_(disk) {}

DiskItem::~DiskItem() = default;

uint DiskItem::hashForDisk(const platform::DiskDescription& disk) {
  return disk.bsdName.isEmpty() ? 0u : uint(qHash(disk.bsdName));
}

bool DiskItem::isEqual(const DiskItem& other) const {
  // Equal hashes alone could join two different disks.
  return hash_ == other.hash_ && bsdName_ == other.bsdName_;
}

QString DiskItem::description() const {
  return QStringLiteral("<DiskItem 0x%1 %2>").arg(quintptr(this), 0, 16).arg(bsdName_);
}

// The fallback is decided on each call, so a disk without a USB vendor name follows the current
// description.
QString DiskItem::vendorName() const {
  QMutexLocker lock(&mutex_);
  return vendorName_.isEmpty() ? diskDescription_.deviceVendor : vendorName_;
}

QString DiskItem::productName() const {
  QMutexLocker lock(&mutex_);
  return productName_.isEmpty() ? diskDescription_.deviceModel : productName_;
}

QUrl DiskItem::volumeURL() const {
  QMutexLocker lock(&mutex_);
  if (diskDescription_.volumePath.isEmpty()) return QUrl();
  return QUrl::fromLocalFile(diskDescription_.volumePath);
}

QString DiskItem::volumeName() const {
  QMutexLocker lock(&mutex_);
  return diskDescription_.volumeName;
}

bool DiskItem::isNetworkVolume() const {
  QMutexLocker lock(&mutex_);
  return diskDescription_.volumeNetwork;
}

// Latches the first non-empty path: mounted at /media/a on the first call and later at /media/b,
// the item still returns /media/a. While no volume is mounted nothing is latched, so a later call
// can still take the path.
QString DiskItem::serialNumber() {
  QMutexLocker lock(&mutex_);
  if (!volumePathTaken_ && !diskDescription_.volumePath.isEmpty()) {
    volumePath_ = diskDescription_.volumePath;
    volumePathTaken_ = true;
    IM_Logger::share().info("volumeURL path = %s", qUtf8Printable(volumePath_));
  }
  return volumePath_;
}

QStringList DiskItem::videoPathArr() const {
  QMutexLocker lock(&mutex_);
  return videoPathArr_;
}

platform::DiskDescription DiskItem::diskDescription() const {
  QMutexLocker lock(&mutex_);
  return diskDescription_;
}

void DiskItem::setDiskDescription(const platform::DiskDescription& description) {
  QMutexLocker lock(&mutex_);
  diskDescription_ = description;
}

void DiskItem::setDelegate(DiskItemDelegate* delegate) {
  QMutexLocker lock(&mutex_);
  delegate_ = delegate;
}

DiskItemDelegate* DiskItem::delegate() const {
  QMutexLocker lock(&mutex_);
  return delegate_;
}

void DiskItem::updateDeviceInfo() {
  QMutexLocker lock(&mutex_);
  vendorName_.clear();
  productName_.clear();
  if (bsdName_.isEmpty()) return;
  // The platform layer takes the USB names from the whole disk's device
  // (its sysfs parent or udisks Drive), so a partition gets its stick's names.
  vendorName_ = diskDescription_.usbVendorName;
  productName_ = diskDescription_.usbProductName;
}

void DiskItem::searchDiskVideoforDelegate(DiskItemDelegate* delegate) {
  {
    // The mutex is not recursive and volumeURL(), vendorName() and productName() lock it
    // themselves, so it is held only in short blocks. Readers are not blocked during the search
    // either; they see an empty list until it ends.
    QMutexLocker lock(&mutex_);
    videoPathArr_.clear();
    delegate_ = delegate;
  }
  const QString volume = volumeURL().toLocalFile();
  const QStringList roots = DeviceVideoSearch::volumeRoots(volume);
  if (roots.isEmpty()) {
    const QString vendor = vendorName();
    const QString product = productName();
    // With vendor "Acme" and product "Cam" this gives "Acme Cam"; without a vendor it is just
    // "Cam", with no leading space.
    const QString name = vendor.isEmpty() ? product : QStringLiteral("%1 %2").arg(vendor, product);
    OTDataColleciton::share().autoCreatedIncreaseDataCollect(
        QStringLiteral("UnSupportInputDevices"), name);
  }
  const QStringList videos = DeviceVideoSearch::videosUnderRoots(roots);
  {
    QMutexLocker lock(&mutex_);
    videoPathArr_ = videos;
  }
  if (videos.isEmpty()) return;
  // The posted call must not prolong the item's life, so it carries a weak pointer and does
  // nothing if the item is gone by then. Once locked, the shared pointer keeps the item alive
  // through the delegate call.
  std::weak_ptr<DiskItem> weak = weak_from_this();
  platform::MainThread::post([weak] {
    const std::shared_ptr<DiskItem> item = weak.lock();
    if (!item) return;
    // Read again here: a delegate that detached meanwhile is not called.
    if (DiskItemDelegate* d = item->delegate()) d->requestLoadDiveceVideo(item);
  });
}
