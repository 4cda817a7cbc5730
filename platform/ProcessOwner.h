#pragma once
// Who owns an entry of a crash journal: a process told apart from any later
// one that gets the same process id (its start time after boot) and from a
// process of an earlier boot (the boot id). A journal written by a run that
// ended abruptly names owners that are no longer alive; what they listed can
// then go.
//
// FileLock is the lock every process of the user holds while it reads and
// rewrites such a journal.

#include <QString>
#include <QVariantMap>

namespace platform {

struct ProcessOwner {
  qint64 pid = 0;
  qint64 started = -1;  // clock ticks after boot; -1 unknown
  QString boot;         // /proc/sys/kernel/random/boot_id

  // The process with that id now (started -1 when it is not there or has
  // ended), and this process.
  static ProcessOwner ofProcess(qint64 pid);
  static ProcessOwner current();
  // Whether the very process this names still runs.
  bool isAlive() const;

  // The "pid", "started" and "boot" keys of a journal entry.
  void writeTo(QVariantMap& entry) const;
  static ProcessOwner readFrom(const QVariantMap& entry);
};

class FileLock {
 public:
  // Opens (creating it, mode 0600) and locks the file; waits for the lock.
  explicit FileLock(const QString& path);
  ~FileLock();  // releases the lock
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace platform
