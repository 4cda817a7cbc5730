#pragma once
// The files of a DVD source, found by one rule, each opened and checked
// once, and held open for as long as anything reads them. Every reader of
// a DVD folder (libdvdread here, the copy engine, the ISO tool, the sizers)
// is handed this set and nothing else, so none can look where the check
// did not, and a file swapped after the check is never read.
//
// Where a DVD folder's files are: libdvdread looks for each file by name,
// in any case, first in the folder itself, then in VIDEO_TS/, then in
// video_ts/, file by file, and opens what it finds with a blocking open().
// Here the places are the folder itself and each of its subfolders named
// VIDEO_TS in any case. The DVD's files must all lie in one of them: a
// folder with DVD files in two places (a VOB at the top beside a VIDEO_TS
// folder, VIDEO_TS beside video_ts) is refused, as is a place holding two
// names that differ only in case, since a player could take either.
//
// Each DVD file (the names a DVD player opens: VIDEO_TS.IFO/BUP/VOB,
// VTS_nn_0.IFO/BUP/VOB and VTS_nn_1..9.VOB) must be a plain file whose real
// path lies inside the folder the user chose (a link that stays inside is
// the file it leads to): a link leading out of the folder or nowhere, a
// named pipe, a socket, a device or a folder under such a name refuses the
// whole source, with a message that names the entry. Files are opened
// without blocking and checked again once open.
//
// A reader gets readerPath(): for a folder, a private folder holding
// VIDEO_TS/ with one link per DVD file, each leading to the file held open
// here (/proc/<pid>/fd/<n>). For an image file, the image held open the
// same way; for a block device, the device.
//
// The private folders ("razodev-dvd-<pid>-XXXXXX") are made in the user's
// runtime folder (Paths::runtime(): $XDG_RUNTIME_DIR first), else in the
// temporary folder. Each is locked (flock) by the program that made it for
// as long as it lives, and is made under a hidden name and renamed once
// locked: a folder left by a program that has ended is told by its lock
// being free (a process number names nothing across PID namespaces, say in
// a container sharing the folder) and removed when the next one is made.
//
// Not thread-safe as a whole, but readerPath() may be called from any
// thread; the set may be shared (std::shared_ptr) by the readers of one
// job.

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class DVDSourceFiles {
 public:
  enum class Kind { Folder, Image, Device };

  // Why open() gave no set.
  enum class Failure {
    None,
    Missing,  // nothing at the path, or it cannot be reached
    NotDVD,   // no DVD file where a DVD's files are
    Refused,  // a DVD file that must not be read: a link out, not a plain file, two places
    Unreadable,  // the files cannot be held (too many files open)
  };

  struct File {
    QString name;     // as in the source, relative to it: "VIDEO_TS/VTS_01_1.VOB"
    QString dvdName;  // the name a DVD player asks for: "VTS_01_1.VOB"
    int fd = -1;      // held open for reading
    qint64 size = 0;
  };

  // The DVD of `source`: a folder (holding VIDEO_TS, the VIDEO_TS folder
  // itself, or a folder holding the DVD's files), an image file or a block
  // device. nullptr with a message for the user in *error (and the reason in
  // *failure) when it has no DVD files or one of them must not be read.
  static std::shared_ptr<DVDSourceFiles> open(const QString& source, QString* error = nullptr,
                                              Failure* failure = nullptr);

  // The folder of `source` that holds its DVD's information file
  // (VIDEO_TS.IFO or VIDEO_TS.BUP, names in any case): the source itself, or
  // its subfolder named VIDEO_TS in any case; "" when neither. Names only:
  // nothing is opened. For the questions "is this a DVD folder" that must
  // agree with open().
  static QString dvdFilesFolder(const QString& source);

  // True for a name a DVD player opens (compared in upper case).
  static bool isDVDFileName(const QString& name);

  ~DVDSourceFiles();
  DVDSourceFiles(const DVDSourceFiles&) = delete;
  DVDSourceFiles& operator=(const DVDSourceFiles&) = delete;

  Kind kind() const { return kind_; }
  // As given to open().
  QString source() const { return source_; }
  // The real path of the folder the user chose (links resolved); the
  // image's or the device's path for the other kinds.
  QString root() const { return root_; }
  // Folders: the source's DVD files, by their DVD names in upper case
  // order. Images: the image file alone. Devices: none.
  const std::vector<File>& files() const { return files_; }
  // The file a DVD player asks for by that name (any case); nullptr when
  // the source has none.
  const File* file(const QString& dvdName) const;
  // Bytes of files().
  qint64 totalBytes() const;

  // What to hand a reader (see above); "" with a reason in *error when the
  // private folder cannot be made.
  QString readerPath(QString* error = nullptr);

  // "/proc/<pid>/fd/<fd>": the file held open, as another process (the ISO
  // tool) or this one may open it again.
  static QByteArray heldPath(int fd);

  // Lets the files go without closing them: they stay open while the
  // program runs, for a reader that may still be reading (a number closed
  // here might name another file of this program next). The private folder
  // still goes with the set.
  void keepOpen();

 private:
  DVDSourceFiles() = default;
  bool openFolder(const QString& source, QString* error, Failure* failure);
  // Makes, locks and fills the private folder in `place`; false with the
  // system's reason.
  bool makeReaderFolder(const QString& place, QString* why);

  Kind kind_ = Kind::Folder;
  QString source_;
  QString root_;
  std::vector<File> files_;
  std::atomic<bool> keepOpen_{false};
  std::mutex readerMutex_;
  QString readerFolder_;  // the private folder, once made
  int readerFolderFd_ = -1;  // held open, and locked, while the folder lives
};
