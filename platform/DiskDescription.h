#pragma once
// What the disk layer knows of one disk: a whole disk or a partition.
//
// Disks are named by their kernel device name ("sdb1", "nvme0n1p1",
// "mmcblk0p1", "sr0"); wholeDiskName is the device the disk belongs to,
// as the kernel (sysfs) or udisks tells it, never derived from the name.

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace platform {

struct DiskDescription {
  QString bsdName;        // kernel device name; a disk without one is not reported
  QString wholeDiskName;  // the whole-disk parent; the disk itself when it is whole
  QString devicePath;     // "/dev/sdb1"
  QString volumePath;     // where its file system is mounted; empty while not mounted
  QString volumeName;     // the file system's label; may be empty
  bool volumeNetwork = false;
  QString deviceVendor;    // of the whole device (SCSI vendor, udisks Drive vendor)
  QString deviceModel;     // of the whole device
  QString usbVendorName;   // USB manufacturer string when the device sits on USB
  QString usbProductName;  // USB product string when the device sits on USB

  bool operator==(const DiskDescription&) const = default;

  // Names of the fields, used as the changed keys of a description change.
  static const QString kMediaBSDNameKey;
  static const QString kWholeDiskNameKey;
  static const QString kDevicePathKey;
  static const QString kVolumePathKey;
  static const QString kVolumeNameKey;
  static const QString kVolumeNetworkKey;
  static const QString kDeviceVendorKey;
  static const QString kDeviceModelKey;
  static const QString kUSBVendorNameKey;
  static const QString kUSBProductNameKey;

  // The keys whose values differ between the two descriptions.
  static QStringList changedKeys(const DiskDescription& before, const DiskDescription& after);
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::DiskDescription)
