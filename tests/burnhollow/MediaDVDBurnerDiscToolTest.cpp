/*
 * Puts a script in place of the external disc tool and checks how recordDVDVersion runs it: with
 * the mount path as one unchanged argument, and no longer than the set time limit. Both tests
 * insert a disc into a fake drive, select that drive with initCDRom and let the script leave a
 * trace in a file. The tool path and the limit are static and outlive the burner, so a test puts
 * back what it set.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "BurnhollowTestSupport.h"
#include "MediaDVDBurner.h"
#include "TestSupport.h"

using burnhollowtest::FakeDrives;

// The disc tool gets the mount path as one argument: a disc whose name
// holds shell syntax runs nothing.
TEST(MediaDVDBurner, DiscToolRunsWithoutAShell) {
  FakeDrives fake;
  const QString work = testsupport::homeDir() + QStringLiteral("/work");
  QDir().mkpath(work);
  // The touch commands in the disc's name use relative paths, so a shell would create their files
  // here, where the checks below look.
  QDir::setCurrent(work);
  const QString disc =
      testsupport::homeDir() + QStringLiteral("/disc $(touch pwned) `touch pwned2`");
  QDir().mkpath(disc + QStringLiteral("/VIDEO_TS"));
  fake.drives->addDrive(QStringLiteral("fake0"));
  ASSERT_TRUE(fake.drives->insertDisc(QStringLiteral("fake0"), disc));
  const QString args = testsupport::homeDir() + QStringLiteral("/args");
  // Writes one line per argument: a path split at its spaces would give several lines and fail the
  // comparison below.
  MediaDVDBurner::setSablemarkPath(burnhollowtest::writeScript(
      QStringLiteral("tool"),
      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + QFile::encodeName(args) + "\"\n"));
  MediaDVDBurner burner;
  burner.initCDRom(0);
  burner.recordDVDVersion();
  MediaDVDBurner::setSablemarkPath(QString());
  EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/pwned")));
  EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/pwned2")));
  EXPECT_EQ(QString::fromUtf8(testsupport::readFile(args)), disc + QLatin1Char('\n'));
}

// A disc tool that hangs is killed at the time limit.
TEST(MediaDVDBurner, DiscToolPastItsLimitIsKilled) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  ASSERT_TRUE(fake.drives->insertDisc(QStringLiteral("fake0"), testsupport::homeDir()));
  const QString pidFile = testsupport::homeDir() + QStringLiteral("/tool.pid");
  // exec keeps the process number, so the one written by the shell is also the sleep's.
  MediaDVDBurner::setSablemarkPath(burnhollowtest::writeScript(
      QStringLiteral("hang"), "echo $$ > \"" + QFile::encodeName(pidFile) + "\"\nexec sleep 60\n"));
  MediaDVDBurner::setSablemarkTimeLimitMs(500);
  MediaDVDBurner burner;
  burner.initCDRom(0);
  QElapsedTimer t;
  t.start();
  burner.recordDVDVersion();
  MediaDVDBurner::setSablemarkPath(QString());
  MediaDVDBurner::setSablemarkTimeLimitMs(0);
  EXPECT_LT(t.elapsed(), 5000);
  const qint64 pid = testsupport::readFile(pidFile).trimmed().toLongLong();
  ASSERT_GT(pid, 0);
  // Its number may name another process by now: what is asked is whether a
  // child of this process still runs the tool's sleep.
  bool sleeps = false;
  const QByteArray self = QByteArray::number(::getpid());
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 candidate = entry.toLongLong(&number);
    if (!number) continue;
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(candidate));
    // The name in parentheses may itself hold spaces or parentheses, so fields are counted from
    // the last one: "12 (sleep) S 7" leaves "S 7", the state and then the parent.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) continue;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    sleeps = sleeps || (stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1) == "sleep" &&
                        fields.value(0) != "Z" && fields.value(1) == self);
  }
  EXPECT_FALSE(sleeps) << "the tool " << pid << " still runs";
}
