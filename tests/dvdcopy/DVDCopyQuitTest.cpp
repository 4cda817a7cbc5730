// Quitting the program while the DVD copy window's blank-disc check waits
// for a slow drive: the drive answers only as the process ends, after the
// program's own objects are gone, and the end is still clean.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "TestSupport.h"

namespace {

// A source folder for the window: a folder is burned to the disc, so the
// disc is checked first.
QString sourceFolder(const QString& work) {
  const QString folder = work + QStringLiteral("/Source/VIDEO_TS");
  QDir().mkpath(folder);
  return QFileInfo(folder).absolutePath();
}

}  // namespace

TEST(DVDCopyQuit, ADriveAnsweringAfterTheQuitTouchesNothingGone) {
  const QString work = testsupport::homeDir() + QStringLiteral("/quit-during-check");
  ASSERT_TRUE(QDir().mkpath(work));
  QProcess tool;
  tool.start(testsupport::binDir() + QStringLiteral("/dvdcopy-testtool"),
             {QStringLiteral("quit-during-check"), work, sourceFolder(work)});
  ASSERT_TRUE(tool.waitForStarted(10000));
  const bool ended = tool.waitForFinished(120000);
  if (!ended) tool.kill(), tool.waitForFinished(10000);
  const QByteArray out = tool.readAllStandardOutput();
  const QByteArray err = tool.readAllStandardError();
  SCOPED_TRACE(("stdout:\n" + out + "\nstderr (end):\n" + err.right(6000)).toStdString());
  ASSERT_TRUE(ended) << "the program did not end";
  EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << "it crashed";
  EXPECT_EQ(tool.exitCode(), 0);
  EXPECT_EQ(out, QByteArray("asked\nchecking\nquit\nanswered\n"));
  // The late answer started nothing: the blank disc is still blank.
  EXPECT_EQ(QFileInfo(work + QStringLiteral("/disc.iso")).size(), 0);
}
