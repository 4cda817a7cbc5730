#include "MediaDVDCommon.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "DiscRecorder.h"
#include "DriveList.h"
#include "IM_Logger.h"

namespace {

std::optional<platform::OpticalDrive> driveAt(int index) {
  const QList<platform::OpticalDrive> drives = platform::DriveList::share().opticalDrives();
  if (index < 0 || index >= drives.size()) return std::nullopt;
  return drives.at(index);
}

// The same file-system object: by device and inode after resolving links.
bool sameObject(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
  if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The folder that holds this library.
QString libraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&MediaDVDCommon::bundleResourcePath), &info) == 0 ||
      !info.dli_fname)
    return QString();
  return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

}  // namespace

QString MediaDVDCommon::getDVDPath(int driveIndex) {
  const auto drive = driveAt(driveIndex);
  if (!drive) return QString();
  return platform::DriveList::share().mountPointForDevice(drive->devicePath);
}

bool MediaDVDCommon::getDVDStatusByPath(const QString& bsdName) {
  if (bsdName.isEmpty()) return false;
  const QString path = QStringLiteral("/dev/") + bsdName;
  for (const platform::OpticalDrive& d : platform::DriveList::share().opticalDrives()) {
    if (d.devicePath == path) return true;
  }
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

QString MediaDVDCommon::bundleResourcePath(const QString& name) {
  if (name.isEmpty()) return QString();
  const QString appDir = QCoreApplication::applicationDirPath();
  QStringList candidates;
  if (!appDir.isEmpty())
    candidates << QDir::cleanPath(appDir + QStringLiteral("/../lib/razodev/") + name);
  const QString libDir = libraryFolder();
  if (!libDir.isEmpty()) candidates << libDir + QStringLiteral("/razodev/") + name;
  if (!appDir.isEmpty()) candidates << appDir + QLatin1Char('/') + name;
  for (const QString& c : candidates) {
    const QFileInfo info(c);
    if (info.exists() && (info.isDir() || info.size() > 0)) return info.absoluteFilePath();
  }
  return QString();
}

float MediaDVDCommon::getLocalSize(const QString& path) {
  struct statvfs st {};
  if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &st) != 0) return 0;
  const unsigned long blockSize = st.f_frsize ? st.f_frsize : st.f_bsize;
  const unsigned long long kib = static_cast<unsigned long long>(st.f_bfree) * (blockSize / 1024);
  return static_cast<float>(kib / 1024);
}

float MediaDVDCommon::getDiscSize(const QString& path) {
  if (path.isEmpty()) return 0;
  const QString folder = QFileInfo::exists(path + QStringLiteral("/VIDEO_TS.IFO"))
                             ? path
                             : path + QStringLiteral("/VIDEO_TS");
  QDir dir(folder);
  if (!dir.exists() || !dir.isReadable()) return 0;
  float sum = 0;
  // Every entry of the folder, "." and ".." included, without descending.
  const QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::NoSort);
  for (const QString& n : names) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder + QLatin1Char('/') + n).constData(), &st) == 0)
      sum += static_cast<float>(st.st_size);
  }
  const float mb = sum / 1048576.0f;
  return mb > 7885.0f ? 7885.0f : mb;
}

int MediaDVDCommon::digMediaTypeWithSourcePath(const QString& path, int* deviceIndex) {
  if (path.isEmpty()) return kSourceNone;
  const int count = static_cast<int>(platform::DriveList::share().opticalDrives().size());
  for (int i = 0; i < count; ++i) {
    const QString mount = getDVDPath(i);
    if (mount.size() <= 1) continue;
    const bool same = QDir::cleanPath(mount) == QDir::cleanPath(path) || sameObject(mount, path);
    IM_Logger::share().debug(
        QStringLiteral("digMediaType: %1 against drive %2 mounted at %3: %4")
            .arg(path)
            .arg(i)
            .arg(mount, same ? QStringLiteral("same") : QStringLiteral("other")));
    if (same) {
      if (deviceIndex) *deviceIndex = i;
      return kSourceDisc;
    }
  }
  if (deviceIndex) *deviceIndex = 0;
  return QFileInfo(path).suffix() == QLatin1String("iso") ? kSourceISO : kSourceFolder;
}

QStringList MediaDVDCommon::drDeviceNames() {
  QStringList names;
  for (const platform::OpticalDrive& d : platform::DriveList::share().opticalDrives()) {
    const QString name = (d.vendor + QLatin1Char(' ') + d.model).simplified();
    names << (name.isEmpty() ? d.name : name);
  }
  return names;
}

int MediaDVDCommon::getDiskStateWithDevice(int driveIndex) {
  const auto drive = driveAt(driveIndex);
  if (!drive) return kDiskStateNone;
  const platform::DiscMediaFacts facts = platform::DiscRecorder::share().mediaFacts(*drive);
  if (!facts.mediaPresent()) return kDiskStateNone;
  return facts.isBlank() ? kDiskStateBlank : kDiskStateNotBlank;
}

double MediaDVDCommon::getFreeSpaceOfDevice(int driveIndex) {
  const auto drive = driveAt(driveIndex);
  if (!drive) return 0.0;
  const platform::DiscMediaFacts facts = platform::DiscRecorder::share().mediaFacts(*drive);
  if (!facts.mediaPresent() || !facts.isBlank()) return 0.0;
  return static_cast<double>(facts.freeBlocks) * 2048.0;
}

float MediaDVDCommon::getDiscFreeSizeWithDevice(int driveIndex) {
  const auto drive = driveAt(driveIndex);
  if (!drive) return 0;
  const platform::DiscMediaFacts facts = platform::DiscRecorder::share().mediaFacts(*drive);
  return static_cast<float>(static_cast<double>(facts.freeBlocks) * 2048.0 / 1024.0 / 1024.0 /
                            1024.0);
}

tagRECT MediaDVDCommon::nsRectToRECT(const QRectF& rect, int height) {
  const float x = static_cast<float>(rect.x());
  const float y = static_cast<float>(rect.y());
  const float w = static_cast<float>(rect.width());
  const float h = static_cast<float>(rect.height());
  const float H = static_cast<float>(height);
  tagRECT r;
  r.left = static_cast<int32_t>(x);
  r.top = static_cast<int32_t>(H - y - h);
  r.right = static_cast<int32_t>(x + w);
  r.bottom = static_cast<int32_t>(H - y);
  return r;
}

QImage MediaDVDCommon::createEmptyImg(const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}
