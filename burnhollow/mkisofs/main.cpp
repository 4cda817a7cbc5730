// mkisofs ARGS...
//
// The ISO tool of the DVD framework: runs genisoimage with the same
// arguments (and "-input-charset UTF-8", so names are taken as the UTF-8
// they are), its output and error output going straight through. The
// framework counts exit status 163 as success, so this tool exits 163 when
// genisoimage exited 0, and otherwise with genisoimage's own status (its
// 163 becomes 1, so a failure never reads as success; death by a signal
// becomes 128 + the signal's number). SIGTERM, SIGINT and SIGHUP are
// passed on to genisoimage until it has ended (never to a process that has
// its number after it); genisoimage dies with this tool
// (PR_SET_PDEATHSIG). It lives in lib/razodev, not in bin/, where it
// would stand in for Debian's mkisofs.
//
// RAZODEV_GENISOIMAGE names another program to run in place of genisoimage.

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kSuccessStatus = 163;
volatile sig_atomic_t gChild = 0;

void forward(int sig) {
  const int saved = errno;
  if (gChild > 0) ::kill(static_cast<pid_t>(gChild), sig);
  errno = saved;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tool = std::getenv("RAZODEV_GENISOIMAGE");
  if (!tool || !*tool) tool = "genisoimage";
  std::vector<char*> args;
  args.push_back(const_cast<char*>(tool));
  args.push_back(const_cast<char*>("-input-charset"));
  args.push_back(const_cast<char*>("UTF-8"));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);

  // The forwarded signals wait until the child's id is known.
  const int forwarded[] = {SIGTERM, SIGINT, SIGHUP};
  sigset_t block;
  sigset_t previous;
  sigemptyset(&block);
  for (int sig : forwarded) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &previous);
  struct sigaction sa {};
  sa.sa_handler = forward;
  sigemptyset(&sa.sa_mask);
  for (int sig : forwarded) sigaction(sig, &sa, nullptr);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "mkisofs: cannot start %s: %s\n", tool, std::strerror(errno));
    return 1;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : forwarded) sigaction(sig, &dfl, nullptr);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    execvp(tool, args.data());
    std::fprintf(stderr, "mkisofs: cannot run %s: %s\n", tool, std::strerror(errno));
    _exit(127);
  }
  gChild = pid;
  sigprocmask(SIG_SETMASK, &previous, nullptr);

  // Waits for the end without reaping: until the child is reaped its number
  // stays its own, so a signal passed on meanwhile reaches it or nobody.
  // The passing on stops before the reap; what comes later waits, blocked,
  // and goes with this process.
  siginfo_t info{};
  int ended;
  do {
    ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  } while (ended < 0 && errno == EINTR);
  sigprocmask(SIG_BLOCK, &block, nullptr);
  gChild = 0;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return 1;
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == 0) return kSuccessStatus;
    return code == kSuccessStatus ? 1 : code;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}
