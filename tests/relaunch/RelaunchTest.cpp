#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUuid>

#include "SingleInstance.h"
#include "TestSupport.h"

namespace {

using platform::SingleInstance;

QString tool() { return testsupport::binDir() + QStringLiteral("/relaunch"); }
QString testApp() { return testsupport::binDir() + QStringLiteral("/relaunch-testapp"); }

bool copyExecutable(const QString& from, const QString& to, const QByteArray& tail = {}) {
  QByteArray bytes = testsupport::readFile(from);
  if (bytes.isEmpty()) return false;
  bytes += tail;  // an executable with bytes after its end still runs
  if (!testsupport::writeFile(to, bytes)) return false;
  return QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ExeGroup);
}

// One update's worth of files: the installed application, a staging folder
// with the new copy, and the marker the application writes when started.
class RelaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = testsupport::homeDir() + QStringLiteral("/relaunch-") + QString::fromUtf8(info->name());
    QDir(root_).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root_ + QStringLiteral("/Applications")));
    ASSERT_TRUE(QFileInfo(tool()).isExecutable()) << tool().toStdString();
    ASSERT_TRUE(copyExecutable(testApp(), appPath()));
    oldBytes_ = testsupport::readFile(appPath());
    bundleID_ =
        QStringLiteral("com.zadovizo.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  }

  QString appPath() const { return root_ + QStringLiteral("/Applications/razodev"); }
  QString stagingFolder() const { return root_ + QStringLiteral("/staging"); }
  QString stagedPath() const { return stagingFolder() + QStringLiteral("/razodev"); }
  QString markerPath() const { return root_ + QStringLiteral("/started.txt"); }

  // Stages a new copy of the application (different bytes, same program).
  void stage(const QString& folder = QString()) {
    const QString dir = folder.isEmpty() ? stagingFolder() : folder;
    ASSERT_TRUE(
        copyExecutable(testApp(), dir + QStringLiteral("/razodev"), QByteArray("new version")));
    newBytes_ = testsupport::readFile(dir + QStringLiteral("/razodev"));
    ASSERT_NE(newBytes_, oldBytes_);
  }

  void start(QProcess& p, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RELAUNCH_TEST_MARKER"), markerPath());
    p.setProcessEnvironment(env);
    p.start(tool(), args);
    ASSERT_TRUE(p.waitForStarted(10000));
  }
  // Runs the tool to its end; its log is what it wrote to standard error.
  int run(const QStringList& args, QString* log = nullptr, int timeoutMs = 20000) {
    QProcess p;
    start(p, args);
    if (!p.waitForFinished(timeoutMs)) {
      p.kill();
      p.waitForFinished();
      return -1000;
    }
    if (log) *log = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1001;
  }
  QStringList args(const QString& flag) const {
    return {appPath(), stagingFolder(), bundleID_, flag};
  }

  // How often the application was started (waits a little for a detached start).
  int starts(int waitMs = 5000) const {
    testsupport::waitFor([&] { return QFileInfo::exists(markerPath()); }, waitMs);
    return int(testsupport::readFile(markerPath()).count("started 0\n"));
  }
  // Only the application itself in its folder: nothing left aside.
  QStringList applicationFolder() const {
    return QDir(root_ + QStringLiteral("/Applications"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  }

  QString root_;
  QString bundleID_;
  QByteArray oldBytes_;
  QByteArray newBytes_;
};

// The lines of the log that contain each needle, in this order.
bool inOrder(const QString& log, const QStringList& needles) {
  qsizetype at = 0;
  for (const QString& needle : needles) {
    at = log.indexOf(needle, at);
    if (at < 0) return false;
    at += needle.size();
  }
  return true;
}

}  // namespace

TEST_F(RelaunchTest, AnyOtherNumberOfArgumentsEndsAtOnceWithoutALine) {
  stage();
  const QList<QStringList> cases = {{},
                                    {appPath()},
                                    {appPath(), stagingFolder(), bundleID_},
                                    {appPath(), stagingFolder(), bundleID_, "YES", "extra"}};
  for (const QStringList& a : cases) {
    QByteArray out, err;
    EXPECT_EQ(testsupport::runProgram(tool(), a, &out, &err, 10000), 1)
        << a.join(' ').toStdString();
    EXPECT_TRUE(out.isEmpty()) << out.constData();
    EXPECT_TRUE(err.isEmpty()) << err.constData();
  }
  EXPECT_EQ(testsupport::readFile(appPath()), oldBytes_);
  EXPECT_EQ(testsupport::readFile(stagedPath()), newBytes_);
  EXPECT_EQ(starts(500), 0);
}

TEST_F(RelaunchTest, AnyOtherFlagWaitsForNoProcessThatIsGoneAndNeverReopens) {
  // "yes" is not a bundle-identifier flag: pid 0, which names no process.
  for (const QString flag : {"yes", "0", "no", "abc", "-7", "2147483647", "99999999999"}) {
    SCOPED_TRACE(flag.toStdString());
    stage();
    QString log;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(args(flag), &log), 0) << log.toStdString();
    EXPECT_LT(clock.elapsed(), 5000) << "waited for a process that does not exist";
    EXPECT_EQ(testsupport::readFile(appPath()), newBytes_);
    EXPECT_FALSE(QFileInfo::exists(stagingFolder()));
    EXPECT_TRUE(log.contains("main argv originalPath:" + appPath() + " folderPath:" +
                             stagingFolder() + " boundID:" + bundleID_ + " flag:" + flag + " "))
        << log.toStdString();
    EXPECT_TRUE(inOrder(log, {"relaunch " + stagedPath() + " " + appPath(), "install succeed!"}))
        << log.toStdString();
    EXPECT_FALSE(log.contains("relaunch " + appPath())) << "pid mode started the application";
  }
  EXPECT_EQ(starts(1500), 0);
}

TEST_F(RelaunchTest, PidModeWaitsForTheProcessToEnd) {
  stage();
  QProcess sleeper;
  sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(sleeper.waitForStarted(5000));
  QProcess relaunch;
  start(relaunch, args(QString::number(sleeper.processId()) + "x"));
  QThread::msleep(2500);
  EXPECT_EQ(relaunch.state(), QProcess::Running) << relaunch.readAllStandardError().constData();
  EXPECT_EQ(testsupport::readFile(appPath()), oldBytes_);

  sleeper.kill();
  ASSERT_TRUE(sleeper.waitForFinished(5000));
  ASSERT_TRUE(relaunch.waitForFinished(5000));
  EXPECT_EQ(relaunch.exitCode(), 0);
  EXPECT_EQ(testsupport::readFile(appPath()), newBytes_);
  EXPECT_EQ(starts(1500), 0);
}

TEST_F(RelaunchTest, BundleModeWaitsWhileTheApplicationRunsThenReplacesAndReopensIt) {
  stage();
  // A user's file in the staging folder keeps the folder.
  ASSERT_TRUE(testsupport::writeFile(stagingFolder() + "/notes.txt", "mine"));
  // The running application: another process holding the single-instance
  // lock of the bundle identifier.
  QProcess running;
  running.start(testsupport::binDir() + "/platform-testtool",
                {"single", SingleInstance::keyForIdentifier(bundleID_), "60", "0"});
  ASSERT_TRUE(running.waitForStarted(5000));
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        running.waitForReadyRead(10);
        return running.readAllStandardOutput().contains("primary");
      },
      10000));

  QProcess relaunch;
  start(relaunch, args("YES"));
  QThread::msleep(2500);
  ASSERT_EQ(relaunch.state(), QProcess::Running);
  EXPECT_EQ(testsupport::readFile(appPath()), oldBytes_);
  EXPECT_EQ(starts(0), 0);

  // The application ends without a chance to clean up: its lock file stays
  // behind, but nobody holds it any more.
  running.kill();
  ASSERT_TRUE(running.waitForFinished(5000));
  ASSERT_TRUE(QFileInfo::exists(
      SingleInstance(SingleInstance::keyForIdentifier(bundleID_)).lockFilePath()));
  ASSERT_TRUE(relaunch.waitForFinished(5000));
  const QString log = QString::fromUtf8(relaunch.readAllStandardError());
  EXPECT_EQ(relaunch.exitCode(), 0) << log.toStdString();
  EXPECT_EQ(testsupport::readFile(appPath()), newBytes_);
  EXPECT_TRUE(QFileInfo(appPath()).isExecutable());
  EXPECT_EQ(applicationFolder(), QStringList{"razodev"});
  EXPECT_EQ(starts(), 1);
  EXPECT_EQ(testsupport::readFile(stagingFolder() + "/notes.txt"), "mine");
  EXPECT_FALSE(QFileInfo::exists(stagedPath()));
  EXPECT_TRUE(inOrder(log, {"flag:YES ", bundleID_ + " is running", bundleID_ + " is closed",
                            "relaunch " + stagedPath() + " " + appPath(),
                            "success relaunch " + appPath(), "install succeed!"}))
      << log.toStdString();
}

TEST_F(RelaunchTest, BundleModeWithNoDoesNotReopen) {
  stage();
  QString log;
  EXPECT_EQ(run(args("NO"), &log), 0) << log.toStdString();
  EXPECT_TRUE(inOrder(log, {bundleID_ + " is closed", "install succeed!"})) << log.toStdString();
  EXPECT_EQ(testsupport::readFile(appPath()), newBytes_);
  EXPECT_FALSE(QFileInfo::exists(stagingFolder()));
  EXPECT_EQ(starts(1500), 0);
}

TEST_F(RelaunchTest, AFailedMoveBringsTheOldApplicationBack) {
  stage();
  // A staging folder nothing may be taken out of: immutable for root (who
  // ignores permissions), read-only for anyone else.
  bool immutable = false;
  if (::geteuid() == 0) {
    immutable = testsupport::runProgram("chattr", {"+i", stagingFolder()}) == 0;
  } else {
    QFile::setPermissions(stagingFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  }
  struct Undo {
    QString folder;
    bool immutable;
    ~Undo() {
      if (immutable) testsupport::runProgram("chattr", {"-i", folder});
      QFile::setPermissions(
          folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
  } undo{stagingFolder(), immutable};
  const QString probe = root_ + "/probe";
  if (::rename(QFile::encodeName(stagedPath()).constData(), QFile::encodeName(probe).constData()) ==
      0) {
    ::rename(QFile::encodeName(probe).constData(), QFile::encodeName(stagedPath()).constData());
    GTEST_SKIP() << "this machine cannot make the move fail";
  }

  QString log;
  EXPECT_EQ(run(args("YES"), &log), 2) << log.toStdString();
  EXPECT_EQ(testsupport::readFile(appPath()), oldBytes_);
  EXPECT_EQ(applicationFolder(), QStringList{"razodev"}) << "a copy was left aside";
  EXPECT_EQ(testsupport::readFile(stagedPath()), newBytes_);
  EXPECT_TRUE(
      inOrder(log, {"cannot move " + stagedPath() + " to " + appPath(), "restored " + appPath(),
                    "success relaunch " + appPath(), "install failed!"}))
      << log.toStdString();
  EXPECT_FALSE(log.contains("install succeed!"));
  // The user gets the (old) application back.
  EXPECT_EQ(starts(), 1);
}

TEST_F(RelaunchTest, AMissingStagedCopyIsAFailureThatTouchesNothing) {
  // A staging folder holding something else, and one that does not exist.
  ASSERT_TRUE(testsupport::writeFile(stagingFolder() + "/notes.txt", "mine"));
  const QString missing = root_ + "/no-such-folder";
  for (const QString& folder : {stagingFolder(), missing}) {
    SCOPED_TRACE(folder.toStdString());
    QFile::remove(markerPath());
    QString log;
    EXPECT_EQ(run({appPath(), folder, bundleID_, "YES"}, &log), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("no staged copy at " + folder + "/razodev")) << log.toStdString();
    EXPECT_FALSE(log.contains("install succeed!"));
    EXPECT_EQ(testsupport::readFile(appPath()), oldBytes_);
    EXPECT_EQ(applicationFolder(), QStringList{"razodev"});
    EXPECT_EQ(starts(), 1);
  }
  EXPECT_EQ(testsupport::readFile(stagingFolder() + "/notes.txt"), "mine");
  EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(RelaunchTest, AnEmptyStagingFolderIsARestartWithNothingToInstall) {
  ASSERT_TRUE(QDir().mkpath(stagingFolder()));
  QString log;
  EXPECT_EQ(run(args("YES"), &log), 0) << log.toStdString();
  EXPECT_EQ(testsupport::readFile(appPath()), oldBytes_);
  EXPECT_FALSE(QFileInfo::exists(stagingFolder()));
  EXPECT_EQ(starts(), 1);
  EXPECT_TRUE(inOrder(
      log, {"nothing to install", "success relaunch " + appPath(), "nothing was installed"}))
      << log.toStdString();
  EXPECT_FALSE(log.contains("install succeed!"));
}

TEST_F(RelaunchTest, AnApplicationThatDoesNotStartIsReported) {
  ASSERT_TRUE(QDir().mkpath(stagingFolder()));
  ASSERT_TRUE(QFile::setPermissions(appPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  QString log;
  EXPECT_EQ(run(args("YES"), &log), 3) << log.toStdString();
  EXPECT_TRUE(log.contains("faild relaunch " + appPath())) << log.toStdString();
  EXPECT_EQ(testsupport::readFile(appPath()), oldBytes_);
}

TEST_F(RelaunchTest, AStagedCopyOnAnotherFileSystemIsCopiedIn) {
  struct stat home {
  }, shm{};
  if (::stat(QFile::encodeName(root_).constData(), &home) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      home.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to stage on";
  const QString folder =
      QStringLiteral("/dev/shm/relaunch-test-") + QUuid::createUuid().toString(QUuid::Id128);
  struct Remove {
    QString path;
    ~Remove() { QDir(path).removeRecursively(); }
  } remove{folder};
  stage(folder);
  QString log;
  EXPECT_EQ(run({appPath(), folder, bundleID_, "NO"}, &log), 0) << log.toStdString();
  EXPECT_EQ(testsupport::readFile(appPath()), newBytes_);
  EXPECT_TRUE(QFileInfo(appPath()).isExecutable());
  EXPECT_EQ(applicationFolder(), QStringList{"razodev"});
  EXPECT_FALSE(QFileInfo::exists(folder)) << "the emptied staging folder stayed";
}
