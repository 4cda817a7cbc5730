#include "OVHPHelper.h"

#include "ProcessHandle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The started helper, held by a pidfd: the client's child, reaped by the
// client's watcher once it ends, after which its number may go to any
// process. Taken while the client still reports it running, which it does
// only until the watcher reaps it.
testsupport::ProcessHandle holdHelper(pid_t pid) {
  return testsupport::ProcessHandle(
      pid, [](qint64 p) { return OVHPHelper::share().helperProcessId() == p; });
}

// A helper stand-in: a script that runs for `seconds` and ignores its arguments.
QString helperScript(const QString& name, const char* seconds) {
  const QString path = testsupport::homeDir() + QLatin1Char('/') + name;
  if (!testsupport::writeFile(path, QByteArray("#!/bin/sh\nexec sleep ") + seconds + "\n"))
    return {};
  QFile::setPermissions(path,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

struct ReaperScope {
  ReaperScope() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~ReaperScope() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    OVHPHelper::share().setHelperProgramPath(QString());
  }
};

}  // namespace

TEST(OVHPHelper, StopLeavesTheQuitToTheHelper) {
  ReaperScope scope;
  OVHPHelper& helper = OVHPHelper::share();
  const QString program = helperScript("long-helper", "30");
  ASSERT_FALSE(program.isEmpty());
  helper.setHelperProgramPath(program);
  ASSERT_TRUE(helper.startHelper());
  const pid_t pid = pid_t(helper.helperProcessId());
  ASSERT_GT(pid, 0);
  const testsupport::ProcessHandle running = holdHelper(pid);
  ASSERT_TRUE(running.isValid());

  // The helper hears of the end on its channel and decides itself; the
  // client lets go of it and signals nothing.
  helper.stopHelper();
  EXPECT_EQ(helper.helperProcessId(), 0);
  EXPECT_FALSE(running.hasEnded(1000)) << "the helper was ended by the client";
  running.signal(SIGKILL);
  EXPECT_TRUE(running.hasEnded(10000));
}

TEST(OVHPHelper, StopAfterTheHelperEndedSignalsNoOtherProcess) {
  ReaperScope scope;
  OVHPHelper& helper = OVHPHelper::share();
  const QString program = helperScript("short-helper", "0.3");
  ASSERT_FALSE(program.isEmpty());
  helper.setHelperProgramPath(program);
  ASSERT_TRUE(helper.startHelper());
  const pid_t pid = pid_t(helper.helperProcessId());
  ASSERT_GT(pid, 0);
  const testsupport::ProcessHandle running = holdHelper(pid);
  ASSERT_TRUE(running.hasEnded(10000)) << "the helper did not end";
  // The client counts it ended only once its watcher has reaped it: the
  // number is free from then on.
  ASSERT_TRUE(testsupport::waitFor([&] { return helper.helperProcessId() == 0; }, 10000));

  // An unrelated program now has the ended helper's number.
  const pid_t other = testsupport::startWaiterAt(pid);
  if (other < 0 && errno == EPERM)
    GTEST_SKIP() << "choosing a process number needs CAP_CHECKPOINT_RESTORE";
  ASSERT_EQ(other, pid) << std::strerror(errno);

  helper.stopHelper();
  QThread::msleep(300);
  int status = 0;
  const pid_t ended = ::waitpid(other, &status, WNOHANG);
  EXPECT_EQ(ended, 0) << "the unrelated process was signalled ("
                      << (WIFSIGNALED(status) ? WTERMSIG(status) : -1) << ")";
  if (ended == 0) {
    ::kill(other, SIGKILL);
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
}

TEST(OVHPHelper, AMissingProgramIsNotStarted) {
  ReaperScope scope;
  OVHPHelper& helper = OVHPHelper::share();
  helper.setHelperProgramPath(testsupport::homeDir() + "/no-such-helper");
  EXPECT_FALSE(helper.startHelper());
  EXPECT_EQ(helper.helperProcessId(), 0);
  helper.stopHelper();  // nothing to stop
}
