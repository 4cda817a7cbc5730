#include "RecordingFiles.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>

namespace {

const QString kPrefix = QStringLiteral(".razodev-recording-");

}  // namespace

QString RecordingFiles::capturePath(const QString& folder) {
  static int serial = 0;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
  return QDir(folder).filePath(kPrefix + QString::number(::getpid()) + QLatin1Char('-') + stamp +
                               QLatin1Char('-') + QString::number(++serial) +
                               QStringLiteral(".mkv"));
}

QString RecordingFiles::remuxPath(const QString& capturePath) {
  QString path = capturePath;
  path.chop(4);
  return path + QStringLiteral(".mp4.part");
}

QStringList RecordingFiles::abandonedCaptures(const QString& folder) {
  static const QRegularExpression re(QStringLiteral("^\\.razodev-recording-(\\d+)-.*\\.mkv$"));
  QStringList out;
  const QDir dir(folder);
  const QStringList names =
      dir.entryList({kPrefix + QStringLiteral("*.mkv")}, QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    const auto m = re.match(name);
    if (!m.hasMatch()) continue;
    const pid_t pid = pid_t(m.captured(1).toLongLong());
    // A capture of a process that still runs (this one or another instance)
    // is being written.
    if (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM)) continue;
    out << dir.filePath(name);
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
