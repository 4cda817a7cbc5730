// The helper program itself keeping the suite current: its own update
// installed when it quits, a companion app installed for a client product
// that says yes, and a download cut by kill -9 resumed at the next start.
// The helper runs from an application folder of the test's own, pointed at
// the loopback platform service; the files come from a loopback server;
// client products are the fake product program.

#include <gtest/gtest.h>

#include <QProcess>

#include "FakePlatformService.h"
#include "MediaHttpServer.h"
#include "OVHPConfig.h"
#include "Paths.h"
#include "UpdateTestEnv.h"

namespace {

const QString kHelperId = QStringLiteral("com.zadovizo.helper_compact");

struct UpdateHelperProgramTest : ::testing::Test {
  testsupport::MediaHttpServer files;
  testsupport::FakePlatformService service;
  QString helperFolder = testsupport::homeDir() + QStringLiteral("/HelperApp");
  QString program;
  QProcess helper;
  QList<std::shared_ptr<QProcess>> products;
  QStringList runningIds;
  QString stage = testsupport::homeDir() + QStringLiteral("/stage");

  void SetUp() override {
    // This process computes the helper's folders as the helper does.
    helperapp::useHelperBundle();
    qputenv("ZIVEZOZ_FAKEPRODUCT_LOG", QFile::encodeName(logPath()));
  }
  void TearDown() override {
    if (helper.state() != QProcess::NotRunning) {
      helper.kill();
      helper.waitForFinished(20000);
    }
    for (const QString& id : runningIds) updatetest::killRunning(id);
    updatetest::killRunning(kHelperId);
    for (auto& p : products)
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(20000);
      }
  }

  static QString logPath() { return testsupport::homeDir() + QStringLiteral("/products.log"); }
  updatetest::ProductLog log() const { return {logPath()}; }

  void makeHelper(const QVariantMap& extra = {}) {
    QVariantMap info = service.infoPlistEntries();
    info.insert(QStringLiteral("Check Auto App Terminate Interval"), 600);
    info.insert(QStringLiteral("DataAutoSaveTime"), 600);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) info.insert(it.key(), it.value());
    program = updatetest::makeHelper(helperFolder, info);
  }
  int call(const QStringList& args) {
    QByteArray out, err;
    return testsupport::runProgram(program, QStringList{"--call"} + args, &out, &err, 60000);
  }
  void startHelper() {
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(program, {"--from-client"});
    ASSERT_TRUE(helper.waitForStarted(20000));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          return helper.state() == QProcess::NotRunning ||
                 call({"OVHPHelperControl", "isAlive:prodeuctVersion:", "1", "1"}) == 0;
        },
        60000));
  }
  bool waitForHelperEnd(int ms) {
    return testsupport::waitFor([&] { return helper.state() == QProcess::NotRunning; }, ms);
  }

  void runProduct(const QString& app, const QString& bundleId, const QStringList& args) {
    auto p = std::make_shared<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(app + QStringLiteral("/zivezoz-fakeproduct"), args);
    ASSERT_TRUE(p->waitForStarted(20000));
    products << p;
    runningIds << bundleId;
    ASSERT_TRUE(log().waitFor({"started", bundleId}, 60000));
  }

  QString serveFile(const QString& name, const QString& path) {
    testsupport::MediaResource r;
    r.filePath = path;
    files.addResource("/files/" + name.toUtf8(), r);
    return files.url(QStringLiteral("/files/") + name);
  }
  // A companion application's image, served; its address.
  QString serveCompanion(const QString& name, const QString& pid, const QString& version,
                         qint64 padding = 0) {
    const QString folder = stage + "/" + version + "/" + name;
    EXPECT_TRUE(
        updatetest::makeProductFolder(folder, "com.zadovizo." + name.toLower(), pid, version));
    if (padding > 0) {
      QByteArray bytes(padding, '\0');
      for (qint64 i = 0; i < padding; ++i) bytes[i] = char((i * 7919) >> 3);
      EXPECT_TRUE(testsupport::writeFile(folder + "/resources/payload.bin", bytes));
    }
    const QString iso = stage + "/" + name + "-" + version + ".iso";
    EXPECT_TRUE(updatetest::makeIso(iso, {folder}));
    return serveFile(QFileInfo(iso).fileName(), iso);
  }
  static QString installedVersion(const QString& folder) {
    return helperapp::readPlist(folder + QStringLiteral("/resources/Info.plist"))
        .value(QStringLiteral("CFBundleVersion"))
        .toString();
  }
  static QStringList stagingLeft() {
    return updatetest::entriesStartingWith(OVHPConfig::productUpdateDownloadPath(),
                                           QStringLiteral(".zivezoz-staging"));
  }
};

TEST_F(UpdateHelperProgramTest, ItsOwnUpdateIsInstalledAtQuitAndTheNewCopyRuns) {
  // A client product with tips keeps the helper, except for its own update.
  const QString tips = updatetest::applicationsFolder() + "/tipsproduct";
  ASSERT_TRUE(updatetest::makeProductFolder(tips, "com.zadovizo.tipsproduct", "4500", "1.0",
                                            {{"TipsEnable", true}}));
  ASSERT_TRUE(helperapp::writePlist(
      qEnvironmentVariable("XDG_CONFIG_HOME") + "/com.zadovizo.tipsproduct.plist",
      {{"PID", "4500"}, {"Version", "1.0"}, {"ExecutableFile", tips}}));
  makeHelper({{"Check Auto App Terminate Interval", 1}});
  ASSERT_TRUE(updatetest::copyHelperAs(helperFolder, stage + "/HelperApp", "1.0.0.2"));
  ASSERT_TRUE(updatetest::makeIso(stage + "/helper.iso", {stage + "/HelperApp"}));
  service.setAnswer("init", testsupport::FakePlatformService::initAnswer(
                                "sid-1", serveFile("helper.iso", stage + "/helper.iso")));

  startHelper();
  // Unpacked, then the quit: the install tool replaces the helper after it ended.
  ASSERT_TRUE(waitForHelperEnd(180000)) << "the helper did not quit for its update";
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  ASSERT_TRUE(
      testsupport::waitFor([&] { return installedVersion(helperFolder) == "1.0.0.2"; }, 60000))
      << installedVersion(helperFolder).toStdString();
  EXPECT_TRUE(stagingLeft().isEmpty()) << stagingLeft().join(',').toStdString();
  // The old copy goes once the new one is in place.
  EXPECT_TRUE(testsupport::waitFor(
      [&] {
        return updatetest::entriesStartingWith(testsupport::homeDir(), ".HelperApp.relaunch")
            .isEmpty();
      },
      60000));

  // The new copy runs and records its own version.
  service.setAnswer("init", testsupport::FakePlatformService::initAnswer("sid-2", ""));
  startHelper();
  ASSERT_EQ(helper.state(), QProcess::Running);
  EXPECT_EQ(helperapp::readPlist(platform::Paths::preferences() + "/" + kHelperId + ".plist")
                .value("Version")
                .toString(),
            "1.0.0.2");
}

TEST_F(UpdateHelperProgramTest, ACompanionAppIsInstalledAndOpenedAfterItsProductSaysYes) {
  makeHelper();
  service.setAnswer("downloader", testsupport::FakePlatformService::bindAppAnswer(
                                      "4600", "4700", "Companion", "1.0",
                                      serveCompanion("Companion", "4700", "1.0"), "2"));
  startHelper();
  const QString host = updatetest::applicationsFolder() + "/hostproduct";
  ASSERT_TRUE(updatetest::makeProductFolder(host, "com.zadovizo.hostproduct", "4600", "1.0"));
  runProduct(host, "com.zadovizo.hostproduct", {"--announce", "--bind-answer", "YES"});
  runningIds << "com.zadovizo.companion";

  ASSERT_TRUE(log().waitFor({"event", "OVHPHelperControl",
                             "helperAskInstallBindApp::", "com.zadovizo.hostproduct", "Companion"}))
      << testsupport::readFile(logPath()).data();
  // Installed, then opened (action 2): the companion runs from its new place.
  ASSERT_TRUE(log().waitFor({"started", "com.zadovizo.companion", "1.0"}))
      << testsupport::readFile(logPath()).data();
  EXPECT_EQ(installedVersion(updatetest::applicationsFolder() + "/Companion"), "1.0");
  EXPECT_TRUE(stagingLeft().isEmpty()) << stagingLeft().join(',').toStdString();
}

TEST_F(UpdateHelperProgramTest, ADownloadCutByKillResumesWithARangeAtTheNextStart) {
  makeHelper();
  const qint64 size = 3 * 1024 * 1024;
  const QString url = serveCompanion("Resumed", "4710", "1.0", size);
  const QString iso = stage + "/Resumed-1.0.iso";
  service.setAnswer("downloader", testsupport::FakePlatformService::bindAppAnswer(
                                      "4610", "4710", "Resumed", "1.0", url, "0"));
  files.setThrottle(256 * 1024);
  startHelper();
  const QString host = updatetest::applicationsFolder() + "/resumehost";
  ASSERT_TRUE(updatetest::makeProductFolder(host, "com.zadovizo.resumehost", "4610", "1.0"));
  runProduct(host, "com.zadovizo.resumehost", {"--announce", "--bind-answer", "NO"});

  // Part of the file is on the disk.
  const QString part = OVHPConfig::productUpdateDownloadPath() + "/Resumed-1.0.iso.part";
  ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo(part).size() > 512 * 1024; }, 120000));
  // The state file knows the transfer before the kill.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return testsupport::readFile(OVHPConfig::downloadResumFile()).contains("4710"); },
      60000));
  helper.kill();
  ASSERT_TRUE(waitForHelperEnd(20000));
  files.setThrottle(0);
  files.clearLog();

  startHelper();
  // The product announces itself again: its companion is asked for again.
  ASSERT_EQ(call({"OVHPHelperControl", "start:prodeuctVersion:processId:", "4610", "1.0",
                  QString::number(products.back()->processId())}),
            0);
  ASSERT_TRUE(log().waitFor({"event", "OVHPHelperControl",
                             "helperAskInstallBindApp::", "com.zadovizo.resumehost", "Resumed"}))
      << testsupport::readFile(logPath()).data();
  const auto requests = files.requestsFor("/files/Resumed-1.0.iso");
  ASSERT_FALSE(requests.isEmpty());
  const QByteArray range = requests.front().range();
  EXPECT_TRUE(range.startsWith("bytes=")) << range.data();
  EXPECT_GT(range.mid(6).split('-').value(0).toLongLong(), 0) << range.data();
  const QString downloaded = OVHPConfig::productUpdateDownloadPath() + "/Resumed-1.0.iso";
  EXPECT_EQ(testsupport::fileSha256Hex(downloaded), testsupport::fileSha256Hex(iso));
}

}  // namespace

namespace {

// Processes whose command line starts with program.
QList<qint64> processesOf(const QString& program) {
  QList<qint64> pids;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok) continue;
    const QByteArray cmdline = testsupport::readFile("/proc/" + entry + "/cmdline");
    if (cmdline.split('\0').value(0) == QFile::encodeName(program)) pids << pid;
  }
  return pids;
}

TEST_F(UpdateHelperProgramTest, AKillDuringTheInstallLeavesTheInstalledCopyWhole) {
  makeHelper();
  // The installed companion runs (this process holds its lock): the install
  // tool waits for it to quit.
  const QString guarded = updatetest::applicationsFolder() + "/Guarded";
  ASSERT_TRUE(updatetest::makeProductFolder(guarded, "com.zadovizo.guarded", "4720", "1.0"));
  auto running = helperapp::runClient("com.zadovizo.guarded");
  ASSERT_TRUE(running);
  service.setAnswer("downloader", testsupport::FakePlatformService::bindAppAnswer(
                                      "4620", "4720", "Guarded", "2.0",
                                      serveCompanion("Guarded", "4720", "2.0"), "0"));
  startHelper();
  const QString host = updatetest::applicationsFolder() + "/guardhost";
  ASSERT_TRUE(updatetest::makeProductFolder(host, "com.zadovizo.guardhost", "4620", "1.0"));
  runProduct(host, "com.zadovizo.guardhost", {"--announce", "--bind-answer", "YES"});

  const QString tool = helperFolder + "/resources/install";
  ASSERT_TRUE(testsupport::waitFor([&] { return !processesOf(tool).isEmpty(); }, 120000))
      << testsupport::readFile(logPath()).data();
  // The helper and its install tool die half-way.
  helper.kill();
  ASSERT_TRUE(waitForHelperEnd(20000));
  for (qint64 pid : processesOf(tool)) {
    const testsupport::ProcessHandle install(pid, [&](qint64 p) { return processesOf(tool).contains(p); });
    install.signal(SIGKILL);
  }
  ASSERT_TRUE(testsupport::waitFor([&] { return processesOf(tool).isEmpty(); }, 20000));

  startHelper();
  EXPECT_TRUE(stagingLeft().isEmpty()) << stagingLeft().join(',').toStdString();
  EXPECT_TRUE(QDir(OVHPConfig::productUpdateDownloadPath())
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)
                  .isEmpty())
      << QDir(OVHPConfig::productUpdateDownloadPath())
             .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)
             .join(',')
             .toStdString();
  EXPECT_FALSE(testsupport::readFile(OVHPConfig::downloadResumFile()).contains("InstallFinished"))
      << testsupport::readFile(OVHPConfig::downloadResumFile()).data();
  // The installed copy is whole and starts.
  running.reset();
  EXPECT_EQ(installedVersion(guarded), "1.0");
  runProduct(guarded, "com.zadovizo.guarded", {});
  EXPECT_FALSE(log().find({"started", "com.zadovizo.guarded", "1.0"}).isEmpty());
}

}  // namespace
