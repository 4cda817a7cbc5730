#include "OVHPHelperControl.h"

#include <QMutex>
#include <array>

#include "HelperApplication.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "OVHPAdsManager.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPAppleEventSender.h"
#include "OVHPConfig.h"
#include "OVHPConnectedCount.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPProductInfoManager.h"
#include "OVHPProductManager.h"
#include "OVHPSuiteInfoManager.h"
#include "OVHPTipManager.h"
#include "OVHPUploadCollectData.h"
#include "OVHPWebCommunicateDelegateImpl.h"
#include "OVUserAssistantService.h"

namespace {
QMutex g_quitLock;
bool g_forceQuit = false;

using Self = OVHPAppEventBase;
OVHPHelperControl& me(Self& self) { return static_cast<OVHPHelperControl&>(self); }

// Width and height of the error page that stands in for a stopped
// product's suite page.
constexpr int kStoppedSuiteWidth = 560;
constexpr int kStoppedSuiteHeight = 455;

void saveUsageDataNow() { OVHPDataAutoSaveQueue::share().forceSaveAndRelease(); }

// The auto-quit check resets the count from a worker thread while events may
// be recording on the main thread: the save runs there, never beside them.
void saveUsageDataOnMainThread() {
  if (platform::MainThread::isMainThread())
    saveUsageDataNow();
  else
    platform::MainThread::post(saveUsageDataNow);
}
}  // namespace

OVHPHelperControl& OVHPHelperControl::share() {
  static OVHPHelperControl* instance = [] {
    auto* control = new OVHPHelperControl;
    OVHPConnectedCount::share().setResetHandler(saveUsageDataOnMainThread);
    OVHPAppleEventProcesser::share().setObjectforKeyToMapTable(control,
                                                               QStringLiteral("OVHPHelperControl"));
    return control;
  }();
  return *instance;
}

OVHPHelperControl::OVHPHelperControl() = default;

std::optional<QString> OVHPHelperControl::performSelector(const QString& selector,
                                                          const QStringList& args, bool* known) {
  static constexpr std::array<Selector, 10> table{{
      {"start:prodeuctVersion:processId:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).start(a[0], a[1], a[2]);
         return std::nullopt;
       }},
      {"stop:prodeuctVersion:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).stop(a[0], a[1]);
         return std::nullopt;
       }},
      {"exitHelper:productVersion:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).exitHelper(a[0], a[1]);
         return std::nullopt;
       }},
      {"show:prodeuctVersion:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).show(a[0], a[1]);
         return std::nullopt;
       }},
      {"hide:prodeuctVersion:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).hide(a[0], a[1]);
         return std::nullopt;
       }},
      {"isAlive:prodeuctVersion:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).isAlive(a[0], a[1]);
         return std::nullopt;
       }},
      {"isServerOpen:prodeuctVersion:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         return me(s).isServerOpen(a[0], a[1]);
       }},
      {"setTipsEnable:tipsEnable:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).setTipsEnable(a[0], a[1]);
         return std::nullopt;
       }},
      {"installApplication::",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).installApplication(a[0], a[1]);
         return std::nullopt;
       }},
      {"uploadFileToFTP:::",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).uploadFileToFTP(a[0], a[1], a[2]);
         return std::nullopt;
       }},
  }};
  return performFromTable(table, selector, args, known);
}

void OVHPHelperControl::start(const QString& productId, const QString& version,
                              const QString& processId) {
  IM_Logger::share().info(
      QStringLiteral("client started: %1 %2 pid %3").arg(productId, version, processId));
  auto& response = OVHPWebCommunicateDelegateImpl::share();
  OVHPConnectedCount::share().update([&response](int& count) {
    // A later product is announced to the service with the init request again.
    if (count != 0) response.sendInitServerInfo(true);
    response.checkServerStatus();
    ++count;
  });
  response.checkBindInfoforProduct(productId);
  OVUserAssistantService::share().startupWithProcessId(processId, productId, version,
                                                        peerProcessId());
  OVHPSuiteInfoManager::share().requestSuiteInfo(productId);
  OVHPProductManager::share().reStartGetProductInfo();
  auto& ads = OVHPAdsManager::defaultManager();
  if (ads.isShouldAds()) ads.startGetAdsInfo();
}

void OVHPHelperControl::stop(const QString& productId, const QString& version) {
  IM_Logger::share().info(QStringLiteral("client stopped: %1 %2").arg(productId, version));
  OVUserAssistantService::share().shutdownWithProductID(productId, version);
  saveUsageDataNow();
  if (!OVHPConfig::productCollectStatusFromServer(productId, version)) {
    auto& info = OVHPProductInfoManager::share();
    info.deleteProductCurrentRecordData(productId, version);
    info.deleteProductLastRecordData(productId, version);
  }
  OVHPSuiteInfoManager::share().addregSuiteInfo(
      productId,
      OVHPSuiteInfo(OVHPConfig::netConnectErrorPath(), kStoppedSuiteWidth, kStoppedSuiteHeight));
  const int before = OVHPConnectedCount::share().restart(false);
  // The last product went: its room waits for upload, the other is filled next.
  if (before <= 1) OVHPConfig::changeDataCollectDefaults();
  // (Asked outside the count's lock: the registry takes that lock itself.)
  if (before - 1 <= 0 && !OVHPProductManager::share().productClientTipEnable())
    HelperApplication::terminate();
  OVHPUploadCollectData::share().uploadCurrentData(productId, version);
}

void OVHPHelperControl::exitHelper(const QString& productId, const QString& version) {
  IM_Logger::share().info(QStringLiteral("exit asked by %1 %2").arg(productId, version));
  saveUsageDataNow();
  {
    QMutexLocker lock(&g_quitLock);
    g_forceQuit = true;
  }
  HelperApplication::terminate();
}

void OVHPHelperControl::show(const QString&, const QString&) {
  OVHPWebCommunicateDelegateImpl::share().showMainWindow(true);
}

void OVHPHelperControl::hide(const QString&, const QString&) {
  OVHPWebCommunicateDelegateImpl::share().showMainWindow(false);
}

void OVHPHelperControl::isAlive(const QString&, const QString&) {}

QString OVHPHelperControl::isServerOpen(const QString&, const QString&) {
  return OVHPConfig::settingServerOpen() ? QStringLiteral("1") : QStringLiteral("0");
}

void OVHPHelperControl::setTipsEnable(const QString& productId, const QString& tipsEnable) {
  OVHPTipManager::share().setTipsEnable(productId, tipsEnable);
}

void OVHPHelperControl::installApplication(const QString& productId, const QString& answer) {
  if (productId.isNull() || answer.isNull()) return;
  OVHPProductManager::share().installBindProduct(productId, answer);
}

void OVHPHelperControl::uploadFileToFTP(const QString& productId, const QString& version,
                                        const QString& filePath) {
  OVHPWebCommunicateDelegateImpl::share().getFTPServerAccount(productId, version, filePath);
}

void OVHPHelperControl::helperAskInstallBindApp(const QString& bundleId,
                                                const QString& bindAppName) {
  if (bundleId.isEmpty()) {
    IM_Logger::share().info(
        QStringLiteral("no client product to ask about installing %1").arg(bindAppName));
    return;
  }
  const QString name = bindAppName.isNull() ? QStringLiteral("") : bindAppName;
  OVHPAppleEventSender::share().sendEvnet(bundleId, QStringLiteral("OVHPHelperControl"),
                                          QStringLiteral("helperAskInstallBindApp::"),
                                          {bundleId, name});
}

void OVHPHelperControl::productConnectedCountRestart(bool add) {
  OVHPConnectedCount::share().restart(add);
}

int OVHPHelperControl::productConnectedCount() { return OVHPConnectedCount::share().count(); }

void OVHPHelperControl::noneProductConnect() { OVHPConnectedCount::share().noneProductConnect(); }

bool OVHPHelperControl::isForceQuit() {
  QMutexLocker lock(&g_quitLock);
  return g_forceQuit;
}

void OVHPHelperControl::resetForTesting() {
  OVHPConnectedCount::share().update([](int& count) { count = 0; });
  QMutexLocker lock(&g_quitLock);
  g_forceQuit = false;
}
