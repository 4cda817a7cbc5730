#include "RecordingFiles.h"

#include <fcntl.h>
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

}  // namespace

QString RecordingFiles::capturePath(const QString& folder) {
  static std::atomic<int> serial = 0;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
  return QDir(folder).filePath(kPrefix + QString::number(::getpid()) + QLatin1Char('-') + stamp +
                               QLatin1Char('-') + QString::number(++serial) + kLockedSuffix);
}

CaptureLock RecordingFiles::createCapture(const QString& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The mode ffmpeg would create its output with.
    CaptureLock lock = platform::HeldFile::create(capturePath(folder), O_WRONLY, 0666);
    if (lock.isHeld() || errno != EEXIST) return lock;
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
    CaptureLock lock = platform::HeldFile::takeIfFree(dir.filePath(name));
    if (lock.isHeld()) out.push_back(std::move(lock));
  }
  return out;
}

bool RecordingFiles::renameNoReplace(const QString& from, const QString& to) {
  return platform::renameNoReplace(from, to);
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
