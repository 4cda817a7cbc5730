#pragma once
// Optical drives appearing, changing state and disappearing.
//
// Reports on the thread the monitor lives in (an event loop must run
// there). start() reports every drive present as appeared, each followed by
// a status change with its current state; later the drive's state changes
// (busy, media none / in transition / present, mount path) and drives
// leaving. Back ends as for DiskMonitor: udisks2, else sysfs with the
// drive's own media state (CDROM_DRIVE_STATUS) re-checked when udev or the
// mount table says something changed; tests use FakeDriveBackend.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

struct OpticalDeviceInfo {
  QString name;          // "sr0"
  QString devicePath;    // "/dev/sr0"
  QString serialNumber;  // the drive's serial; the device name when it has none
  bool internal = true;  // false for drives on USB or FireWire
  QString vendor;
  QString model;
  bool operator==(const OpticalDeviceInfo&) const = default;
};

struct OpticalDeviceStatus {
  enum class MediaState { None, InTransition, Present };
  bool busy = false;
  MediaState mediaState = MediaState::None;
  QString mountPath;   // where the disc is mounted; empty when it is not
  QString volumeName;  // the disc's label
  bool operator==(const OpticalDeviceStatus&) const = default;
};

class OpticalDeviceMonitor : public QObject {
  Q_OBJECT

 public:
  using Factory = std::function<std::unique_ptr<OpticalDeviceMonitor>()>;

  static std::unique_ptr<OpticalDeviceMonitor> create();
  static void setFactory(Factory factory);

  ~OpticalDeviceMonitor() override;

  virtual bool start() = 0;

 signals:
  void deviceAppeared(const platform::OpticalDeviceInfo& device);
  void deviceStatusChanged(const platform::OpticalDeviceInfo& device,
                           const platform::OpticalDeviceStatus& status);
  void deviceDisappeared(const platform::OpticalDeviceInfo& device);
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::OpticalDeviceInfo)
Q_DECLARE_METATYPE(platform::OpticalDeviceStatus)
