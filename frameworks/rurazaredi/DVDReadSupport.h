#pragma once
// Shared by the DVD information reader and the DVD title stream: finding
// the DVD in a path, opening it with libdvdread, and laying out a title as
// the cells it plays and its chapters. Not part of the framework's surface.

#include "DVDReadIfo.h"
#include "DVDSourceFiles.h"
#include "ProgramInfo.h"

extern "C" {
#include <dvdread/dvd_reader.h>
}

#include <QList>
#include <QString>

#include <map>
#include <memory>

// What a path names once resolved.
struct DVDReadSource {
  enum class Kind { Folder, Image, Device };
  Kind kind = Kind::Folder;
  QString root;         // folder holding VIDEO_TS (or the IFO files), image file, or device
  // What the DVD is read from, and the bound of every file read: the folder
  // the user chose (a VIDEO_TS folder stays itself, never its parent), the
  // folder of the file the user chose; the image file or the device.
  QString chosen;
  bool isDiskDVD = false;  // a device, or the mount point of an optical drive's disc
  QString volumeLabel;  // the mounted volume's label when known
};

// Resolves a folder holding VIDEO_TS, the VIDEO_TS folder, a file inside it,
// a disc package, an ISO image, a device or a disc's mount point. False with
// a reason for the user when the path holds no DVD-Video. The DVD's files
// are read from `chosen` alone: a link in a chosen VIDEO_TS folder that
// leads into its parent leads out of what the user chose.
bool DVDReadResolveSource(const QString& path, DVDReadSource* source, QString* error);

// Seconds of a DVD time (BCD hours, minutes, seconds, frames; the two high
// bits of the frame byte give 25 or 29.97 frames per second).
double DVDReadTimeSeconds(const dvd_time_t& time);

// One cell a title plays: a range of sectors of its title set's VOB files.
struct DVDReadCell {
  uint32_t firstSector = 0;
  uint32_t lastSector = 0;  // inclusive
  double seconds = 0;
};

struct DVDReadTitle {
  int number = 0;         // 1-based
  int titleSet = 0;
  int angleCount = 1;
  double length = 0;      // seconds
  QList<DVDReadCell> cells;  // in play order, first angle only
  QList<DVDChapterInfo> chapters;
  QList<int> chapterCells;  // per chapter: index in `cells` of its first cell
  const DVDReadPgc* firstPgc = nullptr;  // stream availability of the title
  qint64 byteSize() const;
};

// Lays out title `number` of the manager's `entry` from its title set's
// information (nullptr when unreadable): the cells it plays, its chapters
// and its length. False with a reason when the tables do not fit together.
bool DVDReadLayoutTitle(int number, const DVDReadTitleEntry& entry, const DVDReadTitleSetInfo* vts,
                        DVDReadTitle* title, QString* error);

// An open DVD: the reader, the manager information and the title sets'
// information (read on first use). The information files are parsed here,
// not by libdvdread, whose parser does not survive every damaged file; a
// damaged .IFO falls back to its .BUP copy. libdvdread reads the DVD's
// files only as DVDSourceFiles found, checked and holds them, for as long
// as the disc is open. Not thread-safe; one per thread.
class DVDReadDisc {
 public:
  // The DVD of `source`, its files read from source.chosen alone. nullptr
  // (with a reason) when the DVD's files may not be read (see
  // DVDSourceFiles; the reason in *failure), or when libdvdread cannot open
  // them or the manager information cannot be read (*failure None).
  static std::unique_ptr<DVDReadDisc> open(const DVDReadSource& source, QString* error,
                                           DVDSourceFiles::Failure* failure = nullptr);
  ~DVDReadDisc();
  DVDReadDisc(const DVDReadDisc&) = delete;
  DVDReadDisc& operator=(const DVDReadDisc&) = delete;

  dvd_reader_t* reader() const { return reader_; }
  const DVDReadManagerInfo& manager() const { return manager_; }
  int titleCount() const { return int(manager_.titles.size()); }
  // The title set's information; nullptr when it cannot be read.
  const DVDReadTitleSetInfo* titleSet(int number);
  // Lays out title `number` (1-based); false with a reason when its tables
  // are missing or inconsistent.
  bool title(int number, DVDReadTitle* title, QString* error);
  // The disc's volume name (UDF, else ISO 9660); "" when none.
  QString volumeLabel();
  // The files libdvdread reads (a folder's DVD files, or the image).
  const DVDSourceFiles& sourceFiles() const { return *files_; }

 private:
  DVDReadDisc() = default;
  // The bytes of information file `number` (0: VIDEO_TS), its backup when
  // asked; empty when missing or unreadable.
  QByteArray readInfoFile(int number, bool backup);
  // Let go after the reader is closed.
  std::shared_ptr<DVDSourceFiles> files_;
  dvd_reader_t* reader_ = nullptr;
  DVDReadManagerInfo manager_;
  std::map<int, std::unique_ptr<DVDReadTitleSetInfo>> titleSets_;  // nullptr remembered for failures
};
