// The hanging programs a test holds are ended at its end, and nothing else:
// a hung program that has ended meanwhile was reaped elsewhere, and its
// number may already name another process (another test's tool), even one
// started within the same hundredth of a second.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "DVDCopyTestEnv.h"
#include "ProcessHandle.h"
#include "TestSupport.h"

TEST(HangProgram, EndsItsHungProgramsButNotALaterHolderOfTheNumberOfOne) {
  QProcess stays;  // hung until the end
  pid_t taker = -1;
  {
    dvdtest::HangProgram hang(QStringLiteral("sleep"));
    qint64 hung = 0;
    {
      QProcess ended;  // hung, then killed and reaped before the end
      ended.start(QStringLiteral("sleep"), {QStringLiteral("600")});
      ASSERT_TRUE(ended.waitForStarted());
      hung = hang.waitForHangingProcess();
      ASSERT_EQ(hung, ended.processId());
      ended.kill();
      ASSERT_TRUE(ended.waitForFinished(10000));
    }
    taker = testsupport::startWaiterAt(pid_t(hung));
    if (taker < 0 && errno == EPERM)
      GTEST_SKIP() << "choosing a process number needs CAP_CHECKPOINT_RESTORE";
    ASSERT_EQ(taker, hung) << std::strerror(errno);

    stays.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(stays.waitForStarted());
    ASSERT_TRUE(testsupport::waitFor([&] { return hang.hungCount() == 2; }, 30000));
  }
  EXPECT_TRUE(stays.waitForFinished(10000)) << "the hung program was left running";
  EXPECT_EQ(stays.exitStatus(), QProcess::CrashExit);

  // A kill sent to it went out before the hung program's, which has ended;
  // a moment more lets it take effect.
  int status = 0;
  const bool ended =
      testsupport::waitFor([&] { return ::waitpid(taker, &status, WNOHANG) == taker; }, 1000);
  EXPECT_FALSE(ended) << "the process that got the number was signalled ("
                      << (WIFSIGNALED(status) ? WTERMSIG(status) : -1) << ")";
  if (!ended) {  // this process's own child, not reaped yet: its number is still its
    ::kill(taker, SIGKILL);
    ::waitpid(taker, &status, 0);
  }
}
