#pragma once
// Product analytics over the Measurement Protocol (version 1, event hits).
//
// Events wait in memory until ten or more have gathered and then go out in
// one request (/collect for a single record, /batch otherwise, lines joined
// by CR LF; keys and values form-encoded). Events still waiting when the
// application quits are written to "ga.data" in the application-support
// folder and sent with the next batch after the following start.
//
// Only a 2xx answer counts as delivered: the records of a request that was
// refused, failed or answered otherwise go back to the front of the waiting
// list (and so into ga.data at quit) and travel with the next batch, which
// ten new records start. At most kMaxKeptEvents records are kept; beyond
// that the oldest are dropped.
//
// The service address and the property id come from the information list
// ("AnalyticsServiceURL", "AnalyticsTrackingID"); with no address nothing is
// posted (records are dropped after a debug line).

#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <memory>

using GaEvent = QVariantMap;   // "ec", "ea", "el", "ev" -> text
using GaEventList = QList<GaEvent>;

class GaCollectManager {
 public:
  // Records kept for a later try at most (waiting, loaded or not delivered);
  // beyond it the oldest are dropped.
  static constexpr int kMaxKeptEvents = 1000;

  static GaCollectManager& shareGaCollectManager();

  static GaEvent getDicWith(const QString& category, const QString& action,
                            const QString& label, const QString& value);
  static GaEvent getDicWith(const QString& category, const QString& action);

  void sendAnalyticsWithEvents(const GaEventList& events);
  void sendAnalyticsWithEvent(const GaEvent& event);
  void sendCollect(const QString& category, const QString& action, const QString& label,
                   const QString& value);
  void sendCollect(const QString& category, const QString& action);
  // Posts at once in one request, past the waiting list.
  void sendDataToGoogleAnalytics(const GaEventList& events);

  // Writes the waiting list to ga.data (atomically); the list is unchanged.
  void cacheData();
  // Appends the records of ga.data to the waiting list and removes the file.
  void loadData();

  static GaEventList getSystemParam();
  static QString getSystemPix();
  static QString getCountryFromTimeZone();
  static QString getCurMacType();
  static QString getCurMacSystemVersion();
  static QString getCurrentLanguageName();
  static QString getCurLanguageForMacOS();
  // The code reported for a localisation ("en" -> "en_us", "ja" -> "jp", ...;
  // "en_us" for one not in the table).
  static QString languageNameForLocalization(const QString& localization);

  QString appVersion() const { return appVersion_; }
  QString userIdentifier() const { return userIdentifier_; }
  QString appPid() const { return appPid_; }
  // The analytics property id sent as "tid" (information key "AnalyticsTrackingID").
  QString gaId() const { return gaId_; }
  bool isFirstTimeRunApp() const { return isFirstTimeRunApp_; }
  QString preParamString() const { return preParamStr_; }

  // The hit line of one record ("" for an empty record), form-encoded.
  QString hitLine(const GaEvent& event) const;
  // Path of ga.data.
  static QString cacheFilePath();

  // The service address (tests point it at a loopback server).
  QUrl serviceURL() const;
  void setServiceURL(const QUrl& url);
  // Used instead of the information list's address when set before the
  // shared client is made (its start-up already posts).
  static void setDefaultServiceURL(const QUrl& url);
  // Snapshot of the waiting list.
  GaEventList waitingEvents() const;
  // Blocks until every queued post has finished (tests).
  void waitForPosts(int timeoutMs = 30000);
  // At the end of the process: waits up to timeoutMs for the posts, then
  // ends those still running (their records go back to the waiting list) and
  // returns once no post runs, so none outlives the objects it uses.
  void finishPosts(int timeoutMs);

  ~GaCollectManager();

 private:
  GaCollectManager();
  void start();
  void post(const GaEventList& events);
  // Puts records that were not delivered back in front of the waiting list.
  void keepUndelivered(const GaEventList& events);
  void trimWaitingLocked();

  QString appVersion_;
  QString userIdentifier_;
  QString appPid_;
  QString gaId_;
  QString preParamStr_;
  bool isFirstTimeRunApp_ = true;
  QThreadPool sendQueue_;
  mutable QMutex waitLock_;
  GaEventList waitSendEventArray_;
  // How many records at the front of the waiting list came back from failed
  // posts; they do not count towards the next batch.
  int heldBack_ = 0;
  std::atomic<bool> abortPosts_{false};
  mutable QMutex urlLock_;
  QUrl serviceURL_;
};
