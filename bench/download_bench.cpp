// Figures of the download engine and the library, against the tools a user
// would run by hand, on a loopback HTTP server (tests/support's
// MediaHttpServer: files sent with sendfile(), a rate per connection):
//
//   download_vs_curl_ratio          one 500 MB MP4 through the engine
//                                   (addMediaDownloadTask of its direct
//                                   address, from the call until the task
//                                   finished and the file is in place: the
//                                   server asked what the address is, then
//                                   the transfer) over "curl -s -f -o" of the same
//                                   address into the same folder; medians of
//                                   interleaved runs (engine, curl, ...), with
//                                   both medians (download_500mb_ms,
//                                   curl_500mb_ms) and the engine's transfer
//                                   alone, from the download's start to the
//                                   finished file (download_500mb_transfer_ms)
//   download_parallel_4_efficiency  four 100 MB MP4s, the server sending
//                                   25 MB/s per connection: the four one after
//                                   the other (each added when the one before
//                                   finished) over the four added at once with
//                                   "download-max-tasks" 4; both times, and for
//                                   the record the four added at once with
//                                   "download-max-tasks" 1
//                                   (download_parallel_queue_1_ms)
//   library_open_10000_ms           a Library.db of 10,000 Downloaded rows
//                                   opened and loaded into a new
//                                   DownloadedViewCtrl until its node list
//                                   holds them all, each run in a fresh
//                                   process; for the record the same in this
//                                   process with the store closed first
//                                   (library_open_10000_inprocess_ms)
//   analysis_ms                     a page with one <video> (two sources, two
//                                   subtitle tracks, a poster) analysed by
//                                   addMediaSnifferTask until
//                                   mediaDownloadSniffingDidCompleted, against
//                                   "yt-dlp -J" of the page
//                                   (analysis_ytdlp_ms, analysis_vs_ytdlp_ratio);
//                                   medians of 3 x --runs interleaved runs
//
// Before the timed runs every served file has been read once (it is in the
// page cache for the engine and for the tools alike) and each road has run
// once untimed; between runs the downloaded files are deleted, the disk is
// synced and the machine is left alone for --settle MS (default 4000, see
// settle()). The files are made in a temporary folder inside --work DIR (default:
// the temporary folder) and deleted at the end; the library and the engine's
// own table live in a temporary home.
//
//   download_bench [--runs N] [--work DIR] [--settle MS]

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "DataBaseManager.h"
#include "DownloadedLibraryFixture.h"
#include "DownloadedViewCtrl.h"
#include "IM_Logger.h"
#include "MediaHttpServer.h"
#include "OVMediaDownloadTaskDispatcher.h"
#include "Paths.h"
#include "Vevedorud.h"

namespace {

constexpr qint64 kBigBytes = 500'000'000;
constexpr qint64 kPieceBytes = 100'000'000;
constexpr int kPieces = 4;
constexpr qint64 kRatePerConnection = 25'000'000;
constexpr int kLibraryRows = 10000;
constexpr int kDownloadTimeoutMs = 600000;
const char* const kLibraryChild = "--library-child";

using testsupport::MediaHttpServer;
using testsupport::MediaResource;

void say(const char* format, const QString& text = QString()) {
  std::fprintf(stderr, format, qPrintable(text));
  std::fflush(stderr);
}

// Runs a program to its end; its error text is shown, or kept in *err.
bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
         QByteArray* err = nullptr, int timeoutMs = 900000) {
  QProcess p;
  if (!err) p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  if (!out) p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  if (out) *out = p.readAllStandardOutput();
  if (err) *err = p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool ffmpeg(const QStringList& args) {
  return run(QStringLiteral("ffmpeg"), QStringList{"-y", "-nostdin", "-v", "error"} + args);
}

int settleMs = 4000;

void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Downloaded files go before the next run, what the runs wrote reaches the
// disk untimed, and then the machine is left alone for --settle MS. On a
// virtual machine whose host takes back the memory its guest frees (a
// balloon with free page reporting), memory freed a moment ago costs far
// less to fill than memory freed seconds ago: a road started right after
// the other's 500 MB file was deleted would be favoured. After the pause
// every run starts from the same state.
void settle(const QStringList& files) {
  for (const QString& f : files) QFile::remove(f);
  ::sync();
  idle(settleMs);
}

// Minor page faults so far, of this process or of its ended children.
long faults(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_minflt;
}

// ---------------------------------------------------------------- the engine

// The dispatcher's delegate and every tracked task's observer: notes when
// each report of a task arrived, and ends a wait as soon as its condition
// holds (no polling).
class EngineWatch : public OVMediaDownloadTaskObserver,
                    public OVMediaDownloadTaskDispatcherDelegate {
 public:
  struct Times {
    double added = -1, analysed = -1, started = -1, finished = -1;
    bool failed = false;
    QString error;
  };

  EngineWatch() { clock_.start(); }
  ~EngineWatch() override {
    for (const OVMediaDownloadTaskPtr& task : tasks_) task->removeObserver(this);
  }

  double now() const { return clock_.nsecsElapsed() / 1e6; }

  void track(const OVMediaDownloadTaskPtr& task, double addedAt, bool observing = false) {
    if (!observing) task->addObserver(this);
    tasks_ << task;
    times_[task.get()].added = addedAt;
  }
  void release(const OVMediaDownloadTaskPtr& task) {
    task->removeObserver(this);
    tasks_.removeAll(task);
    times_.remove(task.get());
  }
  Times times(const OVMediaDownloadTaskPtr& task) const { return times_.value(task.get()); }
  bool done(const OVMediaDownloadTaskPtr& task) const {
    const Times t = times(task);
    return t.finished >= 0 || t.failed;
  }

  // Runs the event loop until pred() holds or the time is up.
  bool wait(const std::function<bool()>& pred, int timeoutMs) {
    if (pred()) return true;
    QEventLoop loop;
    pred_ = pred;
    loop_ = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    loop_ = nullptr;
    pred_ = nullptr;
    return pred();
  }

  // ---- observer
  void mediaDownloadSniffingDidCompleted(const OVMediaDownloadTaskPtr& task) override {
    times_[task.get()].analysed = now();
    poke();
  }
  void mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& task,
                                      const OVDownloadError& error) override {
    failed(task, error);
  }
  void mediaDownloadDownloadDidStarted(const OVMediaDownloadTaskPtr& task) override {
    times_[task.get()].started = now();
    poke();
  }
  void mediaDownloadDownloadDidFailed(const OVMediaDownloadTaskPtr& task,
                                      const OVDownloadError& error) override {
    failed(task, error);
  }
  // ---- delegate: the file is in place and the task leaves the queue
  void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) override {
    times_[task.get()].finished = now();
    poke();
  }

 private:
  void failed(const OVMediaDownloadTaskPtr& task, const OVDownloadError& error) {
    Times& t = times_[task.get()];
    t.failed = true;
    t.error = error.message;
    say("engine: %s\n", error.message);
    poke();
  }
  // The wait ends once its condition holds (the loop returns after this report).
  void poke() {
    if (loop_ && pred_ && pred_()) loop_->quit();
  }

  QElapsedTimer clock_;
  QList<OVMediaDownloadTaskPtr> tasks_;
  QHash<const OVMediaDownloadTask*, Times> times_;
  QEventLoop* loop_ = nullptr;
  std::function<bool()> pred_;
};

// A dispatcher as the Download page sets it up (turbo off, its default),
// with its own table in a library file of the temporary home.
OVMediaDownloadTaskDispatcherPtr makeEngine(const QString& downloads, int maxTasks,
                                            EngineWatch* watch) {
  const QString library =
      platform::Paths::applicationSupport() + QStringLiteral("/download-bench/Library.db");
  QDir().mkpath(QFileInfo(library).absolutePath());
  QDir().mkpath(downloads);
  OVMediaDownloadTaskDispatcherPtr engine =
      Vevedorud::createMediaDownloadTaskDispatcherWithPreference(
          {{QStringLiteral("download-directory"), downloads},
           {QStringLiteral("download-max-tasks"), maxTasks}});
  if (!engine) return nullptr;
  engine->setDelegate(watch);
  if (!engine->loadMediaDownloadTasksCompatibleDatabase(library)) return nullptr;
  return engine;
}

OVMediaDownloadTaskPtr addDownload(OVMediaDownloadTaskDispatcher& engine, EngineWatch& watch,
                                   const QString& url) {
  const double at = watch.now();
  OVMediaDownloadTaskPtr task = engine.addMediaDownloadTask(
      url, {{QStringLiteral("Contents"), OVMediaDownloadTask::kContentVideo}});
  if (task) watch.track(task, at);
  return task;
}

// The task ended with its whole file in place.
bool finishedWhole(EngineWatch& watch, const OVMediaDownloadTaskPtr& task, qint64 size) {
  const EngineWatch::Times t = watch.times(task);
  if (t.finished < 0 || t.failed) return false;
  const qint64 onDisk = QFileInfo(task->targetFileName()).size();
  if (onDisk != size) {
    std::fprintf(stderr, "engine: %s holds %lld of %lld bytes\n",
                 qPrintable(task->targetFileName()), onDisk, size);
    return false;
  }
  return true;
}

struct EngineDownload {
  bool ok = false;
  double totalMs = -1, transferMs = -1, analysisMs = -1;
  QString file;
};

EngineDownload downloadOne(OVMediaDownloadTaskDispatcher& engine, EngineWatch& watch,
                           const QString& url, qint64 size) {
  EngineDownload result;
  const OVMediaDownloadTaskPtr task = addDownload(engine, watch, url);
  if (!task) return result;
  watch.wait([&] { return watch.done(task); }, kDownloadTimeoutMs);
  const EngineWatch::Times t = watch.times(task);
  result.file = task->targetFileName();
  result.ok = finishedWhole(watch, task, size);
  result.totalMs = t.finished - t.added;
  result.transferMs = t.finished - t.started;
  result.analysisMs = t.analysed - t.added;
  watch.release(task);
  return result;
}

// ---------------------------------------------------------------- files

// An MP4 of at least `bytes`: a 10 s 720p clip of high rate repeated with
// its streams copied (moov at the end, as most muxers write it).
QString makeMp4(const QString& seed, const QString& path, qint64 bytes) {
  const qint64 seedSize = QFileInfo(seed).size();
  if (seedSize <= 0) return {};
  const qint64 loops = (bytes + seedSize - 1) / seedSize;
  if (!ffmpeg({"-stream_loop", QString::number(loops - 1), "-i", seed, "-c", "copy", path}))
    return {};
  return path;
}

QString makeSeed(const QString& dir) {
  const QString seed = dir + QStringLiteral("/seed.mp4");
  return ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10", "-f", "lavfi",
                 "-i", "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "ultrafast",
                 "-qp", "4", "-c:a", "aac", seed})
             ? seed
             : QString();
}

void serveFile(MediaHttpServer& server, const QByteArray& path, const QString& file,
               qint64 rate = -1, const QByteArray& type = "video/mp4") {
  MediaResource r;
  r.filePath = file;
  r.contentType = type;
  r.throttle = rate;
  server.addResource(path, r);
}

void serveText(MediaHttpServer& server, const QByteArray& path, const QByteArray& text,
               const QByteArray& type) {
  MediaResource r;
  r.body = text;
  r.contentType = type;
  server.addResource(path, r);
}

// Reads a file once, so that it is in the page cache for every run.
void readThrough(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return;
  std::vector<char> buffer(8 << 20);
  while (f.read(buffer.data(), qint64(buffer.size())) > 0) {
  }
}

// ---------------------------------------------------------------- 500 MB

struct BigFigures {
  double engineMs = -1, transferMs = -1, curlMs = -1;
};

BigFigures measureBig(MediaHttpServer& server, const QString& served, const QString& downloads,
                      int runs) {
  BigFigures figures;
  const QString seed = makeSeed(served);
  const QString big =
      seed.isEmpty() ? QString() : makeMp4(seed, served + QStringLiteral("/big500.mp4"), kBigBytes);
  if (big.isEmpty()) return figures;
  const qint64 size = QFileInfo(big).size();
  say("500 MB file: %s bytes\n", QString::number(size));
  serveFile(server, "/media/big500.mp4", big);
  const QString url = server.url(QStringLiteral("/media/big500.mp4"));
  const QString curlOut = downloads + QStringLiteral("/big500-curl.mp4");
  QDir().mkpath(downloads);
  readThrough(big);
  ::sync();

  EngineWatch watch;
  const OVMediaDownloadTaskDispatcherPtr engine = makeEngine(downloads, 4, &watch);
  if (!engine) return figures;
  const QStringList curlArgs = {"-s", "-f", "-o", curlOut, url};

  std::vector<double> engines, transfers, curls;
  for (int r = -1; r < runs; ++r) {  // run -1 is the untimed warm-up of both roads
    const long engineFaults = faults(RUSAGE_SELF);
    const EngineDownload e = downloadOne(*engine, watch, url, size);
    const long engineFaultsAfter = faults(RUSAGE_SELF);
    if (!e.ok) return figures;
    if (r == 0 && !run(QStringLiteral("cmp"), {"-s", big, e.file})) {
      say("engine: %s differs from the served file\n", e.file);
      return figures;
    }
    settle({e.file});

    const long curlFaults = faults(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    const bool curlOk = run(QStringLiteral("curl"), curlArgs);
    const double curlMs = t.nsecsElapsed() / 1e6;
    const long curlFaultsAfter = faults(RUSAGE_CHILDREN);
    if (!curlOk || QFileInfo(curlOut).size() != size) {
      say("curl failed\n");
      return figures;
    }
    settle({curlOut});
    if (r < 0) continue;
    engines.push_back(e.totalMs);
    transfers.push_back(e.transferMs);
    curls.push_back(curlMs);
    std::fprintf(stderr,
                 "run %d: engine %.0f ms (analysed after %.0f ms, transfer %.0f ms, %ld page "
                 "faults in this process), curl %.0f ms (%ld page faults)\n",
                 r + 1, e.totalMs, e.analysisMs, e.transferMs, engineFaultsAfter - engineFaults,
                 curlMs, curlFaultsAfter - curlFaults);
  }
  figures.engineMs = bench::median(engines);
  figures.transferMs = bench::median(transfers);
  figures.curlMs = bench::median(curls);
  QFile::remove(big);
  return figures;
}

// ---------------------------------------------------------------- 4 x 100 MB

struct ParallelFigures {
  double sequentialMs = -1, parallelMs = -1, queue1Ms = -1;
};

ParallelFigures measureParallel(MediaHttpServer& server, const QString& served,
                                const QString& downloads, int runs) {
  ParallelFigures figures;
  QString seed = served + QStringLiteral("/seed.mp4");
  if (!QFileInfo::exists(seed)) seed = makeSeed(served);
  const QString first = seed.isEmpty()
                            ? QString()
                            : makeMp4(seed, served + QStringLiteral("/piece1.mp4"), kPieceBytes);
  if (first.isEmpty()) return figures;
  const qint64 size = QFileInfo(first).size();
  say("100 MB files: %s bytes each\n", QString::number(size));
  QStringList urls;
  for (int i = 1; i <= kPieces; ++i) {
    const QString file = served + QStringLiteral("/piece%1.mp4").arg(i);
    if (i > 1 && !QFile::copy(first, file)) return figures;
    readThrough(file);
    const QByteArray path = "/media/piece" + QByteArray::number(i) + ".mp4";
    serveFile(server, path, file, kRatePerConnection);
    urls << server.url(QString::fromLatin1(path));
  }
  ::sync();

  EngineWatch watch;
  const OVMediaDownloadTaskDispatcherPtr engine = makeEngine(downloads, kPieces, &watch);
  if (!engine) return figures;

  // All of `urls` added at once; the time until the last one finished.
  auto atOnce = [&](int maxTasks, QStringList* files) -> double {
    engine->setObject(maxTasks, QStringLiteral("download-max-tasks"));
    const double start = watch.now();
    QList<OVMediaDownloadTaskPtr> tasks;
    for (const QString& url : urls) {
      const OVMediaDownloadTaskPtr task = addDownload(*engine, watch, url);
      if (!task) return -1;
      tasks << task;
    }
    watch.wait(
        [&] {
          return std::all_of(tasks.begin(), tasks.end(), [&](auto& t) { return watch.done(t); });
        },
        kDownloadTimeoutMs);
    double end = -1;
    bool ok = true;
    for (const OVMediaDownloadTaskPtr& task : tasks) {
      ok = ok && finishedWhole(watch, task, size);
      end = std::max(end, watch.times(task).finished);
      *files << task->targetFileName();
      watch.release(task);
    }
    engine->setObject(kPieces, QStringLiteral("download-max-tasks"));
    return ok ? end - start : -1;
  };
  // One after the other: each added when the one before finished.
  auto oneByOne = [&](QStringList* files) -> double {
    const double start = watch.now();
    for (const QString& url : urls) {
      const EngineDownload e = downloadOne(*engine, watch, url, size);
      *files << e.file;
      if (!e.ok) return -1;
    }
    return watch.now() - start;
  };

  std::vector<double> sequential, parallel, queue1;
  for (int r = -1; r < runs; ++r) {  // run -1 is the untimed warm-up
    QStringList files;
    const double seq = oneByOne(&files);
    settle(files);
    files.clear();
    server.resetMaxActiveBodies();
    const double par = atOnce(kPieces, &files);
    const int most = server.maxActiveBodies();
    settle(files);
    if (r < 0) {
      if (seq < 0 || par < 0) return figures;
      continue;
    }
    files.clear();
    const double q1 = atOnce(1, &files);
    settle(files);
    if (seq < 0 || par < 0 || q1 < 0) return figures;
    sequential.push_back(seq);
    parallel.push_back(par);
    queue1.push_back(q1);
    std::fprintf(stderr,
                 "run %d: one by one %.0f ms, four at once %.0f ms (%d bodies sent at once at "
                 "most), queue of 1 %.0f ms\n",
                 r + 1, seq, par, most, q1);
  }
  figures.sequentialMs = bench::median(sequential);
  figures.parallelMs = bench::median(parallel);
  figures.queue1Ms = bench::median(queue1);
  for (int i = 1; i <= kPieces; ++i) QFile::remove(served + QStringLiteral("/piece%1.mp4").arg(i));
  return figures;
}

// ---------------------------------------------------------------- analysis

struct AnalysisFigures {
  double engineMs = -1, ytdlpMs = -1;
};

AnalysisFigures measureAnalysis(MediaHttpServer& server, const QString& served,
                                const QString& downloads, int runs) {
  AnalysisFigures figures;
  const QString c240 = served + QStringLiteral("/clip240.mp4"),
                c360 = served + QStringLiteral("/clip360.mp4"),
                poster = served + QStringLiteral("/poster.jpg");
  const auto clip = [](int w, int h, const QString& out) {
    return ffmpeg(
        {"-f",        "lavfi",
         "-i",        QStringLiteral("testsrc=size=%1x%2:rate=25:duration=2").arg(w).arg(h),
         "-f",        "lavfi",
         "-i",        "sine=frequency=330:sample_rate=44100:duration=2",
         "-ac",       "2",
         "-c:v",      "libx264",
         "-preset",   "ultrafast",
         "-pix_fmt",  "yuv420p",
         "-c:a",      "aac",
         "-b:a",      "96k",
         "-shortest", out});
  };
  if (!clip(320, 240, c240) || !clip(640, 360, c360) ||
      !ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=1:duration=1", "-frames:v", "1",
               "-f", "image2", poster}))
    return figures;
  serveFile(server, "/media/clip240.mp4", c240);
  serveFile(server, "/media/clip360.mp4", c360);
  serveFile(server, "/poster.jpg", poster, -1, "image/jpeg");
  serveText(server, "/sub/en.vtt",
            "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n\n00:01.000 --> 00:02.000\nWorld\n",
            "text/vtt");
  serveText(server, "/sub/fr.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nBonjour\n", "text/vtt");
  serveText(server, "/watch/clip.html",
            "<html><head><title>Test Clip</title></head><body>\n"
            "<video controls poster=\"/poster.jpg\">\n"
            "<source src=\"/media/clip240.mp4\" type=\"video/mp4\" res=\"240\" label=\"240p\">\n"
            "<source src=\"/media/clip360.mp4\" type=\"video/mp4\" res=\"360\" label=\"360p\">\n"
            "<track kind=\"subtitles\" src=\"/sub/en.vtt\" srclang=\"en\">\n"
            "<track kind=\"subtitles\" src=\"/sub/fr.vtt\" srclang=\"fr\">\n"
            "</video></body></html>\n",
            "text/html; charset=utf-8");
  const QString url = server.url(QStringLiteral("/watch/clip.html"));

  EngineWatch watch;
  const OVMediaDownloadTaskDispatcherPtr engine = makeEngine(downloads, 4, &watch);
  if (!engine) return figures;

  std::vector<double> engines, ytdlps;
  for (int r = -1; r < runs; ++r) {  // run -1 is the untimed warm-up of both
    const double at = watch.now();
    const OVMediaDownloadTaskPtr task = engine->addMediaSnifferTask(url, QString(), {&watch});
    watch.track(task, at, true);
    watch.wait(
        [&] {
          const EngineWatch::Times t = watch.times(task);
          return t.analysed >= 0 || t.failed;
        },
        kDownloadTimeoutMs);
    const EngineWatch::Times t = watch.times(task);
    const OVMediaSniffingResultPtr result = task->sniffingResult();
    watch.release(task);
    if (t.analysed < 0 || !result || result->candidateMedias().size() < 2) {
      say("engine: the page's analysis found %s qualities\n",
          QString::number(result ? result->candidateMedias().size() : 0));
      return figures;
    }

    // Its warnings (the generic extractor's) are read as the engine reads
    // them, and shown only when it fails.
    QByteArray json, warnings;
    QElapsedTimer clock;
    clock.start();
    const bool ok = run(QStringLiteral("yt-dlp"), {"-J", url}, &json, &warnings);
    const double ytdlpMs = clock.nsecsElapsed() / 1e6;
    if (!ok || !QJsonDocument::fromJson(json).object().contains(QStringLiteral("formats"))) {
      say("yt-dlp -J failed: %s\n", QString::fromUtf8(warnings));
      return figures;
    }
    if (r < 0) continue;
    engines.push_back(t.analysed - t.added);
    ytdlps.push_back(ytdlpMs);
    std::fprintf(stderr, "run %d: engine %.0f ms, yt-dlp -J %.0f ms\n", r + 1, engines.back(),
                 ytdlpMs);
  }
  figures.engineMs = bench::median(engines);
  figures.ytdlpMs = bench::median(ytdlps);
  return figures;
}

// ---------------------------------------------------------------- library

// The list made and loaded now; -1 when it does not hold every row.
double openLibraryOnce() {
  QElapsedTimer t;
  t.start();
  auto list = std::make_unique<DownloadedViewCtrl>();
  const double ms = t.nsecsElapsed() / 1e6;
  if (list->downloadedNodeArr().size() != size_t(kLibraryRows)) {
    std::fprintf(stderr, "the list holds %zu of %d files\n", list->downloadedNodeArr().size(),
                 kLibraryRows);
    return -1;
  }
  return ms;
}

// This program started again for one opening of the library in a fresh
// process (the environment, and so the temporary home, is inherited).
double openLibraryInFreshProcess() {
  QByteArray out;
  if (!run(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kLibraryChild)}, &out))
    return -1;
  bool ok = false;
  const double ms = out.trimmed().toDouble(&ok);
  return ok ? ms : -1;
}

struct LibraryFigures {
  double freshMs = -1, inProcessMs = -1;
};

LibraryFigures measureLibrary(int runs) {
  LibraryFigures figures;
  if (!bench::writeDownloadedLibrary(kLibraryRows)) {
    say("could not write the library\n");
    return figures;
  }
  std::vector<double> fresh, inProcess;
  for (int r = 0; r < runs; ++r) {
    const double ms = openLibraryInFreshProcess();
    if (ms < 0) return figures;
    fresh.push_back(ms);
    std::fprintf(stderr, "run %d: fresh process %.1f ms\n", r + 1, ms);
  }
  for (int r = 0; r < runs; ++r) {
    DataBaseManager::defaultManager().closeDataBase();
    const double ms = openLibraryOnce();
    if (ms < 0) return figures;
    inProcess.push_back(ms);
    std::fprintf(stderr, "run %d: in this process, store closed first %.1f ms\n", r + 1, ms);
  }
  figures.freshMs = bench::median(fresh);
  figures.inProcessMs = bench::median(inProcess);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const bool child = argc > 1 && std::strcmp(argv[1], kLibraryChild) == 0;
  // The user's library, settings and caches are never touched: everything
  // lives in a temporary home (a child inherits its parent's).
  std::unique_ptr<QTemporaryDir> home;
  if (!child) {
    home = bench::useTemporaryHome(QStringLiteral("download-bench-home"));
    if (!home) return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  IM_Logger::share().setLogFilePath(QDir::homePath() +
                                    (child ? QStringLiteral("/download-bench-child.log")
                                           : QStringLiteral("/download-bench.log")));
  if (child) {
    const double ms = openLibraryOnce();
    if (ms < 0) return 1;
    std::printf("%.3f\n", ms);
    return 0;
  }

  int runs = 3;
  QString workRoot = QDir::tempPath();
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--work")) workRoot = args[i + 1];
    if (args[i] == QLatin1String("--settle")) settleMs = std::max(0, args[i + 1].toInt());
  }
  QTemporaryDir work(workRoot + QStringLiteral("/download-bench-XXXXXX"));
  if (!work.isValid()) return 1;
  const QString served = work.filePath(QStringLiteral("served"));
  const QString downloads = work.filePath(QStringLiteral("downloads"));
  QDir().mkpath(served);
  QDir().mkpath(downloads);
  MediaHttpServer server;

  // An analysis takes a second and moves with the machine's load more than
  // the other figures: three times as many of them.
  const AnalysisFigures analysis = measureAnalysis(server, served, downloads, 3 * runs);
  std::printf("analysis_ms: %.0f\n", analysis.engineMs);
  std::printf("analysis_ytdlp_ms: %.0f\n", analysis.ytdlpMs);
  std::printf("analysis_vs_ytdlp_ratio: %.2f\n", analysis.ytdlpMs > 0 && analysis.engineMs > 0
                                                     ? analysis.engineMs / analysis.ytdlpMs
                                                     : -1.0);
  std::fflush(stdout);

  const LibraryFigures library = measureLibrary(runs);
  std::printf("library_open_10000_ms: %.1f\n", library.freshMs);
  std::printf("library_open_10000_inprocess_ms: %.1f\n", library.inProcessMs);
  std::fflush(stdout);

  const BigFigures big = measureBig(server, served, downloads, runs);
  std::printf("download_500mb_ms: %.0f\n", big.engineMs);
  std::printf("download_500mb_transfer_ms: %.0f\n", big.transferMs);
  std::printf("curl_500mb_ms: %.0f\n", big.curlMs);
  std::printf("download_vs_curl_ratio: %.2f\n",
              big.curlMs > 0 && big.engineMs > 0 ? big.engineMs / big.curlMs : -1.0);
  std::fflush(stdout);

  const ParallelFigures parallel = measureParallel(server, served, downloads, runs);
  std::printf("download_parallel_sequential_ms: %.0f\n", parallel.sequentialMs);
  std::printf("download_parallel_4_ms: %.0f\n", parallel.parallelMs);
  std::printf("download_parallel_queue_1_ms: %.0f\n", parallel.queue1Ms);
  std::printf("download_parallel_4_efficiency: %.2f\n",
              parallel.parallelMs > 0 && parallel.sequentialMs > 0
                  ? parallel.sequentialMs / parallel.parallelMs
                  : -1.0);
  return 0;
}
