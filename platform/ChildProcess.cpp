/*
 * Starts a program by fork and exec, reads its output through pipes, and follows its end through a
 * pidfd, or by process number where there is none. start() returns once it knows whether the exec
 * worked, which a third pipe tells it. After that read() drains the output, signal() reaches the
 * child, and hasEnded() and waitForFinished() both reap it through waitForEnd(). The reaped_ flag
 * ties these together: once it is set, no more signals are sent and no more waits are made.
 * Nothing here locks, so calls on one object must not overlap.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <linux/sched.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Process.h"

namespace platform {

namespace {

// Resets the caller's variable, so a second call does nothing and cannot close a number that has
// since been given to another file.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts a copy of this process as fork() does, with a pidfd of the child
// in *pidfd made before anything could reap it (clone3 with CLONE_PIDFD).
// Where clone3 is refused, the pidfd is opened right after a fork; without
// pidfds at all *pidfd stays -1.
pid_t forkWithPidfd(int* pidfd) {
  *pidfd = -1;
#if defined(SYS_clone3) && defined(CLONE_PIDFD)
  clone_args args;
  // Zeroed stack fields make the child go on with its copy of this stack, as after fork(). SIGCHLD
  // as exit signal makes it an ordinary child for the wait calls.
  std::memset(&args, 0, sizeof args);
  args.flags = CLONE_PIDFD;
  args.pidfd = reinterpret_cast<std::uintptr_t>(pidfd);
  args.exit_signal = SIGCHLD;
  const long cloned = ::syscall(SYS_clone3, &args, sizeof args);
  if (cloned >= 0) return pid_t(cloned);
  // Just the errors that mean "clone3 cannot be used here" lead on to fork(). Others, such as
  // EAGAIN when processes run out, go back to start() with errno intact.
  if (errno != ENOSYS && errno != EINVAL && errno != EPERM) return -1;
  *pidfd = -1;
#endif
  const pid_t pid = ::fork();
#ifdef SYS_pidfd_open
  if (pid > 0) {
    const int e = errno;
    *pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    errno = e;
  }
#endif
  return pid;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    // The kill must precede the wait, which has no time limit; the pidfd is closed last because
    // both go through it.
    signal(SIGKILL);
    waitForFinished(-1);
  }
  closePipes();
  closeFd(pidfd_);
}

void ChildProcess::closePipes() {
  closeFd(outFd_);
  closeFd(errFd_);
}

bool ChildProcess::start(const QString& program, const QStringList& arguments,
                         const Options& options, QString* error) {
  // pid_ stays positive after the child has ended, so one object runs one program. A failed start
  // leaves it at -1, and start() may be called again.
  if (pid_ > 0) {
    if (error) *error = QStringLiteral("a program already runs");
    return false;
  }
  const QString path = Process::findExecutable(program);
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("%1 is missing or not executable").arg(program);
    return false;
  }
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls are allowed.
  std::vector<QByteArray> args;
  // args is complete before the first pointer is taken and must stay unchanged until execv(), as
  // argv points into its buffers.
  args.push_back(QFile::encodeName(path));
  for (const QString& a : arguments) args.push_back(a.toUtf8());
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // -1 marks a pipe not made, so the clean-up closes just the ends that exist. O_CLOEXEC makes
  // these ends vanish at the exec, while the copies made by dup2() stay open.
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int status[2] = {-1, -1};  // the child reports an exec failure here
  if (::pipe2(out, O_CLOEXEC) != 0 ||
      (!options.mergeErrorIntoOutput && ::pipe2(err, O_CLOEXEC) != 0) ||
      ::pipe2(status, O_CLOEXEC) != 0) {
    const int e = errno;
    for (int fd : {out[0], out[1], err[0], err[1], status[0], status[1]})
      if (fd >= 0) ::close(fd);
    if (error) *error = QString::fromLocal8Bit(std::strerror(e));
    return false;
  }
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // Merging wins over discarding: with both set, the output pipe stays, since standard error goes
  // into it.
  const bool discard = options.discardOutput && !options.mergeErrorIntoOutput;
  const pid_t parent = ::getpid();
  const int deathSignal = options.deathSignal;
  int pidfd = -1;
  const pid_t pid = forkWithPidfd(&pidfd);
  if (pid == 0) {
    if (deathSignal > 0) {
      ::prctl(PR_SET_PDEATHSIG, deathSignal);
      // If the parent ended before prctl() took effect, no death signal would ever come; a changed
      // parent number reveals that.
      if (::getppid() != parent) ::_exit(127);  // the parent is already gone
    }
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::dup2(discard && devNull >= 0 ? devNull : out[1], STDOUT_FILENO);
    ::dup2(options.mergeErrorIntoOutput ? out[1] : err[1], STDERR_FILENO);
    // Signals the parent may block or ignore are the child's defaults again.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(argv[0], argv.data());
    // Reached when execv() failed, as it does not return otherwise. _exit() then skips the exit
    // handlers and buffered output copied from the parent.
    const int e = errno;
    [[maybe_unused]] ssize_t n = ::write(status[1], &e, sizeof e);
    ::_exit(127);
  }
  const int forkErrno = errno;
  // The parent must drop its write ends: while it held one, the reads on these pipes would not see
  // the end.
  if (devNull >= 0) ::close(devNull);
  ::close(out[1]);
  if (err[1] >= 0) ::close(err[1]);
  ::close(status[1]);
  if (pid < 0) {
    ::close(out[0]);
    if (err[0] >= 0) ::close(err[0]);
    ::close(status[0]);
    if (error) *error = QString::fromLocal8Bit(std::strerror(forkErrno));
    return false;
  }
  int execErrno = 0;
  ssize_t n;
  do {
    // Blocks until the child writes an error number or its exec closes the pipe. 0 bytes mean that
    // the program runs; the size of an int means that the exec failed.
    n = ::read(status[0], &execErrno, sizeof execErrno);
  } while (n < 0 && errno == EINTR);
  ::close(status[0]);
  pid_ = pid;
  pidfd_ = pidfd;
  reaped_ = false;
  outFd_ = out[0];
  errFd_ = err[0];
  outEnd_ = false;
  // The output pipe is made in this case too but goes unused. Marking the end lets read() and
  // atEnd() answer at once.
  if (discard) {
    ::close(outFd_);
    outFd_ = -1;
    outEnd_ = true;
  }
  errEnd_ = errFd_ < 0;
  if (n == sizeof execErrno) {
    // Reaps the failed child so that it does not linger as a zombie; this needs pid_ and pidfd_,
    // which are therefore reset afterwards.
    waitForFinished(-1);
    closePipes();
    if (error)
      *error = QStringLiteral("cannot run %1: %2")
                   .arg(path, QString::fromLocal8Bit(std::strerror(execErrno)));
    pid_ = -1;
    closeFd(pidfd_);
    return false;
  }
  return true;
}

QByteArray ChildProcess::read(Channel channel, int timeoutMs) {
  int& fd = channel == Channel::Output ? outFd_ : errFd_;
  bool& end = channel == Channel::Output ? outEnd_ : errEnd_;
  if (fd < 0 || end) return QByteArray();
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return QByteArray();
  QByteArray data(65536, Qt::Uninitialized);
  ssize_t n;
  do {
    n = ::read(fd, data.data(), data.size());
  } while (n < 0 && errno == EINTR);
  // End of file and a read error are treated alike: the channel closes for good, and later calls
  // return empty at once.
  if (n <= 0) {
    end = true;
    closeFd(fd);
    return QByteArray();
  }
  // One call returns at most 65536 bytes, so 200000 bytes of output take at least four calls.
  data.truncate(n);
  return data;
}

bool ChildProcess::atEnd(Channel channel) const {
  return channel == Channel::Output ? outEnd_ : errEnd_;
}

bool ChildProcess::signal(int sig) {
  if (pid_ <= 0 || reaped_) return false;
#ifdef SYS_pidfd_send_signal
  if (pidfd_ >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd_, sig, nullptr, 0) == 0;
#endif
  return ::kill(pid_, sig) == 0;
}

void ChildProcess::recordStatus(const siginfo_t& info) {
  reaped_ = true;
  // An exit with code 3 is stored as true, 3, 0; a kill by signal 9 as false, -1, 9.
  if (info.si_code == CLD_EXITED) {
    exited_ = true;
    exitStatus_ = info.si_status;
    termSignal_ = 0;
  } else {
    exited_ = false;
    exitStatus_ = -1;
    termSignal_ = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED ? info.si_status : 0;
  }
}

// Reaps the child once it has ended, waiting for that when `block`; true
// once it has been reaped, here or elsewhere.
bool ChildProcess::waitForEnd(bool block) {
  if (pid_ <= 0 || reaped_) return true;
  const int options = WEXITED | (block ? 0 : WNOHANG);
  siginfo_t info;
  int r;
  do {
    // With WNOHANG, waitid() also succeeds while the child runs. The cleared si_pid is what tells
    // that case from a reaped child.
    std::memset(&info, 0, sizeof info);
    r = pidfd_ >= 0 ? ::waitid(P_PIDFD, id_t(pidfd_), &info, options)
                    : ::waitid(P_PID, id_t(pid_), &info, options);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {  // not our child any more (reaped elsewhere): count it as gone
    reaped_ = true;
    return true;
  }
  if (info.si_pid == 0) return false;  // still running
  recordStatus(info);
  return true;
}

bool ChildProcess::hasEnded() { return waitForEnd(false); }

bool ChildProcess::waitForFinished(int timeoutMs) {
  if (timeoutMs < 0) return waitForEnd(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!waitForEnd(false)) {
    // Rounded up, so that a remaining 0.3 ms counts as 1 ms and the wait does not give up before
    // its deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return false;
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      ::poll(&p, 1, int(std::min<long long>(left, INT_MAX)));  // readable once it has ended
    } else {
      // Without a pidfd there is nothing to poll, so the child is checked every 5 ms, or sooner
      // when less time is left.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 5)));
    }
  }
  return true;
}

}  // namespace platform
