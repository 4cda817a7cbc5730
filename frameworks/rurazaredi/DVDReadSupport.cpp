#include "DVDReadSupport.h"

#include "DriveList.h"
#include "IM_Logger.h"
#include "PathProblem.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>

namespace {

// libdvdread's set-up of its decryption library is not safe to run from
// two threads at once.
QMutex& openMutex() {
  static QMutex mutex;
  return mutex;
}

void dvdreadLog(void*, dvd_logger_level_t level, const char* format, va_list args) {
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  const QString text = QString::fromUtf8(line).trimmed();
  if (text.isEmpty()) return;
  (void)level;
  IM_Logger::share().debug(QStringLiteral("libdvdread: ") + text);
}

const dvd_logger_cb kLogger = {dvdreadLog};

QString displayName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? path : name;
}

QString noDVDText(const QString& path) {
  return QStringLiteral("No DVD video was found in \"%1\".").arg(displayName(path));
}

// The entry of `dir` named `name` in any letter case; "" when none.
QString findEntry(const QString& dir, const QString& name, bool wantDir) {
  // Name filters match without regard to case unless told otherwise.
  const QDir d(dir);
  const QStringList found = d.entryList(QStringList{name}, (wantDir ? QDir::Dirs : QDir::Files) | QDir::Hidden |
                                                               QDir::System | QDir::NoDotAndDotDot);
  return found.isEmpty() ? QString() : d.absoluteFilePath(found.first());
}

// A folder holds the DVD's manager information (or its backup).
bool holdsManagerInfo(const QString& dir) {
  return !findEntry(dir, QStringLiteral("VIDEO_TS.IFO"), false).isEmpty() ||
         !findEntry(dir, QStringLiteral("VIDEO_TS.BUP"), false).isEmpty();
}

int bcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

}  // namespace

bool DVDReadResolveSource(const QString& rawPath, DVDReadSource* source, QString* error) {
  *source = DVDReadSource();
  auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (rawPath.isEmpty()) return fail(QStringLiteral("No DVD path was given."));
  const QString path = QDir::cleanPath(rawPath);
  struct stat st {};
  if (const QString problem = PathReachSentence(
          path, QStringLiteral("DVD"), QStringLiteral("\"%1\" does not exist.").arg(displayName(path)), &st);
      !problem.isEmpty())
    return fail(problem);

  if (S_ISBLK(st.st_mode)) {
    source->kind = DVDReadSource::Kind::Device;
    source->root = path;
    source->chosen = path;
    source->isDiskDVD = true;
    return true;
  }

  QString dir;
  if (S_ISREG(st.st_mode)) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("ifo") && suffix != QLatin1String("vob") && suffix != QLatin1String("bup")) {
      if (st.st_size <= 0) return fail(noDVDText(path));
      source->kind = DVDReadSource::Kind::Image;
      source->root = QFileInfo(path).absoluteFilePath();
      source->chosen = source->root;
      return true;
    }
    dir = QFileInfo(path).absolutePath();  // a file of the VIDEO_TS folder
  } else if (S_ISDIR(st.st_mode)) {
    dir = QFileInfo(path).absoluteFilePath();
  } else {
    return fail(noDVDText(path));
  }

  // The folder holding VIDEO_TS is the DVD; a VIDEO_TS folder stands for its
  // parent; a folder holding the IFO files directly is a DVD of its own.
  QString root;
  const QString videoTs = findEntry(dir, QStringLiteral("VIDEO_TS"), true);
  if (!videoTs.isEmpty() && holdsManagerInfo(videoTs)) {
    root = dir;
  } else if (holdsManagerInfo(dir)) {
    const QFileInfo fi(dir);
    root = fi.fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0 && !fi.isRoot()
               ? fi.absolutePath()
               : dir;
  } else {
    return fail(noDVDText(path));
  }
  source->kind = DVDReadSource::Kind::Folder;
  source->root = QDir::cleanPath(root);
  source->chosen = QDir::cleanPath(dir);

  // The mount point of a disc in an optical drive.
  QSet<QString> drives;
  for (const platform::OpticalDrive& d : platform::DriveList::share().opticalDrives()) drives.insert(d.devicePath);
  if (!drives.isEmpty()) {
    for (const platform::MountedVolume& v : platform::DriveList::share().mountedVolumes()) {
      if (!drives.contains(v.devicePath)) continue;
      if (QDir::cleanPath(v.mountPoint) == source->root) {
        source->isDiskDVD = true;
        source->volumeLabel = v.label;
        break;
      }
    }
  }
  return true;
}

double DVDReadTimeSeconds(const dvd_time_t& time) {
  const int whole = bcd(time.hour) * 3600 + bcd(time.minute) * 60 + bcd(time.second);
  const int rate = (time.frame_u >> 6) & 0x03;
  const int frames = bcd(time.frame_u & 0x3F);
  if (rate == 1) return whole + frames / 25.0;
  // An NTSC time counts 30 pictures to its second, but the pictures come at
  // 30000/1001 a second: taken as real seconds, a two-hour title would read
  // seven seconds short (and a title of 2:00.02 as 1:59).
  if (rate == 3) return (whole * 30.0 + frames) * 1001.0 / 30000.0;
  return whole;
}

qint64 DVDReadTitle::byteSize() const {
  qint64 sectors = 0;
  for (const DVDReadCell& c : cells) sectors += qint64(c.lastSector) - c.firstSector + 1;
  return sectors * DVD_VIDEO_LB_LEN;
}

std::unique_ptr<DVDReadDisc> DVDReadDisc::open(const DVDReadSource& source, QString* error,
                                               DVDSourceFiles::Failure* failure) {
  std::unique_ptr<DVDReadDisc> disc(new DVDReadDisc);
  if (failure) *failure = DVDSourceFiles::Failure::None;
  // libdvdread looks for a folder's files in three places and opens them
  // with a blocking open(): it is given the checked files alone, found in
  // and bounded by what the user chose.
  const QString root = source.chosen.isEmpty() ? source.root : source.chosen;
  disc->files_ = DVDSourceFiles::open(root, error, failure);
  if (!disc->files_) return nullptr;
  const QString path = disc->files_->readerPath(error);
  if (path.isEmpty()) {
    // Nothing to do with the DVD: *error says what is wrong and what to do.
    if (failure) *failure = DVDSourceFiles::Failure::Unreadable;
    return nullptr;
  }
  {
    QMutexLocker lock(&openMutex());
    disc->reader_ = DVDOpen2(nullptr, &kLogger, QFile::encodeName(path).constData());
  }
  if (!disc->reader_) {
    if (error) *error = noDVDText(root);
    return nullptr;
  }
  for (const bool backup : {false, true})
    if (DVDReadParseManagerInfo(disc->readInfoFile(0, backup), &disc->manager_)) return disc;
  if (error) *error = noDVDText(root);
  return nullptr;
}

DVDReadDisc::~DVDReadDisc() {
  if (reader_) DVDClose(reader_);
}

QByteArray DVDReadDisc::readInfoFile(int number, bool backup) {
  // Information files are small; anything larger is not one.
  constexpr ssize_t kMaxBlocks = 8192;  // 16 MiB
  dvd_file_t* file = DVDOpenFile(reader_, number, backup ? DVD_READ_INFO_BACKUP_FILE : DVD_READ_INFO_FILE);
  if (!file) return {};
  QByteArray data;
  const ssize_t blocks = DVDFileSize(file);
  if (blocks > 0 && blocks <= kMaxBlocks) {
    data.resize(qsizetype(blocks) * DVD_VIDEO_LB_LEN);
    const ssize_t got = DVDReadBytes(file, data.data(), size_t(data.size()));
    data.resize(got > 0 ? qsizetype(got) : 0);
  }
  DVDCloseFile(file);
  return data;
}

const DVDReadTitleSetInfo* DVDReadDisc::titleSet(int number) {
  if (number < 1 || number > 99) return nullptr;
  const auto it = titleSets_.find(number);
  if (it != titleSets_.end()) return it->second.get();
  auto info = std::make_unique<DVDReadTitleSetInfo>();
  bool ok = false;
  for (const bool backup : {false, true})
    if ((ok = DVDReadParseTitleSetInfo(readInfoFile(number, backup), info.get()))) break;
  if (!ok) info.reset();
  return (titleSets_[number] = std::move(info)).get();
}

bool DVDReadDisc::title(int number, DVDReadTitle* out, QString* error) {
  if (number < 1 || number > titleCount()) {
    *out = DVDReadTitle();
    if (error) *error = QStringLiteral("The DVD has no title %1.").arg(number);
    return false;
  }
  const DVDReadTitleEntry& entry = manager_.titles.at(number - 1);
  return DVDReadLayoutTitle(number, entry, titleSet(entry.titleSet), out, error);
}

bool DVDReadLayoutTitle(int number, const DVDReadTitleEntry& entry, const DVDReadTitleSetInfo* vts,
                        DVDReadTitle* out, QString* error) {
  *out = DVDReadTitle();
  auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  const QString damaged = QStringLiteral("The information of title %1 cannot be read.").arg(number);
  if (!vts || entry.titleInSet < 1 || entry.titleInSet > vts->titles.size()) return fail(damaged);
  const QList<DVDReadPartOfTitle>& parts = vts->titles.at(entry.titleInSet - 1);
  if (parts.isEmpty()) return fail(damaged);

  auto pgcAt = [&](int pgcn) -> const DVDReadPgc* {
    if (pgcn < 1 || pgcn > vts->pgcs.size()) return nullptr;
    const DVDReadPgc& pgc = vts->pgcs.at(pgcn - 1);
    return pgc.valid && !pgc.programMap.isEmpty() && !pgc.cells.isEmpty() ? &pgc : nullptr;
  };
  // A cell of another angle than the first inside an angle block.
  auto otherAngle = [](const DVDReadCellPlayback& c) {
    return c.blockType == BLOCK_TYPE_ANGLE_BLOCK && c.blockMode != BLOCK_MODE_FIRST_CELL;
  };

  // The program chains the title plays, in chapter order, each once.
  QList<int> chains;
  for (const DVDReadPartOfTitle& part : parts) {
    if (!pgcAt(part.pgcn)) return fail(damaged);
    if (!chains.contains(part.pgcn)) chains.append(part.pgcn);
  }

  // Cells of every chain with their start times on the title's timeline.
  std::map<std::pair<int, int>, double> cellStart;  // (pgcn, cell) -> seconds
  std::map<std::pair<int, int>, int> cellIndex;     // (pgcn, cell) -> index in out->cells
  double length = 0;
  for (const int pgcn : chains) {
    const DVDReadPgc* pgc = pgcAt(pgcn);
    double chainTime = 0;
    for (int c = 1; c <= pgc->cells.size(); ++c) {
      const DVDReadCellPlayback& cell = pgc->cells.at(c - 1);
      cellStart[{pgcn, c}] = length + chainTime;
      cellIndex[{pgcn, c}] = int(out->cells.size());
      if (otherAngle(cell)) continue;
      const double seconds = DVDReadTimeSeconds(cell.time);
      chainTime += seconds;
      if (cell.lastSector >= cell.firstSector) out->cells.append({cell.firstSector, cell.lastSector, seconds});
    }
    length += chainTime > 0 ? chainTime : DVDReadTimeSeconds(pgc->time);
  }

  int chapterNumber = 0;
  for (const DVDReadPartOfTitle& part : parts) {
    const DVDReadPgc* pgc = pgcAt(part.pgcn);
    const int programs = int(pgc->programMap.size());
    const int cells = int(pgc->cells.size());
    if (part.pgn < 1 || part.pgn > programs) return fail(damaged);
    const int firstCell = pgc->programMap.at(part.pgn - 1);
    const int lastCell = part.pgn < programs ? pgc->programMap.at(part.pgn) - 1 : cells;
    if (firstCell < 1 || firstCell > cells || lastCell < firstCell || lastCell > cells) return fail(damaged);
    double chapterLength = 0;
    for (int c = firstCell; c <= lastCell; ++c)
      if (!otherAngle(pgc->cells.at(c - 1))) chapterLength += DVDReadTimeSeconds(pgc->cells.at(c - 1).time);
    DVDChapterInfo chapter;
    chapter.number = ++chapterNumber;
    chapter.start = cellStart[{part.pgcn, firstCell}];
    chapter.length = chapterLength;
    out->chapters.append(chapter);
    out->chapterCells.append(cellIndex[{part.pgcn, firstCell}]);
  }

  out->number = number;
  out->titleSet = entry.titleSet;
  out->angleCount = std::max(1, entry.angles);
  out->length = length;
  out->firstPgc = pgcAt(chains.first());
  return true;
}

QString DVDReadDisc::volumeLabel() {
  char volid[33] = {};
  unsigned char volsetid[128] = {};
  if (DVDUDFVolumeInfo(reader_, volid, sizeof volid, volsetid, sizeof volsetid) == 0 && volid[0])
    return QString::fromLatin1(volid).trimmed();
  std::fill(std::begin(volid), std::end(volid), 0);
  if (DVDISOVolumeInfo(reader_, volid, sizeof volid, volsetid, sizeof volsetid) == 0 && volid[0])
    return QString::fromLatin1(volid).trimmed();
  return QString();
}
