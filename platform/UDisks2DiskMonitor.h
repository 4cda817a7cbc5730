#pragma once
// Disk events from udisks2: every object with a Block interface is a disk;
// its whole disk is the partition table's block (Partition.Table), its
// volume the first of Filesystem.MountPoints, its label Block.IdLabel and
// its vendor and model those of its Drive object.

#include <map>

#include "DiskMonitor.h"
#include "UDisks2Objects.h"

namespace platform {

class UDisks2DiskMonitor : public DiskMonitor {
  Q_OBJECT

 public:
  explicit UDisks2DiskMonitor(const QDBusConnection& bus);
  bool start() override;

  // The disks the objects describe.
  static QList<DiskDescription> disksOf(const QMap<QString, UDisks2Objects::Interfaces>& objects);

 private:
  void update();
  UDisks2Objects* objects_;
};

}  // namespace platform
