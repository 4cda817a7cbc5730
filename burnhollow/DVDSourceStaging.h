#pragma once
// The folder an ISO image of a DVD folder is made from, without a second
// copy of the DVD: <staging>/VIDEO_TS holds a symbolic link to each of the
// DVD's own files in the source (the video manager's and every title set's
// IFO, BUP and VOBs) and nothing else. Other files of the source folder so
// stay out of the image, and the source may be the folder holding VIDEO_TS,
// the VIDEO_TS folder itself or any folder holding the DVD's files directly.
// The ISO tool follows the links.
//
// Links are made only for a source whose information files are sound as
// they are: each IFO there, the same bytes as its BUP and marked as the
// kind of information file it must be. Anything else (a damaged IFO or BUP,
// a missing file, an image file) is left to the copy engine, whose copy
// writes a damaged information file from its sound twin.

#include <QString>
#include <QStringList>

class DVDSourceStaging {
 public:
  // The folder of the source that holds its DVD files: the source itself
  // when it holds VIDEO_TS.IFO, else its VIDEO_TS folder (names compared
  // without regard to case); "" when neither is there.
  static QString dvdFilesFolder(const QString& source);

  // The names (as they are in dvdFilesFolder()) of the source's DVD files,
  // in the order of the title sets; empty, with the reason in *why, when the
  // source is not sound enough to be read as it is.
  static QStringList soundDVDFiles(const QString& source, QString* why);

  // Makes <staging>/VIDEO_TS (it must not exist) with a link to each of
  // soundDVDFiles(), named in upper case. False, with the reason in *why and
  // nothing left in staging, when the source is not sound or a link cannot
  // be made.
  static bool linkDVDFiles(const QString& source, const QString& staging, QString* why);
};
