/*
 * Runs real programs through Process::run and checks the Result that comes back, then checks how
 * findExecutable resolves names. The cases keep apart the ways a run can go wrong: a program that
 * ran and returned a nonzero code leaves errorText empty, while one that never started, ran out of
 * time or died by a signal fills it. The programs come from the system, so printf, ls, cat, sleep
 * and python3 must be on PATH.
 */
#include "Process.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

using platform::Process;

TEST(Process, CapturesOutputExitCodeAndPassesArgumentsVerbatim) {
  // Arguments with spaces and shell characters reach the program untouched.
  Process::Result r = Process::run("printf", {"%s|", "a b", "$HOME", "*", "; rm -rf x"});
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.exitCode, 0);
  // printf reuses its format until the arguments run out, so "%s|" with four arguments prints four
  // pieces, each closed by a bar.
  EXPECT_EQ(r.standardOutput, QByteArray("a b|$HOME|*|; rm -rf x|"));
  EXPECT_TRUE(r.errorText.isEmpty());

  r = Process::run("ls", {"/razodev-no-such-folder"});
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.succeeded());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(r.standardError.isEmpty());
  EXPECT_TRUE(r.standardOutput.isEmpty());
  EXPECT_TRUE(r.errorText.isEmpty());  // it ran; the exit code tells the rest

  // cat writes back while it is still reading: if all 1048576 bytes were sent before any output
  // was read, both sides would block on full pipes.
  QByteArray big(1 << 20, 'x');  // more than a pipe buffer in both directions
  r = Process::run("cat", {}, 30000, big);
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.standardOutput, big);
}

TEST(Process, TimeoutKillsTheProgram) {
  QElapsedTimer clock;
  clock.start();
  const Process::Result r = Process::run("sleep", {"20"}, 300);
  // The limit is 300 ms and the sleep 20 s; 5 s allows for a slow machine yet still proves the
  // sleep was cut short.
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.succeeded());
  EXPECT_TRUE(r.errorText.contains("sleep")) << r.errorText.toStdString();
}

TEST(Process, MissingProgramAndCrashAreReported) {
  Process::Result r = Process::run("razodev-no-such-program", {});
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.succeeded());
  EXPECT_TRUE(r.errorText.contains("razodev-no-such-program")) << r.errorText.toStdString();

  r = Process::run(testsupport::homeDir() + "/missing/tool", {});
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.errorText.isEmpty());

  // SIGKILL cannot be caught, so the program surely ends by a signal after it has started.
  r = Process::run("python3", {"-c", "import os, signal; os.kill(os.getpid(), signal.SIGKILL)"});
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.crashed);
  EXPECT_FALSE(r.succeeded());
  EXPECT_FALSE(r.errorText.isEmpty());
}

TEST(Process, FindExecutableSearchesPath) {
  const QString dir = testsupport::homeDir() + "/pathbin";
  ASSERT_TRUE(testsupport::writeFile(dir + "/razodev-tool", "#!/bin/sh\necho tool\n"));
  ASSERT_TRUE(testsupport::writeFile(dir + "/razodev-plain", "not executable\n"));
  QFile::setPermissions(dir + "/razodev-tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // PATH belongs to the whole test process, so the lookups and the run come first and it is put
  // back before their results are checked.
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(dir) + ":" + oldPath);
  const QString tool = Process::findExecutable("razodev-tool");
  const QString plain = Process::findExecutable("razodev-plain");
  const Process::Result r = Process::run("razodev-tool", {});
  qputenv("PATH", oldPath);

  EXPECT_EQ(tool, dir + "/razodev-tool");
  EXPECT_TRUE(plain.isEmpty());
  EXPECT_EQ(r.standardOutput, QByteArray("tool\n"));
  EXPECT_TRUE(Process::findExecutable("razodev-tool").isEmpty());  // PATH restored

  const QString ls = Process::findExecutable("ls");
  EXPECT_TRUE(QFileInfo(ls).isAbsolute() && QFileInfo(ls).isExecutable()) << ls.toStdString();
  // A full path to an executable comes back unchanged; one without the execute bit gives an empty
  // string, as in the search by name.
  EXPECT_EQ(Process::findExecutable(ls), ls);
  EXPECT_TRUE(Process::findExecutable(dir + "/razodev-plain").isEmpty());
  EXPECT_TRUE(Process::findExecutable("").isEmpty());
}
