#pragma once
// Client side of the background helper: starts and stops the helper program
// and counts usage events for it to upload.
//
// The helper program is an application folder of its own beside the
// application's executable: "zivezoz/zivezoz-helper" with its
// "zivezoz/resources/Info.plist" (whose CFBundleIdentifier names the
// helper's endpoint on the local event channel).
//
// Once a started helper answers, the client announces its product
// (OVHPHelperControl start:prodeuctVersion:processId: with the Info.plist
// "PID", CFBundleVersion and this process's number); at quit it hands over
// the last counts and announces the end (stop:prodeuctVersion:). The helper
// decides itself whether it quits then. The client's record for the
// helper's product registry lies in the application's own defaults:
// "PID", "Version", "ExecutableFile" (the application folder),
// "CFBundleShortVersionString" and "installTime" (the first start,
// "yyyyMMddHHmmss" UTC).
//
// The helper's events reach the application on its own endpoint
// (OVHPHelperEventReceiver), started by startEventReceiver().
//
// Usage counts wait in a store (OVHPUsageStore: memory and a property list,
// by default "UsageCounters.plist" in the application's folder of the XDG
// data folder) until a helper takes them through the link to it
// (OVHPHelperLink). Counting costs the caller a lock and a map update; the
// client's own worker thread loads the store, hands the counts over when the
// link reaches a helper, and writes what is left. Without a link, or while
// it reaches no helper, the counts stay in the store across runs.
//
// The helper is started as a child in a session of its own and outlives the
// application; the client collects it should it end first. The client
// never signals it.

#include "OVHPHelperLink.h"
#include "OVHPUsageCount.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <memory>

class OVHPHelperEventDelegate;
class OVHPHelperEventReceiver;
class OVHPUsageStore;

class OVHPHelper {
 public:
  static OVHPHelper& share();

  // How long a started helper has to answer before the start is given up.
  static constexpr int kAnnounceTimeoutMs = 30000;

  // Writes the client record, starts the helper (a running one takes the
  // start over) and, once the helper answers, announces the product and
  // hands the waiting counts over (on the worker). False (with a log line)
  // when the program is missing or could not be started.
  bool startHelper();
  // Hands the last counts over and tells the helper that the product ends
  // (when its start was announced); waits for that at most timeoutMs.
  void stopHelper(int timeoutMs = 15000);
  // True while the helper has taken this product's start and not its end.
  bool isAnnounced() const;
  QString helperProgramPath() const;
  // Another program to run as the helper ("" again: the default one).
  void setHelperProgramPath(const QString& path);
  // The helper's bundle id: from its Info.plist beside its program, else
  // "com.zadovizo.helper_compact".
  QString helperBundleIdentifier() const;

  // Writes the application's record for the helper's product registry into
  // the application's defaults (installTime only once).
  static void writeClientRecord();

  // ---- the helper's events ------------------------------------------------
  // Listens for the helper's events on the application's own endpoint (main
  // thread). False when it cannot (logged).
  bool startEventReceiver();
  void stopEventReceiver();
  OVHPHelperEventReceiver& eventReceiver();
  // Who handles the helper's events (not owned; nullptr: they are logged).
  void setEventDelegate(OVHPHelperEventDelegate* delegate);
  // The process number of the helper this client started while it runs; 0 otherwise.
  qint64 helperProcessId() const;

  // ---- usage counts -------------------------------------------------------
  // One more use of an item of a counter group. Empty texts count nothing.
  void commIncreaseDataCollect(const QString& group, const QString& key);
  // The same for items named by a free value, made when first seen.
  void autoCreatedIncreaseDataCollect(const QString& target, const QString& key);
  // A free text recorded under the target.
  void customStringDataCollect(const QString& target, const QString& value);
  // Common and auto-created counts of the pair that wait for a helper.
  int counter(const QString& group, const QString& key) const;
  qint64 usageCount(OVHPUsageCount::Kind kind, const QString& target, const QString& key) const;
  // Every count waiting for a helper.
  QList<OVHPUsageCount> usageCounts() const;

  // The link to a running helper (nullptr: none). Setting one hands the
  // waiting counts over when it reaches a helper. startHelper() sets the
  // channel's link when none was set.
  void setHelperLink(std::shared_ptr<OVHPHelperLink> link);
  // Asks the worker to hand the waiting counts to the helper, when the link
  // reaches one, and to write what is left to the store. Returns at once.
  void handOverUsageCounts();
  // Waits until the worker has done what it was asked; false on time-out.
  bool waitForUsageCounts(int timeoutMs = 30000);
  // Hands over and writes now, and waits for it (at quit).
  bool synchronizeUsageCounts(int timeoutMs = 10000);
  QString usageStorePath() const;
  // Keeps the counts in another file from now on ("": the default one). The
  // counts held so far are written to the old file first.
  void setUsageStorePath(const QString& path);
  static QString defaultUsageStorePath();

  ~OVHPHelper();

 private:
  OVHPHelper();
  struct Process;
  void count(OVHPUsageCount::Kind kind, const QString& target, const QString& key);
  std::shared_ptr<OVHPUsageStore> store() const;
  void scheduleWorkLocked();
  void work();
  void announce(const std::shared_ptr<OVHPHelperLink>& link, quint64 generation);
  mutable QMutex lock_;
  std::shared_ptr<Process> helper_;  // the helper this client started last
  QString programPath_;
  mutable std::shared_ptr<OVHPUsageStore> store_;  // made on first use
  std::shared_ptr<OVHPHelperLink> link_;
  bool ownLink_ = false;                         // link_ was made by startHelper()
  std::shared_ptr<OVHPHelperLink> announcedTo_;  // took this product's start
  quint64 startGeneration_ = 0;                  // stopHelper() and the end cancel older starts
  QWaitCondition cancelled_;
  std::unique_ptr<OVHPHelperEventReceiver> receiver_;
  bool workScheduled_ = false;
  QThreadPool worker_;  // one thread: store and hand-over work, in order
};
