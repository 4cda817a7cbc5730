/*
 * Passes one open descriptor, with its path, from owner to owner; -1 stands for none, so a
 * moved-from object closes nothing.
 */
#include "CaptureLock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

CaptureLock::CaptureLock(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

CaptureLock::~CaptureLock() { release(); }

CaptureLock::CaptureLock(CaptureLock&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

CaptureLock& CaptureLock::operator=(CaptureLock&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held so far; overwriting fd_ alone would leak it.
    release();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

qint64 CaptureLock::size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return qint64(st.st_size);
}

void CaptureLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
