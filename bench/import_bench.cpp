// Import figures: a folder of 1,000 short clips and a DVD folder, imported
// the way the Convert list imports dropped paths (the import sheet, type 0,
// no chooser), on an offscreen window.
//
//   import_1000_files_s              seconds from the import call to its end
//   import_1000_files_loaded         items the import gave
//   import_main_thread_max_stall_ms  longest gap of a 1-ms main-thread timer
//                                    while the 1,000 files import
//   import_dvd_folder_s              seconds to import the DVD folder
//
// The files are made once and kept in the work folder (default: the cache
// folder's "razodev-import-bench"). The median of --runs N runs is printed.
// The settings the sheet reads and writes live in a temporary home.
//
//   import_bench [--runs N] [--work DIR]

#include "MediaLoaderCtr.h"
#include "OVMediaLoader.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Prepares fixtures that later starts reuse, then imports the clip folder and the DVD folder
// through one shared sheet, once each per run. measure() starts an import and turns the main
// thread's event loop until the delegate reports the end, so the wait and the stall timer share
// that thread. Each import leaves an Outcome; figures go to stdout, progress and errors to stderr.
// Exit code 1 means no usable fixtures, 2 that the last run did not load 1,000 items.
constexpr int kFiles = 1000;

// True only for a normal exit with code 0 within five minutes; a program that cannot start gives
// false too. An empty env lets the child inherit this process's environment, while a filled one
// replaces it whole.
bool run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {}) {
  QProcess p;
  if (!env.isEmpty()) p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A handful of distinct short clips of the kinds people keep: phone videos,
// camera files, songs.
QStringList makeSeeds(const QString& dir) {
  struct Seed {
    const char* name;
    QStringList args;
  };
  const QString v = QStringLiteral("testsrc=size=320x240:rate=25:duration=2");
  const QString v2 = QStringLiteral("testsrc2=size=352x288:rate=30:duration=1");
  const QString a = QStringLiteral("sine=frequency=440:duration=2");
  const std::vector<Seed> seeds{
      {"seed.mp4",
       {"-f", "lavfi", "-i", v, "-f", "lavfi", "-i", a, "-c:v", "libx264", "-preset", "ultrafast",
        "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}},
      {"seed.mkv",
       {"-f", "lavfi", "-i", v2, "-f", "lavfi", "-i", a, "-c:v", "mpeg4", "-c:a", "ac3",
        "-shortest"}},
      {"seed.mov", {"-f", "lavfi", "-i", v2, "-c:v", "mjpeg", "-q:v", "5"}},
      {"seed.ts",
       {"-f", "lavfi", "-i", v, "-f", "lavfi", "-i", a, "-c:v", "mpeg2video", "-c:a", "mp2",
        "-shortest"}},
      {"seed.avi",
       {"-f", "lavfi", "-i", v2, "-f", "lavfi", "-i", a, "-c:v", "mpeg4", "-c:a", "pcm_s16le",
        "-shortest"}},
      {"seed.mp3", {"-f", "lavfi", "-i", a, "-c:a", "libmp3lame", "-b:a", "128k"}},
      {"seed.wav",
       {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=660:duration=1.5"), "-c:a",
        "pcm_s16le"}},
      {"seed.m4a", {"-f", "lavfi", "-i", a, "-c:a", "aac"}},
  };
  QDir().mkpath(dir);
  QStringList out;
  for (const Seed& s : seeds) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(s.name);
    // An existing seed is taken as it is, so changed arguments take effect only after the old file
    // is deleted.
    if (!QFileInfo::exists(path)) {
      // ffmpeg picks the container from the extension, so the temporary name repeats it: seed.mp4
      // is written as seed.mp4.part.mp4. The rename follows a successful run, so a broken one
      // leaves nothing under the final name.
      const QString tmp = path + QStringLiteral(".part.") + QFileInfo(path).suffix();
      if (!run(QStringLiteral("ffmpeg"),
               QStringList{"-y", "-nostdin", "-v", "error"} + s.args + QStringList{tmp}) ||
          !QFile::rename(tmp, path)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
        return {};
      }
    }
    out << path;
  }
  return out;
}

// The 1,000 files: copies of the seeds in turn, each its own file.
QStringList makeFiles(const QString& dir, const QStringList& seeds) {
  QDir().mkpath(dir);
  QStringList files;
  for (int i = 0; i < kFiles; ++i) {
    // With eight seeds each gives 125 files: i = 9 takes seed 1 and becomes clip-0009.mkv. The
    // modulo needs a non-empty list, which main checks first.
    const QString& seed = seeds[i % seeds.size()];
    const QString path = QStringLiteral("%1/clip-%2.%3")
                             .arg(dir)
                             .arg(i, 4, 10, QLatin1Char('0'))
                             .arg(QFileInfo(seed).suffix());
    if (!QFileInfo::exists(path) && !QFile::copy(seed, path)) {
      std::fprintf(stderr, "cannot copy to %s\n", qPrintable(path));
      return {};
    }
    files << path;
  }
  return files;
}

QString makeDvdFolder(const QString& work) {
  const QString dvd = work + QStringLiteral("/dvd");
  if (QFileInfo::exists(dvd + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) return dvd;
  const QString mpg = work + QStringLiteral("/dvd-title.mpg");
  const QString tmp = work + QStringLiteral("/dvd.part");
  // dvdauthor adds titles to a folder that already holds some, so leftovers of an interrupted run
  // must go first.
  QDir(tmp).removeRecursively();
  // Starts from the system environment because run() replaces the child's whole environment;
  // VIDEO_FORMAT alone would lose PATH and the rest.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
  // The order matters: ffmpeg makes the 20-second title, dvdauthor writes it with chapters at 0,
  // 5, 10 and 15 seconds, and -T then writes the table of contents for the finished titles. The
  // first failure skips the rest.
  if (!run(QStringLiteral("ffmpeg"),
           {"-y", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
            "testsrc=size=720x480:rate=30000/1001:duration=20", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000:duration=20", "-target", "ntsc-dvd", "-ac", "2",
            mpg}) ||
      !run(QStringLiteral("dvdauthor"), {"-o", tmp, "-t", "-c", "0,5,10,15", mpg}, env) ||
      !run(QStringLiteral("dvdauthor"), {"-o", tmp, "-T"}, env) || !QDir().rename(tmp, dvd)) {
    std::fprintf(stderr, "cannot make the DVD folder\n");
    return {};
  }
  QFile::remove(mpg);
  return dvd;
}

struct Outcome {
  double seconds = 0;
  double maxStallMs = 0;
  int loaded = 0;
};

class EndDelegate : public MediaLoaderCtrDelegate {
 public:
  void importFileDidEnd(MediaLoaderCtr*, const std::optional<IM_MediaItemList>& result,
                        const std::optional<QVariantList>&) override {
    // No result counts as 0 items but done is still set, so a failed import ends the wait in
    // measure() too.
    loaded = result ? int(result->size()) : 0;
    done = true;
  }
  bool done = false;
  int loaded = 0;
};

// Runs one import and measures it, with a 1-ms timer watching the main thread.
template <typename Start>
Outcome measure(Start start) {
  Outcome out;
  EndDelegate delegate;
  QElapsedTimer gap;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  // Each tick records the time since the one before. If the main thread is blocked for 40 ms, the
  // next tick comes late and reads about 40; an idle thread reads about 1.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    out.maxStallMs = std::max(out.maxStallMs, gap.nsecsElapsed() / 1e6);
    gap.restart();
  });
  QElapsedTimer clock;
  ticker.start(1);
  gap.start();
  clock.start();
  start(&delegate);
  while (!delegate.done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // Read before the clean-up below, so closing windows adds nothing to the import time.
  out.seconds = clock.nsecsElapsed() / 1e9;
  // The gap that ends with the import counts too.
  out.maxStallMs = std::max(out.maxStallMs, gap.nsecsElapsed() / 1e6);
  ticker.stop();
  out.loaded = delegate.loaded;
  // Close what the sheet may have left open (a failure message).
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowModality() != Qt::NonModal) w->close();
  return out;
}

// The getter picks the figure, so one list of Outcomes serves for both seconds and stalls. An even
// count gives the upper middle value: of four sorted values, xs[2]. An empty list gives 0.
template <typename T, typename F>
double median(const std::vector<T>& v, F get) {
  std::vector<double> xs;
  for (const T& x : v) xs.push_back(get(x));
  std::sort(xs.begin(), xs.end());
  return xs.empty() ? 0 : xs[xs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Worked out before HOME is changed below, so the default folder lies in the user's own cache
  // and outlives the temporary home.
  QString work = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                 QStringLiteral("/razodev-import-bench");
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    qputenv(name, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(name)));
  QApplication app(argc, argv);
  int runs = 3;
  const QStringList args = app.arguments();
  // A flag in last place has no value and is ignored. A run count that is not a number reads as 0
  // and is raised to 1.
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--work")) work = args[i + 1];
  }

  std::fprintf(stderr, "files in %s\n", qPrintable(work));
  const QStringList seeds = makeSeeds(work + QStringLiteral("/seeds"));
  if (seeds.isEmpty()) return 1;
  const QStringList files = makeFiles(work + QStringLiteral("/files"), seeds);
  const QString dvd = makeDvdFolder(work);
  if (files.size() != kFiles || dvd.isEmpty()) return 1;

  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(false, KUDKeyShowLoadDVDPreferencesWindow);
  defaults.setInteger(1, KUDKeyConvertExportContent);
  QWidget window;
  window.resize(800, 600);
  window.show();
  MediaLoaderCtr sheet;
  const QString folder = work + QStringLiteral("/files");
  auto import = [&](const QString& path) {
    return measure([&](EndDelegate* d) {
      // The delegate is a local of measure(), so each import must set its own before the sheet
      // runs.
      sheet.setDelegate(d);
      sheet.runSheetForWindow(&window, 0, {path});
    });
  };
  std::vector<Outcome> imports, dvds;
  for (int r = 0; r < runs; ++r) {
    imports.push_back(import(folder));
    dvds.push_back(import(dvd));
    // The last delegate ended with its measure() call while the sheet lives on, so the pointer is
    // dropped here.
    sheet.setDelegate(nullptr);
    std::fprintf(stderr,
                 "run %d: %d files %.3f s (stall %.1f ms, %d loaded), DVD %.3f s (%d titles)\n",
                 r + 1, kFiles, imports.back().seconds, imports.back().maxStallMs,
                 imports.back().loaded, dvds.back().seconds, dvds.back().loaded);
  }
  std::printf("import_1000_files_s: %.3f\n",
              median(imports, [](const Outcome& o) { return o.seconds; }));
  std::printf("import_1000_files_loaded: %d\n", imports.back().loaded);
  std::printf("import_main_thread_max_stall_ms: %.1f\n",
              median(imports, [](const Outcome& o) { return o.maxStallMs; }));
  std::printf("import_dvd_folder_s: %.3f\n",
              median(dvds, [](const Outcome& o) { return o.seconds; }));
  return imports.back().loaded == kFiles ? 0 : 2;
}
