#include "MainController.h"

#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <utility>

#include "Bundle.h"
#include "ExtractBase.h"
#include "ExtractDMG.h"
#include "HelperApplication.h"
#include "IM_Logger.h"
#include "LoginItems.h"
#include "MainThread.h"
#include "OVHPAdsManager.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPAppleEventSender.h"
#include "OVHPCheckUploadStatus.h"
#include "OVHPConfig.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPDownloadManager.h"
#include "OVHPDownloadTask.h"
#include "OVHPEventHandlers.h"
#include "OVHPHelperControl.h"
#include "OVHPInstaller.h"
#include "OVHPMainWindow.h"
#include "OVHPPageUpload.h"
#include "OVHPProductManager.h"
#include "OVHPURLBuilder.h"
#include "OVHPUpdateFinishResponseParser.h"
#include "OVHPUploadCollectData.h"
#include "OVHPWebCommunicate.h"
#include "OVHPWebCommunicateDelegateImpl.h"
#include "OVHPWebModule.h"
#include "SettingController.h"
#include "SingleInstance.h"
#include "UserDefaults.h"
#include "Workspace.h"

// The auto-quit check's timer, on a thread of its own. While a client
// application found by the check runs, the timer stops and the thread waits
// for that application to let go of its one-copy lock (the lock file goes) or
// for its process to end, then checks at once: an idle helper beside a
// running client does not wake every few seconds to find it still there.
class MainController::AutoQuitThread : public QThread {
 public:
  AutoQuitThread(MainController* owner, int intervalMs) : owner_(owner), intervalMs_(intervalMs) {
    setObjectName(QStringLiteral("auto-quit check"));
  }
  ~AutoQuitThread() override {
    quit();
    wait();
  }

 protected:
  void run() override {
    QTimer timer;
    timer.setTimerType(Qt::CoarseTimer);
    timer_ = &timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] { check(); });
    timer.start(intervalMs_);
    exec();
    delete waiter_;
    waiter_ = nullptr;
    timer_ = nullptr;
  }

 private:
  void check() {
    const OVHPProcessList::Running running = owner_->autoAppTerminateIntervaTimerMethod();
    if (running.pid > 0) waitForEnd(running);
  }

  // Without a descriptor for the process or a watch of its lock file, the
  // timer goes on as before.
  void waitForEnd(const OVHPProcessList::Running& running) {
    const QString lockFile =
        platform::SingleInstance(platform::SingleInstance::keyForIdentifier(running.bundleId))
            .lockFilePath();
    const int process = int(::syscall(SYS_pidfd_open, pid_t(running.pid), 0));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const bool watched =
        process >= 0 && watch >= 0 &&
        ::inotify_add_watch(watch, QFile::encodeName(lockFile).constData(),
                            IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_MODIFY) >= 0;
    // The lock may have gone, or the number passed to another process, since
    // the check looked.
    if (!watched || OVHPProcessList::share().processIdentifier(running.bundleId) != running.pid) {
      if (process >= 0) ::close(process);
      if (watch >= 0) ::close(watch);
      return;
    }
    timer_->stop();
    waiter_ = new QObject;
    QObject::connect(waiter_, &QObject::destroyed, [process, watch] {
      ::close(process);
      ::close(watch);
    });
    for (const int fd : {process, watch}) {
      auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, waiter_);
      QObject::connect(notifier, &QSocketNotifier::activated, waiter_, [this] {
        endWait();
        timer_->start(intervalMs_);
        check();
      });
    }
  }

  void endWait() {
    if (!waiter_) return;
    for (QSocketNotifier* n : waiter_->findChildren<QSocketNotifier*>()) n->setEnabled(false);
    waiter_->deleteLater();
    waiter_ = nullptr;
  }

  MainController* owner_;
  int intervalMs_;
  // This thread's own objects, used on it only.
  QTimer* timer_ = nullptr;
  QObject* waiter_ = nullptr;
};

namespace {
// Advertisements: the check runs every 30 s, a fetch once a day.
constexpr int kLaunchAdsCheckMs = 30 * 1000;
constexpr qint64 kLaunchAdsPeriodMs = 86400LL * 1000;

IM_Logger& log() { return IM_Logger::share(); }

// The one message of a failed product update.
const char kFailToUpgrade[] = "Fail to upgrade. Please try again.";

// Download-list states shown to the page: waiting, downloading, waiting to
// continue, waiting to install.
bool isListedTaskState(int state) {
  return state == OVHPDownloadTask::Waiting || state == OVHPDownloadTask::Downloading ||
         state == OVHPDownloadTask::WaitForContinue || state == OVHPDownloadTask::WaitForInstall;
}
}  // namespace

MainController::MainController(QObject* parent) : QObject(parent) {
  worker_.setMaxThreadCount(1);
  autoSaveTimer_.setTimerType(Qt::VeryCoarseTimer);
  launchAdsTimer_.setTimerType(Qt::VeryCoarseTimer);
  connect(&autoSaveTimer_, &QTimer::timeout, this, &MainController::handleTimer);
  connect(&launchAdsTimer_, &QTimer::timeout, this, &MainController::autoGetLaunchAds);
}

MainController::~MainController() {
  HelperApplication::setTerminateHandler({});
  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  if (downloads.delegate() == this) downloads.setDelegate(nullptr);
  auto& responses = OVHPWebCommunicateDelegateImpl::share();
  if (responses.mainController() == this) responses.setMainController(nullptr, {});
  responses.setNavigateHook({});
  removeDefaultsObservers();
  // Questions under way end before the object they report to.
  autoQuitThread_.reset();
  autoSaveTimer_.stop();
  launchAdsTimer_.stop();
  worker_.waitForDone();
  delete window_.data();
}

void MainController::awakeFromNib() {
  if (awake_) return;
  awake_ = true;
  auto& defaults = platform::UserDefaults::standard();
  const auto& bundle = platform::Bundle::main();
  // The helper's own record, read back by the product registry.
  defaults.setString(bundle.objectForInfoDictionaryKey(QStringLiteral("PID")).toString(),
                     QStringLiteral("PID"));
  defaults.setString(
      bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString(),
      QStringLiteral("Version"));
  defaults.synchronize();

  OVHPConfig::setDataCollectPath();
  OVHPConfig::setRoomLanuchPath();
  OVHPConfig::initDataCollectDefaults();

  auto& receiver = OVHPAppleEventProcesser::share();
  OVHPEventHandlers::registerAll(receiver);
  if (!receiver.isRegistered()) receiver.regist();
  HelperApplication::setTerminateHandler([this] { terminate(); });

  autoSynthesizeSetting();
  addDefaultsObservers();

  // The download state file and this controller as the manager's delegate.
  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  downloads.setCacheLastInputDownloadInfoFile(OVHPConfig::downloadResumFile());
  downloads.setDelegate(this);

  OVHPWebCommunicateDelegateImpl::share();
  collectData_ = std::make_unique<OVHPUploadCollectData>();
  checkUploadStatus_ = std::make_unique<OVHPCheckUploadStatus>();
  OVHPProductManager::share();
  helperNeedToUpdate_ = false;
  productInstallStop_ = false;
}

void MainController::applicationDidFinishLaunching() {
  // What an unpack cut short by a kill left in the download folder goes
  // before the list is read.
  OVHPInstaller::removeLeftoverStaging(OVHPConfig::productUpdateDownloadPath());
  removeLeftoverUnpackedFolders(OVHPConfig::productUpdateDownloadPath());
  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  downloads.loadDownloadInfo(OVHPConfig::downloadResumFile());
  downloads.getDownloadedState();
  auto& responses = OVHPWebCommunicateDelegateImpl::share();
  responses.setMainController(
      this, [this](const QString& productId, const QString& version, bool ready, bool ignore) {
        readyToUpprageProduct(productId, version, ready, ignore);
      });
  // The service's pages go to the main window (shown when asked for; its
  // page is only loaded then). Until the window is needed for something
  // else, the page is only remembered: opening the window's module here
  // would load the web engine into every helper that reached the service.
  responses.setNavigateHook([this](const QString& url) {
    if (window_)
      window_->loadURL(QUrl(url));
    else
      pendingPageURL_ = QUrl(url);
  });
  checkUploadStatus_->startCheckDataCollectStatus();
  responses.sendInitServerInfo(false);

  autoAppTerminateIntervalMs_ = OVHPConfig::checkAutoAppTerminateInterval() * 1000;
  autoQuitThread_ = std::make_unique<AutoQuitThread>(this, autoAppTerminateIntervalMs_);
  autoQuitThread_->start();
  autoSaveTimer_.start(OVHPConfig::dataAutoSaveTime() * 1000);

  collectData_->uploadZipFiles();
  LoginItems::sharedLoginItems().removeLowerVersionLoginItem();
  updateLoginLaunch();

  auto& ads = OVHPAdsManager::defaultManager();
  // Ad windows come from the web module, loaded with the first one.
  if (!OVHPAdsManager::windowMaker()) OVHPWebModule::installAdsWindowMaker();
  if (ads.isShouldAds()) {
    launchTimeMs_ = QDateTime::currentMSecsSinceEpoch();
    launchAdsTimer_.start(kLaunchAdsCheckMs);
    ads.startGetAdsInfo();
  }
}

// ---- quitting ---------------------------------------------------------------

void MainController::terminate() {
  if (terminated_) return;
  // The user is choosing settings: the quit waits until the window closes
  // (a forced quit does not wait).
  if (settingsShown_ && !OVHPHelperControl::isForceQuit()) {
    terminateAfterSettings_ = true;
    return;
  }
  if (!applicationShouldTerminate()) {
    log().info("quit cancelled: a client product still runs");
    return;
  }
  finishTermination();
}

bool MainController::applicationShouldTerminate() {
  if (OVHPHelperControl::isForceQuit()) return true;
  auto& registry = OVHPProductManager::share();
  if (!registry.isAllClientProductTerminated()) {
    OVHPHelperControl::productConnectedCountRestart(true);
    return false;
  }
  if (helperNeedToUpdate_ && helperInstallExtract_) {
    // The helper's own update: the install tool replaces the helper once
    // this process has ended.
    helperNeedToUpdate_ = false;
    auto own = std::make_shared<OVHPInstaller*>(nullptr);
    auto installer = std::make_shared<OVHPInstaller>(
        std::static_pointer_cast<ExtractBase>(helperInstallExtract_),
        [this, own](OVHPInstaller* done) {
          releaseInstaller(*own);
          selfUpdgrateSucess(done);
        });
    *own = installer.get();
    // The helper is quitting already.
    installer->setTerminate([] {});
    keepInstaller(installer);
    installer->runInstanllSelfWithExtract();
    return true;
  }
  cleanProdcutInstallExtract();
  registry.notifyAllProductHelperExit();
  OVHPDownloadManager::shareDownloadManager().stopCurrentTask();
  return true;
}

void MainController::forcedQuit() {
  if (terminated_) return;
  log().info("forced quit");
  OVHPDataAutoSaveQueue::share().forceSaveAndRelease();
  OVHPProductManager::share().notifyAllProductHelperExit();
  // The running download keeps what it has for the next start.
  OVHPDownloadManager::shareDownloadManager().stopCurrentTask();
  finishTermination();
}

void MainController::setTerminator(std::function<void()> terminator) {
  terminator_ = std::move(terminator);
}

void MainController::finishTermination() {
  terminated_ = true;
  log().info("the helper quits");
  autoQuitThread_.reset();
  autoSaveTimer_.stop();
  launchAdsTimer_.stop();
  emit willTerminate();
  // What is still queued is written now: the queue is not destroyed at exit.
  OVHPDataAutoSaveQueue::share().forceSaveAndRelease();
  platform::UserDefaults::standard().synchronize();
  // The notices to the clients leave before the program does.
  OVHPAppleEventSender::share().waitForDone();
  if (terminator_)
    terminator_();
  else
    QCoreApplication::exit(0);
}

// ---- timers -----------------------------------------------------------------

OVHPProcessList::Running MainController::autoAppTerminateIntervaTimerMethod() {
  if (terminated_) return {};
  // The helper stays for the tips, unless its own update waits for the quit.
  if (!helperNeedToUpdate_ && OVHPProductManager::share().productClientTipEnable()) return {};
  if (OVHPHelperControl::productConnectedCount() <= 0) {
    QMetaObject::invokeMethod(this, &MainController::terminate, Qt::QueuedConnection);
    return {};
  }
  // One question at a time: it reads the process table.
  if (checkingClients_.exchange(true)) return {};
  if (platform::MainThread::isMainThread()) {
    worker_.start([this] { askWhetherClientsEnded(); });
    return {};
  }
  return askWhetherClientsEnded();
}

OVHPProcessList::Running MainController::askWhetherClientsEnded() {
  const OVHPProcessList::Running running = OVHPProductManager::share().runningClientProduct();
  if (running.pid > 0) {
    // The usual answer of an idle helper: nothing for the main thread to do.
    checkingClients_ = false;
    return running;
  }
  QMetaObject::invokeMethod(
      this,
      [this] {
        checkingClients_ = false;
        QTimer::singleShot(kTerminateDelayMs, this, &MainController::terminate);
      },
      Qt::QueuedConnection);
  return {};
}

bool MainController::isAutoAppTerminateTimerActive() const {
  return autoQuitThread_ && autoQuitThread_->isRunning();
}

void MainController::handleTimer() { OVHPDataAutoSaveQueue::share().dataAutoSave(); }

void MainController::autoGetLaunchAds() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (now - launchTimeMs_ <= kLaunchAdsPeriodMs) return;
  launchTimeMs_ = now;
  auto& ads = OVHPAdsManager::defaultManager();
  QMetaObject::invokeMethod(
      this, [] { OVHPAdsManager::defaultManager().cleanOldTips(); }, Qt::QueuedConnection);
  ads.startGetAdsInfo();
}

// ---- log-in start -----------------------------------------------------------

void MainController::updateLoginLaunch() {
  auto& registry = OVHPProductManager::share();
  // Once the user chose in the settings window, the choice stands (the
  // window wrote or removed the entry then), whatever the client products.
  const QVariant chosen =
      platform::UserDefaults::standard().objectForKey(QStringLiteral("OVHPAutoRunHelper"));
  if (chosen.isValid()) {
    if (chosen.toBool())
      installDaemon();
    else
      unInstallDaemon();
    return;
  }
  if (registry.productClientTipEnable()) {
    installDaemon();
    if (registry.isAllClientProductRemoved()) unInstallDaemon();
  } else {
    unInstallDaemon();
  }
}

void MainController::installDaemon() { LoginItems::sharedLoginItems().installDaemon(); }

void MainController::unInstallDaemon() { LoginItems::sharedLoginItems().unInstallDaemon(); }

// ---- settings and window ------------------------------------------------------

void MainController::autoSynthesizeSetting() {
  if (!OVHPConfig::settingUseCustomSetting()) {
    OVHPConfig::settingSetShowTips(true);
    OVHPConfig::settingSetParticipatePlan(true);
    OVHPConfig::settingSetUseCustomSetting(true);
  }
  // Closing to exit is never chosen: the close button hides the window
  // (wired when the window is made).
}

void MainController::addDefaultsObservers() {
  auto& defaults = platform::UserDefaults::standard();
  // The helper's settings, also those the window does not offer.
  const QStringList keys{QStringLiteral("OVHPShowTips"), QStringLiteral("OVHPParticipatePlan"),
                         QStringLiteral("OVHPInForntOfWindows"),
                         QStringLiteral("OVHPAutoRunHelper"), QStringLiteral("Use custom setting")};
  for (const QString& key : keys) {
    observerTokens_ << defaults.addObserver(key, [this](const QString&, const QVariant&) {
      // Observers run on the thread that changed the value.
      QMetaObject::invokeMethod(this, &MainController::defaultsChanged, Qt::QueuedConnection);
    });
  }
}

void MainController::removeDefaultsObservers() {
  auto& defaults = platform::UserDefaults::standard();
  for (quint64 token : observerTokens_) defaults.removeObserver(token);
  observerTokens_.clear();
}

void MainController::defaultsChanged() {
  autoSynthesizeSetting();
  if (setting_ && setting_->dirty()) setting_->setDirty(false);
}

void MainController::closeToMiniaturizeMethod() {
  if (!OVHPProductManager::share().isHasProductionRunning() &&
      OVHPHelperControl::productConnectedCount() <= 0) {
    terminate();
  }
  OVHPWebCommunicateDelegateImpl::share().showMainWindow(false);
  if (window_) window_->showMainWindow(false);
}

OVHPMainWindow* MainController::window() {
  if (!window_) {
    window_ = OVHPMainWindow::create();
    window_->setContextMenuEverywhere(OVHPConfig::testServerOpenRightClick());
    connect(window_, &OVHPMainWindow::closeButtonPressed, this,
            &MainController::closeToMiniaturizeMethod);
    connect(window_, &OVHPMainWindow::pageCommand, this, &MainController::pageCommand);
    window_->setDownloadTasks(pageDownloadTasks());
    if (!pendingPageURL_.isEmpty()) window_->loadURL(std::exchange(pendingPageURL_, QUrl()));
  }
  return window_;
}

SettingController* MainController::setting() {
  if (!setting_) setting_ = std::make_unique<SettingController>();
  return setting_.get();
}

void MainController::showSettings() {
  if (settingsShown_ || terminated_) return;
  QWidget* parent = window_ && window_->isVisible() ? window_.data() : nullptr;
  settingsShown_ = true;
  setting()->showModle(parent);
  settingsShown_ = false;
  if (terminateAfterSettings_) {
    terminateAfterSettings_ = false;
    terminate();
  }
}

void MainController::handleArguments(const QStringList& args) {
  if (args.contains(QStringLiteral("--settings")))
    QMetaObject::invokeMethod(this, &MainController::showSettings, Qt::QueuedConnection);
}

// ---- menu actions -------------------------------------------------------------

void MainController::OpenHomeInWebBrowser() { OpenInWebBrowser(OVHPConfig::zidivuvHomeURL()); }

void MainController::OpenHelpInWebBrowser() {
  OpenInWebBrowser(OVHPConfig::zidivuvHelperSupprotURL());
}

void MainController::OpenInWebBrowser(const QString& url) {
  if (url.isEmpty()) return;
  const QUrl address(url);
  const QString scheme = address.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    log().info(QStringLiteral("not opened (not a web address): %1").arg(url));
    return;
  }
  platform::Workspace::openURL(address);
}

// ---- product downloads ----------------------------------------------------------

namespace {
// Whether a running process names path among its arguments.
bool isNamedByARunningProcess(const QString& path) {
  const QByteArray wanted = QFile::encodeName(path);
  const QStringList entries =
      QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool ok = false;
    entry.toLongLong(&ok);
    if (!ok) continue;
    QFile f(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> args = f.readAll().split('\0');
    for (const QByteArray& a : args)
      if (a == wanted) return true;
  }
  return false;
}
}  // namespace

void MainController::removeLeftoverUnpackedFolders(const QString& folder) {
  // The download folder is the helper's own (private, in the user's cache):
  // downloads are files there, and a folder is an update unpacked beside its
  // download (named by a unique id for an image, after the archive for an
  // archive). One left by an earlier run that was cut short (the install tool
  // killed with it) is removed, unless an install tool still works with it.
  const QStringList names =
      QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QString& name : names) {
    const QString path = folder + QLatin1Char('/') + name;
    if (isNamedByARunningProcess(path)) continue;
    log().info(QStringLiteral("removing the unpacked update left by an earlier run: %1").arg(path));
    QDir(path).removeRecursively();
  }
}

void MainController::downloadTaskFinish(OVHPDownloadManager& manager,
                                        const std::shared_ptr<OVHPDownloadTask>& task,
                                        const OVHPWebErrorOpt& error) {
  (void)manager;
  schedulePageTaskList();
  // A later download for the same product reports its progress afresh.
  if (task) lastProgressSent_.remove(task->bindedProductPID());
  auto& responses = OVHPWebCommunicateDelegateImpl::share();
  if (!task || error) {
    if (error)
      log().info(QStringLiteral("download of %1 failed: %2")
                     .arg(task ? task->productID() : QStringLiteral("(none)"), error->description));
    responses.showNetworkConnectErrorPage();
    responses.checkServerStatus();
    return;
  }
  const QString productId = task->productID();
  if (productId.isEmpty()) return;
  auto& registry = OVHPProductManager::share();

  if (productId == registry.helperProductID()) {
    helperInstallExtract_ = std::make_shared<ExtractDMG>(
        QString(task->destination()), [this](ExtractDMG* done) { extractHelperDmgSucess(done); });
    helperInstallExtract_->extract();
    return;
  }

  if (!registry.isProductRunning(productId)) {
    const QString bundleId = registry.getBundleId(productId);
    if (!bundleId.isEmpty()) {
      auto own = std::make_shared<OVHPInstaller*>(nullptr);
      auto installer =
          std::make_shared<OVHPInstaller>(task->destination(), [this, own](OVHPInstaller* done) {
            releaseInstaller(*own);
            productUpdgrateSucess(done);
          });
      *own = installer.get();
      keepInstaller(installer);
      installer->runInstanllOther(bundleId, false);
      return;
    }
    // A bind app: the product it is bound to is asked whether to install it.
    const QString bound = task->bindedProductPID();
    if (bound.isEmpty()) {
      log().info(QStringLiteral("download of %1: no installed product and no product it is bound "
                                "to; nothing installed")
                     .arg(productId));
      return;
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(QVariantMap{{bound, task->productVersion()}},
                       QStringLiteral("BindAppPIDAndVersion"));
    defaults.synchronize();
    const QString boundBundleId = registry.getBundleId(bound);
    registry.addBindProductInfo(bound, task->destination(), task->bindAppAction());
    registry.helperAskInstallBindApp(boundBundleId, task->bindAppName());
    return;
  }

  // The product runs: unpacked now, installed once it agrees.
  cleanProdcutInstallExtract();
  if (window_) window_->startedLoading();
  productInstallStop_ = false;
  prodcutInstallExtract_ = std::make_shared<ExtractDMG>(
      QString(task->destination()), [this](ExtractDMG* done) { extractProductDmgSucess(done); });
  prodcutInstallExtract_->setProductInfo(productId, task->productVersion());
  prodcutInstallExtract_->extract();
}

bool MainController::taskShouldSerialToDownloadInfoFile(OVHPDownloadManager& manager,
                                                        const OVHPDownloadTask* task) {
  (void)manager;
  schedulePageTaskList();
  if (!task) return true;
  return task->productID() != OVHPProductManager::share().helperProductID();
}

void MainController::downloadTaskInstallDidStop(OVHPDownloadManager& manager,
                                                const std::shared_ptr<OVHPDownloadTask>& task) {
  schedulePageTaskList();
  if (!task || manager.isHelperTask(task.get())) return;
  if (!OVHPProductManager::share().isProductRunning(task->productID())) return;
  productInstallStop_ = true;
  if (prodcutInstallExtract_) {
    prodcutInstallExtract_->stop();
    prodcutInstallExtract_.reset();
  }
}

void MainController::downloadProgress(const std::shared_ptr<OVHPDownloadTask>& task) {
  schedulePageTaskList();
  if (!task) return;
  const QString bound = task->bindedProductPID();
  const qint64 expected = task->expectedContentLength();
  // Without a length there is no percentage to tell.
  if (bound.isEmpty() || expected <= 0) return;
  const double percent = double(task->downloadedSoFar()) * 100.0 / double(expected);
  const QString text = QString::asprintf("%0.f", percent);
  // One event for each new percentage, not one for every block received.
  if (lastProgressSent_.value(bound) == text) return;
  lastProgressSent_.insert(bound, text);
  auto& registry = OVHPProductManager::share();
  const QString bundleId = registry.getBundleId(bound);
  if (bundleId.isEmpty()) return;
  registry.bindAppHasDownloaded(bundleId, text);
}

// ---- unpack and install results ----------------------------------------------------

void MainController::extractHelperDmgSucess(ExtractDMG* extract) {
  helperNeedToUpdate_ = false;
  if (!extract) return;
  if (extract->isExtractSucess()) {
    // Installed when the helper quits.
    helperNeedToUpdate_ = true;
    log().info(QStringLiteral("the helper's update is ready; it is installed at quit"));
    return;
  }
  log().info(QStringLiteral("the helper's update could not be unpacked"));
  if (QFileInfo::exists(extract->dmgPath())) QFile::remove(extract->dmgPath());
  extract->clean();
}

void MainController::extractProductDmgSucess(ExtractDMG* extract) {
  if (productInstallStop_ || !extract) return;
  auto& registry = OVHPProductManager::share();
  if (extract->isExtractSucess()) {
    // The product is asked; its answer comes to readyToUpprageProduct().
    registry.productConnectedCountRestart(true);
    registry.productUpgradeCallBack(extract->productID(), extract->productVersion(),
                                    QStringLiteral(""), 0, QStringLiteral(""));
    return;
  }
  if (alertShown_) return;
  const QString productId = extract->productID();
  extract->clean();
  productUpdateFailed(productId);
}

void MainController::readyToUpprageProduct(const QString& productId, const QString& version,
                                           bool ready, bool ignore) {
  auto& registry = OVHPProductManager::share();
  if (ignore) {
    registry.productConnectedCountRestart(false);
    return;
  }
  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  const std::shared_ptr<OVHPDownloadTask> task = downloads.currentTask();
  if (!task || !prodcutInstallExtract_ ||
      (!productId.isEmpty() && productId != task->productID())) {
    log().info(QStringLiteral("answer of product %1 (%2) to an upgrade question: no update of it "
                              "waits")
                   .arg(productId, version));
    return;
  }
  if (ready) {
    auto own = std::make_shared<OVHPInstaller*>(nullptr);
    auto installer = std::make_shared<OVHPInstaller>(
        std::static_pointer_cast<ExtractBase>(prodcutInstallExtract_),
        [this, own](OVHPInstaller* done) {
          releaseInstaller(*own);
          productUpdgrateSucess(done);
        });
    *own = installer.get();
    keepInstaller(installer);
    installer->runInstanllOtherWithExtract(registry.getBundleId(task->productID()), true);
    return;
  }
  task->installedNextTime();
  OVHPWebCommunicateDelegateImpl::share().navigateURL(
      OVHPURLBuilder::Instance().updateURLString(QString()));
  cleanProdcutInstallExtract();
}

void MainController::productUpdgrateSucess(OVHPInstaller* installer) {
  auto& registry = OVHPProductManager::share();
  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  const std::shared_ptr<OVHPDownloadTask> task = downloads.currentTask();
  registry.productConnectedCountRestart(false);
  // Only an install the install tool finished counts: anything else is a
  // failed update, not an installed one.
  if (!installer || !installer->installSuccess()) {
    QString productId = task ? task->productID() : QString();
    if (installer && !installer->productID().isEmpty()) productId = installer->productID();
    log().info(QStringLiteral("the update of product %1 was not installed").arg(productId));
    if (prodcutInstallExtract_) prodcutInstallExtract_->clean();
    productUpdateFailed(productId);
    return;
  }
  if (!task) {
    cleanProdcutInstallExtract();
    return;
  }
  const QString url =
      OVHPURLBuilder::Instance().updateTaskState(task->productID(), task->productVersion());
  auto parser =
      std::make_shared<OVHPUpdateFinishResponseParser>(&OVHPWebCommunicateDelegateImpl::share());
  parser->setTask(task);
  parser->setProductID(task->productID());
  parser->setProductVersion(task->productVersion());
  if (!url.isEmpty()) OVHPWebCommunicate::shareWebCommunicate().updateFinish(url, parser);
  cleanProdcutInstallExtract();
}

void MainController::selfUpdgrateSucess(OVHPInstaller* installer) { (void)installer; }

void MainController::productUpdateFailed(const QString& productId) {
  if (!productId.isEmpty())
    OVHPDownloadManager::shareDownloadManager().handleErrorDownloadTask(productId);
  if (window_) window_->stoppedLoading(0);
  showAlert(platform::LocalizedString(QString::fromLatin1(kFailToUpgrade)));
  cleanProdcutInstallExtract();
  schedulePageTaskList();
}

void MainController::cleanProdcutInstallExtract() {
  if (!prodcutInstallExtract_) return;
  prodcutInstallExtract_->clean();
  prodcutInstallExtract_.reset();
}

void MainController::setAlertPresenter(std::function<void(const QString&)> presenter) {
  alertPresenter_ = std::move(presenter);
}

void MainController::showAlert(const QString& message) {
  if (alertShown_) return;
  alertShown_ = true;
  if (alertPresenter_) {
    alertPresenter_(message);
  } else {
    QMessageBox box(QMessageBox::Critical, QString(), message, QMessageBox::NoButton,
                    window_ && window_->isVisible() ? window_.data() : nullptr);
    box.addButton(platform::LocalizedString(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box.setInformativeText(QString());
    box.exec();
  }
  alertShown_ = false;
}

void MainController::keepInstaller(const std::shared_ptr<OVHPInstaller>& installer) {
  installers_.append(installer);
}

void MainController::releaseInstaller(OVHPInstaller* installer) {
  if (!installer) return;
  for (qsizetype i = 0; i < installers_.size(); ++i) {
    if (installers_.at(i).get() != installer) continue;
    // Let go once its own report has returned.
    std::shared_ptr<OVHPInstaller> done = installers_.takeAt(i);
    QMetaObject::invokeMethod(
        this, [done] {}, Qt::QueuedConnection);
    return;
  }
}

// ---- the page -------------------------------------------------------------------

void MainController::pageCommand(const QVariantMap& command) {
  const QString name = command.value(QStringLiteral("ovpt")).toString();
  if (name == QLatin1String("uploadlog")) {
    OVHPPageUpload::uploadLog(command);
    return;
  }
  if (name != QLatin1String("updateproduct")) return;
  const QString rawUrl = command.value(QStringLiteral("ovpv_url")).toString();
  const QString url = OVHPURLBuilder::escapeURLString(rawUrl);
  const QString productId = command.value(QStringLiteral("ovpv_product_id")).toString();
  const QString type = command.value(QStringLiteral("ovpv_download_type")).toString();
  const QString version = command.value(QStringLiteral("ovpv_version_id")).toString();
  if (url.isNull() || productId.isEmpty()) {
    log().info(QStringLiteral("page: updateproduct without a usable address or product"));
    return;
  }
  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  if (type == QLatin1String("start")) {
    downloads.addDownloadTaskWithProductInfo(productId, version, url, QStringLiteral(""),
                                             QStringLiteral(""), QStringLiteral(""),
                                             QStringLiteral(""));
  } else if (type == QLatin1String("stop")) {
    if (window_) window_->stoppedLoading(0);
    downloads.stopDownloadTaskWithProductInfo(productId, version, url, QStringLiteral(""));
  }
  schedulePageTaskList();
}

QList<OVHPMainWindow::DownloadTask> MainController::pageDownloadTasks() const {
  QList<OVHPMainWindow::DownloadTask> tasks;
  OVHPDownloadList& list = OVHPDownloadManager::shareDownloadManager().downloadList();
  for (int i = 0; i < list.count(); ++i) {
    const std::shared_ptr<OVHPDownloadTask> task = list.taskAtIndex(i);
    if (!task || !isListedTaskState(task->state())) continue;
    tasks.append({task->productID(), double(task->progress()), int(task->state())});
  }
  return tasks;
}

void MainController::schedulePageTaskList() {
  if (!window_ || pageTaskListScheduled_) return;
  pageTaskListScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        pageTaskListScheduled_ = false;
        if (window_) window_->setDownloadTasks(pageDownloadTasks());
      },
      Qt::QueuedConnection);
}
