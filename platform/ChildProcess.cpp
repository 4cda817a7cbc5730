#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Process.h"

namespace platform {

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    waitForFinished(-1);
  }
  closePipes();
}

void ChildProcess::closePipes() {
  closeFd(outFd_);
  closeFd(errFd_);
}

bool ChildProcess::start(const QString& program, const QStringList& arguments,
                         const Options& options, QString* error) {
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
  args.push_back(QFile::encodeName(path));
  for (const QString& a : arguments) args.push_back(a.toUtf8());
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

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
  const bool discard = options.discardOutput && !options.mergeErrorIntoOutput;
  const pid_t parent = ::getpid();
  const int deathSignal = options.deathSignal;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (deathSignal > 0) {
      ::prctl(PR_SET_PDEATHSIG, deathSignal);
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
    const int e = errno;
    [[maybe_unused]] ssize_t n = ::write(status[1], &e, sizeof e);
    ::_exit(127);
  }
  const int forkErrno = errno;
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
    n = ::read(status[0], &execErrno, sizeof execErrno);
  } while (n < 0 && errno == EINTR);
  ::close(status[0]);
  pid_ = pid;
  reaped_ = false;
  outFd_ = out[0];
  errFd_ = err[0];
  outEnd_ = false;
  if (discard) {
    ::close(outFd_);
    outFd_ = -1;
    outEnd_ = true;
  }
  errEnd_ = errFd_ < 0;
  if (n == sizeof execErrno) {
    waitForFinished(-1);
    closePipes();
    if (error)
      *error = QStringLiteral("cannot run %1: %2")
                   .arg(path, QString::fromLocal8Bit(std::strerror(execErrno)));
    pid_ = -1;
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
  if (n <= 0) {
    end = true;
    closeFd(fd);
    return QByteArray();
  }
  data.truncate(n);
  return data;
}

bool ChildProcess::atEnd(Channel channel) const {
  return channel == Channel::Output ? outEnd_ : errEnd_;
}

bool ChildProcess::signal(int sig) {
  if (pid_ <= 0 || reaped_) return false;
  return ::kill(pid_, sig) == 0;
}

void ChildProcess::recordStatus(int status) {
  reaped_ = true;
  if (WIFEXITED(status)) {
    exited_ = true;
    exitStatus_ = WEXITSTATUS(status);
    termSignal_ = 0;
  } else {
    exited_ = false;
    exitStatus_ = -1;
    termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
}

bool ChildProcess::hasEnded() {
  if (pid_ <= 0) return true;
  if (reaped_) return true;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    recordStatus(status);
    return true;
  }
  if (r < 0) {  // not our child any more (reaped elsewhere): count it as gone
    reaped_ = true;
    return true;
  }
  return false;
}

bool ChildProcess::waitForFinished(int timeoutMs) {
  if (pid_ <= 0 || reaped_) return true;
  if (timeoutMs < 0) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid_)
      recordStatus(status);
    else
      reaped_ = true;
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!hasEnded()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace platform
