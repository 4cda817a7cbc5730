#include "RecordingFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits>

namespace {

const QString kPrefix = QStringLiteral(".razodev-recording-");
// What marks a capture whose recorder locks it.
const QString kLockedSuffix = QStringLiteral(".locked.mkv");
// The name a new capture has before it is locked: no sweep matches it.
const QString kUnlockedSuffix = QStringLiteral(".new");

// The lock on the capture at `path`, taken when nobody holds it and the file
// is a regular file of this user; not held otherwise.
CaptureLock takeLock(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // Never through a link, and never waiting for the writer of a FIFO.
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  CaptureLock lock(path, fd);
  struct stat held, named;
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) return {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return {};
  // Whoever held it before may have finished and removed the file meanwhile
  // (or given its name to another file): the lock counts only on the file the
  // name still names.
  if (::lstat(name.constData(), &named) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino)
    return {};
  return lock;
}

}  // namespace

QString RecordingFiles::capturePath(const QString& folder) {
  static std::atomic<int> serial = 0;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
  return QDir(folder).filePath(kPrefix + QString::number(::getpid()) + QLatin1Char('-') + stamp +
                               QLatin1Char('-') + QString::number(++serial) + kLockedSuffix);
}

CaptureLock RecordingFiles::createCapture(const QString& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = capturePath(folder);
    const QString fresh = path + kUnlockedSuffix;
    const QByteArray freshName = QFile::encodeName(fresh);
    // The mode ffmpeg would create its output with.
    const int fd =
        ::open(freshName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    CaptureLock lock(path, fd);
    // Nobody else knows the file yet: the lock is free. A rename keeps the
    // file, and with it the lock, so the capture is never seen unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && renameNoReplace(fresh, path)) return lock;
    const int error = errno;
    ::unlink(freshName.constData());
    errno = error;
    if (error != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

QString RecordingFiles::remuxPath(const QString& capturePath) {
  QString path = capturePath;
  path.chop(4);
  return path + QStringLiteral(".mp4.part");
}

std::vector<CaptureLock> RecordingFiles::abandonedCaptures(const QString& folder) {
  static const QRegularExpression re(QStringLiteral("^\\.razodev-recording-(\\d+)-.*\\.mkv$"));
  std::vector<CaptureLock> out;
  const QDir dir(folder);
  const QStringList names =
      dir.entryList({kPrefix + QStringLiteral("*.mkv")}, QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    const auto m = re.match(name);
    if (!m.hasMatch()) continue;
    if (!name.endsWith(kLockedSuffix)) {
      // An earlier version's capture, never locked by its recorder: one of a
      // process that still runs (that version or this) is being written.
      const qlonglong pid = m.captured(1).toLongLong();
      if (pid > 0 && pid <= std::numeric_limits<pid_t>::max() &&
          (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
        continue;
    }
    // Its recorder, or the capture program it left finishing the file, or
    // another start recovering it, holds the lock: not abandoned.
    CaptureLock lock = takeLock(dir.filePath(name));
    if (lock.isHeld()) out.push_back(std::move(lock));
  }
  return out;
}

bool RecordingFiles::renameNoReplace(const QString& from, const QString& to) {
  const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
  if (::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(),
                RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // No such rename on this file system: a hard link claims the name as surely.
  if (::link(a.constData(), b.constData()) == 0) {
    ::unlink(a.constData());
    return true;
  }
  return false;
}

QString RecordingFiles::claim(const QString& from, const QString& folder, const QString& stem,
                              const QString& ext) {
  const QDir dir(folder);
  for (int n = 1; n < 1000; ++n) {
    const QString name = n == 1 ? stem : QStringLiteral("%1 (%2)").arg(stem).arg(n);
    const QString to = dir.filePath(name + QLatin1Char('.') + ext);
    if (renameNoReplace(from, to)) return to;
    if (errno != EEXIST) return {};
  }
  return {};
}
