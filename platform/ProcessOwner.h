#pragma once
// Who owns an entry of a crash journal: a process told apart from any later
// one that gets the same process id (its start time after boot) and from a
// process of an earlier boot (the boot id). A journal written by a run that
// ended abruptly names owners that are no longer alive; what they listed can
// then go.
//
// A process number names a process only in its own PID namespace: a copy
// of the program that runs in another one (a sandbox, a container) sharing
// these folders is not seen under the number it writes, which may name
// nothing here or an unrelated process. So every process that writes itself
// as an owner also holds a life lock as long as it lives: an exclusive flock
// on a file "<token>.life" of its own in a folder beside the journals
// (<state folder>/razodev/lives), which every process sharing the folder
// sees held, wherever it runs. The entry names the token, and an owner with
// a token is alive exactly while its file is there and locked. Entries of
// earlier versions name no token and are judged by number as before.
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
  QString life;         // the life lock's token; empty: none (an earlier version's entry)

  // The process with that id now (started -1 when it is not there or has
  // ended; no token), and this process with the token of the life lock it
  // holds from this call on (none when no lock could be made: it is then
  // judged by its number).
  static ProcessOwner ofProcess(qint64 pid);
  static ProcessOwner current();
  // Whether the very process this names still runs: by its life lock when
  // it names one, else by its number, start time and boot.
  bool isAlive() const;
  // Whether this names the calling process: by the token when it names
  // one, else by the number (an entry of an earlier version).
  bool isThisProcess() const;

  // The "pid", "started", "boot" and (when there is one) "life" keys of a
  // journal entry.
  void writeTo(QVariantMap& entry) const;
  static ProcessOwner readFrom(const QVariantMap& entry);

  // <state folder>/razodev/lives
  static QString livesFolder();
  // Removes the life files of processes that have ended, never one whose
  // lock is held, nor a free one of a process that ran on another machine
  // sharing the folder (its lock is not always seen from here). Answers how
  // many went.
  static int removeEndedLives();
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
