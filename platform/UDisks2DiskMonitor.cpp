/*
 * Turns the udisks2 object tree into a flat list of disk descriptions. The cache in objects_ emits
 * changed after its first read and after later signals that alter it; each time the whole list is
 * rebuilt from that cache and handed to publishDisks. The conversion keeps no state of its own.
 */
#include "UDisks2DiskMonitor.h"

#include <QFileInfo>

namespace platform {

UDisks2DiskMonitor::UDisks2DiskMonitor(const QDBusConnection& bus)
    : objects_(new UDisks2Objects(bus, this)) {
  qRegisterMetaType<DiskDescription>();
  // Connected here because start() emits changed before it returns, so the first list is published
  // from inside start().
  connect(objects_, &UDisks2Objects::changed, this, &UDisks2DiskMonitor::update);
}

bool UDisks2DiskMonitor::start() { return objects_->start(); }

QList<DiskDescription> UDisks2DiskMonitor::disksOf(
    const QMap<QString, UDisks2Objects::Interfaces>& objects) {
  // Gives the kernel name of a block object, such as "sda1" for Device "/dev/sda1", and an empty
  // string when the path is unknown or has no Block interface.
  auto blockName = [&](const QString& path) -> QString {
    const auto it = objects.find(path);
    if (it == objects.end() || !it->contains(UDisks2Objects::kBlock)) return QString();
    const QVariantMap& block = (*it)[UDisks2Objects::kBlock];
    QString device = UDisks2Objects::bytesText(block.value(QStringLiteral("Device")));
    if (device.isEmpty())
      device = UDisks2Objects::bytesText(block.value(QStringLiteral("PreferredDevice")));
    return QFileInfo(device).fileName();
  };

  QList<DiskDescription> disks;
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    if (!it->contains(UDisks2Objects::kBlock)) continue;
    const QVariantMap& block = (*it)[UDisks2Objects::kBlock];
    DiskDescription d;
    d.bsdName = blockName(it.key());
    if (d.bsdName.isEmpty()) continue;
    d.devicePath = UDisks2Objects::bytesText(block.value(QStringLiteral("PreferredDevice")));
    // bsdName comes from Device and devicePath from PreferredDevice, so the two can differ: "dm-0"
    // beside "/dev/mapper/data".
    if (d.devicePath.isEmpty()) d.devicePath = QStringLiteral("/dev/") + d.bsdName;
    d.wholeDiskName = d.bsdName;
    if (it->contains(UDisks2Objects::kPartition)) {
      const QString table = UDisks2Objects::objectPathText(
          (*it)[UDisks2Objects::kPartition].value(QStringLiteral("Table")));
      // For "sda1" the table object resolves to "sda"; if it cannot be resolved, the partition
      // stands as its own whole disk.
      const QString parent = blockName(table);
      if (!parent.isEmpty()) d.wholeDiskName = parent;
    }
    d.volumeName = block.value(QStringLiteral("IdLabel")).toString();
    if (it->contains(UDisks2Objects::kFilesystem)) {
      const QStringList mounts = UDisks2Objects::bytesTextList(
          (*it)[UDisks2Objects::kFilesystem].value(QStringLiteral("MountPoints")));
      if (!mounts.isEmpty()) d.volumePath = mounts.first();
    }
    const QString drivePath = UDisks2Objects::objectPathText(block.value(QStringLiteral("Drive")));
    const auto drive = objects.find(drivePath);
    // udisks2 writes "/" for a block device without a drive, such as a loop device; vendor and
    // model then stay unset.
    if (drivePath != QLatin1String("/") && drive != objects.end() &&
        drive->contains(UDisks2Objects::kDrive)) {
      const QVariantMap& props = (*drive)[UDisks2Objects::kDrive];
      d.deviceVendor = props.value(QStringLiteral("Vendor")).toString();
      d.deviceModel = props.value(QStringLiteral("Model")).toString();
      // udisks names a USB drive by the USB device's own strings.
      if (props.value(QStringLiteral("ConnectionBus")).toString() == QLatin1String("usb")) {
        d.usbVendorName = d.deviceVendor;
        d.usbProductName = d.deviceModel;
      }
    }
    disks.append(d);
  }
  return disks;
}

void UDisks2DiskMonitor::update() {
  publishDisks(disksOf(objects_->objects()));
}

}  // namespace platform
