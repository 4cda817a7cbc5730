#pragma once
// The list of what running DVD copy jobs may leave behind: their temporary
// folders and the hidden targets they write before renaming them in. Kept in
// the state folder, so that a later start removes what a run that ended
// abruptly (killed, crashed, power lost) left.
//
// Every entry names its owner: the machine (/etc/machine-id, or the host
// name where there is none), the life lock the process holds as long as it
// runs (platform::ProcessOwner; seen wherever it runs, another PID namespace
// included), the process id, the process's start time (clock ticks after
// boot, from /proc/<pid>/stat) and the boot id, by which entries of earlier
// versions, which name no life lock, are judged; so a process id used again
// by another program never passes for the owner, and
// a copy running on another machine that shares the home folder is never
// taken for one of an earlier boot here. Entries written before the machine
// was named count as this machine's.
// Paths are listed before they are created and taken off once they are gone
// (or renamed to their final names). At start-up only what the list names is
// removed, and only for owners that have gone; nothing is searched for. The
// file is a property list replaced in one step, under a lock shared by all
// processes of the user.

#include <QString>
#include <QStringList>

#include "ProcessOwner.h"

class DVDCopyJournal {
 public:
  enum class Kind {
    TemporaryFolder,  // "<cache>/Burnhollow/OVCopyTempDir-…", removed as a whole
    HiddenTarget,     // ".<name>.part-…" beside a target: a file or a folder
  };

  // <state folder>/Burnhollow/CopyJournal.plist
  static QString path();

  // Lists a path this process is about to create. False (logged) when the
  // list could not be written.
  static bool add(const QString& path, Kind kind);
  // Takes paths this process listed off the list.
  static bool remove(const QStringList& paths);
  // The paths this process has listed (for tests and logs).
  static QStringList listedByThisProcess();

  // Removes the paths listed for owners of this machine that have gone (an
  // ended process of this boot, any process of an earlier boot) and takes
  // them off the list; entries of living owners and of other machines stay.
  // The paths are removed without holding the list's lock. A path is removed only when it
  // is still what was listed (its name pattern, owned by this user, a real
  // folder or file, never through a link). A path whose folder is not there
  // now (a drive not connected) stays listed for a later start, for at most
  // 30 days. Answers how many paths were removed. The life files of
  // processes that have ended go too.
  static int removeLeftovers();

  using Owner = platform::ProcessOwner;
  static Owner currentProcess();
  static Owner processOwner(qint64 pid);  // started -1 when the process is not there
  static bool isAlive(const Owner& owner);
};
