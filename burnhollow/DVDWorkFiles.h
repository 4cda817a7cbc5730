#pragma once
// The files a DVD copy job writes besides its result, and how its result
// reaches the name the user chose.
//
// Temporary folders are private (mode 0700) and made with a name nobody can
// foresee in the user's own cache folder, never in the shared temporary
// folder. A target (a DVD folder, a ".dvdmedia" folder, an ISO image) is
// written under a hidden name beside it, ".<name>.part-XXXXXX", and renamed
// in when the job has ended well, by a rename that never replaces anything.
// Both are listed in DVDCopyJournal before they are made, so the next start
// removes what a killed run left.
//
// Removal never follows a link: folders are opened without following links
// and emptied through their descriptors; a link met on the way is removed
// itself, and what it points to is left alone.

#include <QString>

class DVDWorkFiles {
 public:
  // "<cache folder>/Burnhollow", the parent of every temporary folder.
  static QString temporaryRoot();
  static bool isTemporaryFolderName(const QString& name);  // "OVCopyTempDir-…"
  static bool isHiddenTargetName(const QString& name);     // ".….part-…"

  // Makes a new temporary folder (0700) in temporaryRoot(), listed in the
  // journal before it is made. Empty (with a reason) on failure.
  static QString makeTemporaryFolder(QString* error = nullptr);

  // Removes path with all it holds, never following a link (a link is
  // removed, not followed). A path that is not there counts as removed.
  static bool removeTree(const QString& path, QString* error = nullptr);
  // removeTree() and, when that worked, takes the path off the journal.
  static bool discard(const QString& path);

  enum class TargetKind { Folder, File };
  // The longest file name, in bytes, that the file system holding folder
  // takes (asked of its nearest folder that exists); 255 when it cannot be
  // asked.
  static int nameMaxOf(const QString& folder);
  // Whether finalPath can be written: its name (in bytes, as the file
  // system counts it) fits the limit of its folder's file system, and the
  // path of the hidden name it is written under first, with room for what
  // a DVD holds inside it, fits the longest path. A name that passes can be
  // claimed hidden (claimHiddenTarget() shortens the hidden name to the same
  // limit) and committed. False, with a message for the user, when not.
  static bool checkTargetName(const QString& finalPath, TargetKind kind, QString* error);
  // Claims a hidden name beside finalPath (same folder), shortened to the
  // name limit of that folder's file system, and makes an empty folder or
  // file there, listed in the journal first. Empty, with a message
  // for the user, when the folder cannot be written.
  static QString claimHiddenTarget(const QString& finalPath, TargetKind kind, QString* error);
  // Renames the finished hidden target to finalPath without replacing
  // anything and takes it off the journal. A file is synced to the disk
  // first (a folder's files are the copy's to sync), and the new name after. When finalPath is
  // taken (or the rename fails) the hidden target stays where it is and the answer is false with a
  // message for the user.
  static bool commitTarget(const QString& hiddenPath, const QString& finalPath, QString* error);
  // A finished result (builtPath) that could not take its final name (taken
  // meanwhile, or refused): renamed, without replacing anything, to the
  // first free name of "<name> 2", "<name> 3", ... beside finalPath
  // ("<name> 2.iso" for a file; the name shortened when the number would
  // not fit), and the journal entry that listed it (the hidden target, or a
  // folder holding it) is discarded. When no such name can be taken it stays where it is
  // and only leaves the journal, so no later start removes it. Answers where
  // it is now.
  static QString keepUnderFreeName(const QString& builtPath, const QString& finalPath,
                                   const QString& journalEntry);

  // Refuses (false, with a message for the user) a target that lies inside
  // the source or is the source itself, links resolved on both sides.
  static bool checkTargetAgainstSource(const QString& sourcePath, const QString& targetPath,
                                       QString* error);

  // A message for the user for a failed write in folder (errno value).
  static QString writeFailureText(const QString& folder, int errorNumber);
};
