// The mkisofs tool passes SIGTERM, SIGINT and SIGHUP on to genisoimage, and
// to nobody else: once genisoimage has been reaped, its number may name
// another process, which a late signal must not reach.
//
// The tool runs under ptrace, stopped at every system call. The moment
// genisoimage's number is free (the tool has reaped it), a process of this
// test takes it, and the tool gets a SIGTERM before it goes on.

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "BurnhollowTestSupport.h"
#include "MediaDVDCommon.h"
#include "ProcessHandle.h"
#include "TestSupport.h"

namespace {

// Reaps the traced tool should the test leave early (PTRACE_O_EXITKILL
// covers only the test's own end).
struct TracedTool {
  pid_t pid = -1;
  ~TracedTool() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);  // our own child, not reaped yet
      ::waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace

TEST(MkisofsTool, ASignalAfterGenisoimageWasReapedGoesToNoOtherProcess) {
  // A process number of our choosing needs a right: without it, a taken
  // number answers EPERM rather than EEXIST.
  if (testsupport::startSignalKeepingWaiterAt(::getpid()) < 0 && errno == EPERM)
    GTEST_SKIP() << "choosing a process number needs CAP_CHECKPOINT_RESTORE";

  const QString mkisofs = MediaDVDCommon::bundleResourcePath(QStringLiteral("mkisofs"));
  ASSERT_TRUE(QFileInfo(mkisofs).isExecutable()) << mkisofs.toStdString();
  const QString pidFile = testsupport::homeDir() + QStringLiteral("/geniso.pid");
  const QByteArray pidPath = QFile::encodeName(pidFile);
  const QString geniso = burnhollowtest::writeScript(
      QStringLiteral("quick-genisoimage"), "echo $$ > \"" + pidPath + ".tmp\"\nmv \"" + pidPath +
                                               ".tmp\" \"" + pidPath + "\"\nexit 0\n");
  testsupport::EnvGuard guard("RAZODEV_GENISOIMAGE");
  ::setenv("RAZODEV_GENISOIMAGE", QFile::encodeName(geniso).constData(), 1);

  // Made before the fork: the child only makes system calls.
  QByteArray program = QFile::encodeName(mkisofs);
  QByteArray option("-version");
  std::vector<char*> argv{program.data(), option.data(), nullptr};
  // A sanitized build checks for leaks at exit by tracing its own threads,
  // which cannot be done under our trace: the tool would abort instead of
  // ending with its own status.
  std::vector<QByteArray> env;
  QByteArray asan("ASAN_OPTIONS=");
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
      asan.append(*e + 13).append(':');
    else
      env.emplace_back(*e);
  }
  env.push_back(asan.append("detect_leaks=0"));
  std::vector<char*> envp;
  for (QByteArray& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  TracedTool tool;
  tool.pid = ::fork();
  ASSERT_GE(tool.pid, 0);
  if (tool.pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
    ::raise(SIGSTOP);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(tool.pid, &status, 0), tool.pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 126) {
    tool.pid = -1;
    GTEST_SKIP() << "no tracing allowed here";
  }
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_EQ(::ptrace(PTRACE_SETOPTIONS, tool.pid, nullptr,
                     PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL),
            0)
      << std::strerror(errno);

  pid_t genisoPid = 0;
  pid_t taker = -1;
  int resumeWith = 0;
  for (;;) {
    ASSERT_EQ(::ptrace(PTRACE_SYSCALL, tool.pid, nullptr, resumeWith), 0) << std::strerror(errno);
    resumeWith = 0;
    ASSERT_EQ(::waitpid(tool.pid, &status, 0), tool.pid);
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    ASSERT_TRUE(WIFSTOPPED(status));
    const int stop = WSTOPSIG(status);
    if (stop != (SIGTRAP | 0x80)) {
      // A signal on its way to the tool goes on; the stop at exec is no signal.
      if (status >> 16 == 0) resumeWith = stop;
      continue;
    }
    if (taker > 0) continue;
    if (genisoPid <= 0) genisoPid = pid_t(testsupport::readFile(pidFile).trimmed().toInt());
    if (genisoPid <= 0) continue;
    // Taken as soon as it is free: until the tool reaps genisoimage, its
    // zombie keeps the number (EEXIST).
    taker = testsupport::startSignalKeepingWaiterAt(genisoPid);
    if (taker < 0) {
      ASSERT_EQ(errno, EEXIST) << std::strerror(errno);
      continue;
    }
    ASSERT_EQ(taker, genisoPid);
    ASSERT_EQ(::kill(tool.pid, SIGTERM), 0);  // stopped, not reaped: still the tool
  }
  const pid_t ended = tool.pid;
  tool.pid = -1;
  ASSERT_GT(taker, 0) << "genisoimage " << genisoPid << " was not reaped while traced, or "
                      << "another process took its number first";
  const testsupport::ProcessHandle takerHandle(taker);  // our own child: safe
  const quint64 pending = testsupport::pendingSignals(taker);
  const bool takerEnded = takerHandle.hasEnded();
  takerHandle.signal(SIGKILL);
  ::waitpid(taker, nullptr, 0);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 163)
      << "tool " << ended << " ended with status " << status;
  EXPECT_FALSE(takerEnded);
  EXPECT_EQ(pending & (quint64(1) << (SIGTERM - 1)), 0u)
      << "the SIGTERM went on to the process that has genisoimage's number now";
}
