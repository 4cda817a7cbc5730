#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUuid>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "ProcessHandle.h"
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
    // A line, not only the file: the application makes the file before it writes.
    testsupport::waitFor([&] { return testsupport::readFile(markerPath()).endsWith('\n'); },
                         waitMs);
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
    // A tool that took a process that does not exist for a running one would
    // wait for its end forever: the run's own limit ends it as a failure.
    QString log;
    EXPECT_EQ(run(args(flag), &log), 0) << log.toStdString();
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

TEST_F(RelaunchTest, PidModeGoesOnOnceTheProcessEndsThoughItsNumberIsTakenAgain) {
  // Choosing a process number needs a right: without it, a taken number
  // answers EPERM rather than EEXIST.
  if (testsupport::startWaiterAt(::getpid()) < 0 && errno == EPERM)
    GTEST_SKIP() << "choosing a process number needs CAP_CHECKPOINT_RESTORE";
  stage();
  QProcess watched;
  watched.start(QStringLiteral("sleep"), {QStringLiteral("600")});
  ASSERT_TRUE(watched.waitForStarted(5000));
  const pid_t number = pid_t(watched.processId());
  QProcess relaunch;
  start(relaunch, args(QString::number(number)));
  QByteArray err;
  const QByteArray waiting = "waiting for process " + QByteArray::number(number);
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        err += relaunch.readAllStandardError();
        return err.contains(waiting) || relaunch.state() != QProcess::Running;
      },
      30000))
      << err.toStdString();
  ASSERT_EQ(relaunch.state(), QProcess::Running) << err.toStdString();

  // The process ends and is reaped, and its number goes at once (well
  // within the tool's second between two looks) to a process of the test's.
  watched.kill();
  ASSERT_TRUE(watched.waitForFinished(5000));
  const pid_t taker = testsupport::startWaiterAt(number);
  ASSERT_EQ(taker, number) << std::strerror(errno);
  const testsupport::ProcessHandle takerHandle(taker);  // its own child: safe
  const bool ended = relaunch.waitForFinished(20000);
  takerHandle.signal(SIGKILL);
  ::waitpid(taker, nullptr, 0);
  err += relaunch.readAllStandardError();
  ASSERT_TRUE(ended) << "the tool waits for the process that has the number now";
  EXPECT_EQ(relaunch.exitCode(), 0) << err.toStdString();
  EXPECT_EQ(testsupport::readFile(appPath()), newBytes_);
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
  // The tool sees the application running and waits, touching nothing. (Its
  // first look comes a tick after its start, however long that start takes.)
  QByteArray err;
  const QByteArray runningLine = (bundleID_ + " is running").toUtf8();
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        err += relaunch.readAllStandardError();
        return err.contains(runningLine) || relaunch.state() != QProcess::Running;
      },
      30000))
      << err.toStdString();
  ASSERT_EQ(relaunch.state(), QProcess::Running) << err.toStdString();
  EXPECT_EQ(testsupport::readFile(appPath()), oldBytes_);
  EXPECT_EQ(starts(0), 0);

  // The application ends without a chance to clean up: its lock file stays
  // behind, but nobody holds it any more.
  running.kill();
  ASSERT_TRUE(running.waitForFinished(5000));
  ASSERT_TRUE(QFileInfo::exists(
      SingleInstance(SingleInstance::keyForIdentifier(bundleID_)).lockFilePath()));
  ASSERT_TRUE(relaunch.waitForFinished(5000));
  const QString log = QString::fromUtf8(err + relaunch.readAllStandardError());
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

TEST_F(RelaunchTest, AFailedMoveLeavesTheOldApplicationInPlace) {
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
  // The application was never moved: nothing had to be restored.
  EXPECT_TRUE(
      inOrder(log, {"cannot move " + stagedPath() + " to " + appPath(), "(nothing was changed)",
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

// An application folder (its program beside resources/Info.plist) is
// replaced whole and started again by the program its Info.plist names; a
// folder that names no program inside it is replaced but not started.
TEST_F(RelaunchTest, AnApplicationFolderIsReplacedAndStartedByItsProgram) {
  struct Case {
    QString executable;  // CFBundleExecutable of the new folder
    int status;
    int starts;
  };
  const Case cases[] = {{"razodev-app", 0, 1}, {"", 3, 0}, {"../razodev-app", 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable.toStdString());
    const QString app = root_ + "/Applications/Folder.app";
    QDir(app).removeRecursively();
    QDir(stagingFolder()).removeRecursively();
    QFile::remove(markerPath());
    auto makeFolder = [&](const QString& folder, const QByteArray& version) {
      ASSERT_TRUE(copyExecutable(testApp(), folder + "/razodev-app"));
      QByteArray plist =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          "<key>CFBundleVersion</key><string>" +
          version + "</string>";
      if (!c.executable.isEmpty())
        plist += "<key>CFBundleExecutable</key><string>" + c.executable.toUtf8() + "</string>";
      plist += "</dict></plist>\n";
      ASSERT_TRUE(testsupport::writeFile(folder + "/resources/Info.plist", plist));
    };
    makeFolder(app, "1.0");
    makeFolder(stagingFolder() + "/Folder.app", "2.0");
    QString log;
    EXPECT_EQ(run({app, stagingFolder(), bundleID_, "YES"}, &log), c.status) << log.toStdString();
    EXPECT_TRUE(testsupport::readFile(app + "/resources/Info.plist").contains("2.0"));
    EXPECT_FALSE(QFileInfo::exists(stagingFolder()));
    EXPECT_EQ(starts(c.starts ? 5000 : 0), c.starts) << log.toStdString();
  }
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

namespace {

// A file, link or folder as comparable text: one line per entry with its
// relative path, kind, permissions and contents (a digest; a link: its target).
std::string treeOf(const QString& path) {
  QStringList lines;
  const auto describe = [&](const QString& entry, const QString& relative) {
    const QFileInfo info(entry);
    const QString mode = QString::number(int(info.permissions()), 16);
    if (info.isSymLink()) {
      char target[4096];
      const ssize_t n = ::readlink(QFile::encodeName(entry).constData(), target, sizeof target);
      lines << relative + QStringLiteral(" link ") + QString::fromUtf8(target, n < 0 ? 0 : n);
    } else if (info.isDir()) {
      lines << relative + QStringLiteral(" folder ") + mode;
    } else {
      lines << relative + QStringLiteral(" file ") + mode + QLatin1Char(' ') +
                   QString::fromLatin1(QCryptographicHash::hash(testsupport::readFile(entry),
                                                                QCryptographicHash::Sha1)
                                           .toHex());
    }
  };
  const QFileInfo top(path);
  if (!top.exists() && !top.isSymLink()) return {};
  describe(path, QStringLiteral("."));
  if (top.isDir() && !top.isSymLink()) {
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString entry = it.next();
      describe(entry, entry.mid(path.size() + 1));
    }
  }
  lines.sort();
  return lines.join(QLatin1Char('\n')).toStdString();
}

// What a kill leaves at the application's path.
enum class Left { Old, New, Nothing };

// The tool is killed at one step of its work (the test hook
// RELAUNCH_TEST_KILL_AT), with a plain file or a folder as the application,
// and with or without the file system's exchange of two names.
struct KillCase {
  const char* step;
  bool folderApp;
  bool noExchange;
  Left left;
};

class RelaunchKillTest : public RelaunchTest {
 protected:
  // A fresh application of the old version and a staged one of the new
  // version in `staging`.
  void prepare(bool folderApp, const QString& staging) {
    QDir(root_ + "/Applications").removeRecursively();
    QDir(staging).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root_ + "/Applications"));
    ASSERT_TRUE(QDir().mkpath(staging));
    make(appPath(), folderApp, false);
    make(staging + "/razodev", folderApp, true);
    oldTree_ = treeOf(appPath());
    newTree_ = treeOf(staging + "/razodev");
    ASSERT_FALSE(oldTree_.empty());
    ASSERT_NE(oldTree_, newTree_);
  }
  void make(const QString& path, bool folder, bool newer) {
    // Larger than one read of the copy, so that a copy can be caught half-way.
    const QByteArray tail(300 * 1024, newer ? 'n' : 'o');
    if (!folder) {
      ASSERT_TRUE(copyExecutable(testApp(), path, tail));
      return;
    }
    ASSERT_TRUE(copyExecutable(testApp(), path + "/bin/razodev", newer ? tail : QByteArray()));
    ASSERT_TRUE(testsupport::writeFile(path + "/lib/data.bin", tail));
    ASSERT_TRUE(testsupport::writeFile(path + "/doc/README", newer ? "new\n" : "old\n"));
    if (newer) {
      ASSERT_TRUE(testsupport::writeFile(path + "/share/added.txt", "added\n"));
    }
    ASSERT_TRUE(QFile::link("bin/razodev", path + "/current"));
  }

  // Runs the tool in pid mode (no waiting, no reopening), killed at `step`
  // when one is given.
  QProcess::ExitStatus runKilled(const QString& staging, const char* step, bool noExchange,
                                 QString* log) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RELAUNCH_TEST_MARKER"), markerPath());
    if (step) env.insert(QStringLiteral("RELAUNCH_TEST_KILL_AT"), QString::fromLatin1(step));
    if (noExchange) env.insert(QStringLiteral("RELAUNCH_TEST_NO_EXCHANGE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(tool(), {appPath(), staging, bundleID_, QStringLiteral("0")});
    EXPECT_TRUE(p.waitForFinished(20000));
    *log = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus();
  }

  void runCases(const QList<KillCase>& cases, const QString& staging) {
    for (const KillCase& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 %2%3")
                       .arg(QString::fromLatin1(c.step),
                            c.folderApp ? QStringLiteral("folder") : QStringLiteral("file"),
                            c.noExchange ? QStringLiteral(" without exchange") : QString())
                       .toStdString());
      prepare(c.folderApp, staging);
      if (HasFatalFailure()) return;
      QString log;
      EXPECT_EQ(runKilled(staging, c.step, c.noExchange, &log), QProcess::CrashExit)
          << "not killed at " << c.step << ": " << log.toStdString();
      // A whole application, old or new, never a mix or a part.
      const std::string after = treeOf(appPath());
      switch (c.left) {
        case Left::Old:
          EXPECT_EQ(after, oldTree_);
          break;
        case Left::New:
          EXPECT_EQ(after, newTree_);
          break;
        case Left::Nothing:
          EXPECT_EQ(after, "");
          break;
      }
      // The next run puts right what the killed one left: a complete new
      // copy goes in, else the old application stays; nothing is left beside it.
      const bool stagedLeft = QFileInfo::exists(staging + "/razodev");
      QString next;
      EXPECT_EQ(runKilled(staging, nullptr, false, &next), QProcess::NormalExit);
      EXPECT_EQ(treeOf(appPath()), stagedLeft || c.left != Left::Old ? newTree_ : oldTree_)
          << next.toStdString();
      EXPECT_EQ(applicationFolder().join(' ').toStdString(), "razodev") << next.toStdString();
      if (c.left == Left::Nothing) {
        EXPECT_TRUE(next.contains("finished the interrupted update of " + appPath()))
            << next.toStdString();
      }
      EXPECT_FALSE(QFileInfo::exists(staging)) << next.toStdString();
    }
  }

  std::string oldTree_;
  std::string newTree_;
};

}  // namespace

TEST_F(RelaunchKillTest, AKillOnOneFileSystemLeavesAWholeApplication) {
  runCases(
      {
          {"copied", false, false, Left::Old},
          {"exchanged", false, false, Left::New},
          {"removing", false, false, Left::New},
          {"copied", true, false, Left::Old},
          {"exchanged", true, false, Left::New},
          {"removing", true, false, Left::New},
          {"exchanged", false, true, Left::New},
          {"aside", true, true, Left::Nothing},
          {"exchanged", true, true, Left::New},
          {"removing", true, true, Left::New},
      },
      stagingFolder());
}

TEST_F(RelaunchKillTest, AKillWhileCopyingFromAnotherFileSystemLeavesAWholeApplication) {
  const QString staging =
      QStringLiteral("/dev/shm/relaunch-test-") + QUuid::createUuid().toString(QUuid::Id128);
  struct stat home {
  }, shm{};
  if (::stat(QFile::encodeName(root_).constData(), &home) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      home.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system: /dev/shm is missing, read-only or the same file "
                    "system as "
                 << root_.toStdString();
  struct Remove {
    QString path;
    ~Remove() { QDir(path).removeRecursively(); }
  } remove{staging};
  runCases(
      {
          {"copying", false, false, Left::Old},
          {"copied", false, false, Left::Old},
          {"exchanged", false, false, Left::New},
          {"removing", false, false, Left::New},
          {"copying", true, false, Left::Old},
          {"copied", true, false, Left::Old},
          {"exchanged", true, false, Left::New},
          {"removing", true, false, Left::New},
          {"aside", true, true, Left::Nothing},
          {"exchanged", true, true, Left::New},
      },
      staging);
}

TEST_F(RelaunchTest, ARunPutsBackWhatAnEarlierKilledRunLeftAndTouchesNothingElse) {
  // An earlier version of the tool, killed while copying from another file
  // system: the application aside, half a new copy beside it, nothing at
  // the application's path. And files of the user's with names like ours.
  const QString folder = root_ + "/Applications";
  ASSERT_TRUE(QFile::rename(appPath(), folder + "/.razodev.relaunch-old-1a2b3c"));
  ASSERT_TRUE(testsupport::writeFile(folder + "/.razodev.relaunch-new-4d5e6f", "half a copy"));
  const QStringList theirs = {".razodev.relaunch-notes", ".razodev.relaunch-old-XYZ",
                              ".razodev.relaunch-ready-12x", ".other.relaunch-old-1a2b3c"};
  for (const QString& name : theirs)
    ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, "mine"));
  ASSERT_TRUE(QDir().mkpath(stagingFolder()));  // a plain restart

  QString log;
  EXPECT_EQ(run(args("NO"), &log), 0) << log.toStdString();
  EXPECT_EQ(testsupport::readFile(appPath()), oldBytes_);
  QStringList expected = theirs;
  expected << "razodev";
  expected.sort();
  EXPECT_EQ(applicationFolder().join(' ').toStdString(), expected.join(' ').toStdString());
  for (const QString& name : theirs) EXPECT_EQ(testsupport::readFile(folder + "/" + name), "mine");
  EXPECT_TRUE(inOrder(
      log, {"restored " + appPath() + " from " + folder + "/.razodev.relaunch-old-1a2b3c",
            "removed " + folder + "/.razodev.relaunch-new-4d5e6f", "nothing was installed"}))
      << log.toStdString();
}
