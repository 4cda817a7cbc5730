/*
 * Keeps one process-wide table of made-up disks and plays their arrival, change and removal to
 * monitors. The calls that alter the table emit their signals while holding the mutex, so events
 * leave in the order the table changed. FakeDiskMonitor joins through queued connections, which
 * run its side later on its own thread.
 */
#include "FakeDisks.h"

#include <QMutexLocker>

namespace platform {

FakeDisks& FakeDisks::share() {
  static FakeDisks disks;
  return disks;
}

bool FakeDisks::addDisk(const DiskDescription& disk) {
  if (disk.bsdName.isEmpty()) return false;
  QMutexLocker lock(&mutex_);
  auto it = disks_.find(disk.bsdName);
  // A known name counts as an update: only a real difference is signalled, yet the answer is true
  // either way.
  if (it != disks_.end()) {
    const QStringList keys = DiskDescription::changedKeys(it->second, disk);
    it->second = disk;
    if (!keys.isEmpty()) emit changed(disk, keys);
    return true;
  }
  disks_[disk.bsdName] = disk;
  // Emitted under the lock, which is not recursive: a directly connected slot that called back
  // into FakeDisks would deadlock.
  emit appeared(disk);
  return true;
}

void FakeDisks::updateDisk(const DiskDescription& disk) {
  QMutexLocker lock(&mutex_);
  auto it = disks_.find(disk.bsdName);
  if (it == disks_.end()) {
    disks_[disk.bsdName] = disk;
    // Compared with an empty description, so the keys name what this disk sets.
    emit changed(disk, DiskDescription::changedKeys(DiskDescription(), disk));
    return;
  }
  const QStringList keys = DiskDescription::changedKeys(it->second, disk);
  it->second = disk;
  if (!keys.isEmpty()) emit changed(disk, keys);
}

void FakeDisks::removeDisk(const QString& bsdName) {
  QMutexLocker lock(&mutex_);
  auto it = disks_.find(bsdName);
  if (it == disks_.end()) return;
  // Copied first, since erase() destroys the entry the signal has to describe.
  const DiskDescription disk = it->second;
  disks_.erase(it);
  emit disappeared(disk);
}

void FakeDisks::removeAll() {
  QMutexLocker lock(&mutex_);
  for (const auto& [name, disk] : disks_) emit disappeared(disk);
  disks_.clear();
}

QList<DiskDescription> FakeDisks::disks() const {
  QMutexLocker lock(&mutex_);
  QList<DiskDescription> list;
  for (const auto& [name, disk] : disks_) list.append(disk);
  return list;
}

DiskMonitor::Factory FakeDisks::fakeMonitorFactory() {
  return [] { return std::make_unique<FakeDiskMonitor>(); };
}

DiskDescription FakeDisks::volumeDisk(const QString& bsdName, const QString& volumePath,
                                      const QString& vendor, const QString& product) {
  DiskDescription d;
  d.bsdName = bsdName;
  d.wholeDiskName = bsdName;
  d.devicePath = QStringLiteral("/dev/") + bsdName;
  d.volumePath = volumePath;
  d.usbVendorName = vendor;
  d.usbProductName = product;
  d.deviceVendor = vendor;
  d.deviceModel = product;
  return d;
}

bool FakeDiskMonitor::start() {
  FakeDisks& hub = FakeDisks::share();
  QList<DiskDescription> present;
  {
    // Connected and listed under the hub's lock: every later event comes
    // queued, after the disks listed here.
    QMutexLocker lock(&hub.mutex_);
    connect(&hub, &FakeDisks::appeared, this, &DiskMonitor::diskAppeared, Qt::QueuedConnection);
    connect(&hub, &FakeDisks::changed, this, &DiskMonitor::diskDescriptionChanged,
            Qt::QueuedConnection);
    connect(&hub, &FakeDisks::disappeared, this, &DiskMonitor::diskDisappeared,
            Qt::QueuedConnection);
    for (const auto& [name, disk] : hub.disks_) present.append(disk);
  }
  // Announced after the lock is let go, so a slot that runs directly may call FakeDisks.
  for (const DiskDescription& d : present) emit diskAppeared(d);
  return true;
}

}  // namespace platform
