#pragma once
// The folders the application uses, mapped onto the XDG base directories.
//
//   ~/Library/Application Support  -> $XDG_DATA_HOME   (~/.local/share)
//   ~/Library/Logs                 -> $XDG_STATE_HOME  (~/.local/state)
//   state kept between runs        -> $XDG_STATE_HOME  (~/.local/state)
//   ~/Library/Preferences          -> $XDG_CONFIG_HOME (~/.config)
//   ~/Library/Caches               -> $XDG_CACHE_HOME  (~/.cache)
//   ~/Movies, ~/Music, ~/Pictures  -> XDG_VIDEOS_DIR, XDG_MUSIC_DIR, XDG_PICTURES_DIR
//                                     (user-dirs.dirs; ~/Videos, ~/Music, ~/Pictures)
//
// Every call reads HOME and the XDG variables afresh, so a process (or a
// test) that changes them sees the new folders. No folder is created here.

#include <QString>

namespace platform {

class Paths {
 public:
  static QString home();
  static QString applicationSupport();
  static QString logs();
  // Where a program keeps what it must find again at its next start (what it
  // was doing, what it left behind); the same folder as logs().
  static QString state();
  static QString preferences();
  static QString caches();
  static QString movies();
  static QString music();
  static QString pictures();
  static QString downloads();
  static QString desktop();
  static QString documents();
  // The temporary folder, without a trailing slash: $TMPDIR when it is an
  // absolute path naming an existing folder (or a link to one), else /tmp.
  static QString temporary();
  // Called first in a program's main(), before anything reads the temporary
  // folder: Qt (QDir::tempPath(), QTemporaryDir and QTemporaryFile), the
  // libraries loaded in process and the child programs read TMPDIR as it
  // is, and make their files in it or fail. A TMPDIR that temporary() does
  // not take is removed from the environment, so that every one of them
  // falls back to /tmp as temporary() does; a warning names it (not an
  // empty one, which every reader takes for unset). True when it was removed.
  static bool settleTemporaryFolder();
  // Per-user runtime folder for sockets and locks: $XDG_RUNTIME_DIR, or else
  // "razodev-runtime-<uid>" in the temporary folder when that is a folder of
  // this user's (not a link) with rights 0700 (looser rights of our own
  // folder are narrowed). When another user, a link or a file has taken that
  // name, a fresh private folder beside it ("razodev-runtime-<uid>-XXXXXX"),
  // recorded in the state folder ("razodev/runtime-folder") so that every
  // process of the user answers the same one. A missing or stale record is
  // replaced under a lock on "razodev/runtime-folder.lock" beside it. The
  // temporary folder itself is never made.
  static QString runtime();

  // Whether path is a folder of this user's own (not a link to one) that no
  // one else may enter; a folder of ours with looser rights is narrowed to
  // 0700 first. With create, a missing folder is made (0700); its parent
  // must exist. The checks are made on the opened folder, so a name swapped
  // for a link meanwhile is not followed.
  static bool makePrivateFolder(const QString& path, bool create);

  // "~" and "~/x" become the home folder; other paths are returned as given.
  static QString expandTilde(const QString& path);

  // Maps a path written the macOS way relative to the home folder
  // ("Library/Application Support/Zadovizo/Razodev", "Movies/x", "Library/Logs")
  // onto the folders above. A path that does not start with a known folder is
  // taken relative to the home folder. A leading "~/" or home folder is accepted.
  static QString fromHomeRelative(const QString& macPath);
};

}  // namespace platform
