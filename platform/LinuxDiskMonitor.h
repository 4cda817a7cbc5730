#pragma once
// Disk events from the kernel's view: the block devices of sysfs
// (/sys/class/block, a partition's whole disk being its parent folder
// there), the mount table for volume paths, /dev/disk/by-label for names
// and the USB device above a disk for its USB names. Re-read when the mount
// table changes or udev reports a block device event.

#include <map>

#include "DiskMonitor.h"

namespace platform {

class MountInfoWatcher;
class UdevBlockWatcher;

class LinuxDiskMonitor : public DiskMonitor {
  Q_OBJECT

 public:
  // The places it reads can be moved for tests; useWatchers false leaves
  // the rescans to the caller.
  explicit LinuxDiskMonitor(const QString& sysRoot = QStringLiteral("/sys"),
                            const QString& mountInfoPath = QStringLiteral("/proc/self/mountinfo"),
                            const QString& byLabelFolder = QStringLiteral("/dev/disk/by-label"),
                            bool useWatchers = true);
  ~LinuxDiskMonitor() override;

  bool start() override;
  // Reads the disks again and reports what changed.
  void rescan();

  // The disks as sysfs, the mount table and the labels show them now.
  QList<DiskDescription> currentDisks() const;
  // The whole disk a block device belongs to ("sdb1" → "sdb"); the name
  // itself for a whole disk; empty when sysfs does not know it.
  static QString wholeDiskName(const QString& sysRoot, const QString& name);

 private:
  QString sysRoot_;
  QString mountInfoPath_;
  QString byLabelFolder_;
  bool useWatchers_;
  bool started_ = false;
  MountInfoWatcher* mountWatcher_ = nullptr;
  UdevBlockWatcher* udevWatcher_ = nullptr;
};

}  // namespace platform
