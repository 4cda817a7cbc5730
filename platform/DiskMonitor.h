#pragma once
// Disks appearing, changing and disappearing: the machine's disk events.
//
// A monitor reports on the thread it lives in (the thread that made it),
// which must run an event loop. start() first reports every disk already
// present as appeared, then later arrivals, description changes (with the
// keys that changed) and removals. Back ends: udisks2 on the system bus
// when its service runs, else the kernel's view (sysfs and the mount table,
// woken by the mount table and by udev); tests install a factory that makes
// monitors over FakeDisks.

#include <QObject>
#include <QStringList>
#include <QList>
#include <functional>
#include <map>
#include <memory>

#include "DiskDescription.h"

namespace platform {

class DiskMonitor : public QObject {
  Q_OBJECT

 public:
  using Factory = std::function<std::unique_ptr<DiskMonitor>()>;

  // A monitor for this machine, or from the factory set for tests.
  static std::unique_ptr<DiskMonitor> create();
  // An empty factory goes back to the machine's monitor.
  static void setFactory(Factory factory);

  ~DiskMonitor() override;

  // Begins reporting; false when the source cannot be reached (nothing is
  // then reported). Call once.
  virtual bool start() = 0;

 protected:
  // Compares the disks present now with those reported so far and reports
  // the removals, arrivals and description changes.
  void publishDisks(const QList<DiskDescription>& present);

 signals:
  void diskAppeared(const platform::DiskDescription& disk);
  void diskDescriptionChanged(const platform::DiskDescription& disk,
                              const QStringList& changedKeys);
  void diskDisappeared(const platform::DiskDescription& disk);

 private:
  std::map<QString, DiskDescription> known_;  // by device name
};

}  // namespace platform
