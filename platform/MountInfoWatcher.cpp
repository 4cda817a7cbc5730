/*
 * Keeps one descriptor on the mount table open, and on each exceptional condition rereads it into
 * contents_ before emitting mountTableChanged().
 */
#include "MountInfoWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

namespace platform {

MountInfoWatcher::MountInfoWatcher(const QString& path, QObject* parent) : QObject(parent) {
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  readTable();
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    // Reading the file to its end acknowledges the change; without it the
    // condition stays raised.
    readTable();
    emit mountTableChanged();
  });
}

MountInfoWatcher::~MountInfoWatcher() {
  // The notifier goes first, since it must not watch a closed descriptor.
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

void MountInfoWatcher::readTable() {
  QByteArray all;
  // The descriptor stays at the end after each read, so rewind; if that fails, the old contents
  // remain.
  if (::lseek(fd_, 0, SEEK_SET) < 0) return;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buf, n);
  }
  contents_ = all;
}

}  // namespace platform
