#pragma once
// Optical drive events from udisks2: a Drive whose media compatibility
// lists optical media (or whose block is an "sr" device) is an optical
// drive; media present while MediaAvailable holds, mounted at its block's
// first mount point. Serial from Drive.Serial; a drive on USB or FireWire
// (ConnectionBus) is external.

#include <map>

#include "OpticalDeviceMonitor.h"
#include "UDisks2Objects.h"

namespace platform {

class UDisks2OpticalMonitor : public OpticalDeviceMonitor {
  Q_OBJECT

 public:
  explicit UDisks2OpticalMonitor(const QDBusConnection& bus);
  bool start() override;

  using Drives = Devices;  // by drive object
  static Drives drivesOf(const QMap<QString, UDisks2Objects::Interfaces>& objects);

 private:
  void update();
  UDisks2Objects* objects_;
};

}  // namespace platform
