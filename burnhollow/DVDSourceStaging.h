#pragma once
// The folder an ISO image of a DVD folder is made from, without a second
// copy of the DVD: <staging>/VIDEO_TS holds a symbolic link to each of the
// DVD's own files in the source (the video manager's and every title set's
// IFO, BUP and VOBs) and nothing else. Other files of the source folder so
// stay out of the image, and the source may be the folder holding VIDEO_TS,
// the VIDEO_TS folder itself or any folder holding the DVD's files directly.
// The ISO tool follows the links.
//
// Nothing outside the folder the user chose enters an image: a DVD file of
// the source that is a link (or a VIDEO_TS folder that is one) must lead to
// a real path inside that folder, or the source is refused
// (linkOutOfFolder()). A link that stays inside is taken as the file it
// leads to, as the copy engine reads it. The staging links do not lead to
// the source's paths but to the files themselves, held open by this
// process while the tool reads them (/proc/<pid>/fd/<n>), each checked
// after it was opened: what the tool reads is what was checked, whatever is
// renamed or replaced in the source meanwhile.
//
// Links are made only for a source whose information files are sound as
// they are: each IFO there, the same bytes as its BUP and marked as the
// kind of information file it must be. Anything else (a damaged IFO or BUP,
// a missing file, an image file) is left to the copy engine, whose copy
// writes a damaged information file from its sound twin.

#include <QString>
#include <QStringList>
#include <vector>

class DVDSourceStaging {
 public:
  // The source's DVD files, open, for as long as the staging links are
  // read. Release the links (remove the staging folder) before these go:
  // a number closed here may name another file of this process next.
  class HeldFiles {
   public:
    HeldFiles() = default;
    ~HeldFiles();
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;
    void close();
    // Lets them go without closing them: they stay open while the program
    // runs (a tool that may still read them never reaches another file).
    void keepOpen() { fds_.clear(); }
    bool isEmpty() const { return fds_.empty(); }

   private:
    friend class DVDSourceStaging;
    std::vector<int> fds_;
  };

  // The folder of the source that holds its DVD files: the source itself
  // when it holds VIDEO_TS.IFO, else its VIDEO_TS folder (names compared
  // without regard to case); "" when neither is there.
  static QString dvdFilesFolder(const QString& source);

  // "" when every DVD file of the source (each entry of dvdFilesFolder()
  // named as a DVD's file, in any case) and the folder of those files are
  // the source's own: not links, or links whose real path lies inside the
  // source (the source's own path as the user gave it is resolved first).
  // Otherwise a message for the user that names the first link that leads
  // out (or nowhere) and where it leads.
  static QString linkOutOfFolder(const QString& source);

  // The names (as they are in dvdFilesFolder()) of the source's DVD files,
  // in the order of the title sets; empty, with the reason in *why, when the
  // source is not sound enough to be read as it is.
  static QStringList soundDVDFiles(const QString& source, QString* why);

  enum class Staging {
    Linked,      // the staging folder holds the links
    LeftToCopy,  // not sound as it is (or its files cannot be held): the copy engine's copy
    Refused,     // a link leads out of the source: nothing of it may be read
  };
  // Makes <staging>/VIDEO_TS (it must not exist) with a link to each of
  // soundDVDFiles(), named in upper case, each leading to the file held open
  // in *held (Linked). Otherwise nothing is left in staging or held, and
  // *why holds the reason: Refused with the message of linkOutOfFolder()
  // (or of a file that, once opened, lies outside the source), LeftToCopy
  // when the source is not sound or a file cannot be opened or linked.
  static Staging linkDVDFiles(const QString& source, const QString& staging, HeldFiles* held,
                              QString* why);
};
