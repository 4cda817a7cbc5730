#pragma once
// The helper's standing receiver of the platform service's answers. It sends
// the init request and the server-status check, watches the network after a
// failed check (a re-check on the main thread "Check Network Interval"
// seconds after the failure, then after longer waits or soon after the
// machine's network changed, until an answer comes through), gives the
// session id to the URL builder, queues the helper's own update and
// companion-application downloads, hands FTP account information to the
// registry and passes advertisement and suite answers to their managers.
//
// One shared instance (share(), also spelled shareWebCommDelegateImpl()),
// made on first use and never freed; main thread only.
//
// Pages: navigateURL(), showNetworkConnectErrorPage() and showMainWindow()
// are hooks without an effect of their own: they log (and navigateURL() hands
// the address to the hook of setNavigateHook(), through which the main web
// window shows it); nothing else depends on them. A page address that
// carries "session_id=(null)" while no session id is known waits (one at a
// time, the last wins) and is opened with the session id once an init answer
// brings it.
//
// The main controller: the helper library cannot call into the user-interface
// library that holds MainController (that library links this one), so the
// controller hands over its answer to "ready to upgrade" as a function:
//   response.setMainController(this, [this](const QString& pid, const QString& ver,
//                                           bool ready, bool ignore) {
//     readyToUpprageProduct(pid, ver, ready, ignore);
//   });
// and clears it with setMainController(nullptr, {}) before it goes away.

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "OVHPWebCommunicateDelegate.h"

class MainController;
class QTimer;
namespace platform {
class NetworkChangeWatcher;
}

class OVHPWebCommunicateDelegateImpl : public OVHPWebCommunicateDelegate {
 public:
  static OVHPWebCommunicateDelegateImpl& share();
  static OVHPWebCommunicateDelegateImpl& shareWebCommDelegateImpl() { return share(); }

  OVHPWebCommunicateDelegateImpl(const OVHPWebCommunicateDelegateImpl&) = delete;
  OVHPWebCommunicateDelegateImpl& operator=(const OVHPWebCommunicateDelegateImpl&) = delete;

  // ---- the start-up code's links ------------------------------------------
  using ReadyToUpgradeHandler = std::function<void(const QString& productId, const QString& version,
                                                   bool ready, bool ignore)>;
  void setMainController(MainController* controller, ReadyToUpgradeHandler readyToUpgrade);
  MainController* mainController() const { return mainController_; }
  // Receives every address navigateURL() is asked to show (none: only logged).
  void setNavigateHook(std::function<void(const QString&)> hook);

  // ---- requests (false when nothing could be queued) ----------------------
  // The platform init request; resend = a client product joined later (its
  // answer then changes neither the session id nor the page).
  bool sendInitServerInfo(bool resend);
  bool checkServerStatus();
  // The companion applications of a product (ids as the service takes them).
  bool checkBindInfoforProduct(const QString& productIds);
  // Asks for an FTP account for the product version, and records the file to
  // upload with the registry.
  bool getFTPServerAccount(const QString& productId, const QString& version,
                           const QString& filePath);
  // A client product's answer to an offered update, for the main controller.
  void readyToUpprageProduct(const QString& productId, const QString& version, bool ready,
                             bool ignore);

  // ---- page hooks -----------------------------------------------------------
  void navigateURL(const QString& url);
  void showNetworkConnectErrorPage();
  void showMainWindow(bool show);

  // ---- state ----------------------------------------------------------------
  // Whether an init answer without error arrived (it stays so).
  bool initServerFinished() const { return initServerFinished_; }
  // The page address waiting for the session id (null: none).
  QString lastNavigateURLString() const { return lastNavigateURLString_; }
  void setLastNavigateURLString(const QString& url) { lastNavigateURLString_ = url; }
  // The longest wait between two re-checks of a network that keeps failing.
  static constexpr int kMaxNetworkRecheckMs = 5 * 60 * 1000;
  // Whether the network re-check runs, and its period in milliseconds.
  bool isCheckingNetwork() const;
  int checkNetworkIntervalMs() const;
  // The re-check's work: a new status check, unless the last one the watch
  // sent is still waiting for its answer.
  void checkNetConnect();
  // The machine's network changed: while the re-check runs, its next check
  // comes "Check Network Interval" from now.
  void networkChanged();
  // Whether the re-check watches the machine's network for changes.
  bool isWatchingNetworkChanges() const { return networkChanges_ != nullptr; }

  // ---- answers --------------------------------------------------------------
  void webConnectFail(OVHPWebResponseParser* parser, const OVHPWebErrorOpt& error) override;
  void checkServerStatusDidFinish(OVHPCheckServerStatusResponseParser* parser,
                                  const OVHPWebErrorOpt& error) override;
  void initServerDidFinish(OVHPInitServerResponseParser* parser,
                           const OVHPWebErrorOpt& error) override;
  void showTipsDidFinish(OVHPCheckTipsResponseParser* parser,
                         const OVHPWebErrorOpt& error) override;
  void checkRemindDidFinish(OVHPCheckRemindResponseParser* parser,
                            const OVHPWebErrorOpt& error) override;
  void checkSuiteDidFinish(OVHPCheckSuiteInfoResponseParser* parser,
                           const OVHPWebErrorOpt& error) override;
  void uploadFinish(OVHPUpdateFinishResponseParser* parser, const OVHPWebErrorOpt& error) override;
  void bindAppParserDidFinish(OVHPDownloadBindAppResponseParser* parser,
                              const OVHPWebErrorOpt& error) override;
  void ftpServerParserDidFinish(OVHPFTPInformationResponserParser* parser,
                                const OVHPWebErrorOpt& error) override;
  void checkAdsDidFinish(OVHPCheckAdsResponseParser* parser, const OVHPWebErrorOpt& error) override;

  // The FTP account text of an answer as the registry takes it: the mixed
  // code undone with the configuration's key, then Base64 (UTF-8), split at
  // "&" and "=" into key and value, each percent-decoded (UTF-8). A piece
  // without "=" is skipped; a text that cannot be decoded gives no entries.
  static QVariantMap decodeFTPAccount(const QString& ftpData);

 private:
  OVHPWebCommunicateDelegateImpl();
  ~OVHPWebCommunicateDelegateImpl() override;
  void stopNetworkWatch();
  void startNetworkWatch();

  MainController* mainController_ = nullptr;
  ReadyToUpgradeHandler readyToUpgrade_;
  std::function<void(const QString&)> navigateHook_;
  QTimer* checkNetConnectTimer_ = nullptr;
  std::unique_ptr<platform::NetworkChangeWatcher> networkChanges_;
  bool initServerFinished_ = false;
  QString lastNavigateURLString_;
  // The last status check the network watch sent, and whether its answer came.
  std::weak_ptr<OVHPCheckServerStatusResponseParser> watchCheck_;
  bool watchCheckAnswered_ = true;
};
