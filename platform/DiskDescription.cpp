/*
 * Compares two disk descriptions field by field and names the differing fields by fixed string
 * keys. DiskMonitor::publishDisks() uses the result both to decide whether a known disk changed
 * and as the key list of its signal.
 */
#include "DiskDescription.h"

namespace platform {

const QString DiskDescription::kMediaBSDNameKey = QStringLiteral("MediaBSDName");
const QString DiskDescription::kWholeDiskNameKey = QStringLiteral("WholeDiskName");
const QString DiskDescription::kDevicePathKey = QStringLiteral("DevicePath");
const QString DiskDescription::kVolumePathKey = QStringLiteral("VolumePath");
const QString DiskDescription::kVolumeNameKey = QStringLiteral("VolumeName");
const QString DiskDescription::kVolumeNetworkKey = QStringLiteral("VolumeNetwork");
const QString DiskDescription::kDeviceVendorKey = QStringLiteral("DeviceVendor");
const QString DiskDescription::kDeviceModelKey = QStringLiteral("DeviceModel");
const QString DiskDescription::kUSBVendorNameKey = QStringLiteral("USBVendorName");
const QString DiskDescription::kUSBProductNameKey = QStringLiteral("USBProductName");

// Keys come in the order of the tests below; an empty list means that the two are equal. A
// partition that only gets mounted yields just "VolumePath". A new field needs its own line here:
// operator== picks it up by itself, but publishDisks() would not notice it change.
QStringList DiskDescription::changedKeys(const DiskDescription& a, const DiskDescription& b) {
  QStringList keys;
  if (a.bsdName != b.bsdName) keys << kMediaBSDNameKey;
  if (a.wholeDiskName != b.wholeDiskName) keys << kWholeDiskNameKey;
  if (a.devicePath != b.devicePath) keys << kDevicePathKey;
  if (a.volumePath != b.volumePath) keys << kVolumePathKey;
  if (a.volumeName != b.volumeName) keys << kVolumeNameKey;
  if (a.volumeNetwork != b.volumeNetwork) keys << kVolumeNetworkKey;
  if (a.deviceVendor != b.deviceVendor) keys << kDeviceVendorKey;
  if (a.deviceModel != b.deviceModel) keys << kDeviceModelKey;
  if (a.usbVendorName != b.usbVendorName) keys << kUSBVendorNameKey;
  if (a.usbProductName != b.usbProductName) keys << kUSBProductNameKey;
  return keys;
}

}  // namespace platform
