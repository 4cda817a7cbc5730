#include "TerminationListener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "RelaunchLog.h"
#include "SingleInstance.h"

namespace {

constexpr int kPollIntervalMs = 1000;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool pathExists(const QString& path) {
  struct stat st {};
  return ::lstat(native(path).constData(), &st) == 0;
}

// rename() that never replaces what is at the target (EEXIST instead).
bool renameWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray a = native(from);
  const QByteArray b = native(to);
  if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: look first, then rename.
  if (pathExists(to)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(a.constData(), b.constData()) == 0;
}

// A name in the folder of path that nothing has yet: ".<name>.<tag>-<random>".
QString freeNameBeside(const QString& path, const QString& tag) {
  const QFileInfo fi(path);
  for (;;) {
    const QString candidate = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() +
                              QLatin1Char('.') + tag + QLatin1Char('-') +
                              QString::number(QRandomGenerator::global()->generate(), 16);
    if (!pathExists(candidate)) return candidate;
  }
}

// Copies a file, a symbolic link or a whole folder to a new path (which must
// not exist), keeping permissions. Used only across file systems.
bool copyTree(const QString& from, const QString& to, QString* error) {
  struct stat st {};
  if (::lstat(native(from).constData(), &st) != 0) {
    *error = QStringLiteral("%1: %2").arg(from, errnoText(errno));
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(native(from).constData(), target.data(), size_t(target.size()));
    if (n < 0 || ::symlink(target.left(n).constData(), native(to).constData()) != 0) {
      *error = QStringLiteral("%1: %2").arg(from, errnoText(errno));
      return false;
    }
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    if (::mkdir(native(to).constData(), st.st_mode & 07777) != 0) {
      *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
      return false;
    }
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
      if (!copyTree(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, error))
        return false;
    }
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = QStringLiteral("%1: not a file or folder").arg(from);
    return false;
  }
  const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = QStringLiteral("%1: %2").arg(from, errnoText(errno));
    return false;
  }
  const int out =
      ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = QStringLiteral("%1: %2").arg(from, errnoText(errno));
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // The umask must not narrow what the staged copy allowed (its execute bits).
  if (ok && (::fchmod(out, st.st_mode & 07777) != 0 || ::fsync(out) != 0)) {
    *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
    ok = false;
  }
  if (::close(out) != 0 && ok) {
    *error = QStringLiteral("%1: %2").arg(to, errnoText(errno));
    ok = false;
  }
  return ok;
}

// Removes a file or a folder with everything in it; only ever called on
// what the tool itself moved or made.
bool removeTree(const QString& path) {
  struct stat st {};
  if (::lstat(native(path).constData(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) return QDir(path).removeRecursively();
  return ::unlink(native(path).constData()) == 0;
}

}  // namespace

TerminationListener::TerminationListener(const QString& executablePath, const QString& descFolder)
    : oldAppPath_(executablePath),
      newAppPath_(descFolder + QLatin1Char('/') + QFileInfo(executablePath).fileName()),
      newFolderPath_(descFolder) {
  timer_.setInterval(kPollIntervalMs);
}

TerminationListener::~TerminationListener() = default;

std::unique_ptr<TerminationListener> TerminationListener::initWithExecutablePath(
    const QString& executablePath, const QString& descFolder, const QString& boundID, bool reopen) {
  std::unique_ptr<TerminationListener> l(new TerminationListener(executablePath, descFolder));
  l->reOpen_ = reopen;
  l->boundID_ = boundID;
  connect(&l->timer_, &QTimer::timeout, l.get(), &TerminationListener::watchdogBoundID);
  l->timer_.start();
  return l;
}

std::unique_ptr<TerminationListener> TerminationListener::initWithExecutablePathParentProcessId(
    const QString& executablePath, const QString& descFolder, const QString& boundID,
    int parentProcessId) {
  std::unique_ptr<TerminationListener> l(new TerminationListener(executablePath, descFolder));
  l->boundID_ = boundID;
  l->parentProcessId_ = parentProcessId;
  l->reOpen_ = false;
  if (::getppid() == 1 || !processExists(parentProcessId)) {
    // The one who started us has already gone: go on as soon as the event
    // loop runs (it ends the loop, so it cannot run before it).
    QMetaObject::invokeMethod(l.get(), &TerminationListener::relaunch, Qt::QueuedConnection);
  } else {
    connect(&l->timer_, &QTimer::timeout, l.get(), &TerminationListener::watchdog);
    l->timer_.start();
  }
  return l;
}

bool TerminationListener::processExists(int pid) {
  // 0 and negative numbers name process groups, not a process.
  if (pid <= 0) return false;
  if (::kill(pid_t(pid), 0) != 0 && errno != EPERM) return false;
  // A process that has ended but not been collected yet is gone too.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return !(close >= 0 && line.size() > close + 2 && line.at(close + 2) == 'Z');
}

void TerminationListener::watchdogBoundID() {
  if (done_) return;
  if (platform::SingleInstance::isHeldByLiveProcess(
          platform::SingleInstance::keyForIdentifier(boundID_))) {
    relaunchLog(QStringLiteral("%1 is running").arg(boundID_));
    return;
  }
  relaunchLog(QStringLiteral("%1 is closed").arg(boundID_));
  relaunch();
}

void TerminationListener::watchdog() {
  if (done_) return;
  if (!processExists(parentProcessId_)) relaunch();
}

TerminationListener::Install TerminationListener::install() {
  const QFileInfo folder(newFolderPath_);
  // A restart with nothing to install: the application hands over an empty
  // folder of its own.
  if (folder.isDir() &&
      QDir(newFolderPath_)
          .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    relaunchLog(QStringLiteral("nothing to install: the folder %1 is empty").arg(newFolderPath_));
    return Install::NothingToInstall;
  }
  if (!pathExists(newAppPath_)) {
    relaunchLog(
        QStringLiteral("no staged copy at %1: %2 is left as it is").arg(newAppPath_, oldAppPath_));
    return Install::Failed;
  }

  // The old application goes aside first: until the new one is in place it
  // can always come back.
  QString aside;
  if (pathExists(oldAppPath_)) {
    aside = freeNameBeside(oldAppPath_, QStringLiteral("relaunch-old"));
    if (!renameWithoutReplacing(oldAppPath_, aside)) {
      relaunchLog(QStringLiteral("cannot move %1 aside to %2: %3 (nothing was changed)")
                      .arg(oldAppPath_, aside, errnoText(errno)));
      return Install::Failed;
    }
  }

  QString failure;
  bool moved = renameWithoutReplacing(newAppPath_, oldAppPath_);
  if (!moved && errno == EXDEV) {
    // Another file system: copy beside the target under a free name, then
    // rename; the staged copy goes only once the copy is in place.
    const QString copy = freeNameBeside(oldAppPath_, QStringLiteral("relaunch-new"));
    QString error;
    if (!copyTree(newAppPath_, copy, &error)) {
      failure = QStringLiteral("cannot copy %1 to %2: %3").arg(newAppPath_, copy, error);
      removeTree(copy);
    } else if (!renameWithoutReplacing(copy, oldAppPath_)) {
      failure = QStringLiteral("cannot move %1 to %2: %3").arg(copy, oldAppPath_, errnoText(errno));
      removeTree(copy);
    } else {
      moved = true;
      if (!removeTree(newAppPath_))
        relaunchLog(
            QStringLiteral("cannot remove the staged copy %1 after copying it").arg(newAppPath_));
    }
  } else if (!moved) {
    failure =
        QStringLiteral("cannot move %1 to %2: %3").arg(newAppPath_, oldAppPath_, errnoText(errno));
  }

  if (!moved) {
    relaunchLog(failure);
    if (!aside.isEmpty()) {
      if (renameWithoutReplacing(aside, oldAppPath_))
        relaunchLog(QStringLiteral("restored %1").arg(oldAppPath_));
      else
        relaunchLog(QStringLiteral("cannot restore %1 from %2: %3")
                        .arg(oldAppPath_, aside, errnoText(errno)));
    }
    return Install::Failed;
  }

  relaunchLog(QStringLiteral("%1 %2 %3").arg(QStringLiteral("relaunch"), newAppPath_, oldAppPath_));
  if (!aside.isEmpty() && !removeTree(aside))
    relaunchLog(QStringLiteral("cannot remove the old copy %1").arg(aside));
  return Install::Installed;
}

void TerminationListener::relaunch() {
  if (done_) return;
  done_ = true;
  timer_.stop();

  const Install result = install();
  int status = result == Install::Failed ? kStatusInstallFailed : 0;

  if (reOpen_) {
    // Also after a failed installation: the user gets the application back.
    const bool started = QProcess::startDetached(QFileInfo(oldAppPath_).absoluteFilePath(), {});
    relaunchLog(
        (started ? QStringLiteral("success relaunch %1") : QStringLiteral("faild relaunch %1"))
            .arg(oldAppPath_));
    if (!started && status == 0) status = kStatusReopenFailed;
  }

  // Only an empty folder is removed: whatever else is in it stays.
  if (QFileInfo(newFolderPath_).isDir() && !QFileInfo(newFolderPath_).isSymLink() &&
      ::rmdir(native(newFolderPath_).constData()) != 0)
    relaunchLog(QStringLiteral("kept the folder %1: %2").arg(newFolderPath_, errnoText(errno)));

  switch (result) {
    case Install::Installed:
      relaunchLog(QStringLiteral("install succeed!"));
      break;
    case Install::NothingToInstall:
      relaunchLog(QStringLiteral("nothing was installed"));
      break;
    case Install::Failed:
      relaunchLog(QStringLiteral("install failed!"));
      break;
  }
  exitStatus_ = status;
  QCoreApplication::exit(status);
}
