#pragma once
// Client side of the background helper: starts and stops the helper program
// and counts usage events for it to upload.
//
// The helper program ("zivezoz-helper") lies beside the application's
// executable. Counters are kept per (group, key) for the running process and
// handed to the helper over its channel once that is up.

#include <QHash>
#include <QMutex>
#include <QString>

class OVHPHelper {
 public:
  static OVHPHelper& share();

  // Starts the helper when it is installed and not yet running. False (with
  // a log line) when the program is missing or could not be started.
  bool startHelper();
  void stopHelper();
  QString helperProgramPath() const;

  void commIncreaseDataCollect(const QString& group, const QString& key);
  // The same for keys that are created on first use.
  void autoCreatedIncreaseDataCollect(const QString& target, const QString& key);
  int counter(const QString& group, const QString& key) const;

 private:
  OVHPHelper() = default;
  mutable QMutex lock_;
  QHash<QString, int> counters_;
  qint64 helperPid_ = 0;
};
