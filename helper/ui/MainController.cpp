#include "MainController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QWidget>

#include "Bundle.h"
#include "HelperApplication.h"
#include "IM_Logger.h"
#include "LoginItems.h"
#include "OVHPAdsManager.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPAppleEventSender.h"
#include "OVHPCheckUploadStatus.h"
#include "OVHPConfig.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPDownloadManager.h"
#include "OVHPEventHandlers.h"
#include "OVHPHelperControl.h"
#include "OVHPMainWindow.h"
#include "OVHPProductManager.h"
#include "OVHPUploadCollectData.h"
#include "OVHPWebCommunicateDelegateImpl.h"
#include "SettingController.h"
#include "UserDefaults.h"
#include "Workspace.h"

namespace {
// Advertisements: the check runs every 30 s, a fetch once a day.
constexpr int kLaunchAdsCheckMs = 30 * 1000;
constexpr qint64 kLaunchAdsPeriodMs = 86400LL * 1000;

IM_Logger& log() { return IM_Logger::share(); }
}  // namespace

MainController::MainController(QObject* parent) : QObject(parent) {
  worker_.setMaxThreadCount(1);
  autoAppTerminateTimer_.setTimerType(Qt::CoarseTimer);
  autoSaveTimer_.setTimerType(Qt::CoarseTimer);
  launchAdsTimer_.setTimerType(Qt::VeryCoarseTimer);
  connect(&autoAppTerminateTimer_, &QTimer::timeout, this,
          &MainController::autoAppTerminateIntervaTimerMethod);
  connect(&autoSaveTimer_, &QTimer::timeout, this, &MainController::handleTimer);
  connect(&launchAdsTimer_, &QTimer::timeout, this, &MainController::autoGetLaunchAds);
}

MainController::~MainController() {
  HelperApplication::setTerminateHandler({});
  removeDefaultsObservers();
  autoAppTerminateTimer_.stop();
  autoSaveTimer_.stop();
  launchAdsTimer_.stop();
  // A question under way ends before the object it reports to.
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

  OVHPDownloadManager::shareDownloadManager();
  OVHPWebCommunicateDelegateImpl::share();
  collectData_ = std::make_unique<OVHPUploadCollectData>();
  checkUploadStatus_ = std::make_unique<OVHPCheckUploadStatus>();
  OVHPProductManager::share();
}

void MainController::applicationDidFinishLaunching() {
  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  downloads.loadDownloadInfo(OVHPConfig::downloadResumFile());
  downloads.getDownloadedState();
  checkUploadStatus_->startCheckDataCollectStatus();
  OVHPWebCommunicateDelegateImpl::share().sendInitServerInfo(false);

  autoAppTerminateTimer_.start(OVHPConfig::checkAutoAppTerminateInterval() * 1000);
  autoSaveTimer_.start(OVHPConfig::dataAutoSaveTime() * 1000);

  collectData_->uploadZipFiles();
  LoginItems::sharedLoginItems().removeLowerVersionLoginItem();
  updateLoginLaunch();

  auto& ads = OVHPAdsManager::defaultManager();
  if (ads.isShouldAds()) {
    launchTimeMs_ = QDateTime::currentMSecsSinceEpoch();
    launchAdsTimer_.start(kLaunchAdsCheckMs);
    ads.startGetAdsInfo();
  }
}

// ---- quitting ---------------------------------------------------------------

void MainController::terminate() {
  if (terminated_) return;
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
  registry.notifyAllProductHelperExit();
  OVHPDownloadManager::shareDownloadManager().stopCurrentTask();
  return true;
}

void MainController::forcedQuit() {
  if (terminated_) return;
  log().info("forced quit");
  OVHPDataAutoSaveQueue::share().forceSaveAndRelease();
  OVHPProductManager::share().notifyAllProductHelperExit();
  finishTermination();
}

void MainController::setTerminator(std::function<void()> terminator) {
  terminator_ = std::move(terminator);
}

void MainController::finishTermination() {
  terminated_ = true;
  log().info("the helper quits");
  autoAppTerminateTimer_.stop();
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

void MainController::autoAppTerminateIntervaTimerMethod() {
  if (terminated_) return;
  auto& registry = OVHPProductManager::share();
  // The helper stays for the tips.
  if (registry.productClientTipEnable()) return;
  if (OVHPHelperControl::productConnectedCount() <= 0) {
    terminate();
    return;
  }
  // One question at a time: it reads the process table.
  if (checkingClients_) return;
  checkingClients_ = true;
  worker_.start([this] {
    const bool allEnded = OVHPProductManager::share().isAllClientProductTerminated();
    QMetaObject::invokeMethod(
        this,
        [this, allEnded] {
          checkingClients_ = false;
          if (allEnded) QTimer::singleShot(kTerminateDelayMs, this, &MainController::terminate);
        },
        Qt::QueuedConnection);
  });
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
  QStringList keys = SettingController::settingKeys();
  keys << QStringLiteral("Use custom setting");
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
    window_ = new OVHPMainWindow;
    window_->setContextMenuEverywhere(OVHPConfig::testServerOpenRightClick());
    connect(window_, &OVHPMainWindow::closeButtonPressed, this,
            &MainController::closeToMiniaturizeMethod);
  }
  return window_;
}

SettingController* MainController::setting() {
  if (!setting_) setting_ = std::make_unique<SettingController>();
  return setting_.get();
}

void MainController::showSettings() {
  QWidget* parent = window_ && window_->isVisible() ? window_.data() : nullptr;
  setting()->showModle(parent);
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
