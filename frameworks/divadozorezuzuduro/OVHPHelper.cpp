#include "OVHPHelper.h"

#include "IM_Logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
QString counterKey(const QString& group, const QString& key) { return group + QChar(0x1f) + key; }

int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

int pidfdSendSignal(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
  return int(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#else
  (void)pidfd;
  (void)sig;
  errno = ENOSYS;
  return -1;
#endif
}
}  // namespace

// One started helper. It is our child, so its number stays taken until we
// collect it; the watcher marks it ended (under the lock) before it does.
struct OVHPHelper::Process {
  std::mutex mutex;
  pid_t pid = 0;
  int pidfd = -1;  // -1 on kernels without pidfds
  bool ended = false;

  ~Process() {
    if (pidfd >= 0) ::close(pidfd);
  }

  // Signals the process unless it has ended; false when nothing was signalled.
  bool signal(int sig) {
    std::lock_guard<std::mutex> lock(mutex);
    if (ended) return false;
    // Through the pidfd the signal reaches this process or none, even if
    // something else collected it. Without one the number is still ours:
    // an unended child is at worst a zombie.
    const int rc = pidfd >= 0 ? pidfdSendSignal(pidfd, sig) : ::kill(pid, sig);
    return rc == 0;
  }

  // Waits (on its own thread) for the end and collects the child.
  static void watch(const std::shared_ptr<Process>& process) {
    try {
      std::thread([process] {
        siginfo_t info;
        for (;;) {
          std::memset(&info, 0, sizeof info);
          const int rc = process->pidfd >= 0
                             ? ::waitid(P_PIDFD, id_t(process->pidfd), &info, WEXITED | WNOWAIT)
                             : ::waitid(P_PID, id_t(process->pid), &info, WEXITED | WNOWAIT);
          if (rc == 0 || errno != EINTR) break;
        }
        std::lock_guard<std::mutex> lock(process->mutex);
        process->ended = true;
        // Collected only now: until here the number could not be reused.
        ::waitpid(process->pid, nullptr, WNOHANG);
      }).detach();
    } catch (const std::system_error& e) {
      // Left uncollected, the ended helper keeps its number: still safe to signal.
      IM_Logger::share().error("cannot watch the helper: %s", e.what());
    }
  }
};

OVHPHelper& OVHPHelper::share() {
  static OVHPHelper instance;
  return instance;
}

QString OVHPHelper::helperProgramPath() const {
  {
    QMutexLocker l(&lock_);
    if (!programPath_.isEmpty()) return programPath_;
  }
  return QCoreApplication::applicationDirPath() + QStringLiteral("/zivezoz-helper");
}

void OVHPHelper::setHelperProgramPath(const QString& path) {
  QMutexLocker l(&lock_);
  programPath_ = path;
}

qint64 OVHPHelper::helperProcessId() const {
  std::shared_ptr<Process> process;
  {
    QMutexLocker l(&lock_);
    process = helper_;
  }
  if (!process) return 0;
  std::lock_guard<std::mutex> lock(process->mutex);
  return process->ended ? 0 : process->pid;
}

bool OVHPHelper::startHelper() {
  const QString program = helperProgramPath();
  if (!QFileInfo(program).isExecutable()) {
    IM_Logger::share().info(QStringLiteral("helper not installed: %1").arg(program));
    return false;
  }
  // The helper keeps itself to one running copy; a second start hands over and exits.
  const QByteArray file = QFile::encodeName(program);
  const QByteArray option("--from-client");
  char* argv[] = {const_cast<char*>(file.constData()), const_cast<char*>(option.constData()),
                  nullptr};

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);
  // A session of its own (it outlives us and our terminal), default signal
  // handling and mask, no input from ours.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, file.constData(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    IM_Logger::share().error(QStringLiteral("cannot start the helper: %1: %2")
                                 .arg(program, QString::fromLocal8Bit(std::strerror(rc))));
    return false;
  }

  auto process = std::make_shared<Process>();
  process->pid = pid;
  // The child is not collected yet, so the number still names it.
  process->pidfd = pidfdOpen(pid);  // close-on-exec by nature
  Process::watch(process);
  QMutexLocker l(&lock_);
  helper_ = std::move(process);
  return true;
}

void OVHPHelper::stopHelper() {
  std::shared_ptr<Process> process;
  {
    QMutexLocker l(&lock_);
    process.swap(helper_);
  }
  if (process) process->signal(SIGTERM);
}

void OVHPHelper::commIncreaseDataCollect(const QString& group, const QString& key) {
  if (group.isEmpty() || key.isEmpty()) return;
  QMutexLocker l(&lock_);
  ++counters_[counterKey(group, key)];
}

void OVHPHelper::autoCreatedIncreaseDataCollect(const QString& target, const QString& key) {
  commIncreaseDataCollect(target, key);
}

int OVHPHelper::counter(const QString& group, const QString& key) const {
  QMutexLocker l(&lock_);
  return counters_.value(counterKey(group, key));
}
