#pragma once
// The user-assistant service: the API address and its signed parameters,
// the access settings per product version, the watched client processes
// and their crash reports, and the error reports handed on to the
// error-log service.
//
// Every request to the API runs in order on the service's own worker thread
// with a bounded time-out: the callers (the event channel, windows) never
// wait for the network.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class OVUserAssistantErrorLogService;

class OVUserAssistantService {
 public:
  static OVUserAssistantService& share();

  // --- API address and parameters ---
  // Info.plist "api-root-url" ("http://" put in front when it lacks "http"),
  // else the built-in root.
  static QString serviceRootUrlString();
  static QString serviceApiUrlString();  // root + "/interface.php?"
  // params with "api_version", "client_sign", "vc" (signed over everything
  // before it) and "key" added.
  static QVariantMap paramsComplement(const QVariantMap& params);
  // API base + the completed parameters' query text, percent-escaped.
  static QUrl requestUrlWithParams(const QVariantMap& params);
  static QVariantMap aclQueryParamForProduct(int productId, const QString& version);
  // Synchronous: call it on the worker (startupWithProcessId does).
  static void loadACLForProduct(int productId, const QString& version);
  static constexpr const char* kApiKey = "a7f3c09e5b1d48e26c90f7a3d5b8e014";
  static constexpr const char* kApiFingerprint = "3e9b71c4d05a8f26b3e7c9d1a40f5b68";

  // --- Clients ---
  // The access settings are loaded, queued attached files resumed and the
  // process watched (its end is seen through a pidfd or a /proc poll).
  // processId is the number the client claims, its own in its PID
  // namespace; peerPid the process that sent the start over the local
  // socket, as this namespace numbers it (0: unknown). A peer that is the
  // claimed process, here or under the claimed number in a namespace of its
  // own, is watched by its number here; a peer of this namespace naming
  // another process (a tool passing a client's start on) is taken at its
  // word; a peer in another namespace naming another process is not
  // followed (that number cannot be told here).
  bool startupWithProcessId(const QString& processId, const QString& productId,
                            const QString& versionId, qint64 peerPid = 0);
  void shutdownWithProductID(const QString& productId, const QString& versionId);
  // A watched process ended (appName: its command name, which names its
  // crash reports folder): 2 s later on the main thread its crash report
  // (the one named with the number it claimed, else the newest of the
  // application) is posted with error
  // type "Crash". Nothing is posted when there is none.
  void applicationTerminated(qint64 processId, const QString& appName);

  // Lists are already split; std::nullopt = no list. Queued on the worker;
  // true when queued.
  bool postLogDataWithProductID(int productId, const QString& productVersion,
                                const std::optional<QStringList>& logs, const QString& crashReport,
                                const std::optional<QStringList>& resource,
                                const std::optional<QStringList>& notice, const QString& errorType,
                                const QString& byUser, int userType);

  // The watched processes: pid text -> "product,version".
  QVariantMap processMonitorTable() const;

  // Runs job on the worker after everything queued before it.
  void enqueue(std::function<void()> job);
  // Waits until the worker has nothing left (tests); false on time-out.
  bool waitUntilIdle(int timeoutMs);
  // Forgets the watched processes and the error-log service (tests).
  void resetForTesting();

  // The error-log service, made at the first client start (or first report).
  OVUserAssistantErrorLogService& errorLogService();

  ~OVUserAssistantService();

 private:
  OVUserAssistantService();
  struct Impl;
  std::unique_ptr<Impl> d;
};
