#include "OVHPHelper.h"

#include "ProcessHandle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The state letter of a process ('R', 'S', 'Z', ...); 0 when the number is free.
char processState(pid_t pid) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = file.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close > 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

// Waits until the process has ended and its number is free again. A helper
// whose parent ended is handed to this process (made a reaper below), which
// then collects it.
bool waitUntilGone(pid_t pid, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (processState(pid) == 0) return true;
    if (processState(pid) == 'Z') ::waitpid(pid, nullptr, WNOHANG);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  return processState(pid) == 0;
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
  ASSERT_NE(processState(pid), 0);
  // Held while it runs: the wait below reaps it should it end early.
  const testsupport::ProcessHandle running(pid);

  // The helper hears of the end on its channel and decides itself; the
  // client lets go of it and signals nothing.
  helper.stopHelper();
  EXPECT_EQ(helper.helperProcessId(), 0);
  EXPECT_FALSE(waitUntilGone(pid, 1000)) << "the helper was ended by the client";
  running.signal(SIGKILL);
  EXPECT_TRUE(waitUntilGone(pid, 10000));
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
  ASSERT_TRUE(waitUntilGone(pid, 10000)) << "the helper did not end";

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
