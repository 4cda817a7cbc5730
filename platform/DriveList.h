#pragma once
// Optical drives and mounted volumes.
//
// The system back end reads the drives from sysfs (/sys/block/sr*) and the
// volumes from /proc/self/mountinfo, with labels from /dev/disk/by-label.
// Tests select a fake back end in which a folder or an ISO image acts as
// the disc in a named drive.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace platform {

struct OpticalDrive {
  QString name;        // "sr0"
  QString devicePath;  // "/dev/sr0"
  QString vendor;
  QString model;
  QString serialNumber;  // the drive's serial (udev's record); empty when unknown
  bool internal = true;  // false for a drive on USB or FireWire
};

struct MountedVolume {
  QString mountPoint;      // the folder the file system is mounted on
  QString devicePath;      // what is mounted ("/dev/sr0"; "tmpfs" for virtual ones)
  QString fileSystemType;  // "udf", "iso9660", "ext4", ...
  QString label;           // the volume's name; empty when unknown
  QString deviceNumber;    // "major:minor"
};

class DriveBackend {
 public:
  virtual ~DriveBackend() = default;
  virtual QList<OpticalDrive> opticalDrives() = 0;
  virtual QList<MountedVolume> mountedVolumes() = 0;
};

class SystemDriveBackend : public DriveBackend {
 public:
  // The folders and files it reads can be moved for tests.
  explicit SystemDriveBackend(const QString& sysRoot = QStringLiteral("/sys"),
                              const QString& mountInfoPath = QStringLiteral("/proc/self/mountinfo"),
                              const QString& byLabelFolder = QStringLiteral("/dev/disk/by-label"),
                              const QString& udevDataFolder = QStringLiteral("/run/udev/data"));
  QList<OpticalDrive> opticalDrives() override;
  QList<MountedVolume> mountedVolumes() override;

 private:
  QString sysRoot_;
  QString mountInfoPath_;
  QString byLabelFolder_;
  QString udevDataFolder_;
};

// Drives named by the test; a disc is a folder (its contents are the disc's)
// or an ISO image. A drive "fake0" has the device path "/dev/fake0"; its
// disc's volume is mounted at the disc path itself, so readers open that.
//
// Its signals tell fake optical monitors (FakeOpticalMonitor) what changed.
class FakeDriveBackend : public QObject, public DriveBackend {
  Q_OBJECT

 public:
  // The serial number is "RZD-" + the name in upper case.
  void addDrive(const QString& name, const QString& vendor = QStringLiteral("Razodev"),
                const QString& model = QStringLiteral("Virtual Drive"), bool internal = true);
  void removeDrive(const QString& name);
  // False when there is no such drive or nothing at discPath.
  bool insertDisc(const QString& driveName, const QString& discPath);
  void ejectDisc(const QString& driveName);
  // A busy drive's state changes are reported as busy.
  void setBusy(const QString& driveName, bool busy);
  bool isBusy(const QString& driveName);
  // The disc path of the drive; empty without a disc.
  QString discPath(const QString& driveName);

 signals:
  void driveAdded(const QString& name);
  void driveRemoved(const QString& name);
  void discInserted(const QString& name);
  void discEjected(const QString& name);
  void busyChanged(const QString& name);

 public:
  QList<OpticalDrive> opticalDrives() override;
  QList<MountedVolume> mountedVolumes() override;

 private:
  struct Drive {
    OpticalDrive drive;
    QString discPath;
    bool busy = false;
  };
  QMutex mutex_;
  std::map<QString, Drive> drives_;
};

class DriveList {
 public:
  static DriveList& share();

  // Replaces the back end (tests); nullptr goes back to the system's.
  void setBackend(std::shared_ptr<DriveBackend> backend);
  // The back end in use (the system's unless one was set).
  std::shared_ptr<DriveBackend> currentBackend() { return backend(); }

  QList<OpticalDrive> opticalDrives();
  QList<MountedVolume> mountedVolumes();
  // The volume mounted from devicePath (the first when it is mounted twice).
  std::optional<MountedVolume> volumeForDevice(const QString& devicePath);
  // Its mount point; empty when the device is not mounted.
  QString mountPointForDevice(const QString& devicePath);

  // The volumes listed in mountinfo text (labels left empty).
  static QList<MountedVolume> parseMountInfo(const QByteArray& text);
  // A mountinfo field with its octal escapes ("\040" for a space) decoded.
  static QString unescapeMountField(const QByteArray& field);
  // A /dev/disk/by-label entry name with udev's "\x20" escapes decoded.
  static QString decodeLabelName(const QString& name);
  // A property of udev's record of a device ("E:KEY=value" lines of the
  // file udevDataFolder/b<major>:<minor>); empty when unknown.
  static QString udevProperty(const QString& udevDataFolder, const QString& deviceNumber,
                              const QString& key);
  // The volume name of an ISO 9660 image (from its primary volume
  // descriptor); empty when the file is not one.
  static QString isoVolumeName(const QString& imagePath);

  DriveList() = default;
  DriveList(const DriveList&) = delete;
  DriveList& operator=(const DriveList&) = delete;

 private:
  std::shared_ptr<DriveBackend> backend();
  QMutex mutex_;
  std::shared_ptr<DriveBackend> backend_;
};

}  // namespace platform
