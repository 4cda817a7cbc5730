#pragma once
// Client side of the background helper: starts and stops the helper program
// and counts usage events for it to upload.
//
// The helper program ("zivezoz-helper") lies beside the application's
// executable. Counters are kept per (group, key) for the running process and
// handed to the helper over its channel once that is up.
//
// The helper is started as a child in a session of its own and outlives the
// application. The client holds a handle on that very process (a pidfd), so
// stopping never signals another process that has since taken its number.

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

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

  void commIncreaseDataCollect(const QString& group, const QString& key);
  // The same for keys that are created on first use.
  void autoCreatedIncreaseDataCollect(const QString& target, const QString& key);
  int counter(const QString& group, const QString& key) const;

 private:
  OVHPHelper() = default;
  struct Process;
  mutable QMutex lock_;
  QHash<QString, int> counters_;
  std::shared_ptr<Process> helper_;  // the helper this client started last
  QString programPath_;
};
