/*
 * Chooses which disk monitor to create, and turns successive full lists of present disks into
 * appeared, disappeared and changed signals by comparing each list with known_.
 */
#include "DiskMonitor.h"

#include <QMutex>
#include <QMutexLocker>

#include "LinuxDiskMonitor.h"
#include "UDisks2DiskMonitor.h"

namespace platform {

namespace {
QMutex& factoryMutex() {
  static QMutex m;
  return m;
}
DiskMonitor::Factory& factory() {
  static DiskMonitor::Factory f;
  return f;
}
}  // namespace

DiskMonitor::~DiskMonitor() = default;

void DiskMonitor::setFactory(Factory f) {
  QMutexLocker lock(&factoryMutex());
  factory() = std::move(f);
}

std::unique_ptr<DiskMonitor> DiskMonitor::create() {
  Factory f;
  {
    // Copied under the lock but called after it is released, so a factory that calls setFactory()
    // does not deadlock.
    QMutexLocker lock(&factoryMutex());
    f = factory();
  }
  if (f) return f();
  if (UDisks2Objects::serviceRuns(QDBusConnection::systemBus()))
    return std::make_unique<UDisks2DiskMonitor>(QDBusConnection::systemBus());
  return std::make_unique<LinuxDiskMonitor>();
}

void DiskMonitor::publishDisks(const QList<DiskDescription>& present) {
  std::map<QString, DiskDescription> now;
  // Of entries sharing a bsdName, the last wins.
  for (const DiskDescription& d : present) now[d.bsdName] = d;
  // Removals go out first: with sdb1 known and only sdc1 present, sdb1 disappears before sdc1
  // appears.
  for (auto it = known_.begin(); it != known_.end();) {
    if (now.count(it->first) == 0) {
      // Copied because erase() destroys the entry the signal carries.
      const DiskDescription gone = it->second;
      it = known_.erase(it);
      emit diskDisappeared(gone);
    } else {
      ++it;
    }
  }
  for (const auto& [name, d] : now) {
    auto it = known_.find(name);
    if (it == known_.end()) {
      known_[name] = d;
      emit diskAppeared(d);
      continue;
    }
    const QStringList keys = DiskDescription::changedKeys(it->second, d);
    if (keys.isEmpty()) continue;
    it->second = d;
    emit diskDescriptionChanged(d, keys);
  }
}

}  // namespace platform
