#pragma once
// Optical drive events from the kernel's view: the drives of sysfs
// (/sys/block/sr*), each drive's media state asked from the drive itself
// (CDROM_DRIVE_STATUS) and its mount point from the mount table; checked
// again when udev reports a block event or the mount table changes.

#include <functional>
#include <map>

#include "DriveList.h"
#include "OpticalDeviceMonitor.h"

namespace platform {

class MountInfoWatcher;
class UdevBlockWatcher;

class LinuxOpticalMonitor : public OpticalDeviceMonitor {
  Q_OBJECT

 public:
  using MediaProbe = std::function<OpticalDeviceStatus::MediaState(const QString& devicePath)>;

  explicit LinuxOpticalMonitor(std::shared_ptr<SystemDriveBackend> backend = nullptr,
                               bool useWatchers = true);
  ~LinuxOpticalMonitor() override;

  bool start() override;
  void recheck();
  // Replaces the drive question (tests).
  void setMediaProbe(MediaProbe probe) { probe_ = std::move(probe); }
  // The drive's answer: none (no disc, tray open, no answer), in transition
  // (not ready yet) or present.
  static OpticalDeviceStatus::MediaState driveMediaState(const QString& devicePath);

 private:
  std::shared_ptr<SystemDriveBackend> backend_;
  bool useWatchers_;
  bool started_ = false;
  MediaProbe probe_;
  MountInfoWatcher* mountWatcher_ = nullptr;
  UdevBlockWatcher* udevWatcher_ = nullptr;
};

}  // namespace platform
