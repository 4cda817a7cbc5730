/*
 * Holds processes by pidfd so that signals and end-of-life checks stay tied to one process, and
 * starts children under a chosen process number. The handle owns its descriptor: moving passes it
 * on, destruction closes it. The waiters, procStatField() and pendingSignals() work on bare
 * numbers through clone3 and /proc.
 */
#include "ProcessHandle.h"

#include "TestSupport.h"

#include <QList>
#include <QProcess>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <linux/sched.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ProcessHandle::ProcessHandle(qint64 pid, const std::function<bool(qint64)>& isIt) {
  if (pid <= 0) return;
  // Opened before the check: the other way round, the number could pass to another process in
  // between, and the handle would hold that one.
  const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
  if (fd < 0) return;
  if (isIt && !isIt(pid)) {
    ::close(int(fd));
    return;
  }
  fd_ = int(fd);
  pid_ = pid;
}

ProcessHandle ProcessHandle::adopt(int fd, qint64 pid) {
  ProcessHandle handle;
  handle.fd_ = fd;
  handle.pid_ = fd >= 0 ? pid : 0;
  return handle;
}

ProcessHandle::~ProcessHandle() {
  if (fd_ >= 0) ::close(fd_);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : fd_(other.fd_), pid_(other.pid_) {
  // An emptied source closes nothing when it is destroyed; otherwise the descriptor would be
  // closed twice.
  other.fd_ = -1;
  other.pid_ = 0;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    pid_ = other.pid_;
    other.fd_ = -1;
    other.pid_ = 0;
  }
  return *this;
}

bool ProcessHandle::signal(int sig) const {
  return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, sig, nullptr, 0) == 0;
}

bool ProcessHandle::hasEnded(int timeoutMs) const {
  if (fd_ < 0) return true;
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    // A pidfd becomes readable when its process ends, so 1 means ended and 0 means the time ran
    // out.
    const int r = ::poll(&p, 1, timeoutMs);
    if (r >= 0) return r > 0;
    if (errno != EINTR) return true;
  }
}

bool ProcessHandle::hasBeenReaped() const {
  if (fd_ < 0) return true;
  siginfo_t info;
  for (;;) {
    std::memset(&info, 0, sizeof info);
    // With WNOHANG a running child also gives 0, and WNOWAIT leaves a zombie for its owner to
    // reap.
    if (::waitid(P_PIDFD, id_t(fd_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return false;
    if (errno != EINTR) return true;  // ECHILD: reaped, or no child of ours
  }
}

bool signalChild(const QProcess& process, int sig) {
  const qint64 pid = process.processId();
  return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}

QByteArray procStatField(qint64 pid, int field) {
  const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
  // The command name in field 2 may itself hold spaces and parentheses, so the last ')' marks its
  // end.
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0 || field < 1) return {};
  if (field == 1) return stat.left(stat.indexOf(' '));
  if (field == 2) return stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1);
  // The text after ") " starts with field 3: field 22 is entry 19, and a field past the end comes
  // back empty.
  return stat.mid(close + 2).trimmed().split(' ').value(field - 3);
}

namespace {

// A child with the process number `wanted` (0 in the child, as fork()).
long cloneAt(pid_t wanted) {
  pid_t numbers[1] = {wanted};
  clone_args args;
  std::memset(&args, 0, sizeof args);
  args.exit_signal = SIGCHLD;
  args.set_tid = reinterpret_cast<uintptr_t>(numbers);
  // One entry sets the number in the innermost PID namespace only.
  args.set_tid_size = 1;
  return ::syscall(SYS_clone3, &args, sizeof args);
}

}  // namespace

pid_t startWaiterAt(pid_t wanted) {
  const long rc = cloneAt(wanted);
  if (rc == 0) {
    ::signal(SIGTERM, SIG_DFL);
    // The child must never return from here, or it would go on running the test program as a
    // second copy.
    for (;;) ::pause();
  }
  return pid_t(rc);
}

pid_t startSignalKeepingWaiterAt(pid_t wanted) {
  // Blocked before the child exists, so that it never runs unblocked.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const long rc = cloneAt(wanted);
  if (rc == 0) {
    for (;;) ::pause();
  }
  // Keeps the error of clone3 for the caller across the restoring of the mask.
  const int e = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = e;
  return pid_t(rc);
}

quint64 pendingSignals(qint64 pid) {
  // Both masks are hexadecimal and get merged: a pending SIGTERM (15) sets bit 14, which is
  // 0x4000.
  quint64 pending = 0;
  for (const QByteArray& line : readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
    if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
      pending |= line.mid(7).trimmed().toULongLong(nullptr, 16);
  return pending;
}

}  // namespace testsupport
