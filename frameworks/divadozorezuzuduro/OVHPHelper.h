#pragma once
// Client side of the background helper: starts and stops the helper program
// and counts usage events for it to upload.
//
// The helper program ("zivezoz-helper") lies beside the application's
// executable.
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
// application. The client holds a handle on that very process (a pidfd), so
// stopping never signals another process that has since taken its number.

#include "OVHPHelperLink.h"
#include "OVHPUsageCount.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <memory>

class OVHPUsageStore;

class OVHPHelper {
 public:
  static OVHPHelper& share();

  // Starts the helper when it is installed and not yet running. False (with
  // a log line) when the program is missing or could not be started.
  bool startHelper();
  // Asks the helper this client started to end (SIGTERM) unless it already has.
  void stopHelper();
  QString helperProgramPath() const;
  // Another program to run as the helper ("" again: the one beside the executable).
  void setHelperProgramPath(const QString& path);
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
  // waiting counts over when it reaches a helper.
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
  mutable QMutex lock_;
  std::shared_ptr<Process> helper_;  // the helper this client started last
  QString programPath_;
  mutable std::shared_ptr<OVHPUsageStore> store_;  // made on first use
  std::shared_ptr<OVHPHelperLink> link_;
  bool workScheduled_ = false;
  QThreadPool worker_;  // one thread: store and hand-over work, in order
};
