// The DVD framework's copy jobs against the programs a user would run by
// hand for the same result, on a generated video DVD of about 1 GB (two
// NTSC titles of 12 and 10.5 minutes in one title set whose title VOBs take
// two files, kept as a VIDEO_TS folder and an ISO image in the cache folder
// --cache DIR, default /tmp/razodev-dvdcopy-bench, and reused by later runs;
// making them is not timed):
//
//   dvdcopy_folder_to_folder_vs_dvdbackup_ratio
//       copyFolderToFolder() of the folder against "dvdbackup -M -i SRC -o DST"
//   dvdcopy_iso_to_folder_vs_dvdbackup_ratio
//       copyFolderToFolder() of the image (the copy engine reads an image as
//       a source) against "dvdbackup -M -i ISO -o DST"
//   dvdcopy_folder_to_iso_vs_genisoimage_ratio
//       copyFolderToISO() of the folder against
//       "genisoimage -dvd-video -V NAME -o OUT.iso FOLDER"
//   dvdcopy_burn_vs_xorriso_ratio
//       copyISOToDisc() of the image to a drive whose disc is xorriso's
//       "stdio:" pseudo-drive on a new file, against the very xorriso
//       command the burn runs ("-as cdrecord -v dev=stdio:FILE -dao [speed=]
//       -eject ISO"), by hand on another new file
//   dvdcopy_window_open_ms
//       the DVD copy window from the toolbox's request until it is shown and
//       idle, the first opening in the process (later ones, median:
//       dvdcopy_window_reopen_ms; see dvdcopy_bench_window.cpp)
//
// Each ratio is ours over theirs (lower is better); goals 1.05 each, and
// 200 ms for the window. Ours is timed from the job's preparation
// (prepareDVDCopyParam() and the copy operation, as the DVD copy window
// calls them) to dvdControlAllFinish(); theirs from the program's start to
// its end. On both sides every output file and folder is then fsync'ed
// inside the timed section, so each result is on the disk when its time
// ends (where the job or program synced already this costs next to
// nothing). The source is read once before any run (page cache warm), each
// road runs once untimed first, then --runs N timed runs interleaved (ours,
// theirs, ours, theirs, ...); between runs the outputs are deleted, the
// disk synced and the machine left alone for --settle ms. Medians of both
// sides and their ratio are printed. Every output is checked: lsdvd must
// read it with the source's titles, and it must hold as many bytes, so a
// broken copy is never measured fast.
//
//   dvdcopy_bench [--runs N] [--settle MS] [--cache DIR] [--only folder|iso|mkiso|burn|window]
//     --runs    timed runs of each side (5, or DVDCOPY_BENCH_RUNS)
//     --settle  quiet time between runs in ms (1000)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Burnhollow.h"
#include "DiscRecorder.h"
#include "DriveList.h"
#include "FakeDiscDrives.h"
#include "FakeOpticalMonitor.h"
#include "IM_Logger.h"
#include "MediaDVDCommon.h"
#include "MediaDVDController.h"
#include "OpticalDeviceMonitor.h"
#include "XorrisoDiscRecorder.h"
#include "dvdcopy_bench_window.h"

namespace {

const QString kVolume = QStringLiteral("DVDCOPYBENCH");

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
  QProcess p;
  if (out)
    p.setStandardErrorFile(QProcess::nullDevice());
  else
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  if (!out) p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  const bool ok =
      p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (out) *out = p.readAllStandardOutput();
  return ok;
}

// A program run by hand: output discarded, as a user's terminal would
// show it and nobody reads it.
bool runQuiet(const QString& program, const QStringList& args) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool ffmpeg(const QStringList& args) {
  return run(QStringLiteral("ffmpeg"), QStringList{"-y", "-nostdin", "-v", "error"} + args);
}

// --- the source DVD --------------------------------------------------------

struct Source {
  QString folder;  // holds VIDEO_TS
  QString iso;
  QStringList titles;  // lsdvd's title lines
  qint64 bytes = 0;    // of the VIDEO_TS files
};

qint64 videoTsBytes(const QString& folder) {
  qint64 total = 0;
  const QDir dir(folder + QStringLiteral("/VIDEO_TS"));
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files)) total += f.size();
  return total;
}

// The title lines lsdvd reads from a folder, an image or a written disc
// file; empty when it cannot read one.
QStringList titlesOf(const QString& path) {
  QByteArray out;
  if (!run(QStringLiteral("lsdvd"), {path}, &out)) return {};
  QStringList titles;
  static const QRegularExpression title(QStringLiteral("^Title: \\d+,.*$"),
                                        QRegularExpression::MultilineOption);
  for (auto it = title.globalMatch(QString::fromUtf8(out)); it.hasNext();)
    titles << it.next().captured(0).trimmed();
  return titles;
}

// One title of `copies` copies of a 90 s clip (each under a name of its
// own, so dvdauthor writes each), an MPEG-2 stream of a constant 8 Mbit/s.
bool makeClip(const QString& path, int hue, int frequency) {
  if (QFileInfo::exists(path)) return true;
  const QString partial = path + QStringLiteral(".part.mpg");
  if (!ffmpeg(
          {"-f",
           "lavfi",
           "-i",
           QStringLiteral("testsrc2=size=720x480:rate=30000/1001:duration=90,hue=h=%1").arg(hue),
           "-f",
           "lavfi",
           "-i",
           QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=90").arg(frequency),
           "-target",
           "ntsc-dvd",
           "-b:v",
           "8000k",
           "-minrate",
           "8000k",
           "-maxrate",
           "8000k",
           "-bufsize",
           "1835k",
           "-ac",
           "2",
           "-metadata:s:a:0",
           "language=eng",
           "-f",
           "dvd",
           partial}))
    return false;
  return QFile::rename(partial, path);
}

bool makeSource(const QString& cache, Source* source) {
  source->folder = cache + QStringLiteral("/dvd");
  source->iso = cache + QStringLiteral("/dvd.iso");
  if (!QFileInfo::exists(source->folder + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) {
    std::fprintf(stderr, "making the DVD in %s (once) ...\n", qPrintable(cache));
    const QString a = cache + QStringLiteral("/clip-a.mpg");
    const QString b = cache + QStringLiteral("/clip-b.mpg");
    if (!makeClip(a, 0, 440) || !makeClip(b, 120, 660)) return false;
    QStringList args{"-o", cache + QStringLiteral("/dvd.part"), "-t"};
    auto named = [&](const QString& clip, int i) {
      const QString link = clip.chopped(4) + QStringLiteral("-%1.mpg").arg(i);
      QFile::remove(link);
      QFile::link(QFileInfo(clip).absoluteFilePath(), link);
      return link;
    };
    for (int i = 0; i < 8; ++i) args << named(a, i);
    args << "-t";
    for (int i = 0; i < 7; ++i) args << named(b, i);
    QDir(cache + QStringLiteral("/dvd.part")).removeRecursively();
    QProcess author;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
    author.setProcessEnvironment(env);
    author.setStandardOutputFile(QProcess::nullDevice());
    author.setStandardErrorFile(QProcess::nullDevice());
    for (const QStringList& a2 :
         {args, QStringList{"-o", cache + QStringLiteral("/dvd.part"), "-T"}}) {
      author.start(QStringLiteral("dvdauthor"), a2);
      if (!author.waitForFinished(-1) || author.exitCode() != 0) {
        std::fprintf(stderr, "dvdauthor failed\n");
        return false;
      }
    }
    QDir(source->folder).removeRecursively();
    QFile::remove(source->iso);
    if (!QDir().rename(cache + QStringLiteral("/dvd.part"), source->folder)) return false;
  }
  if (!QFileInfo::exists(source->iso)) {
    const QString partial = source->iso + QStringLiteral(".part");
    if (!run(QStringLiteral("genisoimage"),
             {"-quiet", "-dvd-video", "-V", kVolume, "-o", partial, source->folder}) ||
        !QFile::rename(partial, source->iso))
      return false;
  }
  source->titles = titlesOf(source->folder);
  source->bytes = videoTsBytes(source->folder);
  if (source->titles.isEmpty() || titlesOf(source->iso) != source->titles) {
    std::fprintf(stderr, "lsdvd cannot read the source DVD in %s\n", qPrintable(cache));
    return false;
  }
  return true;
}

// Reads every file under path once, so the runs find the source in the
// page cache.
void warm(const QString& path) {
  std::vector<char> buffer(1 << 20);
  QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
  QStringList files;
  if (QFileInfo(path).isFile()) files << path;
  while (it.hasNext()) files << it.next();
  for (const QString& file : files) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) continue;
    while (f.read(buffer.data(), qint64(buffer.size())) > 0) {
    }
  }
}

// --- syncing and checking outputs --------------------------------------------

bool fsyncPath(const QString& path, bool folder) {
  const int fd = ::open(QFile::encodeName(path).constData(),
                        (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Every file and folder under path (path itself too), then the folder that
// holds it.
void fsyncTree(const QString& path) {
  if (QFileInfo(path).isDir()) {
    QDirIterator it(path, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QStringList folders;
    while (it.hasNext()) {
      const QString p = it.next();
      if (it.fileInfo().isDir())
        folders << p;
      else
        fsyncPath(p, false);
    }
    for (const QString& f : folders) fsyncPath(f, true);
    fsyncPath(path, true);
  } else {
    fsyncPath(path, false);
  }
  fsyncPath(QFileInfo(path).absolutePath(), true);
}

// The output is the source's DVD: lsdvd reads its titles, and it holds
// the source's bytes (a folder: as many in VIDEO_TS; an image or a disc
// file: at least the image's).
bool checkOutput(const Source& source, const QString& path, const char* what) {
  const QFileInfo fi(path);
  qint64 bytes = 0;
  qint64 expected = 0;
  if (fi.isDir()) {
    bytes = videoTsBytes(path);
    expected = source.bytes;
  } else {
    bytes = fi.size();
    expected = source.bytes;  // an image holds the files and a little more
  }
  const QStringList titles = titlesOf(path);
  if (titles != source.titles || bytes < expected || (fi.isDir() && bytes != expected)) {
    std::fprintf(stderr,
                 "%s: the output %s is not the source's DVD (%lld bytes of %lld; titles:\n%s\n)\n",
                 what, qPrintable(path), bytes, expected, qPrintable(titles.join('\n')));
    return false;
  }
  return true;
}

// --- our jobs ------------------------------------------------------------------

class JobWatch : public MediaDVDControlDelegate {
 public:
  QEventLoop* loop = nullptr;
  bool finished = false;
  bool stopped = false;
  QString error;
  void dvdControlDidFinish(MediaDVDController*, const BurnhollowError* e) override {
    if (e && error.isEmpty()) error = e->userInfo.value(MediaDVDErrorDescriptionKey).toString();
  }
  void dvdControlDidStop(MediaDVDController*) override {
    stopped = true;
    if (loop) loop->quit();
  }
  void dvdControlAllFinish(MediaDVDController*) override {
    finished = true;
    if (loop) loop->quit();
  }
};

// Prepares and runs one job on the controller as the DVD copy window does,
// then syncs `output`. Milliseconds, or -1 when the job did not finish.
double runOurs(MediaDVDController& ctrl, double totalSizeMB,
               const std::function<void(MediaDVDController&)>& start, const QString& output) {
  JobWatch watch;
  QEventLoop loop;
  watch.loop = &loop;
  ctrl.setDeleate(&watch);
  QElapsedTimer t;
  t.start();
  ctrl.prepareDVDCopyParam(QVariant(), totalSizeMB, 0);
  start(ctrl);
  if (!watch.finished && !watch.stopped) loop.exec();
  if (watch.finished) fsyncTree(output);
  const double ms = t.nsecsElapsed() / 1e6;
  ctrl.setDeleate(nullptr);
  if (!watch.finished) {
    std::fprintf(stderr, "the job stopped: %s\n", qPrintable(watch.error));
    return -1;
  }
  return ms;
}

double runTheirs(const QString& program, const QStringList& args, const QString& output) {
  QElapsedTimer t;
  t.start();
  if (!runQuiet(program, args)) {
    std::fprintf(stderr, "%s failed: %s %s\n", qPrintable(program), qPrintable(program),
                 qPrintable(args.join(QLatin1Char(' '))));
    return -1;
  }
  fsyncTree(output);
  return t.nsecsElapsed() / 1e6;
}

// --- a comparison ----------------------------------------------------------------

struct Road {
  const char* oursName;    // e.g. "dvdcopy_folder_to_folder_ms"
  const char* theirsName;  // e.g. "dvdbackup_folder_to_folder_ms"
  const char* ratioName;
  // One run of a side into a new output under `out`; answers the
  // milliseconds (-1: failed) and the path to check.
  std::function<double(const QString& out, QString* checkPath)> ours;
  std::function<double(const QString& out, QString* checkPath)> theirs;
};

struct Figures {
  double ours = -1, theirs = -1;
};

void settle(int ms) {
  ::sync();
  QThread::msleep(ulong(ms));
}

bool measure(const Road& road, const Source& source, const QString& work, int runs, int settleMs,
             Figures* figures) {
  std::vector<double> ours, theirs;
  int serial = 0;
  auto one = [&](bool isOurs, std::vector<double>* times) {
    const QString out = work + QStringLiteral("/run%1").arg(serial++);
    QDir().mkpath(out);
    QString check;
    const double ms = isOurs ? road.ours(out, &check) : road.theirs(out, &check);
    const bool good =
        ms >= 0 && checkOutput(source, check, isOurs ? road.oursName : road.theirsName);
    QDir(out).removeRecursively();
    settle(settleMs);
    if (!good) return false;
    if (times) {
      times->push_back(ms);
      std::fprintf(stderr, "  %s run %zu: %.0f ms\n", isOurs ? road.oursName : road.theirsName,
                   times->size(), ms);
    }
    return true;
  };
  // Untimed first: programs and libraries loaded, both outputs checked.
  if (!one(true, nullptr) || !one(false, nullptr)) return false;
  for (int r = 0; r < runs; ++r)
    if (!one(true, &ours) || !one(false, &theirs)) return false;
  figures->ours = bench::median(ours);
  figures->theirs = bench::median(theirs);
  std::printf("%s: %.0f\n", road.oursName, figures->ours);
  std::printf("%s: %.0f\n", road.theirsName, figures->theirs);
  std::printf("%s: %.3f\n", road.ratioName, figures->ours / figures->theirs);
  std::fflush(stdout);
  return true;
}

// A drive list whose only drive is a recorder whose disc is xorriso's
// pseudo-drive on `file` (a new, empty file: a blank disc).
std::shared_ptr<platform::FakeDiscDrives> pseudoBurner(const QString& file) {
  auto drives = std::make_shared<platform::FakeDiscDrives>();
  platform::DriveList::share().setBackend(drives);
  platform::DiscRecorder::share().setBackend(nullptr);  // follows the drive list
  platform::OpticalDeviceMonitor::setFactory(
      [drives] { return std::make_unique<platform::FakeOpticalMonitor>(drives); });
  drives->addPseudoDrive(QStringLiteral("burner"), file);
  return drives;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  int runs = qEnvironmentVariableIntValue("DVDCOPY_BENCH_RUNS");
  if (runs <= 0) runs = 5;
  int settleMs = 1000;
  QString cache = QDir::tempPath() + QStringLiteral("/razodev-dvdcopy-bench");
  QString only;
  for (int i = 1; i + 1 < argc; ++i) {
    if (qstrcmp(argv[i], "--runs") == 0) runs = std::max(1, atoi(argv[i + 1]));
    if (qstrcmp(argv[i], "--settle") == 0) settleMs = std::max(0, atoi(argv[i + 1]));
    if (qstrcmp(argv[i], "--cache") == 0) cache = QString::fromLocal8Bit(argv[i + 1]);
    if (qstrcmp(argv[i], "--only") == 0) only = QString::fromLocal8Bit(argv[i + 1]);
  }
  // The jobs' temporary folders and journal go to a home of the bench's own.
  const std::unique_ptr<QTemporaryDir> home =
      bench::useTemporaryHome(QStringLiteral("dvdcopy-bench-home"));
  if (!home) return 1;
  QApplication app(argc, argv);
  IM_Logger::share().setLogFilePath(home->path() + QStringLiteral("/dvdcopy_bench.log"));
  QDir().mkpath(cache);

  Source source;
  if (!makeSource(cache, &source)) return 1;
  std::fprintf(stderr, "source: %s (%lld bytes, %lld titles), %s\n", qPrintable(source.folder),
               source.bytes, qint64(source.titles.size()), qPrintable(source.iso));
  warm(source.folder);
  warm(source.iso);
  const double totalMB = MediaDVDCommon::getDiscSize(source.folder);

  // The outputs go beside the source, on the same disk.
  QTemporaryDir work(cache + QStringLiteral("/out-XXXXXX"));
  if (!work.isValid()) return 1;
  std::unique_ptr<MediaDVDController> ctrl = Burnhollow::createMediaDVDCtrl();
  const QStringList backup{"-M", "-n", kVolume};

  std::vector<Road> roads;
  if (only.isEmpty() || only == QLatin1String("folder"))
    roads.push_back(
        {"dvdcopy_folder_to_folder_ms", "dvdbackup_folder_to_folder_ms",
         "dvdcopy_folder_to_folder_vs_dvdbackup_ratio",
         [&](const QString& out, QString* check) {
           *check = out + QStringLiteral("/copy");
           return runOurs(
               *ctrl, totalMB,
               [&](MediaDVDController& c) { c.copyFolderToFolder(source.folder, *check); }, *check);
         },
         [&](const QString& out, QString* check) {
           *check = out + QStringLiteral("/") + kVolume;
           return runTheirs(QStringLiteral("dvdbackup"),
                            backup + QStringList{"-i", source.folder, "-o", out}, out);
         }});
  if (only.isEmpty() || only == QLatin1String("iso"))
    roads.push_back({"dvdcopy_iso_to_folder_ms", "dvdbackup_iso_to_folder_ms",
                     "dvdcopy_iso_to_folder_vs_dvdbackup_ratio",
                     [&](const QString& out, QString* check) {
                       *check = out + QStringLiteral("/copy");
                       return runOurs(
                           *ctrl, totalMB,
                           [&](MediaDVDController& c) { c.copyFolderToFolder(source.iso, *check); },
                           *check);
                     },
                     [&](const QString& out, QString* check) {
                       *check = out + QStringLiteral("/") + kVolume;
                       return runTheirs(QStringLiteral("dvdbackup"),
                                        backup + QStringList{"-i", source.iso, "-o", out}, out);
                     }});
  if (only.isEmpty() || only == QLatin1String("mkiso"))
    roads.push_back(
        {"dvdcopy_folder_to_iso_ms", "genisoimage_folder_to_iso_ms",
         "dvdcopy_folder_to_iso_vs_genisoimage_ratio",
         [&](const QString& out, QString* check) {
           *check = out + QStringLiteral("/") + kVolume + QStringLiteral(".iso");
           return runOurs(
               *ctrl, totalMB,
               [&](MediaDVDController& c) { c.copyFolderToISO(source.folder, *check); }, *check);
         },
         [&](const QString& out, QString* check) {
           *check = out + QStringLiteral("/") + kVolume + QStringLiteral(".iso");
           return runTheirs(QStringLiteral("genisoimage"),
                            {"-dvd-video", "-V", kVolume, "-o", *check, source.folder}, *check);
         }});
  double burnSpeed = 0;  // what our burn asked xorriso for
  if (only.isEmpty() || only == QLatin1String("burn"))
    roads.push_back(
        {"dvdcopy_burn_ms", "xorriso_burn_ms", "dvdcopy_burn_vs_xorriso_ratio",
         [&](const QString& out, QString* check) {
           *check = out + QStringLiteral("/disc.iso");
           auto drives = pseudoBurner(*check);
           // A controller of its own, made while this drive is the list.
           std::unique_ptr<MediaDVDController> burner = Burnhollow::createMediaDVDCtrl();
           const double ms = runOurs(
               *burner, totalMB,
               [&](MediaDVDController& c) { c.copyISOToDisc(source.iso, 0, kVolume); }, *check);
           burnSpeed = drives->lastBurnSpeed(QStringLiteral("burner"));
           burner.reset();
           platform::OpticalDeviceMonitor::setFactory({});
           platform::DriveList::share().setBackend(nullptr);
           return ms;
         },
         [&](const QString& out, QString* check) {
           *check = out + QStringLiteral("/disc.iso");
           QFile blank(*check);
           blank.open(QIODevice::WriteOnly);
           blank.close();
           return runTheirs(platform::XorrisoDiscRecorder::program(),
                            platform::XorrisoDiscRecorder::burnArguments(
                                QStringLiteral("stdio:") + *check,
                                QFileInfo(source.iso).absoluteFilePath(), std::max(0.0, burnSpeed)),
                            *check);
         }});

  int failed = 0;
  for (const Road& road : roads) {
    std::fprintf(stderr, "%s ...\n", road.ratioName);
    Figures figures;
    if (!measure(road, source, work.path(), runs, settleMs, &figures)) {
      std::fprintf(stderr, "%s: a run failed; no figure\n", road.ratioName);
      ++failed;
    }
  }
  ctrl.reset();

  if (only.isEmpty() || only == QLatin1String("window")) {
    QString note;
    double reopenMs = -1;
    const double ms = measureDVDCopyWindowOpenMs(runs, &reopenMs, &note);
    if (!note.isEmpty()) std::fprintf(stderr, "dvdcopy_window_open_ms: %s\n", qPrintable(note));
    std::printf("dvdcopy_window_open_ms: %.1f\n", ms);
    std::printf("dvdcopy_window_reopen_ms: %.1f\n", reopenMs);
    std::fflush(stdout);
  }
  return failed ? 1 : 0;
}
