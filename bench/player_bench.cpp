// Figures of the file player (OVUltraPlayer) on a real screen:
//   open_to_first_paint_ms   from open() to the first paint of the view that
//                            shows a picture (median of the runs)
//   seek_to_paint_ms         from seek() (paused) to the first paint after
//                            the seek was reported done (median)
//   play_cpu_ms              processor time (user + system) of this process
//                            while the file plays for --seconds seconds
//   mpv_cpu_ms               the same for the mpv program with --vo=x11
//                            --ao=null in a window of the same size
//   cpu_ratio                play_cpu_ms / mpv_cpu_ms
// Run it on an X display (e.g. under xvfb-run); sound goes nowhere
// (SPOOLVIEW_AO=null is set unless given).
//
//   player_bench FILE [--size WxH] [--runs N] [--seconds S] [--no-mpv]

#include "OVUltraPlayer.h"
#include "OVUltraPlayerDelegate.h"
#include "SpoolRenderView.h"
#include "SpoolSwRenderer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

double cpuMs(int who) {
  rusage u{};
  getrusage(who, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs the event loop (sleeping between events, so the waiting costs no
// processor time) until pred() holds or the time is up.
bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  QTimer tick;
  tick.start(2);
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

struct Recorder : OVUltraPlayerDelegate {
  bool started = false, info = false, error = false, ended = false;
  int seeks = 0;
  void mediaPlayDidStarted() override { started = true; }
  void mediaInfoDidLoaded() override { info = true; }
  void mediaPlayDidError(const QString& e) override {
    error = true;
    std::fprintf(stderr, "error: %s\n", qPrintable(e));
  }
  void mediaPlayDidEnd() override { ended = true; }
  void mediaPlayDidFinishSeek(double) override { ++seeks; }
};

// Notes when the view paints and how many pictures the renderer had made
// by then.
struct PaintWatch : QObject {
  SpoolRenderView* view = nullptr;
  QElapsedTimer clock;
  struct Paint {
    qint64 ns;
    quint64 frames;
  };
  std::vector<Paint> paints;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      paints.push_back({clock.nsecsElapsed(), view->renderer() ? view->renderer()->frameCount() : 0});
    return false;
  }
  // Time of the first paint at or after `sinceNs` that showed picture
  // number `frames` or a later one; -1 when none yet.
  qint64 paintedAt(qint64 sinceNs, quint64 frames) const {
    for (const Paint& p : paints)
      if (p.ns >= sinceNs && p.frames >= frames && frames > 0) return p.ns;
    return -1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("SPOOLVIEW_AO")) qputenv("SPOOLVIEW_AO", "null");
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString file;
  QSize size(1280, 720);
  int runs = 5;
  int seconds = 10;
  bool withMpv = true;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--size" && i + 1 < args.size()) {
      const QStringList wh = args[++i].split('x');
      size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
    } else if (args[i] == "--runs" && i + 1 < args.size()) {
      runs = args[++i].toInt();
    } else if (args[i] == "--seconds" && i + 1 < args.size()) {
      seconds = args[++i].toInt();
    } else if (args[i] == "--no-mpv") {
      withMpv = false;
    } else {
      file = args[i];
    }
  }
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    std::fprintf(stderr, "usage: player_bench FILE [--size WxH] [--runs N] [--seconds S] [--no-mpv]\n");
    return 2;
  }

  QWidget window;
  window.resize(size);
  window.show();
  waitFor([&] { return window.isVisible(); }, 2000);
  QCoreApplication::processEvents();

  std::vector<double> openMs, seekMs;
  double playCpu = -1;
  std::mt19937 random(7);
  for (int run = 0; run < runs; ++run) {
    OVUltraPlayer player;
    Recorder rec;
    player.setDelegate(&rec);
    QWidget* view = player.playView();
    view->setParent(&window);
    view->setGeometry(0, 0, size.width(), size.height());
    view->show();
    PaintWatch watch;
    watch.view = static_cast<SpoolRenderView*>(view);
    view->installEventFilter(&watch);
    QCoreApplication::processEvents();
    watch.paints.clear();
    watch.clock.start();
    const auto renderer = [&] { return watch.view->renderer(); };

    // Open to the first painted picture.
    const bool lastRun = run == runs - 1;
    const qint64 openAt = watch.clock.nsecsElapsed();
    player.open(file, -1, 1, 1, [&] { player.play(); });
    if (!waitFor([&] { return rec.error || watch.paintedAt(openAt, 1) >= 0; }, 15000) || rec.error) {
      std::fprintf(stderr, "the file did not start\n");
      return 1;
    }
    openMs.push_back((watch.paintedAt(openAt, 1) - openAt) / 1e6);
    waitFor([&] { return rec.started; }, 5000);

    // Seeks while paused.
    player.pause();
    const double duration = player.duration();
    for (int i = 0; i < 4; ++i) {
      const double to = std::uniform_real_distribution<double>(0.5, duration - 1.0)(random);
      const int seeksBefore = rec.seeks;
      const qint64 seekAt = watch.clock.nsecsElapsed();
      player.seek(to);
      if (!waitFor([&] { return rec.seeks > seeksBefore; }, 10000)) {
        std::fprintf(stderr, "seek not reported\n");
        return 1;
      }
      // The picture of the seek is the renderer's latest once it is reported.
      const quint64 frames = renderer() ? renderer()->frameCount() : 0;
      waitFor([&] { return watch.paintedAt(seekAt, frames) >= 0; }, 2000);
      seekMs.push_back((watch.paintedAt(seekAt, frames) - seekAt) / 1e6);
    }

    if (lastRun) {
      // Playback from the start for `seconds` seconds.
      player.seek(0);
      waitFor([&] { return rec.seeks > 4; }, 10000);
      const double before = cpuMs(RUSAGE_SELF);
      player.resume();
      QElapsedTimer wall;
      wall.start();
      QEventLoop loop;
      QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
      loop.exec();
      playCpu = cpuMs(RUSAGE_SELF) - before;
      if (qEnvironmentVariableIsSet("PLAYER_BENCH_THREADS")) {
        // Processor time per thread (name: ms), all of the run.
        QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
          QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
          if (!stat.open(QIODevice::ReadOnly)) continue;
          const QByteArray line = stat.readAll();
          const int open = line.indexOf('('), close = line.lastIndexOf(')');
          const QList<QByteArray> f = line.mid(close + 2).split(' ');
          const double ms = (f.value(11).toDouble() + f.value(12).toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
          std::printf("thread %s: %.0f\n", line.mid(open + 1, close - open - 1).constData(), ms);
        }
      }
      std::printf("play_wall_ms: %.0f\n", double(wall.elapsed()));
    }
    player.close();
  }
  std::printf("open_to_first_paint_ms: %.1f\n", median(openMs));
  std::printf("seek_to_paint_ms: %.1f\n", median(seekMs));
  std::printf("play_cpu_ms: %.0f\n", playCpu);

  if (withMpv) {
    const double before = cpuMs(RUSAGE_CHILDREN);
    QProcess mpv;
    mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--vo=x11"),
                                      QStringLiteral("--ao=null"), QStringLiteral("--really-quiet"),
                                      QStringLiteral("--length=%1").arg(seconds),
                                      QStringLiteral("--geometry=%1x%2").arg(size.width()).arg(size.height()),
                                      file});
    if (!mpv.waitForFinished(seconds * 1000 + 30000)) {
      std::fprintf(stderr, "mpv did not finish\n");
      return 1;
    }
    const double mpvCpu = cpuMs(RUSAGE_CHILDREN) - before;
    std::printf("mpv_cpu_ms: %.0f\n", mpvCpu);
    if (mpvCpu > 0) std::printf("cpu_ratio: %.2f\n", playCpu / mpvCpu);
  }
  return 0;
}
