#include "LinuxDiskMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "DriveList.h"
#include "MountInfoWatcher.h"
#include "UdevBlockWatcher.h"

namespace platform {

namespace {

QString readTrimmed(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.read(4096)).trimmed();
}

}  // namespace

LinuxDiskMonitor::LinuxDiskMonitor(const QString& sysRoot, const QString& mountInfoPath,
                                   const QString& byLabelFolder, bool useWatchers)
    : sysRoot_(sysRoot),
      mountInfoPath_(mountInfoPath),
      byLabelFolder_(byLabelFolder),
      useWatchers_(useWatchers) {
  qRegisterMetaType<DiskDescription>();
}

LinuxDiskMonitor::~LinuxDiskMonitor() = default;

QString LinuxDiskMonitor::wholeDiskName(const QString& sysRoot, const QString& name) {
  const QString entry = sysRoot + QStringLiteral("/class/block/") + name;
  const QFileInfo info(entry);
  if (!info.exists()) return QString();
  // A partition's folder sits inside its disk's folder and holds a
  // "partition" attribute.
  if (!QFileInfo::exists(entry + QStringLiteral("/partition"))) return name;
  const QString real = info.canonicalFilePath();
  if (real.isEmpty()) return name;
  return QFileInfo(real).dir().dirName();
}

QList<DiskDescription> LinuxDiskMonitor::currentDisks() const {
  QList<DiskDescription> disks;
  QFile table(mountInfoPath_);
  QList<MountedVolume> volumes;
  if (table.open(QIODevice::ReadOnly)) volumes = DriveList::parseMountInfo(table.readAll());

  QMap<QString, QString> labels;  // device name -> label
  for (const QFileInfo& link :
       QDir(byLabelFolder_).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    const QString target = link.symLinkTarget();
    if (!target.isEmpty())
      labels.insert(QFileInfo(target).fileName(), DriveList::decodeLabelName(link.fileName()));
  }

  const QDir block(sysRoot_ + QStringLiteral("/class/block"));
  for (const QString& name :
       block.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
    const QString dir = block.filePath(name);
    // Empty loop and RAM devices are no disks anyone plugged in.
    if (readTrimmed(dir + QStringLiteral("/size")) == QLatin1String("0")) continue;
    if (name.startsWith(QLatin1String("ram"))) continue;
    DiskDescription d;
    d.bsdName = name;
    d.wholeDiskName = wholeDiskName(sysRoot_, name);
    d.devicePath = QStringLiteral("/dev/") + name;
    const QString number = readTrimmed(dir + QStringLiteral("/dev"));
    for (const MountedVolume& v : volumes) {
      if ((!number.isEmpty() && v.deviceNumber == number) || v.devicePath == d.devicePath) {
        d.volumePath = v.mountPoint;
        break;
      }
    }
    d.volumeName = labels.value(name);
    const QString whole = block.filePath(d.wholeDiskName);
    d.deviceVendor = readTrimmed(whole + QStringLiteral("/device/vendor"));
    d.deviceModel = readTrimmed(whole + QStringLiteral("/device/model"));
    // The USB device the disk hangs below carries idVendor and its strings.
    QString up = QFileInfo(whole + QStringLiteral("/device")).canonicalFilePath();
    const QString devicesRoot =
        QFileInfo(sysRoot_ + QStringLiteral("/devices")).canonicalFilePath();
    while (!up.isEmpty() && up.size() > devicesRoot.size() && up.startsWith(devicesRoot)) {
      if (QFileInfo::exists(up + QStringLiteral("/idVendor"))) {
        d.usbVendorName = readTrimmed(up + QStringLiteral("/manufacturer"));
        d.usbProductName = readTrimmed(up + QStringLiteral("/product"));
        break;
      }
      up = QFileInfo(up).path();
    }
    disks.append(d);
  }
  return disks;
}

bool LinuxDiskMonitor::start() {
  if (started_) return true;
  started_ = true;
  if (useWatchers_) {
    mountWatcher_ = new MountInfoWatcher(mountInfoPath_, this);
    connect(mountWatcher_, &MountInfoWatcher::mountTableChanged, this, &LinuxDiskMonitor::rescan);
    udevWatcher_ = new UdevBlockWatcher(this);
    connect(udevWatcher_, &UdevBlockWatcher::blockDeviceEvent, this, [this] { rescan(); });
  }
  rescan();
  return QDir(sysRoot_ + QStringLiteral("/class/block")).exists();
}

void LinuxDiskMonitor::rescan() {
  publishDisks(currentDisks());
}

}  // namespace platform
