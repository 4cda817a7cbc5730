/*
 * Runs one external program at a time and hands its output to the caller line by line. start forks
 * and learns whether exec worked, finish reads until the output ends and collects the exit code,
 * and kill can end the tool from another thread. They share pid_, which is set, cleared and
 * signalled under mutex_, while finish does its long waits without the lock so that kill can get
 * in.
 */
#include "ToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string errnoText(int e) { return std::strerror(e); }

// Opens a file for the tool's standard input without blocking on a FIFO
// that has no writer yet; the descriptor is blocking again afterwards.
int openInput(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

ToolProcess::~ToolProcess() {
  // Without the kill, reap would wait until the tool ended by itself.
  kill();
  reap();
  closeFd(readFd_);
}

std::string ToolProcess::findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos)
    return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  const std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  // An empty part means the current folder, and <= lets one after a trailing colon count as well:
  // "/bin::/usr/bin" is searched as /bin, . and /usr/bin.
  while (from <= dirs.size()) {
    size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    const std::string dir = to > from ? dirs.substr(from, to - from) : std::string(".");
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    // Directories can pass access with X_OK too, so only regular files count.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    from = to + 1;
  }
  return {};
}

bool ToolProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                        const Options& options, std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  {
    std::lock_guard lock(mutex_);
    if (pid_ > 0) return fail("a tool already runs");
  }
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls are allowed.
  std::vector<std::string> args;
  args.push_back(program);
  args.insert(args.end(), arguments.begin(), arguments.end());
  // Holds pointers into args, so args must not change from here on.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // The '=' is part of the comparison, so an extra PATHS=x does not replace PATH.
    for (const std::string& extra : options.environment)
      if (extra.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int input = -1;
  int output = -1;
  int messages[2] = {-1, -1};
  int status[2] = {-1, -1};  // the child reports an exec failure here
  auto closeAll = [&] {
    for (int* fd : {&input, &output, &messages[0], &messages[1], &status[0], &status[1]})
      closeFd(*fd);
  };
  input = options.inputFile.empty() ? ::open("/dev/null", O_RDONLY | O_CLOEXEC)
                                    : openInput(options.inputFile);
  if (input < 0) {
    const int e = errno;
    closeAll();
    return fail("cannot read \"" + options.inputFile + "\": " + errnoText(e));
  }
  if (!options.outputFile.empty()) {
    output = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (output < 0) {
      const int e = errno;
      closeAll();
      return fail("cannot create \"" + options.outputFile + "\": " + errnoText(e));
    }
  }
  if (::pipe2(messages, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
    const int e = errno;
    closeAll();
    return fail(errnoText(e));
  }
  const char* cwd = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  const pid_t parent = ::getpid();

  // Held across the fork until pid_ is set, so kill() sees either no tool or one that already has
  // its process group.
  std::unique_lock lock(mutex_);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The tool gets a process group of its own, so that a stop reaches
    // whatever it starts, and dies with the thread that started it.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent is already gone
    ::dup2(input, STDIN_FILENO);
    ::dup2(output >= 0 ? output : messages[1], STDOUT_FILENO);
    ::dup2(messages[1], STDERR_FILENO);
    // Descriptors 0 to 2 are in place now; the status pipe moves to 3 so that everything above can
    // be closed in one go. If dup3 fails, the pipe stays where it is and the closing is left to
    // close-on-exec.
    int report = status[1];
    if (report != 3) report = ::dup3(status[1], 3, O_CLOEXEC) == 3 ? 3 : status[1];
    if (report == 3) ::syscall(SYS_close_range, 4u, ~0u, 0u);
    if (cwd && ::chdir(cwd) != 0) {
      const int e = errno;
      [[maybe_unused]] ssize_t n = ::write(report, &e, sizeof e);
      ::_exit(127);
    }
    // The signal mask and ignored signals survive exec, so the tool would otherwise inherit the
    // caller's.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    const int e = errno;
    [[maybe_unused]] ssize_t n = ::write(report, &e, sizeof e);
    ::_exit(127);
  }
  // Saved before the calls below can overwrite errno.
  const int forkErrno = errno;
  if (pid > 0) {
    ::setpgid(pid, pid);  // either side may win; both ask for the same
    pid_ = pid;
    signal_ = 0;
  }
  lock.unlock();
  closeFd(input);
  closeFd(output);
  // The parent must drop its write ends: a reader sees the end of a pipe only when no writer is
  // left.
  closeFd(messages[1]);
  closeFd(status[1]);
  if (pid < 0) {
    closeAll();
    return fail("cannot start " + program + ": " + errnoText(forkErrno));
  }
  int execErrno = 0;
  ssize_t n;
  do {
    // Blocks until exec succeeds, which closes the child's end and gives n = 0, or until the child
    // writes the errno of a failed chdir or exec.
    n = ::read(status[0], &execErrno, sizeof execErrno);
  } while (n < 0 && errno == EINTR);
  closeFd(status[0]);
  readFd_ = messages[0];
  if (n == sizeof execErrno) {
    reap();
    closeFd(readFd_);
    return fail("cannot run " + program + ": " + errnoText(execErrno));
  }
  return true;
}

int ToolProcess::finish(const std::function<void(const std::string&)>& onLine) {
  std::string pending;
  char buffer[8192];
  while (readFd_ >= 0) {
    pollfd p{readFd_, POLLIN, 0};
    const int r = ::poll(&p, 1, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      // A carriage return ends a line too, so progress rewritten in place arrives piece by piece;
      // the empty piece between CR and LF is dropped. Text past 4096 bytes of a line is discarded.
      if (c == '\n' || c == '\r') {
        if (!pending.empty() && onLine) onLine(pending);
        pending.clear();
      } else if (pending.size() < 4096) {
        pending += c;
      }
    }
  }
  if (!pending.empty() && onLine) onLine(pending);
  closeFd(readFd_);
  // Stays -1 when a signal ended the tool; signal_ then holds its number.
  int code = -1;
  pid_t pid;
  {
    std::lock_guard lock(mutex_);
    pid = pid_;
  }
  if (pid <= 0) return -1;
  // Waits without reaping, so that kill() never signals a reused id.
  siginfo_t info{};
  while (::waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  // Whatever the tool left running in its group goes with it; the group's
  // id cannot be reused while the tool is not reaped.
  ::kill(-pid, SIGKILL);
  int status = 0;
  {
    // Reaping and clearing pid_ share one lock, so kill() cannot meet an id the system has given
    // away. The wait is short, as the tool has already ended.
    std::lock_guard lock(mutex_);
    pid_t r;
    do {
      r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    pid_ = -1;
    if (r == pid) {
      if (WIFEXITED(status)) code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
    }
  }
  return code;
}

void ToolProcess::kill() {
  std::lock_guard lock(mutex_);
  // With pid_ at -1 the calls below would signal process 1 and then every process the caller may
  // signal.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

void ToolProcess::reap() {
  // The lock is held while waiting and shuts kill() out, so the tool must have been killed before
  // or be ending anyway, as after a failed exec.
  std::lock_guard lock(mutex_);
  if (pid_ <= 0) return;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}
