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
    QMutexLocker lock(&factoryMutex());
    f = factory();
  }
  if (f) return f();
  if (UDisks2Objects::serviceRuns(QDBusConnection::systemBus()))
    return std::make_unique<UDisks2DiskMonitor>(QDBusConnection::systemBus());
  return std::make_unique<LinuxDiskMonitor>();
}

}  // namespace platform
