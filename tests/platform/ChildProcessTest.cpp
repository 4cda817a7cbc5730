#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

#include "ChildProcess.h"
#include "ProcessHandle.h"
#include "TestSupport.h"

using platform::ChildProcess;

namespace {

QByteArray readAll(ChildProcess& child, ChildProcess::Channel channel) {
  QByteArray data;
  while (!child.atEnd(channel)) data += child.read(channel, 5000);
  return data;
}

}  // namespace

TEST(ChildProcess, OutputStatusAndSignals) {
  {
    ChildProcess child;
    ASSERT_TRUE(
        child.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("echo \"$1\"; echo err >&2; exit 3"),
                     QStringLiteral("sh"), QStringLiteral("a \"$(b)\" ü")}));
    EXPECT_EQ(readAll(child, ChildProcess::Channel::Output), "a \"$(b)\" \xc3\xbc\n");
    EXPECT_EQ(readAll(child, ChildProcess::Channel::Error), "err\n");
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_TRUE(child.exitedNormally());
    EXPECT_EQ(child.exitStatus(), 3);
  }
  {
    ChildProcess child;
    ChildProcess::Options options;
    options.mergeErrorIntoOutput = true;
    ASSERT_TRUE(child.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("echo 1; echo 2 >&2; exec sleep 30")}, options));
    EXPECT_FALSE(child.waitForFinished(100));
    ASSERT_TRUE(child.signal(SIGTERM));
    EXPECT_EQ(readAll(child, ChildProcess::Channel::Output), "1\n2\n");
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_FALSE(child.exitedNormally());
    EXPECT_EQ(child.termSignal(), SIGTERM);
  }
  ChildProcess missing;
  QString error;
  EXPECT_FALSE(
      missing.start(testsupport::homeDir() + QStringLiteral("/no-such-program"), {}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(missing.pid(), -1);
}

TEST(ChildProcess, DestroyedWhileTheChildRunsKillsAndReapsIt) {
  auto child = std::make_unique<ChildProcess>();
  ASSERT_TRUE(child->start(QStringLiteral("sleep"), {QStringLiteral("600")}));
  // Not reaped yet: the number is still the child's.
  const testsupport::ProcessHandle running(child->pid());
  ASSERT_TRUE(running.isValid());
  ASSERT_FALSE(running.hasEnded());
  child.reset();
  EXPECT_TRUE(running.hasEnded());
  EXPECT_TRUE(running.hasBeenReaped());
}

// A child that someone else reaped (here the test, by the child's number
// while it still named it) frees its number for the next process. Whatever
// the ChildProcess is asked then, that process is neither signalled nor
// reaped, and the ChildProcess counts its own child as ended.
TEST(ChildProcess, ReapedElsewhereNothingReachesTheNextHolderOfItsNumber) {
  enum class Ask { Signal, HasEnded, WaitWithLimit, WaitForEver, Destroy };
  const struct Case {
    const char* name;
    Ask ask;
  } cases[] = {
      {"signal", Ask::Signal},
      {"hasEnded", Ask::HasEnded},
      {"waitForFinished(100)", Ask::WaitWithLimit},
      {"waitForFinished(-1)", Ask::WaitForEver},
      {"destroyed", Ask::Destroy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = std::make_unique<ChildProcess>();
    ASSERT_TRUE(child->start(QStringLiteral("sleep"), {QStringLiteral("600")}));
    const pid_t pid = child->pid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    const pid_t taker = testsupport::startSignalKeepingWaiterAt(pid);
    if (taker < 0 && errno == EPERM)
      GTEST_SKIP() << "choosing a process number needs CAP_CHECKPOINT_RESTORE";
    ASSERT_EQ(taker, pid) << std::strerror(errno);
    const testsupport::ProcessHandle takerHandle(taker);

    // Asked on a thread of its own: a wait for the number's new holder would
    // last as long as that one runs.
    std::atomic<bool> answered{false};
    bool answer = false;
    std::thread asking([&] {
      switch (c.ask) {
        case Ask::Signal:
          answer = !child->signal(SIGTERM);
          break;
        case Ask::HasEnded:
          answer = child->hasEnded();
          break;
        case Ask::WaitWithLimit:
          answer = child->waitForFinished(100);
          break;
        case Ask::WaitForEver:
          answer = child->waitForFinished(-1);
          break;
        case Ask::Destroy:
          child.reset();
          answer = true;
          break;
      }
      answered = true;
    });
    const bool returned = testsupport::waitFor([&] { return answered.load(); }, 30000);
    EXPECT_TRUE(returned) << "waited for the process that has the number now";
    // Read while the new holder is still this test's unreaped child, so that
    // its number names it.
    const bool reaped = takerHandle.hasBeenReaped();
    const bool ended = takerHandle.hasEnded();
    const quint64 pending = reaped ? 0 : testsupport::pendingSignals(taker);
    takerHandle.signal(SIGKILL);
    asking.join();
    if (!takerHandle.hasBeenReaped()) ::waitpid(taker, nullptr, 0);
    EXPECT_TRUE(answer) << "the child taken for running, or a signal sent";
    EXPECT_FALSE(reaped) << "the process that has the number now was reaped";
    EXPECT_FALSE(ended) << "the process that has the number now has ended";
    EXPECT_EQ(pending, 0u) << "the process that has the number now was signalled";
    child.reset();
  }
}
