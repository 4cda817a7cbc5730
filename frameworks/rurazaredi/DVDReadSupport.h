#pragma once
// Shared by the DVD information reader and the DVD title stream: finding
// the DVD in a path, opening it with libdvdread, and laying out a title as
// the cells it plays and its chapters. Not part of the framework's surface.

#include "ProgramInfo.h"

extern "C" {
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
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
  bool isDiskDVD = false;  // a device, or the mount point of an optical drive's disc
  QString volumeLabel;  // the mounted volume's label when known
};

// Resolves a folder holding VIDEO_TS, the VIDEO_TS folder, a file inside it,
// a disc package, an ISO image, a device or a disc's mount point. False with
// a reason for the user when the path holds no DVD-Video.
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
  const pgc_t* firstPgc = nullptr;  // stream availability of the title
  qint64 byteSize() const;
};

// An open DVD: the reader, the manager information and the title sets'
// information (read on first use). Not thread-safe; one per thread.
class DVDReadDisc {
 public:
  // nullptr (with a reason) when the path cannot be opened by libdvdread or
  // its manager information cannot be read.
  static std::unique_ptr<DVDReadDisc> open(const QString& root, QString* error);
  ~DVDReadDisc();
  DVDReadDisc(const DVDReadDisc&) = delete;
  DVDReadDisc& operator=(const DVDReadDisc&) = delete;

  dvd_reader_t* reader() const { return reader_; }
  const ifo_handle_t* vmg() const { return vmg_; }
  int titleCount() const;
  // The title set's information; nullptr when it cannot be read.
  const ifo_handle_t* titleSet(int number);
  // Lays out title `number` (1-based); false with a reason when its tables
  // are missing or inconsistent.
  bool title(int number, DVDReadTitle* title, QString* error);
  // The disc's volume name (UDF, else ISO 9660); "" when none.
  QString volumeLabel();

 private:
  DVDReadDisc() = default;
  dvd_reader_t* reader_ = nullptr;
  ifo_handle_t* vmg_ = nullptr;
  std::map<int, ifo_handle_t*> titleSets_;  // nullptr remembered for failures
};
