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
#include <map>
#include <memory>
#include <utility>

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

  // One drive as a back end sees it: who it is and what is in it.
  using Device = std::pair<OpticalDeviceInfo, OpticalDeviceStatus>;
  using Devices = std::map<QString, Device>;  // by the back end's own key

 protected:
  // Compares the drives present now with those reported so far and reports
  // the removals, arrivals (with their first status) and changes.
  void publishDevices(const Devices& present);

 signals:
  void deviceAppeared(const platform::OpticalDeviceInfo& device);
  void deviceStatusChanged(const platform::OpticalDeviceInfo& device,
                           const platform::OpticalDeviceStatus& status);
  void deviceDisappeared(const platform::OpticalDeviceInfo& device);

 private:
  Devices known_;
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::OpticalDeviceInfo)
Q_DECLARE_METATYPE(platform::OpticalDeviceStatus)
