#pragma once
// Disks made up by tests: a "camcorder" or "USB stick" is a folder that
// acts as the mounted volume. Monitors made by fakeMonitorFactory() report
// the fake disks on their own threads, like the machine's monitor would.

#include <QMutex>
#include <QObject>
#include <map>

#include "DiskDescription.h"
#include "DiskMonitor.h"

namespace platform {

class FakeDisks : public QObject {
  Q_OBJECT

 public:
  static FakeDisks& share();

  // Adds (or, for a known name, updates) a disk; false without a name.
  bool addDisk(const DiskDescription& disk);
  // Replaces a known disk's description; reports the changed keys (none
  // changed: nothing reported). An unknown disk is reported as changed too,
  // so tests can play a change that arrives before the appearance.
  void updateDisk(const DiskDescription& disk);
  void removeDisk(const QString& bsdName);
  void removeAll();
  QList<DiskDescription> disks() const;

  // A factory for DiskMonitor::setFactory().
  static DiskMonitor::Factory fakeMonitorFactory();

  // A USB-like disk "name" with its volume mounted at volumePath.
  static DiskDescription volumeDisk(const QString& bsdName, const QString& volumePath,
                                    const QString& vendor = QString(),
                                    const QString& product = QString());

 signals:
  // Queued to the monitors; not for other receivers.
  void appeared(const platform::DiskDescription& disk);
  void changed(const platform::DiskDescription& disk, const QStringList& keys);
  void disappeared(const platform::DiskDescription& disk);

 private:
  friend class FakeDiskMonitor;
  mutable QMutex mutex_;
  std::map<QString, DiskDescription> disks_;
};

class FakeDiskMonitor : public DiskMonitor {
  Q_OBJECT

 public:
  bool start() override;
};

}  // namespace platform
