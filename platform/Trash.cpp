#include "Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "Paths.h"

namespace platform {

namespace {

struct TrashPlace {
  QString root;    // the trash folder
  QString topdir;  // for a trash at the top of a file system: that top; else ""
};

bool lstatPath(const QString& path, struct stat* st) {
  return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

bool statPath(const QString& path, struct stat* st) {
  return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// The top folder of the file system that holds path: the highest ancestor
// still on the same device.
QString topDirectoryOf(const QString& path, dev_t device) {
  QString current = QFileInfo(path).absolutePath();
  while (current != QLatin1String("/")) {
    const QString parent = QFileInfo(current).absolutePath();
    struct stat st;
    if (!statPath(parent, &st) || st.st_dev != device) break;
    current = parent;
  }
  return current;
}

// A folder with mode 0700 that we own, made when missing.
bool ensurePrivateFolder(const QString& path) {
  struct stat st;
  if (lstatPath(path, &st)) return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
  if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) return false;
  return true;
}

// Creates <root>, <root>/files and <root>/info as needed.
bool prepareTrash(const TrashPlace& place, QString* error) {
  if (place.topdir.isEmpty()) {
    // The home trash: the data folder itself may not exist on a new account.
    QDir().mkpath(QFileInfo(place.root).absolutePath());
  }
  if (!ensurePrivateFolder(place.root) ||
      !ensurePrivateFolder(place.root + QStringLiteral("/files")) ||
      !ensurePrivateFolder(place.root + QStringLiteral("/info"))) {
    if (error) *error = QStringLiteral("The trash folder %1 cannot be used").arg(place.root);
    return false;
  }
  return true;
}

// "name", "name 2", "name 3"… keeping the extension at the end; a hidden
// file's leading dot is not an extension.
QString candidateName(const QString& name, int n) {
  if (n == 1) return name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return QStringLiteral("%1 %2").arg(name).arg(n);
  return QStringLiteral("%1 %2%3").arg(name.left(dot)).arg(n).arg(name.mid(dot));
}

QByteArray infoText(const QString& originalPath, const QString& topdir) {
  QString stored = originalPath;
  if (!topdir.isEmpty() && topdir != QLatin1String("/") &&
      originalPath.startsWith(topdir + QLatin1Char('/')))
    stored = originalPath.mid(topdir.size() + 1);
  const QByteArray encoded =
      QUrl::toPercentEncoding(QString::fromLocal8Bit(QFile::encodeName(stored)), QByteArray("/"));
  return QByteArray("[Trash Info]\nPath=") + encoded + QByteArray("\nDeletionDate=") +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
         QByteArray("\n");
}

bool writeAll(int fd, const QByteArray& data) {
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

// Moves the item into one trash; false (item untouched) when it cannot.
bool moveInto(const TrashPlace& place, const QString& absolute, QString* trashedPath,
              QString* error) {
  if (!prepareTrash(place, error)) return false;
  const QString name = QFileInfo(absolute).fileName();
  const QByteArray info = infoText(absolute, place.topdir);
  for (int n = 1; n < 100000; ++n) {
    const QString candidate = candidateName(name, n);
    const QString infoPath =
        place.root + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo");
    const QString target = place.root + QStringLiteral("/files/") + candidate;
    // The record claims the name; an existing record or file means taken.
    const int fd = ::open(QFile::encodeName(infoPath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
      return false;
    }
    struct stat st;
    if (lstatPath(target, &st)) {
      // A file left in the trash without its record: leave it alone.
      ::close(fd);
      ::unlink(QFile::encodeName(infoPath).constData());
      continue;
    }
    const bool written = writeAll(fd, info);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      if (error) *error = QStringLiteral("The trash record %1 cannot be written").arg(infoPath);
      ::unlink(QFile::encodeName(infoPath).constData());
      return false;
    }
    if (::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(target).constData()) !=
        0) {
      const int err = errno;
      ::unlink(QFile::encodeName(infoPath).constData());
      if (error) *error = QString::fromLocal8Bit(std::strerror(err));
      return false;
    }
    if (trashedPath) *trashedPath = target;
    return true;
  }
  if (error) *error = QStringLiteral("No free name in the trash for %1").arg(name);
  return false;
}

}  // namespace

QString Trash::homeTrash() { return Paths::applicationSupport() + QStringLiteral("/Trash"); }

bool Trash::moveToTrash(const QString& path, QString* trashedPath, QString* error) {
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("No path given");
    return false;
  }
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  struct stat item;
  if (!lstatPath(absolute, &item)) {
    if (error) *error = QStringLiteral("No such file or folder: %1").arg(path);
    return false;
  }
  const QString home = homeTrash();
  if (absolute == QLatin1String("/") || absolute == home ||
      home.startsWith(absolute + QLatin1Char('/')) ||
      absolute.startsWith(home + QLatin1Char('/'))) {
    if (error) *error = QStringLiteral("%1 cannot be moved to the trash").arg(path);
    return false;
  }

  // The device of the item's folder decides (a link may point anywhere).
  struct stat folder;
  if (!statPath(QFileInfo(absolute).absolutePath(), &folder)) folder = item;
  QDir().mkpath(Paths::applicationSupport());
  struct stat dataHome;
  const bool sameDevice =
      statPath(Paths::applicationSupport(), &dataHome) && dataHome.st_dev == folder.st_dev;

  QString lastError;
  if (!sameDevice) {
    const QString topdir = topDirectoryOf(absolute, folder.st_dev);
    const QString uid = QString::number(::getuid());
    const QString shared = topdir + QStringLiteral("/.Trash");
    struct stat st;
    if (lstatPath(shared, &st) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
      if (moveInto({shared + QLatin1Char('/') + uid, topdir}, absolute, trashedPath, &lastError))
        return true;
    }
    const QString own =
        (topdir == QLatin1String("/") ? QString() : topdir) + QStringLiteral("/.Trash-") + uid;
    if (moveInto({own, topdir}, absolute, trashedPath, &lastError)) return true;
  }
  if (moveInto({home, QString()}, absolute, trashedPath, &lastError)) return true;
  if (error) *error = lastError;
  return false;
}

}  // namespace platform
