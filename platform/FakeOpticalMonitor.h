#pragma once
// Optical drive events from a FakeDriveBackend: a disc inserted is first
// in transition, then present and "mounted" at the disc's own path (the
// folder or ISO image that plays it; a disc the back end does not list as
// mounted, such as a blank one of FakeDiscDrives, has no mount path);
// ejected, its media state is none.

#include <memory>

#include "DriveList.h"
#include "OpticalDeviceMonitor.h"

namespace platform {

class FakeOpticalMonitor : public OpticalDeviceMonitor {
  Q_OBJECT

 public:
  explicit FakeOpticalMonitor(std::shared_ptr<FakeDriveBackend> drives);
  bool start() override;

  static OpticalDeviceInfo infoFor(const OpticalDrive& drive);

 private:
  void reportStatus(const QString& name, bool transition);
  std::optional<OpticalDrive> drive(const QString& name);

  std::shared_ptr<FakeDriveBackend> drives_;
  std::map<QString, OpticalDeviceInfo> known_;
};

}  // namespace platform
