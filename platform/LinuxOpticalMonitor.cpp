/*
 * Builds a fresh snapshot of the optical drives on each recheck(): drives and volumes from the
 * backend, the media state from the probe. The whole map goes to publishDevices(), which compares
 * it with what was reported before and emits the signals, so no differences are worked out here.
 * start() runs the first pass, and with watchers on, mount table changes and block events trigger
 * later ones.
 */
#include "LinuxOpticalMonitor.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>

#include "MountInfoWatcher.h"
#include "UdevBlockWatcher.h"

namespace platform {

// A null backend is replaced by a default SystemDriveBackend, so recheck() can use backend_
// unchecked.
LinuxOpticalMonitor::LinuxOpticalMonitor(std::shared_ptr<SystemDriveBackend> backend,
                                         bool useWatchers)
    : backend_(backend ? std::move(backend) : std::make_shared<SystemDriveBackend>()),
      useWatchers_(useWatchers),
      probe_(&LinuxOpticalMonitor::driveMediaState) {
  // Lets the signals' arguments pass through queued connections.
  qRegisterMetaType<OpticalDeviceInfo>();
  qRegisterMetaType<OpticalDeviceStatus>();
}

LinuxOpticalMonitor::~LinuxOpticalMonitor() = default;

OpticalDeviceStatus::MediaState LinuxOpticalMonitor::driveMediaState(const QString& devicePath) {
  // O_NONBLOCK opens the drive without a disc and without closing the tray.
  const int fd =
      ::open(QFile::encodeName(devicePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A drive that cannot be opened stays listed, only without media.
  if (fd < 0) return OpticalDeviceStatus::MediaState::None;
  const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  ::close(fd);
  switch (status) {
    case CDS_DISC_OK:
      return OpticalDeviceStatus::MediaState::Present;
    case CDS_DRIVE_NOT_READY:
      return OpticalDeviceStatus::MediaState::InTransition;
    // Also reached when the ioctl fails and returns -1.
    default:
      return OpticalDeviceStatus::MediaState::None;
  }
}

bool LinuxOpticalMonitor::start() {
  if (started_) return true;
  started_ = true;
  if (useWatchers_) {
    mountWatcher_ = new MountInfoWatcher(QStringLiteral("/proc/self/mountinfo"), this);
    connect(mountWatcher_, &MountInfoWatcher::mountTableChanged, this,
            &LinuxOpticalMonitor::recheck);
    udevWatcher_ = new UdevBlockWatcher(this);
    connect(udevWatcher_, &UdevBlockWatcher::blockDeviceEvent, this, [this] { recheck(); });
  }
  // Emits the first signals before start() returns, so connect to them beforehand.
  recheck();
  return true;
}

void LinuxOpticalMonitor::recheck() {
  const QList<OpticalDrive> drives = backend_->opticalDrives();
  const QList<MountedVolume> volumes = backend_->mountedVolumes();
  Devices present;
  for (const OpticalDrive& d : drives) {
    OpticalDeviceInfo info{
        d.name,     d.devicePath, d.serialNumber.isEmpty() ? d.name : d.serialNumber,
        d.internal, d.vendor,     d.model};
    OpticalDeviceStatus status;
    status.mediaState = probe_(d.devicePath);
    if (status.mediaState == OpticalDeviceStatus::MediaState::Present) {
      for (const MountedVolume& v : volumes) {
        if (v.devicePath == d.devicePath) {
          status.mountPath = v.mountPoint;
          status.volumeName = v.label;
          // A disc mounted in several places gets the first matching entry.
          break;
        }
      }
    }
    present[d.name] = {info, status};
  }
  publishDevices(present);
}

}  // namespace platform
