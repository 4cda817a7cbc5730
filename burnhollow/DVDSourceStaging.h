#pragma once
// The folder an ISO image of a DVD folder is made from, without a second
// copy of the DVD: <staging>/VIDEO_TS holds a symbolic link to each of the
// DVD's own files (the video manager's and every title set's IFO, BUP and
// VOBs) and nothing else. Other files of the source folder so stay out of
// the image, and the source may be the folder holding VIDEO_TS, the
// VIDEO_TS folder itself or any folder holding the DVD's files directly.
// The ISO tool follows the links.
//
// The files are those DVDSourceFiles found, checked and holds open: the
// links do not lead to the source's paths but to the files themselves,
// held open by this process while the tool reads them (/proc/<pid>/fd/<n>),
// so what the tool reads is what was checked, whatever is renamed or
// replaced in the source meanwhile.
//
// Links are made only for a source whose information files are sound as
// they are: each IFO there, the same bytes as its BUP and marked as the
// kind of information file it must be. Anything else (a damaged IFO or BUP,
// a missing file) is left to the copy engine, whose copy writes a damaged
// information file from its sound twin.

#include <QString>
#include <vector>

#include "DVDSourceFiles.h"

class DVDSourceStaging {
 public:
  // The source's DVD files in the order of the title sets; empty, with the
  // reason in *why, when the source is not sound enough to be read as it is.
  static std::vector<const DVDSourceFiles::File*> soundDVDFiles(const DVDSourceFiles& files,
                                                                QString* why);

  enum class Staging {
    Linked,      // the staging folder holds the links
    LeftToCopy,  // not sound as it is (or its files cannot be linked): the copy engine's copy
  };
  // Makes <staging>/VIDEO_TS (it must not exist) with a link to each of
  // soundDVDFiles(), named in upper case, each leading to the file held open
  // by `files` (Linked); the links must be gone before `files` is. Otherwise
  // nothing is left in staging and *why holds the reason (LeftToCopy).
  static Staging linkDVDFiles(const DVDSourceFiles& files, const QString& staging, QString* why);
};
