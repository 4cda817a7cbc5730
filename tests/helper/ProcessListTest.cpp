#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "OVHPProcessList.h"
#include "RegistryTestSupport.h"

using registrytest::MainBundleScope;

namespace {

class ProcessList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    bundle_ =
        std::make_unique<MainBundleScope>(tmp_.path() + QStringLiteral("/Helper"),
                                          registrytest::helperInfo(QStringLiteral("1.0.0.1")));
    ASSERT_TRUE(bundle_->ok());
  }
  void TearDown() override { bundle_.reset(); }

  // A copy of a small system program in an application folder of its own.
  QString sleeperApp(const QString& id) {
    const QString folder = tmp_.path() + QStringLiteral("/Apps/") + id;
    if (!registrytest::makeApplicationFolder(
            folder, {{QStringLiteral("CFBundleIdentifier"), id},
                     {QStringLiteral("CFBundleName"), QStringLiteral("Sleeper App")},
                     {QStringLiteral("CFBundleVersion"), QStringLiteral("4.2")}}))
      return {};
    const QString program = folder + QStringLiteral("/sleeper");
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleep.isEmpty() || !QFile::copy(sleep, program)) return {};
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return program;
  }

  QTemporaryDir tmp_;
  std::unique_ptr<MainBundleScope> bundle_;
};

TEST_F(ProcessList, ProcessesOfAnApplicationFolderAreFoundByTheirBundleId) {
  const QString id = QStringLiteral("com.zadovizo.sleeper") + registrytest::uniqueTail();
  const QString program = sleeperApp(id);
  ASSERT_FALSE(program.isEmpty());
  OVHPProcessList& list = OVHPProcessList::share();
  EXPECT_TRUE(list.processIDList(id).isEmpty());

  QProcess first, second;
  registrytest::startChild(first, program, {QStringLiteral("300")});
  registrytest::startChild(second, program, {QStringLiteral("300")});
  ASSERT_TRUE(first.waitForStarted(30000));
  ASSERT_TRUE(second.waitForStarted(30000));
  const QList<qint64> both{first.processId(), second.processId()};
  // The exec may not have happened yet when the start is reported.
  QList<qint64> found;
  EXPECT_TRUE(testsupport::waitFor([&] {
    found = list.processIDList(id);
    std::sort(found.begin(), found.end());
    return found.size() == 2;
  }));
  QList<qint64> expected = both;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);

  const QVariantMap info = list.infoForPID(first.processId());
  EXPECT_EQ(info.value(QStringLiteral("CFBundleIdentifier")).toString(), id);
  EXPECT_EQ(info.value(QStringLiteral("BundlePath")).toString(), QFileInfo(program).absolutePath());
  EXPECT_EQ(info.value(QStringLiteral("CFBundleName")).toString(), QStringLiteral("Sleeper App"));
  EXPECT_EQ(info.value(QStringLiteral("pid")).toLongLong(), first.processId());

  // The table names them by the bundle name, with this user's id.
  int named = 0;
  bool sawSelf = false;
  for (const QVariantMap& record : list.getBSDProcessList()) {
    const qint64 pid = record.value(QStringLiteral("pid")).toString().toLongLong();
    if (both.contains(pid)) {
      EXPECT_EQ(record.value(QStringLiteral("pname")).toString(), QStringLiteral("Sleeper App"));
      EXPECT_EQ(record.value(QStringLiteral("uid")).toString(), QString::number(::geteuid()));
      ++named;
    }
    if (pid == ::getpid()) {
      sawSelf = true;
      EXPECT_FALSE(record.value(QStringLiteral("pname")).toString().isEmpty());
    }
  }
  EXPECT_EQ(named, 2);
  EXPECT_TRUE(sawSelf);

  // Processes alone do not make the application run: its lock does.
  EXPECT_EQ(list.processIdentifier(id), 0);
  EXPECT_FALSE(list.applicationIsRunningWithBundleID(QStringLiteral("SLEEPER")));
  {
    platform::SingleInstance lock(platform::SingleInstance::keyForIdentifier(id));
    ASSERT_TRUE(lock.tryBecomePrimary());
    EXPECT_EQ(list.processIdentifier(id), qint64(::getpid()));
    EXPECT_TRUE(list.applicationIsRunningWithBundleID(QStringLiteral("SLEEPER")));
    EXPECT_FALSE(list.applicationIsRunningWithBundleID(QStringLiteral("no-such-fragment")));
    const QList<qint64> withHolder = list.processIDList(id);
    ASSERT_EQ(withHolder.size(), 3);
    EXPECT_EQ(withHolder.front(), qint64(::getpid())) << "the lock holder comes first";
  }

  registrytest::endChild(first);
  registrytest::endChild(second);
  EXPECT_TRUE(list.infoForPID(first.processId()).isEmpty()) << "a process that is gone";
  EXPECT_TRUE(list.processIDList(id).isEmpty());
}

TEST_F(ProcessList, NoInformationForPidsThatNameNoApplication) {
  OVHPProcessList& list = OVHPProcessList::share();
  for (qint64 pid : {qint64(0), qint64(-1), qint64(-4242)})
    EXPECT_TRUE(list.infoForPID(pid).isEmpty()) << pid;
  // Process 1 is not in an application folder (or cannot be looked at).
  EXPECT_TRUE(list.infoForPID(1).value(QStringLiteral("CFBundleIdentifier")).toString().isEmpty());
  EXPECT_TRUE(list.processIDList(QString()).isEmpty());
  EXPECT_EQ(list.processIdentifier(QString()), 0);
}

TEST_F(ProcessList, TheHelpersOwnIdIsNeverARunningClient) {
  // The helper's usual id, and one that no excluded fragment covers.
  for (const QString& own : {registrytest::kHelperId, QStringLiteral("com.zadovizo.assistant")}) {
    SCOPED_TRACE(own.toStdString());
    QVariantMap info = registrytest::helperInfo(QStringLiteral("1.0"));
    info.insert(QStringLiteral("CFBundleIdentifier"), own);
    MainBundleScope helper(tmp_.path() + QStringLiteral("/") + own, info);
    ASSERT_TRUE(helper.ok());
    // Known as a defaults domain, with a process in a folder of its own (as
    // the helper's program is) and holding its lock: still not a client.
    const QString program = sleeperApp(own);
    ASSERT_FALSE(program.isEmpty());
    QProcess copy;
    registrytest::startChild(copy, program, {QStringLiteral("300")});
    ASSERT_TRUE(copy.waitForStarted(30000));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !OVHPProcessList::share().processIDList(own).isEmpty(); }));
    ASSERT_TRUE(
        registrytest::writeDomain(own, {{QStringLiteral("PID"), QStringLiteral("3500")},
                                        {QStringLiteral("Version"), QStringLiteral("1.0")}}));
    platform::SingleInstance lock(platform::SingleInstance::keyForIdentifier(own));
    ASSERT_TRUE(lock.tryBecomePrimary());
    OVHPProcessList& list = OVHPProcessList::share();
    EXPECT_EQ(list.processIdentifier(own), qint64(::getpid()));
    EXPECT_FALSE(list.applicationIsRunningWithBundleID(own));
    EXPECT_FALSE(list.applicationIsRunningWithBundleID(QStringLiteral("com.zadovizo.")));
    EXPECT_FALSE(list.applicationIsRunningWithBundleID(QString()));
    EXPECT_FALSE(list.applicationIsRunningWithBundleID(QStringLiteral("")));
    registrytest::endChild(copy);
  }
}

TEST_F(ProcessList, RunningCopyComparedWithTheVersionAtAPath) {
  const QString id = QStringLiteral("com.zadovizo.versioned") + registrytest::uniqueTail();
  registrytest::LockHolder running(tmp_.path() + QStringLiteral("/Apps/Running"),
                                   {{QStringLiteral("CFBundleIdentifier"), id},
                                    {QStringLiteral("CFBundleVersion"), QStringLiteral("2.0")}});
  const QString newer = tmp_.path() + QStringLiteral("/Apps/Newer");
  const QString older = tmp_.path() + QStringLiteral("/Apps/Older");
  ASSERT_TRUE(registrytest::makeApplicationFolder(
      newer, {{QStringLiteral("CFBundleIdentifier"), id},
              {QStringLiteral("CFBundleVersion"), QStringLiteral("2.0.1")}}));
  ASSERT_TRUE(registrytest::makeApplicationFolder(
      older, {{QStringLiteral("CFBundleIdentifier"), id},
              {QStringLiteral("CFBundleVersion"), QStringLiteral("1.9")}}));
  OVHPProcessList& list = OVHPProcessList::share();
  bool lower = true;
  EXPECT_FALSE(list.applicationIsRunning(id, newer, &lower)) << "not running yet";

  ASSERT_TRUE(running.start(id));
  EXPECT_EQ(list.getBundlePathWithBundleID(id), running.folder());
  struct Case {
    QString path;
    bool running;
    bool lower;
  };
  for (const Case& c : {Case{newer, true, true}, Case{older, true, false},
                        Case{running.folder(), true, false}, Case{QString(), false, false}}) {
    lower = !c.lower;
    EXPECT_EQ(list.applicationIsRunning(id, c.path, &lower), c.running) << c.path.toStdString();
    EXPECT_EQ(lower, c.lower) << c.path.toStdString();
  }
  running.stop();
  EXPECT_TRUE(list.getBundlePathWithBundleID(id).isNull());
  EXPECT_FALSE(list.applicationIsRunning(id, newer, &lower));
}

}  // namespace
