#include "OVHPWebCommunicateDelegateImpl.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "IM_Logger.h"
#include "NetworkChangeWatcher.h"
#include "OVCrypto.h"
#include "OVHPAdsManager.h"
#include "OVHPCheckAdsResponseParser.h"
#include "OVHPCheckRemindResponseParser.h"
#include "OVHPCheckServerStatusResponseParser.h"
#include "OVHPCheckSuiteInfoResponseParser.h"
#include "OVHPCheckTipsResponseParser.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "OVHPDownloadBindAppResponseParser.h"
#include "OVHPDownloadManager.h"
#include "OVHPDownloadTask.h"
#include "OVHPFTPInformationResponserParser.h"
#include "OVHPHelperControl.h"
#include "OVHPInitServerResponseParser.h"
#include "OVHPProductManager.h"
#include "OVHPSuiteInfoManager.h"
#include "OVHPURLBuilder.h"
#include "OVHPUpdateFinishResponseParser.h"
#include "OVHPWebCommunicate.h"
#include "StandInLog.h"
#include "UserDefaults.h"

namespace {
const char kName[] = "OVHPWebCommunicateDelegateImpl";
const QLatin1String kNullSession("session_id=(null)");
const QLatin1String kInstallFinished("InstallFinished");
const QLatin1String kBindAppVersions("BindAppPIDAndVersion");

QString yesNo(bool b) { return b ? QStringLiteral("YES") : QStringLiteral("NO"); }

void log(const QString& line) {
  IM_Logger::share().info(QLatin1String(kName) + QStringLiteral(": ") + line);
}

QString describe(const OVHPWebErrorOpt& error) {
  if (!error) return QStringLiteral("no error");
  return QStringLiteral("%1 %2 %3").arg(error->domain).arg(error->code).arg(error->description);
}

// The last "/"-separated component of an address, without query or fragment.
QString lastPathComponent(const QString& url) {
  QString path = QUrl(url).path();
  if (path.isEmpty()) path = url;
  while (path.endsWith(u'/')) path.chop(1);
  return path.section(u'/', -1);
}
}  // namespace

OVHPWebCommunicateDelegateImpl& OVHPWebCommunicateDelegateImpl::share() {
  static OVHPWebCommunicateDelegateImpl* instance = new OVHPWebCommunicateDelegateImpl;
  return *instance;
}

OVHPWebCommunicateDelegateImpl::OVHPWebCommunicateDelegateImpl() {
  // The download manager and the registry are made with the handler.
  OVHPDownloadManager::shareDownloadManager();
  OVHPProductManager::share();
}

OVHPWebCommunicateDelegateImpl::~OVHPWebCommunicateDelegateImpl() { delete checkNetConnectTimer_; }

// ---- links ------------------------------------------------------------------

void OVHPWebCommunicateDelegateImpl::setMainController(MainController* controller,
                                                       ReadyToUpgradeHandler readyToUpgrade) {
  mainController_ = controller;
  readyToUpgrade_ = controller ? std::move(readyToUpgrade) : ReadyToUpgradeHandler();
}

void OVHPWebCommunicateDelegateImpl::setNavigateHook(std::function<void(const QString&)> hook) {
  navigateHook_ = std::move(hook);
}

// ---- requests ---------------------------------------------------------------

bool OVHPWebCommunicateDelegateImpl::sendInitServerInfo(bool resend) {
  auto& builder = OVHPURLBuilder::Instance();
  const QString url = builder.initServerURLString();
  const QByteArray body =
      OVHPProductManager::share().initServiceProductInfoWithCliendID(builder.clientID());
  auto parser = std::make_shared<OVHPInitServerResponseParser>(this);
  parser->setResendInit(resend);
  log(QStringLiteral("init request (again: %1)").arg(yesNo(resend)));
  if (url.isEmpty()) return false;
  return OVHPWebCommunicate::shareWebCommunicate().initServer(url, body, parser);
}

bool OVHPWebCommunicateDelegateImpl::checkServerStatus() {
  const QString url = OVHPURLBuilder::Instance().serverStatusURLString();
  if (url.isEmpty()) return false;
  auto parser = std::make_shared<OVHPCheckServerStatusResponseParser>(this);
  return OVHPWebCommunicate::shareWebCommunicate().checkServerStatus(url, parser);
}

bool OVHPWebCommunicateDelegateImpl::checkBindInfoforProduct(const QString& productIds) {
  const QString url = OVHPURLBuilder::Instance().downloadBindAppURLString(productIds);
  if (url.isEmpty()) return false;
  auto parser = std::make_shared<OVHPDownloadBindAppResponseParser>(this);
  return OVHPWebCommunicate::shareWebCommunicate().bindAppInfo(url, parser);
}

bool OVHPWebCommunicateDelegateImpl::getFTPServerAccount(const QString& productId,
                                                         const QString& version,
                                                         const QString& filePath) {
  const QString url = OVHPURLBuilder::Instance().ftpAccountURLString(productId, version);
  bool queued = false;
  if (!url.isEmpty()) {
    auto parser = std::make_shared<OVHPFTPInformationResponserParser>(this);
    parser->setProductID(productId);
    parser->setProductVersion(version);
    queued = OVHPWebCommunicate::shareWebCommunicate().ftpAccountInfo(url, parser);
  }
  OVHPProductManager::share().setProductFTPFilePath(productId, filePath);
  return queued;
}

void OVHPWebCommunicateDelegateImpl::readyToUpprageProduct(const QString& productId,
                                                           const QString& version, bool ready,
                                                           bool ignore) {
  if (readyToUpgrade_) {
    readyToUpgrade_(productId, version, ready, ignore);
    return;
  }
  // No main controller to take the answer (a handler test, or before start).
  StandInLog::note(kName, "readyToUpprageProduct",
                   {productId, version, yesNo(ready), yesNo(ignore)});
}

// ---- page hooks -----------------------------------------------------------------

void OVHPWebCommunicateDelegateImpl::navigateURL(const QString& url) {
  if (url.isEmpty()) {
    log(QStringLiteral("no page address to show"));
    return;
  }
  // A page that needs the session id waits for the init answer that brings it.
  if (OVHPURLBuilder::Instance().sessionID().isNull() && url.contains(kNullSession)) {
    lastNavigateURLString_ = url;
    log(QStringLiteral("the page %1 waits for the session id").arg(url));
    return;
  }
  StandInLog::note(kName, "navigateURL", {url});
  if (navigateHook_) navigateHook_(url);
}

void OVHPWebCommunicateDelegateImpl::showNetworkConnectErrorPage() {
  StandInLog::note(kName, "showNetworkConnectErrorPage");
}

void OVHPWebCommunicateDelegateImpl::showMainWindow(bool show) {
  StandInLog::note(kName, "showMainWindow", {yesNo(show)});
}

// ---- the network watch ------------------------------------------------------------

bool OVHPWebCommunicateDelegateImpl::isCheckingNetwork() const {
  return checkNetConnectTimer_ && checkNetConnectTimer_->isActive();
}

int OVHPWebCommunicateDelegateImpl::checkNetworkIntervalMs() const {
  return isCheckingNetwork() ? checkNetConnectTimer_->interval() : 0;
}

void OVHPWebCommunicateDelegateImpl::stopNetworkWatch() {
  if (checkNetConnectTimer_) checkNetConnectTimer_->stop();
  watchCheck_.reset();
  watchCheckAnswered_ = true;
  // The watch of the machine's network runs only with the re-check.
  networkChanges_.reset();
}

void OVHPWebCommunicateDelegateImpl::startNetworkWatch() {
  // The first re-check follows after "Check Network Interval". A helper left
  // without network must not wake every few seconds for ever, so the wait
  // grows after that: while the machine's network is watched, the next
  // re-check waits kMaxNetworkRecheckMs, and a change of the network (a link,
  // address or route that comes or goes: the usual way back) brings it
  // forward to "Check Network Interval" after the change. Where the network
  // cannot be watched, each re-check that fails again waits twice as long as
  // the one before, up to kMaxNetworkRecheckMs.
  const int first = OVHPConfig::checkNextworkInterval() * 1000;
  const int longest = std::max(first, kMaxNetworkRecheckMs);
  const bool again = isCheckingNetwork();
  const int before = checkNetworkIntervalMs();
  // A new wait; the watch of the network stays open between them (a change
  // in between is not lost).
  if (checkNetConnectTimer_) checkNetConnectTimer_->stop();
  watchCheck_.reset();
  watchCheckAnswered_ = true;
  if (!checkNetConnectTimer_) {
    // Made on the main thread, where the answers arrive; it lives as long as
    // the handler.
    checkNetConnectTimer_ = new QTimer;
    QObject::connect(checkNetConnectTimer_, &QTimer::timeout, checkNetConnectTimer_,
                     [this] { checkNetConnect(); });
  }
  if (!networkChanges_) {
    networkChanges_ = std::make_unique<platform::NetworkChangeWatcher>();
    if (networkChanges_->isWatching())
      QObject::connect(networkChanges_.get(), &platform::NetworkChangeWatcher::changed,
                       checkNetConnectTimer_, [this] { networkChanged(); });
    else
      networkChanges_.reset();
  }
  int interval = first;
  if (again) interval = networkChanges_ ? longest : std::clamp(before * 2, first, longest);
  checkNetConnectTimer_->setInterval(interval);
  checkNetConnectTimer_->start();
  log(QStringLiteral("the network failed; checking again in %1 s").arg(interval / 1000.0));
}

void OVHPWebCommunicateDelegateImpl::networkChanged() {
  if (!isCheckingNetwork()) return;
  const int first = OVHPConfig::checkNextworkInterval() * 1000;
  // A burst of changes (an interface with its addresses and routes) gives
  // one re-check, "Check Network Interval" after the last of them.
  checkNetConnectTimer_->setInterval(first);
  checkNetConnectTimer_->start();
  log(QStringLiteral("the network changed; checking again in %1 s").arg(first / 1000.0));
}

void OVHPWebCommunicateDelegateImpl::checkNetConnect() {
  if (!isCheckingNetwork()) return;
  // While the service does not answer at all, one check at a time waits in
  // the queue: the next goes once it was answered or dropped.
  if (!watchCheckAnswered_ && !watchCheck_.expired()) return;
  const QString url = OVHPURLBuilder::Instance().serverStatusURLString();
  if (url.isEmpty()) return;
  auto parser = std::make_shared<OVHPCheckServerStatusResponseParser>(this);
  if (OVHPWebCommunicate::shareWebCommunicate().checkServerStatus(url, parser)) {
    watchCheck_ = parser;
    watchCheckAnswered_ = false;
  }
}

// ---- answers ----------------------------------------------------------------------

void OVHPWebCommunicateDelegateImpl::webConnectFail(OVHPWebResponseParser* parser,
                                                    const OVHPWebErrorOpt& error) {
  log(QStringLiteral("an exchange failed: %1").arg(describe(error)));
  if (auto check = watchCheck_.lock(); check && parser == check.get()) watchCheckAnswered_ = true;
}

void OVHPWebCommunicateDelegateImpl::checkServerStatusDidFinish(
    OVHPCheckServerStatusResponseParser* parser, const OVHPWebErrorOpt& error) {
  if (auto check = watchCheck_.lock(); check && parser == check.get()) watchCheckAnswered_ = true;
  log(QStringLiteral("server status answer (%1)").arg(describe(error)));
  bool open = false;
  if (error && error->isNetwork()) {
    startNetworkWatch();
    OVHPConfig::settingSetServerOpen(false);
  } else {
    open = parser && parser->isServerOpen();
    OVHPConfig::settingSetServerOpen(open);
    if (isCheckingNetwork()) {
      stopNetworkWatch();
      log(QStringLiteral("the service answers again (open: %1)").arg(yesNo(open)));
      if (open) sendInitServerInfo(false);
    }
  }
  if (!parser || error) {
    showNetworkConnectErrorPage();
    return;
  }
  OVHPConfig::settingSetServerOpen(open);
  OVHPProductManager::share().checkServerOpenCallBack(
      open ? QStringLiteral("1") : QStringLiteral("0"), 0, QString());
}

void OVHPWebCommunicateDelegateImpl::initServerDidFinish(OVHPInitServerResponseParser* parser,
                                                         const OVHPWebErrorOpt& error) {
  log(QStringLiteral("init answer (%1)").arg(describe(error)));
  if (error || !parser) {
    showNetworkConnectErrorPage();
    checkServerStatus();
    return;
  }
  initServerFinished_ = true;
  if (parser->resendInit()) return;

  auto& builder = OVHPURLBuilder::Instance();
  const QString sessionID = parser->sessionID();
  builder.setSessionID(sessionID);

  if (!lastNavigateURLString_.isNull()) {
    QString url = lastNavigateURLString_;
    lastNavigateURLString_ = QString();
    url.replace(kNullSession,
                QStringLiteral("session_id=") + OVHPURLBuilder::encodeValue(sessionID));
    navigateURL(url);
  } else {
    navigateURL(builder.homeURLString());
  }

  const QString update = OVHPURLBuilder::escapeURLString(parser->helperUpdateURLString());
  if (!update.isEmpty()) {
    log(QStringLiteral("the helper's update is at %1").arg(update));
    OVHPDownloadManager::shareDownloadManager().addDownloadTaskWithProductInfo(
        OVHPProductManager::share().helperProductID(), QStringLiteral(""), update, QString(),
        QString(), QString(), QString());
  }
}

void OVHPWebCommunicateDelegateImpl::showTipsDidFinish(OVHPCheckTipsResponseParser*,
                                                       const OVHPWebErrorOpt& error) {
  log(QStringLiteral("tips answer (%1)").arg(describe(error)));
}

void OVHPWebCommunicateDelegateImpl::checkRemindDidFinish(OVHPCheckRemindResponseParser*,
                                                          const OVHPWebErrorOpt& error) {
  log(QStringLiteral("reminder answer (%1)").arg(describe(error)));
}

void OVHPWebCommunicateDelegateImpl::checkSuiteDidFinish(OVHPCheckSuiteInfoResponseParser* parser,
                                                         const OVHPWebErrorOpt& error) {
  if (error || !parser) return;
  const std::optional<OVHPSuiteInfo>& info = parser->regSuiteInfo();
  if (!info || info->URL().isEmpty()) return;
  OVHPSuiteInfoManager::share().addregSuiteInfo(parser->productID(), *info);
}

void OVHPWebCommunicateDelegateImpl::uploadFinish(OVHPUpdateFinishResponseParser* parser,
                                                  const OVHPWebErrorOpt& error) {
  const std::shared_ptr<OVHPDownloadTask> task = parser ? parser->task() : nullptr;
  if (task) {
    // The caller reports an update only once it is installed: the task and
    // the product's recorded version follow whatever the service answered.
    task->installed();
    OVHPProductManager::share().updateProductInstalledInfo(task->productID(),
                                                           task->productVersion());
  }
  if (!parser || error) return;
  navigateURL(OVHPURLBuilder::Instance().updateURLString(task ? task->productID() : QString()));
}

void OVHPWebCommunicateDelegateImpl::bindAppParserDidFinish(
    OVHPDownloadBindAppResponseParser* parser, const OVHPWebErrorOpt& error) {
  if (error || !parser) return;
  const QString bindedPID = parser->bindedProductPID();
  const QString appPID = parser->bindAppPID();
  const QString appName = parser->bindAppName();
  const QString appVersion = parser->bindAppVersion();
  const QString appURL = parser->bindAppURL();
  const QString action = parser->bindAppAction();
  if (appPID.isEmpty()) return;

  auto& registry = OVHPProductManager::share();
  // A product of the suite is updated as itself, never as someone's companion.
  if (registry.getNameTapMapTable().contains(appPID)) {
    log(QStringLiteral("the companion %1 of %2 is a product of the suite").arg(appPID, bindedPID));
    return;
  }
  if (registry.judgeHasSpecialApp(appPID, appVersion)) {
    log(QStringLiteral("the companion %1 %2 is installed").arg(appPID, appVersion));
    return;
  }

  // Where its download lands when the service names the file as the address does.
  const QString fileName = lastPathComponent(appURL);
  const bool safeName = OVHPComm::isSafePathComponent(fileName);
  const QString localFile =
      safeName ? OVHPConfig::productUpdateDownloadPath() + u'/' + fileName : QString();

  auto& downloads = OVHPDownloadManager::shareDownloadManager();
  if (downloads.hasHigherVersionBindApp(appPID, appVersion) == -1 && safeName) {
    // Downloads whose servers suggest the same name get names of their own,
    // so a file of this name may be another task's, waiting to be installed:
    // that one stays.
    const auto& tasks = downloads.downloadList().downloadList();
    const bool ownedByAnother = std::any_of(tasks.cbegin(), tasks.cend(), [&](const auto& task) {
      return QFileInfo(task->destination()) == QFileInfo(localFile);
    });
    const QFileInfo existing(localFile);
    if (!ownedByAnother && (existing.isFile() || existing.isSymLink())) QFile::remove(localFile);
  }

  const QString recorded = platform::UserDefaults::standard()
                               .dictionaryForKey(kBindAppVersions)
                               .value(bindedPID)
                               .toString();

  if (downloads.downloadedStateDic().isEmpty()) downloads.getDownloadedState();
  if (downloads.downloadedStateDic().value(appPID) == kInstallFinished && safeName &&
      QFileInfo(localFile).isFile() && recorded == appVersion) {
    registry.addBindProductInfo(bindedPID, localFile, action);
    OVHPHelperControl::share().helperAskInstallBindApp(registry.getBundleId(bindedPID), appName);
    return;
  }

  const QString escaped = OVHPURLBuilder::escapeURLString(appURL);
  if (escaped.isEmpty()) {
    log(QStringLiteral("the companion's address %1 cannot be used").arg(appURL));
    return;
  }
  if (recorded == appVersion) return;
  log(QStringLiteral("queueing the companion %1 %2 of %3").arg(appPID, appVersion, bindedPID));
  downloads.addDownloadTaskWithProductInfo(appPID, appVersion, escaped, QString(), appName,
                                           bindedPID, action);
}

QVariantMap OVHPWebCommunicateDelegateImpl::decodeFTPAccount(const QString& ftpData) {
  const QString unmixed = OVHPComm::decodeMIXcode(ftpData, OVHPConfig::customEncodeKey());
  const QString text = OVCrypto::Base64Decode(unmixed);
  QVariantMap account;
  if (text.isEmpty()) return account;
  // The pieces are split before the escapes are undone, so that an "&" or
  // "=" inside a value (a password) stays in it.
  for (const QString& piece : text.split(u'&')) {
    const QStringList parts = piece.split(u'=');
    if (parts.size() < 2) continue;
    const QString key = QUrl::fromPercentEncoding(parts.at(0).toUtf8());
    const QString value = QUrl::fromPercentEncoding(parts.at(1).toUtf8());
    account.insert(key, value);
  }
  return account;
}

void OVHPWebCommunicateDelegateImpl::ftpServerParserDidFinish(
    OVHPFTPInformationResponserParser* parser, const OVHPWebErrorOpt& error) {
  if (!parser) return;
  if (error) log(QStringLiteral("FTP account answer (%1)").arg(describe(error)));
  const QVariantMap account = decodeFTPAccount(parser->ftpData());
  log(QStringLiteral("FTP account with %1 entries").arg(account.size()));
  OVHPProductManager::share().uploadFileToFTPServer(account);
}

void OVHPWebCommunicateDelegateImpl::checkAdsDidFinish(OVHPCheckAdsResponseParser* parser,
                                                       const OVHPWebErrorOpt& error) {
  if (error || !parser) return;
  const auto ads = parser->adsArray();
  auto& manager = OVHPAdsManager::defaultManager();
  if (!ads.isEmpty())
    manager.comeInNewAdsInfos(ads);
  else
    manager.showNextAds();
}
