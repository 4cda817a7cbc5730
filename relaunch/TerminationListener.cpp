#include "TerminationListener.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "ApplicationSwap.h"
#include "PropertyList.h"
#include "RelaunchLog.h"
#include "SingleInstance.h"

namespace {

constexpr int kPollIntervalMs = 1000;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The program that starts the application at path: the path itself for a
// program; for an application folder the program its resources/Info.plist
// names ("CFBundleExecutable", a plain file name inside the folder). Empty
// when a folder names none.
QString programOf(const QString& path) {
  const QFileInfo app(path);
  if (!app.isDir()) return app.absoluteFilePath();
  const std::optional<QVariant> info =
      platform::PropertyList::readFile(path + QStringLiteral("/resources/Info.plist"));
  const QString name =
      info ? info->toMap().value(QStringLiteral("CFBundleExecutable")).toString() : QString();
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
      name == QLatin1String(".."))
    return QString();
  return app.absoluteFilePath() + QLatin1Char('/') + name;
}

bool pathExists(const QString& path) {
  struct stat st {};
  return ::lstat(native(path).constData(), &st) == 0;
}

// A pidfd of the process that has the number now; -1 with errno ESRCH when
// none has it.
int openPidfd(int pid) {
  if (pid <= 0) {  // a process group, not a process
    errno = ESRCH;
    return -1;
  }
#ifdef SYS_pidfd_open
  return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Whether the process a pidfd holds has ended (a zombie has).
bool pidfdEnded(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  return r != 0;
}

}  // namespace

TerminationListener::TerminationListener(const QString& executablePath, const QString& descFolder)
    : oldAppPath_(executablePath),
      newAppPath_(descFolder + QLatin1Char('/') + QFileInfo(executablePath).fileName()),
      newFolderPath_(descFolder) {
  timer_.setInterval(kPollIntervalMs);
}

TerminationListener::~TerminationListener() {
  if (parentPidfd_ >= 0) ::close(parentPidfd_);
}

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
  // Held from now on: the number names the process only until it has ended
  // and been reaped, and may then pass to another. When it is the tool's
  // parent, the parent still being the parent after the pidfd was made
  // shows that the pidfd holds the parent.
  const bool ofParent = ::getppid() == parentProcessId;
  l->parentPidfd_ = openPidfd(parentProcessId);
  bool gone;
  if (l->parentPidfd_ >= 0)
    gone = pidfdEnded(l->parentPidfd_) || (ofParent && ::getppid() != parentProcessId);
  else  // no pidfd to be had (no such process, or none on this kernel): the number
    gone = errno == ESRCH || !processExists(parentProcessId);
  if (::getppid() == 1 || gone) {
    // The one who started us has already gone: go on as soon as the event
    // loop runs (it ends the loop, so it cannot run before it).
    QMetaObject::invokeMethod(l.get(), &TerminationListener::relaunch, Qt::QueuedConnection);
  } else {
    relaunchLog(QStringLiteral("waiting for process %1").arg(parentProcessId));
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
  const bool gone = parentPidfd_ >= 0 ? pidfdEnded(parentPidfd_) : !processExists(parentProcessId_);
  if (gone) relaunch();
}

TerminationListener::Install TerminationListener::install() {
  // First what an interrupted earlier run left: a whole application at its
  // path, and nothing of ours beside it.
  ApplicationSwap swap(oldAppPath_);
  const bool finishedEarlier = swap.recover();
  swap.removeLeftoversIn(newFolderPath_);

  const QFileInfo folder(newFolderPath_);
  // A restart with nothing to install: the application hands over an empty
  // folder of its own.
  if (folder.isDir() &&
      QDir(newFolderPath_)
          .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    relaunchLog(QStringLiteral("nothing to install: the folder %1 is empty").arg(newFolderPath_));
    return finishedEarlier ? Install::Installed : Install::NothingToInstall;
  }
  if (!pathExists(newAppPath_)) {
    relaunchLog(
        QStringLiteral("no staged copy at %1: %2 is left as it is").arg(newAppPath_, oldAppPath_));
    return finishedEarlier ? Install::Installed : Install::Failed;
  }

  QString error;
  if (!swap.install(newAppPath_, &error)) {
    relaunchLog(error);
    return Install::Failed;
  }
  relaunchLog(QStringLiteral("%1 %2 %3").arg(QStringLiteral("relaunch"), newAppPath_, oldAppPath_));
  swap.finish();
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
    const QString program = programOf(oldAppPath_);
    const bool started = !program.isEmpty() && QProcess::startDetached(program, {});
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
