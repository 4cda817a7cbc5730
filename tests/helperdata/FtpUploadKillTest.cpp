// The helper killed (SIGKILL) in the middle of an attached-file FTP upload:
// the task file still holds the task, and the next run resumes with APPE
// from the server's size so the remote file ends byte-identical.

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>

#include "FtpServerFixture.h"
#include "ProcessHandle.h"

using testsupport::FtpServerFixture;

namespace {

const QString kChild = QStringLiteral(RAZODEV_BIN_DIR "/zivezoz-data-ftpchild");

void startChild(QProcess& child, const QStringList& args) {
  child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  child.start(kChild, args);
  ASSERT_TRUE(child.waitForStarted(30000));
}

// Waits for a "progress" line at or beyond bytes.
bool waitForProgress(QProcess& child, qint64 bytes) {
  const QDeadlineTimer deadline(120000);
  while (!deadline.hasExpired() && child.state() == QProcess::Running) {
    if (!child.canReadLine() && !child.waitForReadyRead(1000)) continue;
    while (child.canReadLine()) {
      const QByteArray line = child.readLine().trimmed();
      if (line.startsWith("progress ") && line.mid(9).toLongLong() >= bytes) return true;
    }
  }
  return false;
}

}  // namespace

TEST(FtpUploadKill, KilledMidUploadResumesWithAppendToAnIdenticalFile) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  QTemporaryDir dir;
  QByteArray bytes(4 * 1024 * 1024 + 77, Qt::Uninitialized);
  QRandomGenerator generator(17);
  for (char& c : bytes) c = static_cast<char>(generator.generate() & 0xff);
  const QString local = dir.filePath(QStringLiteral("attached.bin"));
  {
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  const QString taskFile = dir.filePath(QStringLiteral("res-upload-tasks-data.dat"));
  const QStringList account{taskFile, server.host(), server.user(), server.password()};

  // The server stops reading after 1 MiB, so the child is surely mid-upload.
  server.stallUploadsAfter(1024 * 1024);
  QProcess first;
  startChild(first, account + QStringList{"add", local, "reports/7"});
  ASSERT_TRUE(waitForProgress(first, 1024 * 1024));
  testsupport::signalChild(first, SIGKILL);
  ASSERT_TRUE(first.waitForFinished(30000));
  EXPECT_TRUE(QFile::exists(taskFile));
  const qint64 held = QFileInfo(server.pathOf("reports/7/attached.bin")).size();
  EXPECT_GT(held, 0);
  EXPECT_LT(held, bytes.size());

  server.clearFaults();
  QProcess second;
  startChild(second, account + QStringList{"continue"});
  ASSERT_TRUE(second.waitForFinished(120000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(server.bytesOf(QStringLiteral("reports/7/attached.bin")), bytes);
  EXPECT_EQ(server.commandsNamed("APPE"),
            QStringList{QStringLiteral("APPE /reports/7/attached.bin")});
  EXPECT_FALSE(QFile::exists(taskFile));
}
