/*
 * Answers questions about paths, files and optical discs, mostly by returning an empty, zero or
 * false result on failure instead of throwing. The disc check joins three parts: DriveList
 * supplies the drives and their mount folders, links are resolved on both sides, and isSubPath
 * then compares the two as text. The lookups for images, mount folders and the system version also
 * log why they failed.
 */
#include "DVDPathHelpers.h"

#include "Bundle.h"
#include "IM_Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <sys/stat.h>

namespace {

// The path without its last component, as stringByDeletingLastPathComponent
// gives it: "/a/b" -> "/a", "/a" -> "/", "/" -> "/", "a" -> "".
QString deletingLastPathComponent(const QString& path) {
  // Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b"; the size test keeps a lone
  // "/" whole.
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString(QLatin1String(""));
  // The only slash is the leading one; left(0) would lose the root.
  if (slash == 0) return QStringLiteral("/");
  return p.left(slash);
}

// The path with symbolic links resolved; the path itself when it does not exist.
QString resolved(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

QString withoutTrailingSlashes(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

}  // namespace

uint64_t getFileSize(const QString& path) {
  if (path.isEmpty()) return 0;
  struct stat st;
  // stat follows symbolic links, so a link reports its target's size. For a folder this is the
  // size of the folder entry, not of its contents.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Picks the largest unit whose value is strictly above 1: 1500000 bytes give 1.5 MB, while exactly
// 1000000 stay at 1000.0 KB.
QString convertSizeToString(uint64_t bytes) {
  if (bytes == 0) return platform::LocalizedString(QStringLiteral("0 MB"));
  const double k = static_cast<double>(bytes) / 1000.0;
  double value = k;
  QString unit = QStringLiteral("KB");
  if (k / 1000.0 / 1000.0 > 1) {
    value = k / 1000.0 / 1000.0;
    unit = QStringLiteral("GB");
  } else if (k / 1000.0 > 1) {
    value = k / 1000.0;
    unit = QStringLiteral("MB");
  }
  return QString::asprintf("%.1f ", value) + platform::LocalizedString(unit);
}

QImage createImageWithName(const QString& fileName) {
  if (fileName.isEmpty()) return QImage();
  const QFileInfo info(fileName);
  const QString suffix = info.suffix();
  // Drops the suffix and its dot: "icon.png" has 8 characters, less 3 and 1 leaves "icon". Only
  // the last suffix is split off.
  const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
  const QString path = platform::Bundle::main().pathForResource(base, suffix);
  if (path.isEmpty()) {
    IM_Logger::share().error(QStringLiteral("createImageWithName: no resource %1").arg(fileName));
    return QImage();
  }
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull())
    IM_Logger::share().error(
        QStringLiteral("createImageWithName: cannot read %1: %2").arg(path, reader.errorString()));
  return image;
}

QString getDVDDevicePath(const platform::OpticalDrive& device) {
  if (device.devicePath.isEmpty()) {
    IM_Logger::share().error("getDVDDevicePath: the drive has no device path");
    return QString();
  }
  const QString mountPoint = platform::DriveList::share().mountPointForDevice(device.devicePath);
  if (mountPoint.isEmpty()) {
    IM_Logger::share().error(
        QStringLiteral("getDVDDevicePath(%1): no volume is mounted from it").arg(device.devicePath));
    return QString();
  }
  return mountPoint;
}

bool IsDVDDiscPath(const QString& path) {
  if (path.isEmpty()) return false;
  // Resolved once, before the loop, so that a link pointing into the disc is compared by its real
  // place.
  const QString target = resolved(path);
  platform::DriveList& drives = platform::DriveList::share();
  for (const platform::OpticalDrive& drive : drives.opticalDrives()) {
    const QString mountPoint = drives.mountPointForDevice(drive.devicePath);
    // A drive without a mounted disc has no folder to compare with.
    if (mountPoint.isEmpty()) continue;
    if (isSubPath(resolved(mountPoint), target)) return true;
  }
  return false;
}

// Compares whole components, so "/media/disc2" is not under "/media/disc": it shortens to
// "/media", which is already shorter than the parent. The work is purely textual; links and ".."
// must be resolved by the caller.
bool isSubPath(const QString& parent, const QString& path) {
  if (parent.isNull() || path.isNull()) return false;
  const QString root = withoutTrailingSlashes(parent);
  QString current = withoutTrailingSlashes(path);
  for (int shortened = 0;; ++shortened) {
    if (current == root) return true;
    // Also ends the loop for paths that stop getting shorter, since "/" shortens to itself.
    if (shortened == 20) return false;
    current = deletingLastPathComponent(current);
    if (current.size() < root.size()) return false;
  }
}

bool isOSOfLion(const platform::SystemInfo::OsVersion& version) {
  if (version.known) return true;
  IM_Logger::share().error("osVersion Error");
  return false;
}

bool isOSOfLion() { return isOSOfLion(platform::SystemInfo::osVersion()); }

bool isFolderAvailableAsOutputFolder() { return false; }
