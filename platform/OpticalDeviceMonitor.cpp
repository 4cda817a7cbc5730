/*
 * Chooses the back end and turns its snapshots into signals. create() prefers an installed
 * factory, then udisks2 when its service runs, then the sysfs monitor. publishDevices() compares
 * each snapshot with known_, the state reported so far, and updates known_ before it signals, so
 * an unchanged drive emits nothing.
 */
#include "OpticalDeviceMonitor.h"

#include <QMutex>
#include <QMutexLocker>

#include "LinuxOpticalMonitor.h"
#include "UDisks2OpticalMonitor.h"

namespace platform {

namespace {
QMutex& factoryMutex() {
  static QMutex m;
  return m;
}
OpticalDeviceMonitor::Factory& factory() {
  static OpticalDeviceMonitor::Factory f;
  return f;
}
}  // namespace

OpticalDeviceMonitor::~OpticalDeviceMonitor() = default;

void OpticalDeviceMonitor::setFactory(Factory f) {
  QMutexLocker lock(&factoryMutex());
  factory() = std::move(f);
}

std::unique_ptr<OpticalDeviceMonitor> OpticalDeviceMonitor::create() {
  Factory f;
  {
    QMutexLocker lock(&factoryMutex());
    // Copied so that the factory runs without the lock and may call setFactory() itself.
    f = factory();
  }
  if (f) return f();
  if (UDisks2Objects::serviceRuns(QDBusConnection::systemBus()))
    return std::make_unique<UDisks2OpticalMonitor>(QDBusConnection::systemBus());
  return std::make_unique<LinuxOpticalMonitor>();
}

void OpticalDeviceMonitor::publishDevices(const Devices& present) {
  for (auto it = known_.begin(); it != known_.end();) {
    if (present.count(it->first) == 0) {
      // Copied because erasing the entry destroys the original before the signal needs it.
      const OpticalDeviceInfo gone = it->second.first;
      it = known_.erase(it);
      emit deviceDisappeared(gone);
    } else {
      ++it;
    }
  }
  for (const auto& [key, device] : present) {
    auto it = known_.find(key);
    if (it == known_.end()) {
      known_[key] = device;
      emit deviceAppeared(device.first);
      emit deviceStatusChanged(device.first, device.second);
    } else if (!(it->second == device)) {
      it->second = device;
      emit deviceStatusChanged(device.first, device.second);
    }
  }
}

}  // namespace platform
