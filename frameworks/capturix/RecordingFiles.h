#pragma once
// File names and file moves of recordings.
//
// While it records, ffmpeg writes Matroska into a hidden file in the output
// folder, ".razodev-recording-<pid>-<stamp>-<serial>.locked.mkv": a crash
// leaves it playable. At the end it is remuxed into MP4 beside it; the MP4
// claims its visible name by a rename that never replaces a file.
//
// Who still writes a capture is told by a lock, not by a process number (a
// number means nothing in another PID namespace, a sandboxed or containerised
// copy of the program sharing the folder, and names a later holder once it is
// reused). The recorder makes the capture file itself, already locked
// (createCapture()), and holds the lock until the file is removed or renamed;
// the capture program inherits it, so it stays held while the program
// finishes the file after the recorder died. Captures of earlier versions have
// no ".locked" in their name and were never locked: for them, the number is
// all there is.

#include <QString>
#include <vector>

#include "CaptureLock.h"

class RecordingFiles {
 public:
  // A hidden file name for the capture of a new recording by this process.
  // The name holds only letters, digits, '.' and '-' (a pipeline text may
  // name it as it is).
  static QString capturePath(const QString& folder);
  // Makes the empty capture file of a new recording in folder, locked from
  // its first moment: it is made under another name, locked, then renamed to
  // capturePath()'s name. Not held (errno set) when it cannot be made.
  static CaptureLock createCapture(const QString& folder);
  // The hidden file the remux writes before it claims the final name.
  static QString remuxPath(const QString& capturePath);
  // Capture files in folder that nobody writes any more, each with its lock
  // now held by the caller: a ".locked" capture whose lock is free; a capture
  // of an earlier version whose lock is free and whose process number names
  // no process. Only regular files of this user count.
  static std::vector<CaptureLock> abandonedCaptures(const QString& folder);

  // renameat2(RENAME_NOREPLACE), else link()+unlink(); false with errno set
  // (EEXIST when `to` exists).
  static bool renameNoReplace(const QString& from, const QString& to);
  // Moves `from` to "<folder>/<stem>.<ext>", or "<stem> (2).<ext>", ... when
  // taken. The path claimed, or "" when none could be.
  static QString claim(const QString& from, const QString& folder, const QString& stem,
                       const QString& ext);
};
