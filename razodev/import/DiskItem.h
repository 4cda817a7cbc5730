#pragma once
// One disk the DiskListener knows: its description, USB names and the
// videos found on its volume.
//
// Items are shared (std::shared_ptr): the listener's set owns them while
// their disk is present, delegates may keep them longer. Thread-safe: the
// listener thread updates the description and searches while other
// threads read.

#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "DiskDescription.h"

class DiskItemDelegate;

class DiskItem : public std::enable_shared_from_this<DiskItem> {
 public:
  // A new item for the disk; nullptr for a disk without a device name.
  static std::shared_ptr<DiskItem> diskWithDiskRef(const platform::DiskDescription& disk);

  DiskItem(const DiskItem&) = delete;
  DiskItem& operator=(const DiskItem&) = delete;
  ~DiskItem();

  // USB names, else the device's vendor and model from the description.
  QString vendorName() const;
  QString productName() const;
  // The mounted volume as a file URL; empty without a mounted volume.
  QUrl volumeURL() const;
  QString volumeName() const;
  bool isNetworkVolume() const;
  // The volume path, the identity of a camcorder volume; taken on first
  // call and kept ("volumeURL path = %s" logged).
  QString serialNumber();
  QString bsdName() const { return bsdName_; }
  QImage icon() const { return QImage(); }
  QStringList videoPathArr() const;
  platform::DiskDescription diskDescription() const;
  void setDiskDescription(const platform::DiskDescription& description);

  // Hash of the device name; equal items have the same name (not only the
  // same hash).
  uint hash() const { return hash_; }
  bool isEqual(const DiskItem& other) const;
  static uint hashForDisk(const platform::DiskDescription& disk);
  // "<DiskItem 0x… sdb1>"
  QString description() const;

  // Searches the volume's camcorder folders for videos on the calling
  // thread; with videos found, the delegate gets requestLoadDiveceVideo()
  // on the main thread (unless it detached meanwhile). A volume without
  // camcorder folders is counted as an unsupported device.
  void searchDiskVideoforDelegate(DiskItemDelegate* delegate);
  // Detaches the delegate (nullptr) before it goes away.
  void setDelegate(DiskItemDelegate* delegate);
  DiskItemDelegate* delegate() const;
  // Takes the USB names afresh from the description of the whole disk.
  void updateDeviceInfo();

 private:
  explicit DiskItem(const platform::DiskDescription& disk);

  mutable QMutex mutex_;
  QString vendorName_;
  QString productName_;
  QString volumePath_;
  bool volumePathTaken_ = false;
  const QString bsdName_;
  const uint hash_;
  DiskItemDelegate* delegate_ = nullptr;
  QStringList videoPathArr_;
  platform::DiskDescription diskDescription_;
};
