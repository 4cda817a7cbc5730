/*
 * Starts the tool on construction, gathers its standard output in one buffer that waitForLine()
 * and output() both extend, and kills it on destruction if it still runs.
 */
#pragma once
// The burnhollow test tool running one job in a process of its own, for the
// tests that kill it mid-job; its output lines are collected.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <csignal>

#include "ProcessHandle.h"
#include "TestSupport.h"

namespace dvdtest {

class BurnhollowToolRun {
 public:
  explicit BurnhollowToolRun(const QStringList& args) {
    process_.setProgram(testsupport::binDir() + QStringLiteral("/burnhollow-testtool"));
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
  }
  ~BurnhollowToolRun() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }
  BurnhollowToolRun(const BurnhollowToolRun&) = delete;
  BurnhollowToolRun& operator=(const BurnhollowToolRun&) = delete;

  qint64 pid() const { return process_.processId(); }
  // Searches everything read so far, so a line split between two reads is found, and so is one
  // that came before the call.
  bool waitForLine(const QByteArray& line, int timeoutMs = 60000) {
    return testsupport::waitFor(
        [&] {
          output_ += process_.readAllStandardOutput();
          return output_.split('\n').contains(line);
        },
        timeoutMs);
  }
  // Expects death by the signal: a tool that had already finished normally fails the CrashExit
  // check.
  void killHard() {
    testsupport::signalChild(process_, SIGKILL);
    ASSERT_TRUE(process_.waitForFinished(10000));
    EXPECT_EQ(process_.exitStatus(), QProcess::CrashExit);
  }
  QByteArray output() {
    output_ += process_.readAllStandardOutput();
    return output_;
  }

 private:
  QProcess process_;
  QByteArray output_;
};

}  // namespace dvdtest
