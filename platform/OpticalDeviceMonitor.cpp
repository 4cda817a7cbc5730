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
    f = factory();
  }
  if (f) return f();
  if (UDisks2Objects::serviceRuns(QDBusConnection::systemBus()))
    return std::make_unique<UDisks2OpticalMonitor>(QDBusConnection::systemBus());
  return std::make_unique<LinuxOpticalMonitor>();
}

}  // namespace platform
