/*
 * Turns the signals of a FakeDriveBackend into the device events of an optical monitor. start()
 * connects first, then announces the drives already there. Every connection is queued, so a report
 * reads the back end as it is on delivery, not as it was when the signal was sent. known_ keeps
 * the last reported identity of each drive for the moment it goes.
 */
#include "FakeOpticalMonitor.h"

namespace platform {

FakeOpticalMonitor::FakeOpticalMonitor(std::shared_ptr<FakeDriveBackend> drives)
    : drives_(std::move(drives)) {
  // Lets both types be carried as arguments of queued signals.
  qRegisterMetaType<OpticalDeviceInfo>();
  qRegisterMetaType<OpticalDeviceStatus>();
}

// A drive without a serial number is identified by its name: "fake0" then has the serial "fake0".
OpticalDeviceInfo FakeOpticalMonitor::infoFor(const OpticalDrive& d) {
  return OpticalDeviceInfo{
      d.name,     d.devicePath, d.serialNumber.isEmpty() ? d.name : d.serialNumber,
      d.internal, d.vendor,     d.model};
}

std::optional<OpticalDrive> FakeOpticalMonitor::drive(const QString& name) {
  for (const OpticalDrive& d : drives_->opticalDrives()) {
    if (d.name == name) return d;
  }
  return std::nullopt;
}

void FakeOpticalMonitor::reportStatus(const QString& name, bool transition) {
  const std::optional<OpticalDrive> d = drive(name);
  if (!d) return;
  const OpticalDeviceInfo info = infoFor(*d);
  known_[name] = info;
  OpticalDeviceStatus status;
  status.busy = drives_->isBusy(name);
  const QString disc = drives_->discPath(name);
  if (!disc.isEmpty()) {
    // An insertion gives two events: InTransition, without volume name or mount path, then Present
    // with whatever the back end lists as mounted.
    if (transition) {
      status.mediaState = OpticalDeviceStatus::MediaState::InTransition;
      emit deviceStatusChanged(info, status);
    }
    status.mediaState = OpticalDeviceStatus::MediaState::Present;
    // A disc with nothing to mount (a blank one) has no mount path.
    for (const MountedVolume& v : drives_->mountedVolumes()) {
      if (v.devicePath != d->devicePath) continue;
      status.volumeName = v.label;
      status.mountPath = v.mountPoint;
    }
  }
  emit deviceStatusChanged(info, status);
}

bool FakeOpticalMonitor::start() {
  if (!drives_) return false;
  FakeDriveBackend* src = drives_.get();
  connect(
      src, &FakeDriveBackend::driveAdded, this,
      [this](const QString& name) {
        // The drive may be gone again by the time this runs; then nothing is announced.
        if (const auto d = drive(name)) {
          known_[name] = infoFor(*d);
          emit deviceAppeared(known_[name]);
          reportStatus(name, false);
        }
      },
      Qt::QueuedConnection);
  connect(
      src, &FakeDriveBackend::driveRemoved, this,
      [this](const QString& name) {
        auto it = known_.find(name);
        if (it == known_.end()) return;
        // Taken from known_, since the back end may no longer list the drive.
        const OpticalDeviceInfo info = it->second;
        known_.erase(it);
        emit deviceDisappeared(info);
      },
      Qt::QueuedConnection);
  connect(
      src, &FakeDriveBackend::discInserted, this,
      [this](const QString& name) { reportStatus(name, true); }, Qt::QueuedConnection);
  connect(
      src, &FakeDriveBackend::discEjected, this,
      [this](const QString& name) { reportStatus(name, false); }, Qt::QueuedConnection);
  connect(
      src, &FakeDriveBackend::busyChanged, this,
      [this](const QString& name) { reportStatus(name, false); }, Qt::QueuedConnection);
  for (const OpticalDrive& d : drives_->opticalDrives()) {
    known_[d.name] = infoFor(d);
    emit deviceAppeared(known_[d.name]);
    reportStatus(d.name, false);
  }
  return true;
}

}  // namespace platform
