// Figures of the Download page as a user meets it, on a window of its own
// (offscreen unless DISPLAY is given), with the library and the engine's
// table in a temporary home:
//
//   download_page_open_10000_ms       a Library.db of 10,000 finished rows:
//                                     from the request (the page made through
//                                     the main window's page registry, its
//                                     view put into a window already on
//                                     screen, the Finished tab shown) until
//                                     the first paint of the finished table
//                                     has been carried out; each run in a
//                                     fresh process, median of --runs
//   download_rows_100_update_frame_ms a hundred downloads running in the queue
//                                     (real engine tasks on the tests'
//                                     loopback file servers, each connection
//                                     held to a slow rate so that they all run
//                                     through the measurement), their rows
//                                     shown: the main thread's work for one
//                                     250 ms tick of progress reports (the
//                                     rows' and the queue's handling of every
//                                     report of the tick, plus every repaint
//                                     of the window in it), median of 40 ticks
//   download_search_ms                one character typed into the page's
//                                     search field over the 10,000 rows until
//                                     the filtered list has been painted,
//                                     median over the characters of --runs
//                                     searches
//
// and then the screen recorder's processor time against ffmpeg by hand
// (record_cpu_ms, record_ffmpeg_cpu_ms, record_cpu_vs_ffmpeg_ratio; it starts
// an Xvfb of its own).
//
//   download_page_bench [--runs N]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "DLoadingItemViewCtr.h"
#include "DownloadTableView.h"
#include "DownloadViewCtrl.h"
#include "DownloadedLibraryFixture.h"
#include "DownloadedViewCtrl.h"
#include "DownloadingTaskNodeData.h"
#include "DownloadingViewCtr.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MediaHttpServer.h"
#include "ModulePageRegistry.h"
#include "UserDefaults.h"
#include "download_page_bench_record.h"

namespace {

constexpr int kLibraryRows = 10000;
constexpr int kRunningRows = 100;
constexpr int kServers = 20;
constexpr int kTicks = 40;
constexpr int kTickMs = 250;
// Each connection's rate: a clip of a few megabytes takes minutes, so every
// download still runs when the last analysis is done and through the ticks.
constexpr qint64 kRatePerConnection = 16000;
const char* const kOpenChild = "--open-child";

using testsupport::MediaHttpServer;
using testsupport::MediaResource;

double msSince(const QElapsedTimer& clock) { return clock.nsecsElapsed() / 1e6; }

void say(const char* format, const QString& text = QString()) {
  std::fprintf(stderr, format, qPrintable(text));
  std::fflush(stderr);
}

// The window the page lives in. It times each repaint it carries out: the
// repaint manager posts the top-level widget an UpdateRequest, and handling
// it paints every dirty widget and hands the picture to the platform.
class FrameHost : public QWidget {
 public:
  FrameHost() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(1100, 800);
  }
  void setPage(QWidget* page) { layout()->addWidget(page); }

  std::function<void(double startMs, double endMs)> onPaint;
  QElapsedTimer clock;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::UpdateRequest || !onPaint) return QWidget::event(e);
    const double start = msSince(clock);
    const bool done = QWidget::event(e);
    onPaint(start, msSince(clock));
    return done;
  }
};

// Notes the first paint of a widget; once that paint has been carried out
// (a queued call runs after the event that painted), the time.
class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget* watched, const QElapsedTimer& clock) : clock_(clock) {
    watched->installEventFilter(this);
  }
  bool painted = false;
  double doneMs = -1;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && !painted) {
      painted = true;
      QMetaObject::invokeMethod(
          this, [this] { doneMs = msSince(clock_); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  const QElapsedTimer& clock_;
};

struct Page {
  std::unique_ptr<ModulePage> page;
  DownloadViewCtrl* ctrl = nullptr;
};

// The page as the main window asks for it, put into the window and turned
// to its Finished tab.
Page openPage(FrameHost& host) {
  Page p;
  p.page = ModulePageRegistry::share().createPage(ModulePageRegistry::kDownload);
  p.ctrl = dynamic_cast<DownloadViewCtrl*>(p.page.get());
  if (!p.ctrl) return p;
  host.setPage(p.page->view());
  p.ctrl->switchDispalyContent(p.ctrl->downloadedTab());
  p.page->view()->show();
  p.page->startShowView();
  return p;
}

bool finishedListShown(const Page& p) {
  DownloadedViewCtrl* list = p.ctrl ? p.ctrl->downloadedList() : nullptr;
  if (!list || p.ctrl->isShowingDownloading()) return false;
  if (list->downloadedNodeArr().size() != size_t(kLibraryRows)) {
    std::fprintf(stderr, "the finished list holds %zu of %d files\n",
                 list->downloadedNodeArr().size(), kLibraryRows);
    return false;
  }
  return list->tableView() && list->tableView()->rowCount() > 0;
}

// The window on screen and painted, before anything is timed.
bool showHost(FrameHost& host) {
  FirstPaint watch(&host, host.clock);
  host.show();
  return bench::waitFor([&] { return watch.doneMs >= 0; }, 10000) || host.isVisible();
}

// ---------------------------------------------------------------- opening

// One opening in this (fresh) process; -1 when the page did not show the
// whole list.
double openOnce() {
  DownloadViewCtrl::registerFactory();
  DLoadingItemViewCtr::registerInApplication();
  FrameHost host;
  host.clock.start();
  if (!showHost(host)) return -1;

  QElapsedTimer clock;
  clock.start();
  Page p = openPage(host);
  if (!p.ctrl) return -1;
  QWidget* viewport = p.ctrl->downloadedList()->tableView()
                          ? p.ctrl->downloadedList()->tableView()->viewport()
                          : nullptr;
  if (!viewport) return -1;
  FirstPaint watch(viewport, clock);
  if (!bench::waitFor([&] { return watch.doneMs >= 0; }, 60000)) return -1;
  const double ms = watch.doneMs;
  return finishedListShown(p) ? ms : -1;
}

double openInFreshProcess() {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kOpenChild)});
  if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
      child.exitCode() != 0) {
    child.kill();
    child.waitForFinished();
    return -1;
  }
  bool ok = false;
  const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
  return ok ? ms : -1;
}

// ---------------------------------------------------------------- search

// Typed one character at a time; each is timed from the key to the end of
// the window's repaint that showed the filtered list.
double measureSearch(FrameHost& host, const Page& p, int runs) {
  QLineEdit* field = p.ctrl->searchField();
  DownloadedViewCtrl* list = p.ctrl->downloadedList();
  if (!field || !list || !list->tableView()) return -1;
  const QString words = QStringLiteral("lesson 4");
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    field->setText(QString());
    field->setFocus();
    bench::waitFor([] { return false; }, 300);
    for (const QChar c : words) {
      double paintEnd = -1;
      host.onPaint = [&](double, double end) { paintEnd = end; };
      const double start = msSince(host.clock);
      // Letters and digits carry their upper-case code as the key.
      const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode());
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(field, &press);
      QCoreApplication::sendEvent(field, &release);
      if (!bench::waitFor([&] { return paintEnd >= 0; }, 10000)) {
        host.onPaint = nullptr;
        say("search: no repaint after a key\n");
        return -1;
      }
      // Rows placed by the list after the first repaint belong to it too.
      for (int i = 0; i < 5; ++i) {
        const double before = paintEnd;
        QCoreApplication::processEvents();
        if (paintEnd == before) break;
      }
      host.onPaint = nullptr;
      times.push_back(paintEnd - start);
      std::fprintf(stderr, "search \"%s\": %d rows, %.1f ms\n", qPrintable(field->text()),
                   list->tableView()->rowCount(), times.back());
      bench::waitFor([] { return false; }, 100);
    }
  }
  field->setText(QString());
  return bench::median(times);
}

// ---------------------------------------------------------------- running rows

// Opens and closes the time of each progress report: `first` is the first
// observer of a task, `last` the last one, the rows and the queue between.
class ReportClock : public OVMediaDownloadTaskObserver {
 public:
  ReportClock(const QElapsedTimer& clock, bool last, double* startMs, double* spentMs, int* count)
      : clock_(clock), last_(last), startMs_(startMs), spentMs_(spentMs), count_(count) {}
  void mediaDownloadDownloading(const OVMediaDownloadTaskPtr&, qint64) override {
    if (!last_) *startMs_ = msSince(clock_);
  }
  void taskDidChangeProgress(const OVMediaDownloadTaskPtr&, double) override {
    if (!last_ || *startMs_ < 0) return;
    *spentMs_ += msSince(clock_) - *startMs_;
    *startMs_ = -1;
    ++*count_;
  }

 private:
  const QElapsedTimer& clock_;
  bool last_;
  double* startMs_;
  double* spentMs_;
  int* count_;
};

QString makeClip(const QString& dir) {
  const QString clip = dir + QStringLiteral("/clip.mp4");
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-y",        "-nostdin",   "-v",      "error",
                "-f",        "lavfi",      "-i",      "testsrc2=size=320x240:rate=10:duration=30",
                "-f",        "lavfi",      "-i",      "sine=frequency=440:duration=30",
                "-c:v",      "libx264",    "-preset", "ultrafast",
                "-qp",       "8",          "-c:a",    "aac",
                "-movflags", "+faststart", clip});
  if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) return {};
  return clip;
}

struct RowFigures {
  double frameMs = -1, reportMs = -1, paintMs = -1, reports = -1, paints = -1;
};

QList<OVMediaDownloadTaskPtr> queuedTasks(DownloadingViewCtr* queue) {
  QList<OVMediaDownloadTaskPtr> tasks;
  for (const DownloadNodePtr& node : queue->downloadTaskNodeArray())
    if (OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node)) tasks << task;
  return tasks;
}

RowFigures measureRows(FrameHost& host, const Page& p, const QString& workDir) {
  RowFigures figures;
  const QString clip = makeClip(workDir);
  if (clip.isEmpty()) {
    say("rows: the clip could not be made\n");
    return figures;
  }
  say("rows: a clip of %s bytes, served to each connection at 16 kB/s\n",
      QString::number(QFileInfo(clip).size()));
  // The network layer opens at most six connections to one server (host
  // and port), as a browser does; a hundred downloads from many sites run
  // at once, so the clips come from twenty servers, five from each.
  std::vector<std::unique_ptr<MediaHttpServer>> servers;
  for (int s = 0; s < kServers; ++s) servers.push_back(std::make_unique<MediaHttpServer>());
  DownloadingViewCtr* queue = p.ctrl->downloadingList();
  auto& defaults = platform::UserDefaults::standard();
  // Eight analyses at a time (each is a yt-dlp and an ffprobe); once all are
  // done every download may run.
  defaults.setInteger(8, QStringLiteral("MaximumDownloadingTaskCount"));
  queue->preferencesDidUpdate();
  for (int i = 0; i < kRunningRows; ++i) {
    const QByteArray path = QByteArray("/media/clip-") + QByteArray::number(i) + ".mp4";
    MediaResource r;
    r.filePath = clip;
    r.contentType = "video/mp4";
    r.throttle = kRatePerConnection;
    MediaHttpServer& server = *servers[size_t(i % kServers)];
    server.addResource(path, r);
    if (!queue->addMediaDownloadTask(
            server.url(QString::fromLatin1(path)),
            {{QStringLiteral("Contents"), OVMediaDownloadTask::kContentVideo}}, false)) {
      say("rows: the queue took no task\n");
      return figures;
    }
  }
  p.ctrl->changeToDownloadingView();

  QElapsedTimer waited;
  waited.start();
  bool raised = false, failed = false;
  const bool running = bench::waitFor(
      [&] {
        const QList<OVMediaDownloadTaskPtr> tasks = queuedTasks(queue);
        int analysing = 0, downloading = 0;
        for (const OVMediaDownloadTaskPtr& t : tasks) {
          const int s = t->downloadStatus();
          if (s == OVMediaDownloadTask::kStateAnalysing ||
              s == OVMediaDownloadTask::kStateWaitingForAnalysis)
            ++analysing;
          if (s == OVMediaDownloadTask::kStateDownloading) ++downloading;
          if (s == OVMediaDownloadTask::kStateAnalysisFailed ||
              s == OVMediaDownloadTask::kStateFailed || s >= OVMediaDownloadTask::kStateCompleted)
            failed = true;
        }
        if (!raised && tasks.size() == kRunningRows && analysing == 0) {
          raised = true;
          defaults.setInteger(kRunningRows, QStringLiteral("MaximumDownloadingTaskCount"));
          queue->preferencesDidUpdate();
        }
        return failed || downloading == kRunningRows;
      },
      900000);
  if (!running || failed) {
    say("rows: not every download ran (%s)\n", failed ? "one failed or ended" : "time-out");
    return figures;
  }
  say("rows: %s s until all hundred downloads ran\n", QString::number(waited.elapsed() / 1000));
  bench::waitFor([] { return false; }, 1000);

  // The rows and the queue hear each report between the two clocks.
  double reportStart = -1, reportSpent = 0, paintSpent = 0;
  int reports = 0, paints = 0;
  ReportClock first(host.clock, false, &reportStart, &reportSpent, &reports);
  ReportClock last(host.clock, true, &reportStart, &reportSpent, &reports);
  const QList<OVMediaDownloadTaskPtr> tasks = queuedTasks(queue);
  for (const OVMediaDownloadTaskPtr& t : tasks) {
    const QList<OVMediaDownloadTaskObserver*> observers = t->observers();
    for (OVMediaDownloadTaskObserver* o : observers) t->removeObserver(o);
    t->addObserver(&first);
    for (OVMediaDownloadTaskObserver* o : observers) t->addObserver(o);
    t->addObserver(&last);
  }
  host.onPaint = [&](double start, double end) {
    paintSpent += end - start;
    ++paints;
  };
  bench::waitFor([] { return false; }, 1000);  // settled into the ticks

  std::vector<double> frames, reportMs, paintMs, reportCounts, paintCounts;
  for (int tick = 0; tick < kTicks; ++tick) {
    reportSpent = paintSpent = 0;
    reports = paints = 0;
    bench::waitFor([] { return false; }, kTickMs);
    frames.push_back(reportSpent + paintSpent);
    reportMs.push_back(reportSpent);
    paintMs.push_back(paintSpent);
    reportCounts.push_back(reports);
    paintCounts.push_back(paints);
  }
  host.onPaint = nullptr;
  for (const OVMediaDownloadTaskPtr& t : tasks) {
    t->removeObserver(&first);
    t->removeObserver(&last);
  }
  const QList<OVMediaDownloadTaskPtr> still = queuedTasks(queue);
  const int stillRunning = int(std::count_if(still.begin(), still.end(), [](const auto& t) {
    return t->downloadStatus() == OVMediaDownloadTask::kStateDownloading;
  }));
  if (stillRunning != kRunningRows) {
    say("rows: %s downloads ran to the end of the ticks\n", QString::number(stillRunning));
    return figures;
  }
  figures.frameMs = bench::median(frames);
  figures.reportMs = bench::median(reportMs);
  figures.paintMs = bench::median(paintMs);
  figures.reports = bench::median(reportCounts);
  figures.paints = bench::median(paintCounts);
  queue->closeAllDownloadingTask();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const bool child = argc > 1 && std::strcmp(argv[1], kOpenChild) == 0;
  // The user's library, settings and caches are never touched: everything
  // lives in a temporary home (a child inherits its parent's).
  std::unique_ptr<QTemporaryDir> home;
  if (!child) {
    home = bench::useTemporaryHome(QStringLiteral("download-page-bench-home"));
    if (!home) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  IM_Logger::share().setLogFilePath(QDir::homePath() +
                                    (child ? QStringLiteral("/download-page-bench-child.log")
                                           : QStringLiteral("/download-page-bench.log")));
  if (child) {
    const double ms = openOnce();
    if (ms < 0) return 1;
    std::printf("%.3f\n", ms);
    return 0;
  }

  int runs = 3;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i)
    if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());

  // ---- opening, each in a fresh process
  if (!bench::writeDownloadedLibrary(kLibraryRows)) {
    say("could not write the library\n");
    return 1;
  }
  std::vector<double> opens;
  for (int r = 0; r < runs; ++r) {
    const double ms = openInFreshProcess();
    std::fprintf(stderr, "open run %d: %.1f ms\n", r + 1, ms);
    if (ms >= 0) opens.push_back(ms);
  }
  std::printf("download_page_open_10000_ms: %.1f\n",
              opens.size() == size_t(runs) ? bench::median(opens) : -1.0);
  std::fflush(stdout);

  // ---- the page in this process: search over the finished rows, then the
  // running rows
  DownloadViewCtrl::registerFactory();
  DLoadingItemViewCtr::registerInApplication();
  {
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/download-page-bench-XXXXXX"));
    FrameHost host;
    host.clock.start();
    if (!work.isValid() || !showHost(host)) return 1;
    Page p = openPage(host);
    if (!p.ctrl || !bench::waitFor([&] { return finishedListShown(p); }, 60000)) {
      say("the page did not show the finished list\n");
      return 1;
    }
    bench::waitFor([] { return false; }, 1000);

    const double search = measureSearch(host, p, runs);
    std::printf("download_search_ms: %.1f\n", search);
    std::fflush(stdout);

    const RowFigures rows = measureRows(host, p, work.path());
    std::fprintf(stderr,
                 "rows per tick (medians): %.0f reports taking %.2f ms, %.0f repaints taking "
                 "%.2f ms\n",
                 rows.reports, rows.reportMs, rows.paints, rows.paintMs);
    std::printf("download_rows_100_update_frame_ms: %.2f\n", rows.frameMs);
    std::fflush(stdout);
    p.page.reset();
  }

  // ---- the screen recorder (its own Xvfb)
  recordCpuVsFfmpegRatio(runs);
  return 0;
}
