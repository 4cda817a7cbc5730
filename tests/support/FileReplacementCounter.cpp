#include "FileReplacementCounter.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

FileReplacementCounter::FileReplacementCounter(const QString& path)
    : name_(QFile::encodeName(QFileInfo(path).fileName())) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  if (::inotify_add_watch(fd_, dir.constData(), IN_CREATE | IN_MOVED_TO) < 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FileReplacementCounter::~FileReplacementCounter() {
  if (fd_ >= 0) ::close(fd_);
}

int FileReplacementCounter::count() {
  if (fd_ < 0) return -1;
  // The kernel queues an event before the call that caused it returns, so
  // everything done so far is there to read.
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
      if (e->len > 0 && std::strcmp(e->name, name_.constData()) == 0) ++count_;
      off += ssize_t(sizeof(inotify_event) + e->len);
    }
  }
  return count_;
}

}  // namespace testsupport
