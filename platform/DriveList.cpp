/*
 * Lists optical drives and mounted volumes by reading sysfs, the mountinfo table, the label links
 * and udev's records, or by answering from drives a test has set up. DriveList forwards each
 * listing to the back end in use and adds the lookup from a device to its volume.
 * SystemDriveBackend keeps nothing but its paths and reads afresh on each call. FakeDriveBackend
 * keeps its drives under a mutex and emits its signals only after letting the mutex go.
 */
#include "DriveList.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutexLocker>
#include <QRegularExpression>
#include <algorithm>

namespace platform {

namespace {

// Gives an empty string when the file cannot be opened, so a missing sysfs attribute leaves its
// field empty instead of dropping the drive.
QString readTrimmed(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.read(4096)).trimmed();
}

// Resolves links, and falls back to the path as given when it leads to no file:
// canonicalFilePath() is then empty, and two different missing paths would otherwise compare
// equal.
QString canonical(const QString& path) {
  const QString c = QFileInfo(path).canonicalFilePath();
  return c.isEmpty() ? path : c;
}

// "major:minor" of a block device file; empty for anything else.
QString blockDeviceNumber(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
    return QString();
  return QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
}

// Sorts "sr2" before "sr10".
bool byDriveName(const OpticalDrive& a, const OpticalDrive& b) {
  // A shorter name goes first, and only names of equal length are compared by their letters: "sr2"
  // has 3 characters and "sr10" has 4, although plain comparison would put "sr10" first.
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parsing helpers

QString DriveList::unescapeMountField(const QByteArray& field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    // A backslash without three octal digits after it is kept as it is. For "\040" the digits are
    // 32 in base 8, a space, and i moves on by 3 so that the loop's own step passes the last
    // digit.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const QByteArray digits = field.mid(i + 1, 3);
      bool ok = digits.size() == 3;
      for (char c : digits) ok = ok && c >= '0' && c <= '7';
      if (ok) {
        out.append(static_cast<char>(digits.toInt(nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.append(field[i]);
  }
  return QFile::decodeName(out);
}

QList<MountedVolume> DriveList::parseMountInfo(const QByteArray& text) {
  QList<MountedVolume> volumes;
  for (const QByteArray& line : text.split('\n')) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const QList<QByteArray> fields = line.trimmed().split(' ');
    // The shortest valid line has 10 fields: six fixed ones, the "-" and three after it.
    if (fields.size() < 10) continue;
    qsizetype separator = -1;
    // Zero or more optional fields precede the "-", so its place must be searched for. In "36 35
    // 98:0 / /mnt rw - ext4 /dev/sda1 rw" it is field 6, which makes field 7 the type and field 8
    // the source.
    for (qsizetype i = 6; i < fields.size(); ++i) {
      if (fields[i] == "-") {
        separator = i;
        break;
      }
    }
    if (separator < 0 || separator + 2 >= fields.size()) continue;
    MountedVolume v;
    v.deviceNumber = QString::fromLatin1(fields[2]);
    v.mountPoint = unescapeMountField(fields[4]);
    v.fileSystemType = unescapeMountField(fields[separator + 1]);
    v.devicePath = unescapeMountField(fields[separator + 2]);
    if (v.mountPoint.isEmpty()) continue;
    volumes.append(v);
  }
  return volumes;
}

QString DriveList::decodeLabelName(const QString& name) {
  QByteArray bytes;
  const QByteArray raw = name.toUtf8();
  for (qsizetype i = 0; i < raw.size(); ++i) {
    // Collects bytes rather than characters: "\xc3\xa9" becomes two bytes that only together are
    // one UTF-8 letter. An escape with invalid digits is copied unchanged.
    if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
      bool ok = false;
      const int value = raw.mid(i + 2, 2).toInt(&ok, 16);
      if (ok) {
        bytes.append(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    bytes.append(raw[i]);
  }
  return QString::fromUtf8(bytes);
}

QString DriveList::udevProperty(const QString& udevDataFolder, const QString& deviceNumber,
                                const QString& key) {
  if (deviceNumber.isEmpty() || key.isEmpty()) return QString();
  QFile f(udevDataFolder + QStringLiteral("/b") + deviceNumber);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  // The "=" belongs to the prefix, so that asking for ID_SERIAL does not match a line for
  // ID_SERIAL_SHORT.
  const QByteArray prefix = "E:" + key.toUtf8() + "=";
  for (const QByteArray& line : f.read(1 << 20).split('\n')) {
    if (line.startsWith(prefix)) return QString::fromUtf8(line.mid(prefix.size())).trimmed();
  }
  return QString();
}

QString DriveList::isoVolumeName(const QString& imagePath) {
  QFile f(imagePath);
  // The descriptor lies in sector 16 of 2048 bytes each, at byte 32768. A shorter file gives fewer
  // than the 72 bytes (40 + 32) needed below and so an empty name.
  if (!f.open(QIODevice::ReadOnly) || !f.seek(16 * 2048)) return QString();
  const QByteArray pvd = f.read(72);
  // Type 1 (primary), "CD001", version 1; the volume identifier at byte 40.
  if (pvd.size() < 72 || pvd[0] != 1 || pvd.mid(1, 5) != "CD001") return QString();
  return QString::fromLatin1(pvd.mid(40, 32)).trimmed();
}

// ---------------------------------------------------------------------------
// SystemDriveBackend

SystemDriveBackend::SystemDriveBackend(const QString& sysRoot, const QString& mountInfoPath,
                                       const QString& byLabelFolder, const QString& udevDataFolder)
    : sysRoot_(sysRoot),
      mountInfoPath_(mountInfoPath),
      byLabelFolder_(byLabelFolder),
      udevDataFolder_(udevDataFolder) {}

QList<OpticalDrive> SystemDriveBackend::opticalDrives() {
  static const QRegularExpression srName(QStringLiteral("^sr\\d+$"));
  QList<OpticalDrive> drives;
  const QDir block(sysRoot_ + QStringLiteral("/block"));
  for (const QString& name : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
    if (!srName.match(name).hasMatch()) continue;
    OpticalDrive d;
    d.name = name;
    d.devicePath = QStringLiteral("/dev/") + name;
    d.vendor = readTrimmed(block.filePath(name + QStringLiteral("/device/vendor")));
    d.model = readTrimmed(block.filePath(name + QStringLiteral("/device/model")));
    const QString number = readTrimmed(block.filePath(name + QStringLiteral("/dev")));
    d.serialNumber =
        DriveList::udevProperty(udevDataFolder_, number, QStringLiteral("ID_SERIAL_SHORT"));
    if (d.serialNumber.isEmpty())
      d.serialNumber =
          DriveList::udevProperty(udevDataFolder_, number, QStringLiteral("ID_SERIAL"));
    // The device's place in the sysfs tree tells how it is attached.
    const QString where = QFileInfo(block.filePath(name)).canonicalFilePath();
    // A drive whose path resolves to somewhere below a "/usb1" folder counts as external. If the
    // path cannot be resolved it is empty, none of the three matches and the drive counts as
    // internal.
    d.internal = !where.contains(QStringLiteral("/usb")) &&
                 !where.contains(QStringLiteral("/firewire")) &&
                 !where.contains(QStringLiteral("/fw"));
    drives.append(d);
  }
  std::sort(drives.begin(), drives.end(), byDriveName);
  return drives;
}

QList<MountedVolume> SystemDriveBackend::mountedVolumes() {
  QFile f(mountInfoPath_);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<MountedVolume> volumes = DriveList::parseMountInfo(f.readAll());

  // Labels: /dev/disk/by-label holds one link per labelled device.
  QMap<QString, QString> labels;  // canonical device path -> label
  const QDir byLabel(byLabelFolder_);
  for (const QFileInfo& link :
       byLabel.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    // The map is keyed by the resolved device, because mountinfo may name the same device through
    // another link.
    const QString target = link.canonicalFilePath();
    if (!target.isEmpty()) labels.insert(target, DriveList::decodeLabelName(link.fileName()));
  }
  if (!labels.isEmpty()) {
    for (MountedVolume& v : volumes) {
      // Names such as "tmpfs" are no paths; canonical() would look them up in the working
      // directory.
      if (v.devicePath.startsWith(QLatin1Char('/')))
        v.label = labels.value(canonical(v.devicePath));
    }
  }
  return volumes;
}

// ---------------------------------------------------------------------------
// FakeDriveBackend

void FakeDriveBackend::addDrive(const QString& name, const QString& vendor, const QString& model,
                                bool internal) {
  {
    QMutexLocker lock(&mutex_);
    // Adding a name again replaces the drive's description but keeps its disc and busy state.
    Drive& d = drives_[name];
    d.drive = OpticalDrive{name,  QStringLiteral("/dev/") + name,          vendor,
                           model, QStringLiteral("RZD-") + name.toUpper(), internal};
  }
  // Emitted outside the lock because a directly connected slot may call back into this object, and
  // one thread cannot lock a QMutex twice.
  emit driveAdded(name);
}

void FakeDriveBackend::removeDrive(const QString& name) {
  {
    QMutexLocker lock(&mutex_);
    if (drives_.erase(name) == 0) return;
  }
  emit driveRemoved(name);
}

bool FakeDriveBackend::insertDisc(const QString& driveName, const QString& discPath) {
  if (discPath.isEmpty() || !QFileInfo::exists(discPath)) return false;
  {
    QMutexLocker lock(&mutex_);
    auto it = drives_.find(driveName);
    if (it == drives_.end()) return false;
    // Replaces any disc already there without a discEjected signal. The path is made absolute so
    // that it stays valid if the working directory changes.
    it->second.discPath = QFileInfo(discPath).absoluteFilePath();
  }
  emit discInserted(driveName);
  return true;
}

void FakeDriveBackend::ejectDisc(const QString& driveName) {
  {
    QMutexLocker lock(&mutex_);
    auto it = drives_.find(driveName);
    if (it == drives_.end() || it->second.discPath.isEmpty()) return;
    it->second.discPath.clear();
  }
  emit discEjected(driveName);
}

void FakeDriveBackend::setBusy(const QString& driveName, bool busy) {
  {
    QMutexLocker lock(&mutex_);
    auto it = drives_.find(driveName);
    if (it == drives_.end() || it->second.busy == busy) return;
    it->second.busy = busy;
  }
  emit busyChanged(driveName);
}

bool FakeDriveBackend::isBusy(const QString& driveName) {
  QMutexLocker lock(&mutex_);
  auto it = drives_.find(driveName);
  return it != drives_.end() && it->second.busy;
}

QString FakeDriveBackend::discPath(const QString& driveName) {
  QMutexLocker lock(&mutex_);
  auto it = drives_.find(driveName);
  return it == drives_.end() ? QString() : it->second.discPath;
}

QList<OpticalDrive> FakeDriveBackend::opticalDrives() {
  QMutexLocker lock(&mutex_);
  QList<OpticalDrive> drives;
  for (const auto& [name, d] : drives_) drives.append(d.drive);
  std::sort(drives.begin(), drives.end(), byDriveName);
  return drives;
}

QList<MountedVolume> FakeDriveBackend::mountedVolumes() {
  QList<std::pair<OpticalDrive, QString>> discs;
  {
    // Copies the discs out first, so that the file reads below happen without the lock held.
    QMutexLocker lock(&mutex_);
    for (const auto& [name, d] : drives_) {
      if (!d.discPath.isEmpty()) discs.append({d.drive, d.discPath});
    }
  }
  QList<MountedVolume> volumes;
  for (const auto& [drive, path] : discs) {
    MountedVolume v;
    v.mountPoint = path;
    v.devicePath = drive.devicePath;
    const QFileInfo info(path);
    if (info.isDir()) {
      v.fileSystemType = QStringLiteral("udf");
      v.label = info.fileName();
    } else {
      v.fileSystemType = QStringLiteral("iso9660");
      v.label = DriveList::isoVolumeName(path);
      // An image without a volume name is called after its file, less the last suffix:
      // "show.v1.iso" gives "show.v1".
      if (v.label.isEmpty()) v.label = info.completeBaseName();
    }
    volumes.append(v);
  }
  return volumes;
}

// ---------------------------------------------------------------------------
// DriveList

DriveList& DriveList::share() {
  static DriveList list;
  return list;
}

void DriveList::setBackend(std::shared_ptr<DriveBackend> backend) {
  QMutexLocker lock(&mutex_);
  backend_ = std::move(backend);
}

std::shared_ptr<DriveBackend> DriveList::backend() {
  QMutexLocker lock(&mutex_);
  // A back end that was cleared or never set is replaced here by the system's. The caller gets its
  // own share of the pointer, so setBackend() cannot destroy the object while a listing still runs
  // on it.
  if (!backend_) backend_ = std::make_shared<SystemDriveBackend>();
  return backend_;
}

QList<OpticalDrive> DriveList::opticalDrives() { return backend()->opticalDrives(); }

QList<MountedVolume> DriveList::mountedVolumes() { return backend()->mountedVolumes(); }

std::optional<MountedVolume> DriveList::volumeForDevice(const QString& devicePath) {
  if (devicePath.isEmpty()) return std::nullopt;
  const QString wanted = canonical(devicePath);
  const QString number = blockDeviceNumber(devicePath);
  for (const MountedVolume& v : mountedVolumes()) {
    if (v.devicePath == devicePath ||
        (v.devicePath.startsWith(QLatin1Char('/')) && canonical(v.devicePath) == wanted))
      return v;
    // The check for an empty number matters: fake volumes have no deviceNumber, so without it a
    // path that is no block device would match the first of them.
    if (!number.isEmpty() && v.deviceNumber == number) return v;
  }
  return std::nullopt;
}

QString DriveList::mountPointForDevice(const QString& devicePath) {
  const std::optional<MountedVolume> v = volumeForDevice(devicePath);
  return v ? v->mountPoint : QString();
}

}  // namespace platform
