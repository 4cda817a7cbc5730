// Relaunching after the download engine updated itself: the question, the
// pause, the relaunch tool (copied out of the application's folder, since it
// replaces that folder's contents) and the quit once the tool runs.

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Bundle.h"
#include "DownloadingTaskNodeData.h"
#include "DownloadingViewCtr.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "Paths.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// Puts a copy of `source` at `target`, replacing only a plain file of this
// user there (an earlier copy of ours): written beside the target under a
// private name, then renamed over it, so the target is never half a program.
bool copyTool(const QString& source, const QString& target, QString* error) {
  struct stat st {};
  const QByteArray targetPath = QFile::encodeName(target);
  if (::lstat(targetPath.constData(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
      *error = localized("%1 is in the way and is not an earlier copy of the relaunch tool.")
                   .arg(target);
      return false;
    }
  }
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    *error = localized("The relaunch tool %1 cannot be read: %2").arg(source, in.errorString());
    return false;
  }
  QTemporaryFile out(target + QStringLiteral(".XXXXXX"));
  out.setAutoRemove(true);
  if (!out.open()) {
    *error = localized("The relaunch tool cannot be copied to %1: %2")
                 .arg(QFileInfo(target).path(), out.errorString());
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const qint64 n = in.read(buffer, sizeof buffer);
    if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
      *error =
          localized("The relaunch tool cannot be copied to %1: %2").arg(target, out.errorString());
      return false;
    }
    if (n == 0) break;
  }
  if (!out.flush() || ::fsync(out.handle()) != 0 ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ExeOwner)) {
    *error =
        localized("The relaunch tool cannot be copied to %1: %2").arg(target, out.errorString());
    return false;
  }
  if (::rename(QFile::encodeName(out.fileName()).constData(), targetPath.constData()) != 0) {
    *error = localized("The relaunch tool cannot be copied to %1: %2")
                 .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  out.setAutoRemove(false);
  return true;
}

}  // namespace

bool DownloadingViewCtr::relaunchToolRuns(qint64 pid, const QStringList& arguments) {
  if (pid <= 0) return false;
  int pidfd = -1;
#ifdef SYS_pidfd_open
  pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
  if (pidfd < 0 && errno != ENOSYS) return false;  // no such process
#endif
  // Whether the process held by the pidfd has ended, waiting up to `ms` for it.
  const auto ended = [pidfd](int ms) {
    pollfd p{pidfd, POLLIN, 0};  // readable once the process has ended
    int r;
    do {
      r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r != 0;
  };
  // Read while the pidfd holds the process that had the number before: if
  // that one has not ended after the reading, the number was still its own.
  // A program whose start was just reported may still be inside its exec
  // (Qt 6.8's QProcess reports the start as soon as the exec has begun): the
  // kernel shows an empty command line until the new program's arguments
  // are in place, so an empty line is read again while the process lives,
  // for a few seconds at most.
  const QString cmdline = QStringLiteral("/proc/%1/cmdline").arg(pid);
  QList<QByteArray> words;
  const QDeadlineTimer deadline(5000);
  for (;;) {
    QFile file(cmdline);
    if (file.open(QIODevice::ReadOnly)) words = file.readAll().split('\0');
    if (!words.isEmpty() && words.last().isEmpty()) words.removeLast();
    if (!words.isEmpty() || deadline.hasExpired()) break;
    if (pidfd >= 0) {
      if (ended(2)) break;
    } else {
      QThread::msleep(2);
    }
  }
  // Last on the line: a script's interpreter comes before its program.
  bool runs = words.size() > arguments.size();
  for (qsizetype i = 0; runs && i < arguments.size(); ++i)
    runs = words.at(words.size() - arguments.size() + i) == QFile::encodeName(arguments.at(i));
  if (pidfd >= 0) {
    runs = runs && !ended(0);
    ::close(pidfd);
  }
  return runs;
}

QString DownloadingViewCtr::relaunchToolPath() const {
  return relaunchToolPath_.isEmpty()
             ? QCoreApplication::applicationDirPath() + QStringLiteral("/relaunch")
             : relaunchToolPath_;
}

void DownloadingViewCtr::relaunchAfterUpdate() {
  const int answer = MGMessageBox::question(
      localized("Please relaunch to complete this update."), localized("Update successfully!"),
      localized("Relaunch Now"), localized("Cancel"), QImage(), parentRect());
  if (answer != 1) return;

  // Remember what was under way, so that it goes on should the relaunch fail.
  QList<OVMediaDownloadTaskPtr> underWay;
  for (const DownloadNodePtr& node : downloadTaskNodeArray_) {
    const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node);
    if (!task) continue;
    const int s = task->downloadStatus();
    if (s == 0 || s == 1 || s == 4 || s == 5) underWay << task;
  }
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher()) {
    dispatcher->pauseTasks({});
    dispatcher->synchronize();
  }

  QString error;
  if (startRelaunchTool(&error)) {
    IM_Logger::share().info(
        QStringLiteral("relaunch started (pid %1); quitting").arg(relaunchPid_));
    if (quitHandler_)
      quitHandler_();
    else
      QCoreApplication::quit();
    return;
  }

  IM_Logger::share().error(QStringLiteral("relaunch failed: %1").arg(error));
  MGMessageBox::message(
      localized("Razodev could not restart itself to complete the update."),
      localized("Relaunch failed"),
      QStringLiteral("%1\n%2").arg(
          error,
          localized("Quit Razodev and open it again to use the update. Your downloads go on.")),
      localized("OK"), QImage(), parentRect());
  if (!underWay.isEmpty())
    if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
      dispatcher->restartTasks(underWay);
}

bool DownloadingViewCtr::startRelaunchTool(QString* error) {
  QString dummy;
  QString& why = error ? *error : dummy;
  relaunchPid_ = 0;
  relaunchArguments_.clear();

  const QString source = relaunchToolPath();
  const QFileInfo sourceInfo(source);
  if (!sourceInfo.isFile()) {
    why = localized("The relaunch tool is missing (%1).").arg(source);
    return false;
  }
  const QString temporary = platform::Paths::temporary();
  const QString target = temporary + QStringLiteral("/relaunch");
  if (!copyTool(source, target, &why)) return false;

  // The staging folder: new and empty (nothing is staged for an engine
  // update); the tool removes it when it is done.
  QTemporaryDir staging(temporary + QStringLiteral("/razodev-update-XXXXXX"));
  if (!staging.isValid()) {
    why =
        localized("No staging folder can be made in %1: %2").arg(temporary, staging.errorString());
    return false;
  }
  staging.setAutoRemove(false);

  const QStringList arguments{QCoreApplication::applicationFilePath(), staging.path(),
                              platform::Bundle::main().bundleIdentifier(), QStringLiteral("YES")};
  qint64 pid = 0;
  QProcess process;
  process.setProgram(target);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  const bool started = process.startDetached(&pid);
  if (!started || !relaunchToolRuns(pid, arguments)) {
    why = started
              ? localized("The relaunch tool ended at once.")
              : localized("The relaunch tool could not be started: %1").arg(process.errorString());
    QDir().rmdir(staging.path());
    return false;
  }
  relaunchPid_ = pid;
  relaunchArguments_ = arguments;
  IM_Logger::share().info(
      QStringLiteral("relaunch %1 %2").arg(target, arguments.join(QLatin1Char(' '))));
  return true;
}
