#include "HeldFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace platform {

HeldFile::HeldFile(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

HeldFile::~HeldFile() { release(); }

HeldFile::HeldFile(HeldFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

qint64 HeldFile::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return qint64(st.st_size);
}

void HeldFile::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

HeldFile HeldFile::create(const QString& path, int flags, mode_t mode,
                          const std::function<bool(int fd)>& fill) {
  const QString fresh = path + QStringLiteral(".new");
  const QByteArray freshName = QFile::encodeName(fresh);
  const int fd =
      ::open(freshName.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return {};
  HeldFile held(path, fd);
  // Waiting: a sweep that looks at the new file holds it a moment only.
  int r;
  while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  // A rename keeps the file, and with it the lock.
  if (r == 0 && (!fill || fill(fd)) && renameNoReplace(fresh, path)) return held;
  const int error = errno;
  ::unlink(freshName.constData());
  held.release();
  errno = error;
  return {};
}

HeldFile HeldFile::takeIfFree(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  HeldFile held(path, fd);
  struct stat opened {
  }, named{};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
    return {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return {};
  if (::lstat(name.constData(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return {};
  return held;
}

bool renameNoReplace(const QString& from, const QString& to) {
  const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
  if (::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(),
                RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // The file system has no such rename: a hard link claims the name just as
  // surely (it fails on an existing name).
  if (::link(a.constData(), b.constData()) == 0) {
    ::unlink(a.constData());
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  // No hard links either (FAT, exFAT): claim the name with an empty file of
  // our own, made only when the name is free, then rename over that file.
  const int fd = ::open(b.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  if (::rename(a.constData(), b.constData()) == 0) return true;
  const int saved = errno;
  ::unlink(b.constData());
  errno = saved;
  return false;
}

}  // namespace platform
