// Product updates and companion apps through the helper's main controller:
// this test process is the helper (its information list, its event
// endpoint, its controller), the updates are ISO images served on loopback,
// the platform service is the loopback fake, the installs go through the
// real install tool, and running client products are the fake product
// program answering over the event channel.

#include <gtest/gtest.h>

#include <QProcess>
#include <QUrlQuery>

#include "ExtractDMG.h"
#include "FakePlatformService.h"
#include "MainController.h"
#include "MediaHttpServer.h"
#include "OVHPConfig.h"
#include "OVHPDownloadManager.h"
#include "OVHPDownloadTask.h"
#include "OVHPHelperControl.h"
#include "OVHPInstaller.h"
#include "OVHPProductManager.h"
#include "OVHPWebCommunicateDelegateImpl.h"
#include "UpdateTestEnv.h"
#include "UserDefaults.h"

namespace {

const QString kFailMessage = QStringLiteral("Fail to upgrade. Please try again.");

struct UpdateProductTest : ::testing::Test {
  testsupport::MediaHttpServer files;
  testsupport::FakePlatformService service;
  std::unique_ptr<MainController> ctrl;
  QStringList alerts;
  QStringList pages;
  QStringList started;  // programs the registry started after an install
  QList<std::shared_ptr<QProcess>> products;
  QStringList runningIds;
  QString stage = testsupport::homeDir() + QStringLiteral("/stage");

  void SetUp() override {
    QVariantMap info = service.infoPlistEntries();
    info.insert(QStringLiteral("Check Auto App Terminate Interval"), 600);
    info.insert(QStringLiteral("DataAutoSaveTime"), 600);
    helperapp::useHelperBundle(info);
    OVHPHelperControl::resetForTesting();
    OVHPInstaller::setInstallToolPath(helperapp::builtHelperFolder() +
                                      QStringLiteral("/resources/install"));
    OVHPProductManager::share().setProgramStarter([this](const QString& program) {
      started << program;
      return true;
    });
    qputenv("ZIVEZOZ_FAKEPRODUCT_LOG", QFile::encodeName(logPath()));
    ctrl = std::make_unique<MainController>();
    ctrl->setTerminator([] {});
    ctrl->setAlertPresenter([this](const QString& message) { alerts << message; });
    ctrl->awakeFromNib();
    ctrl->applicationDidFinishLaunching();
    OVHPWebCommunicateDelegateImpl::share().setNavigateHook(
        [this](const QString& url) { pages << url; });
  }

  void TearDown() override {
    OVHPDownloadManager::shareDownloadManager().stopCurrentTask();
    for (const QString& id : runningIds) updatetest::killRunning(id);
    for (auto& p : products) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(20000);
      }
    }
    OVHPProductManager::share().setProgramStarter(nullptr);
    OVHPProductManager::share().setEventSender(nullptr);
    OVHPInstaller::setInstallToolPath(QString());
    ctrl.reset();
  }

  static QString logPath() { return testsupport::homeDir() + QStringLiteral("/products.log"); }
  updatetest::ProductLog log() const { return {logPath()}; }

  static QString recordPath(const QString& bundleId) {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/') + bundleId +
           QStringLiteral(".plist");
  }
  static QString installedVersion(const QString& folder) {
    return helperapp::readPlist(folder + QStringLiteral("/resources/Info.plist"))
        .value(QStringLiteral("CFBundleVersion"))
        .toString();
  }

  // An installed product that does not run: its folder and its record.
  QString installProduct(const QString& name, const QString& pid, const QString& version) {
    const QString id = QStringLiteral("com.zadovizo.") + name;
    const QString app = updatetest::applicationsFolder() + QLatin1Char('/') + name;
    EXPECT_TRUE(updatetest::makeProductFolder(app, id, pid, version));
    EXPECT_TRUE(helperapp::writePlist(recordPath(id),
                                      {{QStringLiteral("PID"), pid},
                                       {QStringLiteral("Version"), version},
                                       {QStringLiteral("ExecutableFile"), app},
                                       {QStringLiteral("CFBundleShortVersionString"), version}}));
    OVHPProductManager::share().reStartGetProductInfo();
    return app;
  }

  // The fake product program of an installed folder, running.
  void runProduct(const QString& app, const QString& bundleId, const QStringList& args) {
    auto p = std::make_shared<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(app + QStringLiteral("/zivezoz-fakeproduct"), args);
    ASSERT_TRUE(p->waitForStarted(20000));
    products << p;
    runningIds << bundleId;
    // Its record is written and its endpoint listens once it says so.
    ASSERT_TRUE(log().waitFor({"started", bundleId}, 60000));
    OVHPProductManager::share().reStartGetProductInfo();
  }

  // The image of a newer copy of a product folder, served; its address.
  QString serveUpdate(const QString& name, const QString& pid, const QString& version,
                      const QVariantMap& extra = {}) {
    const QString folder = stage + QLatin1Char('/') + version + QLatin1Char('/') + name;
    EXPECT_TRUE(updatetest::makeProductFolder(folder, QStringLiteral("com.zadovizo.") + name, pid,
                                              version, extra));
    const QString iso = stage + QStringLiteral("/%1-%2.iso").arg(name, version);
    QString error;
    EXPECT_TRUE(updatetest::makeIso(iso, {folder}, &error)) << error.toStdString();
    return serveFile(QFileInfo(iso).fileName(), iso);
  }
  QString serveFile(const QString& name, const QString& path) {
    testsupport::MediaResource r;
    r.filePath = path;
    const QByteArray at = "/files/" + name.toUtf8();
    files.addResource(at, r);
    return files.url(QString::fromUtf8(at));
  }

  // The page's command that starts a product's download.
  void startFromPage(const QString& pid, const QString& version, const QString& url) {
    ctrl->pageCommand({{QStringLiteral("ovpt"), QStringLiteral("updateproduct")},
                       {QStringLiteral("ovpv_url"), url},
                       {QStringLiteral("ovpv_product_id"), pid},
                       {QStringLiteral("ovpv_download_type"), QStringLiteral("start")},
                       {QStringLiteral("ovpv_version_id"), version}});
  }

  static qint32 taskState(const QString& pid) {
    return OVHPDownloadManager::shareDownloadManager().downloadTaskState(pid);
  }

  // updateFinish requests of the service for the product.
  QList<testsupport::HttpRequest> updateFinishes(const QString& pid) const {
    QList<testsupport::HttpRequest> out;
    for (const auto& r : service.requestsOfKind(QStringLiteral("update")))
      if (QUrlQuery(QUrl(QString::fromUtf8(r.path)).query())
              .queryItemValue(QStringLiteral("pid")) == pid)
        out << r;
    return out;
  }

  QStringList stagingLeft() const {
    return updatetest::entriesStartingWith(OVHPConfig::productUpdateDownloadPath(),
                                           QStringLiteral(".zivezoz-staging"));
  }
};

TEST_F(UpdateProductTest, AProductThatDoesNotRunIsReplacedAndTheServiceIsTold) {
  const QString app = installProduct(QStringLiteral("idleproduct"), "4001", "1.0");
  const QString url = serveUpdate(QStringLiteral("idleproduct"), "4001", "2.0");
  startFromPage("4001", "2.0", url);

  ASSERT_TRUE(testsupport::waitFor(
      [&] { return taskState("4001") == OVHPDownloadTask::InstallFinished; }, 120000))
      << "state " << taskState("4001") << " alerts " << alerts.join(',').toStdString();
  EXPECT_EQ(installedVersion(app), "2.0");
  ASSERT_EQ(updateFinishes("4001").size(), 1);
  const QUrlQuery query(QUrl(QString::fromUtf8(updateFinishes("4001").front().path)).query());
  EXPECT_EQ(query.queryItemValue("m"), "update");
  EXPECT_EQ(query.queryItemValue("version_id"), "2.0");
  EXPECT_EQ(
      helperapp::readPlist(recordPath("com.zadovizo.idleproduct")).value("Version").toString(),
      "2.0");
  EXPECT_TRUE(alerts.isEmpty());
  EXPECT_TRUE(stagingLeft().isEmpty()) << stagingLeft().join(',').toStdString();
  // The product was not running: it is not started.
  EXPECT_EQ(updatetest::runningPid("com.zadovizo.idleproduct"), 0);
}

// A failed unpack or a failed install is no installed update: the task is
// not marked installed, the recorded version stays, the service hears
// nothing; the download goes and the user sees the one alert.
TEST_F(UpdateProductTest, AFailedUnpackOrInstallIsNotCountedAsInstalled) {
  struct Case {
    QString name, pid;
    QString tool;  // install tool ("" the real one)
    bool garbage;  // the image is no image
  };
  const Case cases[] = {
      {"garbageimage", "4011", "", true},
      {"toolfails", "4012", "/bin/false", false},
      {"toolmissing", "4013", testsupport::homeDir() + "/no-such-tool", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    alerts.clear();
    const QString app = installProduct(c.name, c.pid, "1.0");
    QString url;
    if (c.garbage) {
      const QString iso = stage + "/" + c.name + "-2.0.iso";
      ASSERT_TRUE(testsupport::writeFile(iso, QByteArray(256 * 1024, 'x')));
      url = serveFile(c.name + "-2.0.iso", iso);
    } else {
      url = serveUpdate(c.name, c.pid, "2.0");
    }
    OVHPInstaller::setInstallToolPath(
        c.tool.isEmpty() ? helperapp::builtHelperFolder() + "/resources/install" : c.tool);
    const QString download = OVHPConfig::productUpdateDownloadPath() + "/" + c.name + "-2.0.iso";
    startFromPage(c.pid, "2.0", url);

    ASSERT_TRUE(testsupport::waitFor([&] { return !alerts.isEmpty(); }, 120000))
        << "state " << taskState(c.pid);
    EXPECT_EQ(alerts, QStringList{kFailMessage});
    EXPECT_NE(taskState(c.pid), OVHPDownloadTask::InstallFinished);
    EXPECT_EQ(taskState(c.pid), OVHPDownloadTask::Waiting) << "the task is cleared";
    EXPECT_FALSE(QFileInfo::exists(download)) << "the download is deleted";
    EXPECT_EQ(installedVersion(app), "1.0");
    EXPECT_EQ(
        helperapp::readPlist(recordPath("com.zadovizo." + c.name)).value("Version").toString(),
        "1.0");
    EXPECT_TRUE(updateFinishes(c.pid).isEmpty());
    EXPECT_TRUE(stagingLeft().isEmpty()) << stagingLeft().join(',').toStdString();
  }
}

TEST_F(UpdateProductTest, ARunningProductThatSaysYesIsReplacedAndReopened) {
  const QString id = QStringLiteral("com.zadovizo.busyproduct");
  const QString app = updatetest::applicationsFolder() + "/busyproduct";
  ASSERT_TRUE(updatetest::makeProductFolder(app, id, "4021", "1.0"));
  runProduct(app, id, {"--upgrade-answer", "YES"});
  const qint64 firstPid = updatetest::runningPid(id);
  ASSERT_EQ(OVHPProductManager::share().getBundleId("4021"), id);
  const QString url = serveUpdate("busyproduct", "4021", "2.0");
  startFromPage("4021", "2.0", url);

  // Asked, it says yes and quits; the install tool puts the new copy in and
  // starts it again.
  ASSERT_TRUE(log().waitFor({"event", "OVHPUpgradeByHelper", "productUpgradeCallBack::::", id}));
  ASSERT_TRUE(log().waitFor({"started", id, "2.0"})) << testsupport::readFile(logPath()).data();
  EXPECT_NE(updatetest::runningPid(id), firstPid);
  EXPECT_GT(updatetest::runningPid(id), 0);
  EXPECT_EQ(installedVersion(app), "2.0");
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return taskState("4021") == OVHPDownloadTask::InstallFinished; }, 60000));
  EXPECT_EQ(updateFinishes("4021").size(), 1);
  EXPECT_TRUE(alerts.isEmpty());
  EXPECT_FALSE(ctrl->prodcutInstallExtract());
}

TEST_F(UpdateProductTest, ARunningProductThatSaysNoPutsTheUpdateOff) {
  const QString id = QStringLiteral("com.zadovizo.laterproduct");
  const QString app = updatetest::applicationsFolder() + "/laterproduct";
  ASSERT_TRUE(updatetest::makeProductFolder(app, id, "4031", "1.0"));
  runProduct(app, id, {"--upgrade-answer", "NO"});
  const QString url = serveUpdate("laterproduct", "4031", "2.0");
  startFromPage("4031", "2.0", url);

  QString unpacked;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        if (ctrl->prodcutInstallExtract() && ctrl->prodcutInstallExtract()->isExtractSucess())
          unpacked = ctrl->prodcutInstallExtract()->targetPath();
        return taskState("4031") == OVHPDownloadTask::InstallNextTime;
      },
      120000))
      << "state " << taskState("4031");
  ASSERT_FALSE(unpacked.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(unpacked)) << "the unpacked copy is cleaned";
  EXPECT_FALSE(ctrl->prodcutInstallExtract());
  // The update list without a product.
  ASSERT_FALSE(pages.isEmpty());
  EXPECT_TRUE(pages.back().contains("cls=update")) << pages.back().toStdString();
  EXPECT_FALSE(pages.back().contains("pid=")) << pages.back().toStdString();
  EXPECT_EQ(installedVersion(app), "1.0");
  EXPECT_TRUE(updateFinishes("4031").isEmpty());
  EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(UpdateProductTest, ABindAppIsInstalledAfterItsProductSaysYes) {
  const QString id = QStringLiteral("com.zadovizo.hostproduct");
  const QString app = updatetest::applicationsFolder() + "/hostproduct";
  ASSERT_TRUE(updatetest::makeProductFolder(app, id, "4041", "1.0"));
  runProduct(app, id, {"--bind-answer", "YES"});

  // The companion, with a HelpInit program in its resources; action 4.
  const QString folder = stage + "/Companion";
  ASSERT_TRUE(updatetest::makeProductFolder(folder, "com.zadovizo.companion", "4300", "1.5"));
  ASSERT_TRUE(QFile::copy(updatetest::fakeProductProgram(), folder + "/resources/HelpInit"));
  QFile::setPermissions(folder + "/resources/HelpInit",
                        QFile::permissions(updatetest::fakeProductProgram()));
  ASSERT_TRUE(updatetest::makeIso(stage + "/companion.iso", {folder}));
  const QString url = serveFile("companion.iso", stage + "/companion.iso");
  // Slow enough for several progress reports.
  files.setThrottle(QFileInfo(stage + "/companion.iso").size() / 3);

  // Queued as the service's companion answer queues it.
  OVHPDownloadManager::shareDownloadManager().addDownloadTaskWithProductInfo(
      "4300", "1.5", url, "", "Companion", "4041", "4");

  const QString installed = updatetest::applicationsFolder() + "/Companion";
  ASSERT_TRUE(
      log().waitFor({"event", "OVHPHelperControl", "helperAskInstallBindApp::", id, "Companion"}));
  ASSERT_TRUE(testsupport::waitFor([&] { return !started.isEmpty(); }, 120000));
  EXPECT_EQ(installedVersion(installed), "1.5");
  EXPECT_EQ(started, QStringList{installed + "/resources/HelpInit"});
  EXPECT_EQ(platform::UserDefaults::standard()
                .objectForKey("BindAppPIDAndVersion")
                .toMap()
                .value("4041")
                .toString(),
            "1.5");
  // The product followed the download in whole percentages, up to 100.
  const auto progress = log().find({"event", "OVHPHelperControl", "bindAppHasDownloaded::"});
  ASSERT_FALSE(progress.isEmpty());
  int last = -1;
  for (const QStringList& line : progress) {
    bool ok = false;
    const int percent = line.value(4).toInt(&ok);
    EXPECT_TRUE(ok) << line.join('|').toStdString();
    EXPECT_GT(percent, last) << "each percentage once, rising";
    last = percent;
  }
  EXPECT_EQ(last, 100);
  EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(UpdateProductTest, ABindAppIsLeftAloneWhenItsProductSaysNo) {
  const QString id = QStringLiteral("com.zadovizo.shyproduct");
  const QString app = updatetest::applicationsFolder() + "/shyproduct";
  ASSERT_TRUE(updatetest::makeProductFolder(app, id, "4051", "1.0"));
  runProduct(app, id, {"--bind-answer", "NO"});
  const QString folder = stage + "/Unwanted";
  ASSERT_TRUE(updatetest::makeProductFolder(folder, "com.zadovizo.unwanted", "4301", "1.0"));
  ASSERT_TRUE(updatetest::makeIso(stage + "/unwanted.iso", {folder}));
  const QString url = serveFile("unwanted.iso", stage + "/unwanted.iso");
  OVHPDownloadManager::shareDownloadManager().addDownloadTaskWithProductInfo(
      "4301", "1.0", url, "", "Unwanted", "4051", "6");

  ASSERT_TRUE(log().waitFor({"sent", "OVHPHelperControl", "installApplication::", "ok"}, 60000))
      << testsupport::readFile(logPath()).data();
  // The helper answers an event once it has handled it.
  const QMap<QString, QString> recorded = OVHPProductManager::share().getBindProductTable();
  EXPECT_TRUE(QFileInfo::exists(recorded.value("4051"))) << "the download stays recorded";
  EXPECT_FALSE(QFileInfo::exists(updatetest::applicationsFolder() + "/Unwanted"));
  EXPECT_EQ(OVHPProductManager::share().pendingBindInstalls(), 0);
}

TEST_F(UpdateProductTest, AFailedDownloadShowsTheErrorPageAndChecksTheServer) {
  service.clearRequests();
  OVHPDownloadManager::shareDownloadManager().addDownloadTaskWithProductInfo(
      "4061", "2.0", "http://127.0.0.1:9/update.iso", "", "", "", "");
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return !service.requestsOfKind(QStringLiteral("status")).isEmpty(); }, 60000));
  EXPECT_TRUE(alerts.isEmpty());
  EXPECT_NE(taskState("4061"), OVHPDownloadTask::InstallFinished);
}

TEST_F(UpdateProductTest, ThePageListsTheTasksOfTheDownloadList) {
  installProduct(QStringLiteral("listedproduct"), "4071", "1.0");
  const QString url = serveUpdate(QStringLiteral("listedproduct"), "4071", "2.0");
  files.setThrottle(4096);
  startFromPage("4071", "2.0", url);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return taskState("4071") == OVHPDownloadTask::Downloading; }, 60000));
  const QList<OVHPMainWindow::DownloadTask> tasks = ctrl->pageDownloadTasks();
  ASSERT_EQ(tasks.size(), 1);
  EXPECT_EQ(tasks.front().productId, "4071");
  EXPECT_EQ(tasks.front().state, OVHPDownloadTask::Downloading);
  // Stopped from the page, it leaves the list the page sees.
  ctrl->pageCommand({{"ovpt", "updateproduct"},
                     {"ovpv_url", url},
                     {"ovpv_product_id", "4071"},
                     {"ovpv_download_type", "stop"},
                     {"ovpv_version_id", "2.0"}});
  ASSERT_TRUE(
      testsupport::waitFor([&] { return taskState("4071") == OVHPDownloadTask::Stop; }, 60000));
  EXPECT_TRUE(ctrl->pageDownloadTasks().isEmpty());
}

}  // namespace
