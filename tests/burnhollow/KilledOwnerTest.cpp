// A program killed with SIGKILL while it makes an image or burns leaves no
// tool running: our mkisofs, genisoimage and xorriso die with it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <csignal>

#include "BurnhollowTestSupport.h"
#include "MediaDVDBurner.h"
#include "MediaFixtures.h"
#include "MediaISOMaker.h"
#include "TestSupport.h"

namespace {

const char* kChildMode = "BURNHOLLOW_TEST_CHILD";  // "iso" or "burn"
const char* kChildDir = "BURNHOLLOW_TEST_CHILD_DIR";

}  // namespace

// The job of the program that gets killed; runs only when started by the test below.
TEST(BurnhollowKilled, ChildJob) {
  const QByteArray mode = qgetenv(kChildMode);
  if (mode.isEmpty()) GTEST_SKIP() << "started by BurnhollowKilled.ToolsDieWithTheirProgram";
  const QString dir = qEnvironmentVariable(kChildDir);
  MediaISOMakeDelegate delegate;
  MediaISOMaker maker(&delegate);
  burnhollowtest::FakeDrives fake;
  MediaDVDBurner burner;
  if (mode == "iso") {
    maker.makeDVDToISO(testsupport::fixtureDvdFolder(), dir, QStringLiteral("x.iso"),
                       QStringLiteral("X"));
  } else {
    const QString folder = dir + QStringLiteral("/big");
    ASSERT_EQ(
        testsupport::runProgram(QStringLiteral("cp"),
                                {QStringLiteral("-r"), testsupport::fixtureDvdFolder(), folder}),
        0);
    ASSERT_TRUE(
        testsupport::writeFile(folder + QStringLiteral("/padding"), QByteArray(24 << 20, '\0')));
    const QString iso = dir + QStringLiteral("/big.iso");
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("genisoimage"),
                                      {QStringLiteral("-quiet"), QStringLiteral("-dvd-video"),
                                       QStringLiteral("-o"), iso, folder}),
              0);
    ASSERT_TRUE(fake.drives->addPseudoDrive(QStringLiteral("fake0"),
                                            dir + QStringLiteral("/disc.iso"),
                                            platform::DiscRecorder::kBurnSpeedDVD1x));
    burner.initCDRom(0);
    ASSERT_TRUE(burner.beginBurn(iso, QString(), 0));
  }
  testsupport::waitFor([] { return false; }, 120000);
}

TEST(BurnhollowKilled, ToolsDieWithTheirProgram) {
  const QString pidFile = testsupport::homeDir() + QStringLiteral("/geniso.pid");
  const QString geniso = burnhollowtest::writeScript(
      QStringLiteral("slow-genisoimage"),
      "echo $$ > \"" + QFile::encodeName(pidFile) + "\"\nexec sleep 120\n");
  for (const char* mode : {"iso", "burn"}) {
    SCOPED_TRACE(mode);
    const QString dir = testsupport::homeDir() + QStringLiteral("/job-") + QLatin1String(mode);
    QDir().mkpath(dir);
    QFile::remove(pidFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildMode), QLatin1String(mode));
    env.insert(QLatin1String(kChildDir), dir);
    env.insert(QStringLiteral("RAZODEV_GENISOIMAGE"), geniso);
    // The killed program's temporary home goes with this test's.
    env.insert(QStringLiteral("TMPDIR"), dir);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BurnhollowKilled.ChildJob")});
    ASSERT_TRUE(child.waitForStarted());
    // The tools of the job: our mkisofs and the genisoimage under it, or xorriso.
    QList<qint64> tools;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          const bool iso = QByteArray(mode) == "iso";
          tools = burnhollowtest::processesWith(
              iso ? QFile::encodeName(dir + QStringLiteral("/x.iso"))
                  : "dev=stdio:" + QFile::encodeName(dir + QStringLiteral("/disc.iso")));
          if (iso) {
            const qint64 pid = testsupport::readFile(pidFile).trimmed().toLongLong();
            if (pid <= 0 || !burnhollowtest::processAlive(pid) || tools.isEmpty()) return false;
            tools << pid;
          }
          return !tools.isEmpty();
        },
        30000));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
          for (qint64 pid : tools)
            if (burnhollowtest::processAlive(pid)) return false;
          return true;
        },
        5000));
  }
}
