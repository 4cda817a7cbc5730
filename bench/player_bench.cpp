// Figures of the shared player window on a real X screen, against the mpv
// program on the same file:
//   player_first_frame_ms    from the play request to the first paint of the
//                            window's picture view showing a picture
//                            (median of the runs)
//   player_seek_ms           from seek() (paused) to the paint of the picture
//                            there (median of all seeks)
//   player_cpu_ms            processor time (user + system) of this process
//                            while the window plays --seconds seconds
//   mpv_cpu_ms               the same for `mpv --vo=x11 --ao=null` playing
//                            --seconds seconds in a window of the same size
//   player_cpu_vs_mpv_ratio  player_cpu_ms / mpv_cpu_ms
// Without FILE it makes a 20 s 1920x1080 H.264/AAC file with ffmpeg (kept in
// the temporary folder). Without DISPLAY it starts its own Xvfb. Sound goes
// nowhere (SPOOLVIEW_AO=null unless given).
//
//   player_bench [FILE] [--size WxH] [--runs N] [--seconds S] [--no-mpv]

#include "MediaPlayerItem.h"
#include "MediaPlayerWinCtrl.h"
#include "OVUltraPlayer.h"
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

#include "BenchSupport.h"

namespace {

using bench::startXvfb;
using bench::waitFor;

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


// A 1080p H.264/AAC file made once with ffmpeg; "" when ffmpeg fails.
QString benchFile() {
  const QString path = QDir::temp().filePath(QStringLiteral("player_bench_1080p_h264_aac_20s.mp4"));
  if (QFileInfo(path).size() > 0) return path;
  const QString part = path + QStringLiteral(".part.mp4");
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"),
           {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=20", "-f", "lavfi", "-i",
            "sine=f=440:d=20", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
            "-b:a", "128k", "-shortest", part});
  if (!ff.waitForFinished(300000) || ff.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg could not make the bench file: %s\n", ff.readAllStandardError().constData());
    QFile::remove(part);
    return QString();
  }
  return QFile::rename(part, path) ? path : QString();
}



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
  QProcess* xvfb = nullptr;
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    xvfb = startXvfb();
    if (!xvfb) {
      std::fprintf(stderr, "no display, and Xvfb could not be started\n");
      return 1;
    }
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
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
  if (file.isEmpty()) file = benchFile();
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    std::fprintf(stderr, "usage: player_bench [FILE] [--size WxH] [--runs N] [--seconds S] [--no-mpv]\n");
    return 2;
  }

  MediaPlayerWinCtrl* ctrl = MediaPlayerWinCtrl::shared();
  QWidget* window = ctrl->window();
  window->resize(size);
  std::vector<double> openMs, seekMs;
  double playCpu = -1;
  std::mt19937 random(7);
  for (int run = 0; run < runs; ++run) {
    // The window shows its picture view once the file is open; watch every
    // paint of whichever view it shows.
    PaintWatch watch;
    watch.clock.start();
    const auto currentView = [&]() -> SpoolRenderView* {
      return qobject_cast<SpoolRenderView*>(ctrl->renderView());
    };
    SpoolRenderView* watched = nullptr;
    const auto follow = [&] {
      SpoolRenderView* v = currentView();
      if (v && v != watched) {
        if (watched) watched->removeEventFilter(&watch);
        watched = v;
        watch.view = v;
        v->installEventFilter(&watch);
      }
      return v != nullptr;
    };
    const auto playing = [&] {
      return ctrl->ultraPlayer() && ctrl->ultraPlayer()->playStatus() == OVUltraPlayer::kStatusPlaying;
    };
    const qint64 openAt = watch.clock.nsecsElapsed();
    ctrl->playItem(MediaPlayerItem::playItemWithFilePath(file));
    if (!waitFor([&] { return follow() && watch.paintedAt(openAt, 1) >= 0; }, 15000)) {
      std::fprintf(stderr, "the file did not start\n");
      return 1;
    }
    openMs.push_back((watch.paintedAt(openAt, 1) - openAt) / 1e6);
    waitFor(playing, 5000);
    OVUltraPlayer* player = ctrl->ultraPlayer();
    const double duration = player->duration();
    for (int i = 0; i < 4; ++i) {
      // Seek while paused, so the next picture is the one sought.
      player->pause();
      waitFor([&] { return player->playStatus() == OVUltraPlayer::kStatusPaused; }, 5000);
      QCoreApplication::processEvents();
      const quint64 before = watched->renderer() ? watched->renderer()->frameCount() : 0;
      const double to = std::uniform_real_distribution<double>(0.5, duration - 1.0)(random);
      const qint64 seekAt = watch.clock.nsecsElapsed();
      player->seek(to);
      if (!waitFor([&] { return watch.paintedAt(seekAt, before + 1) >= 0; }, 10000)) {
        std::fprintf(stderr, "seek not painted\n");
        return 1;
      }
      seekMs.push_back((watch.paintedAt(seekAt, before + 1) - seekAt) / 1e6);
    }
    if (run == runs - 1) {
      // Playback from the start for `seconds` seconds.
      player->seek(0);
      waitFor([&] { return player->playStatus() == OVUltraPlayer::kStatusPlaying; }, 10000);
      if (!playing()) player->resume();
      const double before = cpuMs(RUSAGE_SELF);
      QElapsedTimer wall;
      wall.start();
      QEventLoop loop;
      QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
      loop.exec();
      playCpu = cpuMs(RUSAGE_SELF) - before;
      std::printf("play_wall_ms: %.0f\n", double(wall.elapsed()));
    }
    if (watched) watched->removeEventFilter(&watch);
    ctrl->stop();
  }
  std::printf("player_first_frame_ms: %.1f\n", median(openMs));
  std::printf("player_seek_ms: %.1f\n", median(seekMs));
  std::printf("player_cpu_ms: %.0f\n", playCpu);
  int rc = 0;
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
      rc = 1;
    } else {
      const double mpvCpu = cpuMs(RUSAGE_CHILDREN) - before;
      std::printf("mpv_cpu_ms: %.0f\n", mpvCpu);
      if (mpvCpu > 0) std::printf("player_cpu_vs_mpv_ratio: %.2f\n", playCpu / mpvCpu);
    }
  }
  MediaPlayerWinCtrl::release();
  if (xvfb) {
    xvfb->terminate();
    xvfb->waitForFinished(3000);
    delete xvfb;
  }
  return rc;
}
