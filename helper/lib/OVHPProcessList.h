#pragma once
// Questions about running processes.
//
// A process "belongs to" an application when the folder of its program
// (/proc/<pid>/exe) is an application folder: it holds resources/Info.plist,
// whose CFBundleIdentifier is the application's bundle id. An application
// "runs" while a live process holds its single-instance lock
// (platform::SingleInstance, key of its bundle id): that process is the
// application's process. The process table comes from /proc.
//
// Thread-safe: the object holds no state (the auto-quit check asks from a
// background thread).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class OVHPProcessList {
 public:
  static OVHPProcessList& share();

  // The pid of the process holding the application's lock; 0 when none.
  qint64 processIdentifier(const QString& bundleId) const;
  // The application folder of that process; a null string when none runs or
  // its program lies in no application folder.
  QString getBundlePathWithBundleID(const QString& bundleId) const;
  // Every process of the application: the lock holder first, then the
  // processes whose program lies in a folder of that bundle id, each once;
  // empty when there is none.
  QList<qint64> processIDList(const QString& bundleId) const;
  // {"CFBundleIdentifier", "BundlePath", "CFBundleName", "CFBundleVersion",
  // "pid"} of a process whose program lies in an application folder; empty
  // for a pid of 0 or less, a process that is gone or cannot be looked at, or
  // one outside any application folder.
  QVariantMap infoForPID(qint64 pid) const;
  // One record per process: {"pname": CFBundleName else the command name,
  // "pid": decimal text, "uid": decimal text of the effective user id}.
  QList<QVariantMap> getBSDProcessList() const;

  // NO when path is missing or the application does not run; otherwise YES,
  // and *isLowerVersion tells whether the running copy's version is lower
  // than that of the application folder at path.
  bool applicationIsRunning(const QString& bundleId, const QString& path,
                            bool* isLowerVersion) const;
  // Whether an application other than the helper runs whose bundle id
  // contains the fragment (without regard to case), leaving out background
  // helpers of the suite's other products (kExcludedFragments). The
  // applications asked about: the products the registry knows and those of
  // the processes in the table. NO for an empty fragment.
  bool applicationIsRunningWithBundleID(const QString& fragment) const;
  // The same question, answered with the application found: its bundle id
  // and process number (an empty id and 0 when none runs).
  struct Running {
    QString bundleId;
    qint64 pid = 0;
  };
  Running runningApplicationWithBundleID(const QString& fragment) const;

  // Lower-case bundle-id fragments of background helpers that do not count
  // as a running client.
  static const QStringList& excludedFragments();

  OVHPProcessList() = default;
  OVHPProcessList(const OVHPProcessList&) = delete;
  OVHPProcessList& operator=(const OVHPProcessList&) = delete;

 private:
  QList<qint64> allPids() const;
};
