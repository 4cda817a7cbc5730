#pragma once
// The list of work files and folders that running conversions may leave
// behind, kept in the state folder so that a later start can remove what a
// run that ended abruptly (killed, crashed, power lost) left.
//
// Every entry names its owner (platform::ProcessOwner): the life lock it
// holds as long as it runs, seen wherever it runs (another PID namespace
// included), and its process id, start time (clock ticks after boot, from
// /proc/<pid>/stat) and boot id, by which entries of earlier versions, which
// name no life lock, are judged; a process id used again by another program
// never passes for the owner.
// Paths are listed before they are created and taken off once they are gone
// (or kept on purpose). At start-up only what the list names is removed, and
// only for owners that have gone; nothing is searched for. The file is a
// property list replaced in one step, under a lock shared by all processes
// of the user. It is not flushed to the disk: it is rewritten as tasks start
// and end, and a power cut at worst leaves work files that are not removed.

#include <QString>
#include <QStringList>

#include "ProcessOwner.h"

class ConvertJournal {
 public:
  // <state folder>/Vododeveda/ConvertJournal.plist
  static QString path();

  // Lists paths this process is about to create: work files, and folders
  // that are removed as a whole. False (logged) when the list could not be
  // written; the work may go on.
  static bool add(const QStringList& files, const QStringList& folders);
  // Takes paths this process listed off the list.
  static bool remove(const QStringList& paths);

  // Removes the paths listed for owners that have gone and takes them off
  // the list; entries of living owners stay. A path is removed only when it
  // is what was listed: a file whose name is hidden (".…"), a real folder
  // named "razodev-ffmpeg-…", owned by this user. A path on a drive that is
  // not there now stays listed for a later start (for at most 30 days).
  // Answers how many paths were removed. The life files of processes that
  // have ended go too.
  static int removeLeftovers();

  // The owner entries of this process carry (for tests and logs).
  using Owner = platform::ProcessOwner;
  static Owner currentProcess();
  static Owner processOwner(qint64 pid);  // started -1 when the process is not there
  static bool isAlive(const Owner& owner);
};
