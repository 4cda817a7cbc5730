#pragma once
// File names and file moves of recordings.
//
// While it records, ffmpeg writes Matroska into a hidden file in the output
// folder, ".razodev-recording-<pid>-<stamp>.mkv": a crash leaves it playable.
// At the end it is remuxed into MP4 beside it; the MP4 claims its visible
// name by a rename that never replaces a file.

#include <QString>
#include <QStringList>

class RecordingFiles {
 public:
  // A hidden file name for the capture of a new recording by this process.
  // The name holds only letters, digits, '.' and '-' (a pipeline text may
  // name it as it is).
  static QString capturePath(const QString& folder);
  // The hidden file the remux writes before it claims the final name.
  static QString remuxPath(const QString& capturePath);
  // Capture files left in folder by processes that no longer run.
  static QStringList abandonedCaptures(const QString& folder);

  // renameat2(RENAME_NOREPLACE), else link()+unlink(); false with errno set
  // (EEXIST when `to` exists).
  static bool renameNoReplace(const QString& from, const QString& to);
  // Moves `from` to "<folder>/<stem>.<ext>", or "<stem> (2).<ext>", ... when
  // taken. The path claimed, or "" when none could be.
  static QString claim(const QString& from, const QString& folder, const QString& stem,
                       const QString& ext);
};
