// A program killed with SIGKILL while it makes an image or burns leaves no
// tool running: our mkisofs, genisoimage and xorriso die with it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <csignal>
#include <vector>

#include "BurnhollowTestSupport.h"
#include "MediaDVDBurner.h"
#include "MediaFixtures.h"
#include "MediaISOMaker.h"
#include "ProcessHandle.h"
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
    // The tools of the job: our mkisofs and the genisoimage under it, or
    // xorriso; held while they are seen running the job. Once one has ended
    // and been reaped (by whoever adopts it), its number may go to any
    // process.
    const bool iso = QByteArray(mode) == "iso";
    const QByteArray argument =
        iso ? QFile::encodeName(dir + QStringLiteral("/x.iso"))
            : "dev=stdio:" + QFile::encodeName(dir + QStringLiteral("/disc.iso"));
    std::vector<testsupport::ProcessHandle> tools;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          tools.clear();
          for (qint64 pid : burnhollowtest::processesWith(argument)) {
            testsupport::ProcessHandle tool(
                pid, [&](qint64 p) { return burnhollowtest::processesWith(argument).contains(p); });
            if (tool.isValid()) tools.push_back(std::move(tool));
          }
          if (iso) {
            // genisoimage, by now the sleep it became: a child of a tool held
            // above that has not ended, so that tool's number is still its own.
            const qint64 pid = testsupport::readFile(pidFile).trimmed().toLongLong();
            testsupport::ProcessHandle geniso(pid, [&](qint64 p) {
              const QByteArray parent = testsupport::procStatField(p, 4);
              for (const testsupport::ProcessHandle& tool : tools)
                if (QByteArray::number(tool.pid()) == parent && !tool.hasEnded()) return true;
              return false;
            });
            if (tools.empty() || !geniso.isValid() || geniso.hasEnded()) return false;
            tools.push_back(std::move(geniso));
          }
          return !tools.empty();
        },
        30000));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    for (const testsupport::ProcessHandle& tool : tools)
      EXPECT_TRUE(tool.hasEnded(5000)) << "tool " << tool.pid() << " outlived its program";
  }
}
