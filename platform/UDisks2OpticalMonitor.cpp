/*
 * Turns the udisks2 object tree into a table of optical drives and their discs. A change signalled
 * by UDisks2Objects runs update(), which hands the whole object map to drivesOf() and passes the
 * resulting table to publishDevices(). The table is built from nothing on each pass, so a drive
 * that has left the object map is absent from the next table without any removal step.
 */
#include "UDisks2OpticalMonitor.h"

#include <QFileInfo>

namespace platform {

UDisks2OpticalMonitor::UDisks2OpticalMonitor(const QDBusConnection& bus)
    : objects_(new UDisks2Objects(bus, this)) {
  qRegisterMetaType<OpticalDeviceInfo>();
  qRegisterMetaType<OpticalDeviceStatus>();
  connect(objects_, &UDisks2Objects::changed, this, &UDisks2OpticalMonitor::update);
}

bool UDisks2OpticalMonitor::start() { return objects_->start(); }

UDisks2OpticalMonitor::Drives UDisks2OpticalMonitor::drivesOf(
    const QMap<QString, UDisks2Objects::Interfaces>& objects) {
  Drives drives;
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    if (!it->contains(UDisks2Objects::kBlock)) continue;
    const QVariantMap& block = (*it)[UDisks2Objects::kBlock];
    const QString drivePath = UDisks2Objects::objectPathText(block.value(QStringLiteral("Drive")));
    // The block's Drive property is an object path into this same map; a block whose path leads to
    // no drive object is skipped.
    const auto drive = objects.find(drivePath);
    if (drive == objects.end() || !drive->contains(UDisks2Objects::kDrive)) continue;
    const QVariantMap& props = (*drive)[UDisks2Objects::kDrive];
    const QString device = UDisks2Objects::bytesText(block.value(QStringLiteral("Device")));
    const QString name = QFileInfo(device).fileName();
    bool optical =
        props.value(QStringLiteral("Optical")).toBool() || name.startsWith(QLatin1String("sr"));
    for (const QString& m : props.value(QStringLiteral("MediaCompatibility")).toStringList())
      optical = optical || m.startsWith(QLatin1String("optical"));
    if (!optical || name.isEmpty()) continue;
    // One drive may show several blocks; the whole-disc block comes first.
    if (drives.count(drivePath) && it->contains(UDisks2Objects::kPartition)) continue;

    OpticalDeviceInfo info;
    info.name = name;
    info.devicePath = device;
    info.serialNumber = props.value(QStringLiteral("Serial")).toString();
    // Serial gives way to Id, and Id to the device name, which was checked above, so serialNumber
    // is never empty.
    if (info.serialNumber.isEmpty())
      info.serialNumber = props.value(QStringLiteral("Id")).toString();
    if (info.serialNumber.isEmpty()) info.serialNumber = name;
    const QString bus = props.value(QStringLiteral("ConnectionBus")).toString();
    // A missing ConnectionBus reads as an empty string and so counts as internal.
    info.internal = bus != QLatin1String("usb") && bus != QLatin1String("ieee1394");
    info.vendor = props.value(QStringLiteral("Vendor")).toString();
    info.model = props.value(QStringLiteral("Model")).toString();

    OpticalDeviceStatus status;
    // Without media the label and mount points are not read, so the status keeps its defaults.
    if (props.value(QStringLiteral("MediaAvailable")).toBool()) {
      status.mediaState = OpticalDeviceStatus::MediaState::Present;
      status.volumeName = block.value(QStringLiteral("IdLabel")).toString();
      if (it->contains(UDisks2Objects::kFilesystem)) {
        const QStringList mounts = UDisks2Objects::bytesTextList(
            (*it)[UDisks2Objects::kFilesystem].value(QStringLiteral("MountPoints")));
        if (!mounts.isEmpty()) status.mountPath = mounts.first();
      }
    }
    // Keyed by drive, so a later block of the same drive that is not a partition replaces the
    // earlier entry.
    drives[drivePath] = {info, status};
  }
  return drives;
}

void UDisks2OpticalMonitor::update() { publishDevices(drivesOf(objects_->objects())); }

}  // namespace platform
