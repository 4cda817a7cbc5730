// Razodev and its helper together: razodev (with stand-in pages) starts the
// helper, which is told of the start, records razodev's counts in its data
// room and quits soon after razodev has ended, also after a kill -9.

#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>

#include "HelperAppTestEnv.h"
#include "OVHPHelper.h"
#include "OVHPUsageStore.h"
#include "Paths.h"
#include "ProcessHandle.h"

namespace {

const QString kHelperKey =
    platform::SingleInstance::keyForIdentifier(QStringLiteral("com.zadovizo.helper_compact"));

// The helper that holds its lock now (it is no child of the test), held by
// a pidfd; empty when none runs.
testsupport::ProcessHandle helperHandle() {
  return testsupport::ProcessHandle(platform::SingleInstance::holderPid(kHelperKey), [](qint64 p) {
    return platform::SingleInstance::holderPid(kHelperKey) == p;
  });
}

struct RazodevHelperRunTest : ::testing::Test {
  QString app;
  QProcess razodev;

  void SetUp() override {
    // Razodev's application folder with the helper in it, as installed.
    app = testsupport::homeDir() + "/RazodevApp";
    QDir().mkpath(app);
    const QString program = app + "/razodev-pagefakes";
    const QByteArray from = QFile::encodeName(testsupport::binDir() + "/razodev-pagefakes");
    if (::link(from.constData(), QFile::encodeName(program).constData()) != 0)
      QFile::copy(testsupport::binDir() + "/razodev-pagefakes", program);
    helperapp::makeHelperApplication(app + "/zivezoz", {});
  }
  void TearDown() override {
    if (razodev.state() != QProcess::NotRunning) {
      razodev.kill();
      razodev.waitForFinished(20000);
    }
    // A helper left running by a failed test is ended.
    helperHandle().signal(SIGKILL);
  }

  QString helperLog() {
    return QString::fromUtf8(
        testsupport::readFile(platform::Paths::logs() + "/zadovizo/Helper/zivezoz-helper.log"));
  }
  void startRazodev() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RAZODEV_RESOURCES", testsupport::binDir() + "/resources");
    razodev.setProcessEnvironment(env);
    razodev.setProcessChannelMode(QProcess::ForwardedChannels);
    razodev.start(app + "/razodev-pagefakes", {});
    ASSERT_TRUE(razodev.waitForStarted(20000));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return helperLog().contains("client started: 3571"); }, 120000))
        << "the helper was not told of razodev's start\n"
        << helperLog().toStdString();
  }
  // The helper has ended within ms of now.
  bool helperEndsWithin(int ms) {
    return testsupport::waitFor(
        [] { return !platform::SingleInstance::isHeldByLiveProcess(kHelperKey); }, ms);
  }
  QString roomDayFile() {
    const QVariantMap info = helperapp::readPlist(testsupport::binDir() + "/resources/Info.plist");
    return platform::Paths::applicationSupport() + "/zadovizo/Helper/Log/Data/Room/3571/" +
           info.value("CFBundleVersion").toString() + "/data/" +
           QDate::currentDate().toString("yy.MM.dd") + ".xml";
  }
};

TEST_F(RazodevHelperRunTest, CountsReachTheRoomAndTheHelperQuitsAfterRazodev) {
  // Counts razodev kept from an earlier run without a helper.
  OVHPUsageStore store(OVHPHelper::defaultUsageStorePath());
  store.load();
  ASSERT_TRUE(store.add(OVHPUsageCount::Kind::Common, "EarlierRun", "Opened", 3));
  ASSERT_TRUE(store.save());

  startRazodev();
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return platform::SingleInstance::isHeldByLiveProcess(kHelperKey); }, 20000));
  // The helper took them: razodev wrote its store again without them. (Ended
  // before that, razodev keeps them for its next run, which is not this test.)
  ASSERT_TRUE(testsupport::waitFor(
      [] {
        OVHPUsageStore kept(OVHPHelper::defaultUsageStorePath());
        kept.load();
        return kept.amount(OVHPUsageCount::Kind::Common, "EarlierRun", "Opened") == 0;
      },
      60000))
      << "razodev did not hand its counts to the helper\n"
      << helperLog().toStdString();

  razodev.terminate();
  ASSERT_TRUE(razodev.waitForFinished(60000));
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(helperEndsWithin(15000)) << "the helper outlived razodev\n"
                                       << helperLog().toStdString();
  const QString day = QString::fromUtf8(testsupport::readFile(roomDayFile()));
  EXPECT_TRUE(day.contains("Opened")) << roomDayFile().toStdString() << "\n" << day.toStdString();
  EXPECT_TRUE(day.contains(">3<")) << day.toStdString();
}

TEST_F(RazodevHelperRunTest, TheHelperQuitsAfterRazodevIsKilled) {
  startRazodev();
  testsupport::signalChild(razodev, SIGKILL);
  ASSERT_TRUE(razodev.waitForFinished(20000));
  EXPECT_TRUE(helperEndsWithin(15000)) << "the helper outlived razodev\n"
                                       << helperLog().toStdString();
}

TEST_F(RazodevHelperRunTest, ATipEnablingProductKeepsTheHelperAfterRazodev) {
  helperapp::installFakeProduct("com.zadovizo.tipper", "4000", "1.0", true);
  startRazodev();
  ASSERT_TRUE(testsupport::waitFor([] { return QFileInfo::exists(helperapp::autostartFile()); }));
  razodev.terminate();
  ASSERT_TRUE(razodev.waitForFinished(60000));
  // Well past the auto-quit check and its delay, the helper still runs.
  EXPECT_FALSE(helperEndsWithin(15000));
  const testsupport::ProcessHandle helper = helperHandle();
  ASSERT_TRUE(helper.isValid());
  helper.signal(SIGTERM);
  EXPECT_TRUE(helperEndsWithin(30000));
}

}  // namespace
