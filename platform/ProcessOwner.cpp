#include "ProcessOwner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <cerrno>

namespace platform {
namespace {

QByteArray readSmallFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(4096);
}

QString bootId() {
  static const QString id = QString::fromLatin1(
      readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
  return id;
}

}  // namespace

ProcessOwner ProcessOwner::ofProcess(qint64 pid) {
  ProcessOwner o;
  o.pid = pid;
  o.boot = bootId();
  const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return o;
  // After "pid (name) ": the state is field 3, the start time field 22.
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  if (fields.size() < 20) return o;
  const char state = fields[0].isEmpty() ? '?' : fields[0].at(0);
  if (state == 'Z' || state == 'X') return o;  // ended, not yet reaped
  bool ok = false;
  const qint64 started = fields[19].toLongLong(&ok);
  if (ok) o.started = started;
  return o;
}

ProcessOwner ProcessOwner::current() { return ofProcess(::getpid()); }

bool ProcessOwner::isAlive() const {
  if (pid <= 0 || started < 0) return false;
  if (boot != bootId()) return false;  // listed before the last boot
  return ofProcess(pid).started == started;
}

void ProcessOwner::writeTo(QVariantMap& entry) const {
  entry.insert(QStringLiteral("pid"), pid);
  entry.insert(QStringLiteral("started"), started);
  entry.insert(QStringLiteral("boot"), boot);
}

ProcessOwner ProcessOwner::readFrom(const QVariantMap& entry) {
  ProcessOwner o;
  o.pid = entry.value(QStringLiteral("pid")).toLongLong();
  o.started = entry.value(QStringLiteral("started"), -1).toLongLong();
  o.boot = entry.value(QStringLiteral("boot")).toString();
  return o;
}

FileLock::FileLock(const QString& path) {
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ >= 0)
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
