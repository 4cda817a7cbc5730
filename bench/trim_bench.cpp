// Figures of the trim window (the real one, as the conversion list opens it)
// on a two-hour 1280x720 H.264/AAC film and on a 10 s clip:
//   trim_open_ms          from the window request to the first paint of the
//                         video clip view showing the picture strip's first
//                         picture (the item's one track is the video track)
//   trim_open_audio_ms    the same for an audio-only two-hour file, to the
//                         first paint of the clip view with its waveform
//                         (only trim_open_audio_ms_10s for the short one)
//   trim_scrub_frame_ms   median, from a step of the play-head knob dragged on
//                         the time scale (player paused) to the paint of the
//                         preview's next picture
//   trim_zoom_frame_ms    median, from a step of a zoom drag on the time scale
//                         to the end of the repaint of the timeline after it
//   trim_rss_mb           resident memory after the open (first pictures
//                         shown) minus before the request
//   trim_zoom_paint_ms    median time of the repaint itself in a zoom step
//   trim_rss_end_mb       the same memory once the preview has played and
//                         the scrub and zoom drags are done
// and the same with the suffix "_10s" for the clip. Each file is opened in a
// process of its own (so memory and first-time costs are those of a real
// first open); with --runs N every figure is the median of N such opens, and
// each open's figures go to the error output.
//
// The media are made with ffmpeg: a 60 s clip, repeated 120 times by stream
// copy (concat demuxer) into the film, and its sound alone into the audio
// film. They live in <temp>/razodev-trim-bench; the two-hour files are
// deleted at the end unless --keep is given (the short ones are reused).
// Without DISPLAY it starts its own Xvfb; QT_QPA_PLATFORM=offscreen runs it
// without any display. Sound goes nowhere (SPOOLVIEW_AO=null unless given).
// TRIM_BENCH_STEPS=1 lists every zoom step (pointer, zoom, times).
//
//   trim_bench [--runs N] [--keep] [--only video2h|video10s|audio2h|audio10s]

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "AudioClip.h"
#include "BenchSupport.h"
#include "ClipView.h"
#include "DragFlagView.h"
#include "EditModuleWindows.h"
#include "IM_EffectPlayer.h"
#include "IM_MediaItem.h"
#include "IM_SnapshotStreamMgr.h"
#include "NotificationCenter.h"
#include "OVMediaFileInfo.h"
#include "PlayerViewController.h"
#include "ScaleAndVernierView.h"
#include "SpoolRenderView.h"
#include "SpoolSwRenderer.h"
#include "TimelineRuler.h"
#include "TimelineView.h"
#include "TimelineViewController.h"
#include "TrimWindowController.h"
#include "UIManager.h"

namespace {

using bench::startXvfb;
using bench::waitFor;

// ---------------------------------------------------------------- the media

QString cacheFolder() { return QDir::temp().filePath(QStringLiteral("razodev-trim-bench")); }

bool ffmpeg(const QStringList& args, int timeoutMs = 600000) {
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"), QStringList{"-y", "-v", "error"} + args);
  if (!ff.waitForFinished(timeoutMs) || ff.exitStatus() != QProcess::NormalExit ||
      ff.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", ff.readAllStandardError().constData());
    return false;
  }
  return true;
}

// Makes `path` with `make` (which writes the path it is given) unless it is
// there; written under a temporary name and renamed when complete.
QString made(const QString& path, const std::function<bool(const QString&)>& make) {
  if (QFileInfo(path).size() > 0) return path;
  const QString part = path + QStringLiteral(".part.") + QFileInfo(path).suffix();
  QFile::remove(part);
  if (!make(part) || !QFile::rename(part, path)) {
    QFile::remove(part);
    return QString();
  }
  return path;
}

QString encodedClip(const QString& folder, int seconds) {
  const QString path = QDir(folder).filePath(QStringLiteral("clip_%1s_720p.mp4").arg(seconds));
  return made(path, [seconds](const QString& out) {
    const QString d = QString::number(seconds);
    return ffmpeg({"-f",       "lavfi",    "-i",        "testsrc2=s=1280x720:r=30:d=" + d,
                   "-f",       "lavfi",    "-i",        "sine=f=440:sample_rate=48000:d=" + d,
                   "-ac",      "2",        "-c:v",      "libx264",
                   "-preset",  "veryfast", "-b:v",      "500k",
                   "-pix_fmt", "yuv420p",  "-c:a",      "aac",
                   "-b:a",     "96k",      "-shortest", out});
  });
}

QString concatenated(const QString& folder, const QString& clip, int times, const QString& name,
                     bool audioOnly) {
  const QString path = QDir(folder).filePath(name);
  return made(path, [&](const QString& out) {
    const QString list = QDir(folder).filePath(name + QStringLiteral(".txt"));
    QFile f(list);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (int i = 0; i < times; ++i) f.write("file '" + QFileInfo(clip).fileName().toUtf8() + "'\n");
    f.close();
    QStringList args{"-f", "concat", "-safe", "0", "-i", list};
    if (audioOnly) args << "-vn";
    args << "-c"
         << "copy" << out;
    const bool ok = ffmpeg(args);
    QFile::remove(list);
    return ok;
  });
}

QString audioOf(const QString& folder, const QString& clip, const QString& name) {
  return made(QDir(folder).filePath(name), [&](const QString& out) {
    return ffmpeg({"-i", clip, "-vn", "-c:a", "copy", out});
  });
}

// ---------------------------------------------------------------- a display


// ---------------------------------------------------------------- one open

double rssMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = f.readAll().split(' ');
  return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}


void pause(int ms) {
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
}

bool isInside(const QObject* o, const QWidget* ancestor) {
  for (; o && ancestor; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// Watches the whole application: paints of the clip views, of the canvas and
// of the preview, and each pass that repaints a window.
struct Watch : QObject {
  QElapsedTimer clock;
  TimelineViewController* ctrl = nullptr;
  int thumbsReady = 0;
  qint64 firstThumbReadyNs = -1;  // the first picture of the strip was made
  qint64 firstClipPaintNs = -1;   // any clip view painted
  qint64 firstPictureNs = -1;     // video clip view painted with a picture ready
  qint64 firstWaveNs = -1;        // audio clip view painted with levels ready

  struct PreviewPaint {
    qint64 ns;
    quint64 frames;
  };
  std::vector<PreviewPaint> previewPaints;

  struct Pass {
    qint64 start, end;
    bool timeline;
  };
  std::vector<Pass> passes;
  bool inPass = false;
  bool passTimeline = false;

  qint64 now() const { return clock.nsecsElapsed(); }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      onPaint(o);
    } else if (e->type() == QEvent::UpdateRequest && !inPass &&
               (o->isWindowType() || (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()))) {
      // Deliver the pass here, so its end is known; then swallow the original.
      inPass = true;
      passTimeline = false;
      const qint64 start = now();
      QCoreApplication::sendEvent(o, e);
      passes.push_back({start, now(), passTimeline});
      inPass = false;
      return true;
    }
    return false;
  }

  void onPaint(QObject* o) {
    if (auto* v = qobject_cast<SpoolRenderView*>(o)) {
      previewPaints.push_back({now(), v->renderer() ? v->renderer()->frameCount() : 0});
      return;
    }
    if (!ctrl) return;
    if (isInside(o, ctrl->timelineView())) passTimeline = true;
    auto* clipView = qobject_cast<ClipView*>(o);
    if (!clipView) return;
    if (firstClipPaintNs < 0) firstClipPaintNs = now();
    const CommonClipPtr clip = ctrl->clipOfClipView(clipView);
    if (!clip) return;
    if (auto audio = std::dynamic_pointer_cast<AudioClip>(clip)) {
      if (firstWaveNs < 0) {
        const qint64 begin = clip->trimBeginTime();
        if (!audio->audioSampleDataFromStartTime(int(begin), int(begin + clip->duration()))
                 .isEmpty())
          firstWaveNs = now();
      }
    } else if (firstPictureNs < 0 && thumbsReady > 0) {
      firstPictureNs = now();
    }
  }

  // First preview paint at or after `sinceNs` showing an image newer than `frames`.
  qint64 previewPaintedAfter(qint64 sinceNs, quint64 frames) const {
    for (const PreviewPaint& p : previewPaints)
      if (p.ns >= sinceNs && p.frames > frames) return p.ns;
    return -1;
  }
  // End of the first pass at or after `sinceNs` that repainted the canvas.
  qint64 timelinePassAfter(qint64 sinceNs, qint64* paintNs = nullptr) const {
    for (const Pass& p : passes)
      if (p.start >= sinceNs && p.timeline) {
        if (paintNs) *paintNs = p.end - p.start;
        return p.end;
      }
    return -1;
  }
};

void send(QWidget* w, QEvent::Type type, const QPointF& pos, Qt::MouseButtons buttons) {
  QMouseEvent ev(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &ev);
}

SpoolRenderView* previewView(QWidget* window) {
  for (SpoolRenderView* v : window->findChildren<SpoolRenderView*>())
    if (v->isVisible()) return v;
  return nullptr;
}

struct Figures {
  double openMs = -1, scrubMs = -1, zoomMs = -1, zoomPaintMs = -1, rssMb = -1, rssEndMb = -1;
  int scrubMissed = 0, zoomMissed = 0, zoomUnchanged = 0, scrubSteps = 0, zoomSteps = 0;
};

// Drives the open window: waits for the first pictures (or the waveform),
// then scrubs and zooms, then cancels.
void drive(Watch& watch, qint64 requestNs, double rssBefore, bool audioOnly, Figures& out) {
  TrimWindowController* window = nullptr;
  waitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* t = qobject_cast<TrimWindowController*>(w); t && t->isVisible()) window = t;
        return window != nullptr;
      },
      10000);
  if (!window) {
    std::fprintf(stderr, "the trim window did not show\n");
    return;
  }
  watch.ctrl = window->timelineViewCtrl();
  const int openTimeout = audioOnly ? 180000 : 30000;
  qint64& shown = audioOnly ? watch.firstWaveNs : watch.firstPictureNs;
  if (waitFor([&] { return shown >= 0; }, openTimeout))
    out.openMs = (shown - requestNs) / 1e6;
  else
    std::fprintf(stderr, "no %s shown within %d s\n", audioOnly ? "waveform" : "picture",
                 openTimeout / 1000);
  out.rssMb = rssMb() - rssBefore;
  const auto since = [&](qint64 ns) { return ns < 0 ? -1.0 : (ns - requestNs) / 1e6; };
  std::fprintf(stderr,
               "  open: first clip view paint %.1f ms, first picture made %.1f ms, shown %.1f ms\n",
               since(watch.firstClipPaintNs), since(watch.firstThumbReadyNs), out.openMs);

  // The preview starts a second after the opening; pause it for the scrub.
  PlayerViewController* player = window->playerViewCtrl();
  waitFor([&] { return window->isPlayerInited() && player->isPlay(); }, 15000);
  pause(300);
  if (player->isPlay()) player->playOrPause();
  waitFor([&] { return !player->isPlay(); }, 5000);
  pause(500);

  ScaleAndVernierView* scale = watch.ctrl->scaleAndVernierView();
  QScrollArea* scaleScroll = watch.ctrl->scaleScrollView();
  const int visibleLeft = scaleScroll ? scaleScroll->horizontalScrollBar()->value() : 0;
  const int visibleWidth = scaleScroll ? scaleScroll->viewport()->width() : scale->width();
  const int m = scale->leftOrRightMargin();
  const double y = scale->height() - scale->knobSize().height() * 0.5;

  // Scrub: press on the knob, drag it to the right in steps, one step after
  // the previous one's picture (within the drag's pace), then let go.
  SpoolRenderView* preview = previewView(window);
  if (!audioOnly && preview) {
    TimelineRuler* ruler = scale->timeLineRuler();
    double x = ruler->timeToPixel(scale->currentTime()) + m;
    send(scale, QEvent::MouseButtonPress, {x, y}, Qt::LeftButton);
    std::vector<double> steps;
    const int stepPx = std::max(3, (visibleWidth - 2 * m) / 40);
    for (int i = 0; i < 30; ++i) {
      x += stepPx;
      if (x > visibleLeft + visibleWidth - m) break;
      QCoreApplication::processEvents();
      const quint64 before = preview->renderer() ? preview->renderer()->frameCount() : 0;
      const qint64 at = watch.now();
      send(scale, QEvent::MouseMove, {x, y}, Qt::LeftButton);
      ++out.scrubSteps;
      if (waitFor([&] { return watch.previewPaintedAfter(at, before) >= 0; }, 2000))
        steps.push_back((watch.previewPaintedAfter(at, before) - at) / 1e6);
      else
        ++out.scrubMissed;
      // A hand drags at about 60 moves a second.
      const qint64 next = at + 16'000'000;
      if (watch.now() < next) pause(int((next - watch.now()) / 1'000'000));
    }
    send(scale, QEvent::MouseButtonRelease, {x, y}, Qt::NoButton);
    pause(300);
    out.scrubMs = bench::median(steps);
  }

  // Zoom: a click at the scale's left end brings the play-head back there
  // (a zoom drag keeps the play-head where it stands in the view, so with it
  // elsewhere most steps would leave the zoom as it was); then press at a
  // quarter of the view, drag right (zooming in) and back, 4 pixels a step.
  {
    const QPointF left(visibleLeft + m + 1, y);
    send(scale, QEvent::MouseButtonPress, left, Qt::LeftButton);
    send(scale, QEvent::MouseButtonRelease, left, Qt::NoButton);
    pause(300);
    const double knobX = scale->timeLineRuler()->timeToPixel(scale->currentTime()) + m;
    double x = visibleLeft + m + (visibleWidth - 2 * m) * 0.25;
    if (std::abs(x - knobX) < 20) x += 40;
    send(scale, QEvent::MouseButtonPress, {x, y}, Qt::LeftButton);
    std::vector<double> frames, paints;
    for (int i = 0; i < 60; ++i) {
      x += i < 30 ? 4 : -4;
      QCoreApplication::processEvents();
      const double zoomBefore = scale->zoom();
      const qint64 at = watch.now();
      send(scale, QEvent::MouseMove, {x, y}, Qt::LeftButton);
      ++out.zoomSteps;
      // A step that leaves the zoom as it was repaints nothing: not counted.
      const bool changed = scale->zoom() != zoomBefore;
      qint64 paintNs = 0;
      if (changed && waitFor([&] { return watch.timelinePassAfter(at) >= 0; }, 1000)) {
        frames.push_back((watch.timelinePassAfter(at, &paintNs) - at) / 1e6);
        paints.push_back(paintNs / 1e6);
      } else if (changed) {
        ++out.zoomMissed;
      } else {
        ++out.zoomUnchanged;
      }
      if (qEnvironmentVariableIsSet("TRIM_BENCH_STEPS"))
        std::fprintf(stderr,
                     "  zoom step %d: x %.0f, zoom %.3f -> %.3f, frame %.1f ms, paint %.1f ms\n", i,
                     x, zoomBefore, scale->zoom(),
                     changed && !frames.empty() ? frames.back() : -1.0, paintNs / 1e6);
      const qint64 next = at + 16'000'000;
      if (watch.now() < next) pause(int((next - watch.now()) / 1'000'000));
    }
    send(scale, QEvent::MouseButtonRelease, {x, y}, Qt::NoButton);
    out.zoomMs = bench::median(frames);
    out.zoomPaintMs = bench::median(paints);
  }

  pause(200);
  out.rssEndMb = rssMb() - rssBefore;  // after playing, scrubbing and zooming
  window->cancelClick();
  if (window->isVisible()) window->done(0);
}

int runCase(const QString& file, bool audioOnly) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(file);
  if (!info || !info->isValid()) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
    return 1;
  }
  IM_MediaItemPtr item =
      IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
  if (!item) return 1;

  Watch watch;
  watch.clock.start();
  const quint64 token = platform::NotificationCenter::defaultCenter().addObserver(
      &watch, kThumbnailDataChangedNotification, [&watch](const platform::Notification&) {
        if (watch.thumbsReady++ == 0) watch.firstThumbReadyNs = watch.now();
      });
  qApp->installEventFilter(&watch);

  Figures fig;
  const double rssBefore = rssMb();
  const qint64 requestNs = watch.now();
  QTimer::singleShot(0, [&] { drive(watch, requestNs, rssBefore, audioOnly, fig); });
  EditModuleWindows::share().runTrimWindow(item, QRect(), false);
  qApp->removeEventFilter(&watch);
  platform::NotificationCenter::defaultCenter().removeObserver(token);

  std::printf("open_ms: %.1f\n", fig.openMs);
  std::printf("rss_mb: %.1f\n", fig.rssMb);
  std::printf("rss_end_mb: %.1f\n", fig.rssEndMb);
  if (!audioOnly) std::printf("scrub_frame_ms: %.1f\n", fig.scrubMs);
  std::printf("zoom_frame_ms: %.1f\n", fig.zoomMs);
  std::printf("zoom_paint_ms: %.1f\n", fig.zoomPaintMs);
  std::fprintf(stderr,
               "  steps: scrub %d (%d without a picture), zoom %d (%d leaving the zoom as it was, "
               "%d without a repaint)\n",
               fig.scrubSteps, fig.scrubMissed, fig.zoomSteps, fig.zoomUnchanged, fig.zoomMissed);
  std::fflush(stdout);
  return fig.openMs < 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the runs

struct Case {
  QString name;
  QString file;
  bool audioOnly;
  // figure of the child -> printed name
  QList<QPair<QString, QString>> figures;
};

QMap<QString, double> runChild(const QString& self, const Case& c) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(self, {"--case", c.audioOnly ? "audio" : "video", c.file});
  QMap<QString, double> values;
  if (!child.waitForFinished(600000)) {
    child.kill();
    child.waitForFinished();
    std::fprintf(stderr, "%s: timed out\n", qPrintable(c.name));
    return values;
  }
  // The log's information lines are left out.
  for (const QByteArray& line : child.readAllStandardError().split('\n'))
    if (!line.isEmpty() && !line.contains(" [INFO] [tid ") && !line.contains(" [DEBUG] [tid "))
      std::fprintf(stderr, "%s\n", line.constData());
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const int colon = line.indexOf(": ");
    if (colon > 0) values[QString::fromUtf8(line.left(colon))] = line.mid(colon + 2).toDouble();
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("SPOOLVIEW_AO")) qputenv("SPOOLVIEW_AO", "null");
  // One open, in a process of its own: --case video|audio FILE.
  if (argc == 4 && QByteArray(argv[1]) == "--case") {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir home;
    const QByteArray h = QFile::encodeName(home.path());
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/config");
    qputenv("XDG_DATA_HOME", h + "/data");
    qputenv("XDG_STATE_HOME", h + "/state");
    qputenv("XDG_CACHE_HOME", h + "/cache");
    QApplication app(argc, argv);
    UIManager::ensureRegistered();
    return runCase(QString::fromLocal8Bit(argv[3]), QByteArray(argv[2]) == "audio");
  }

  QCoreApplication app(argc, argv);
  int runs = 1;
  bool keep = false;
  QString only;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--runs" && i + 1 < args.size())
      runs = std::max(1, args[++i].toInt());
    else if (args[i] == "--keep")
      keep = true;
    else if (args[i] == "--only" && i + 1 < args.size())
      only = args[++i];
    else {
      std::fprintf(
          stderr,
          "usage: trim_bench [--runs N] [--keep] [--only video2h|video10s|audio2h|audio10s]\n");
      return 2;
    }
  }

  QProcess* xvfb = nullptr;
  if (qgetenv("QT_QPA_PLATFORM") != "offscreen" && qEnvironmentVariableIsEmpty("DISPLAY")) {
    xvfb = startXvfb();
    if (!xvfb) {
      std::fprintf(stderr,
                   "no display, and Xvfb could not be started (QT_QPA_PLATFORM=offscreen runs "
                   "without one)\n");
      return 1;
    }
  }

  const QString folder = cacheFolder();
  QDir().mkpath(folder);
  QElapsedTimer making;
  making.start();
  const QString minute = encodedClip(folder, 60);
  const QString clip = encodedClip(folder, 10);
  const QString clipAudio =
      clip.isEmpty() ? QString() : audioOf(folder, clip, QStringLiteral("clip_10s.m4a"));
  const QString film = minute.isEmpty() ? QString()
                                        : concatenated(folder, minute, 120,
                                                       QStringLiteral("film_2h_720p.mp4"), false);
  const QString filmAudio =
      minute.isEmpty() ? QString()
                       : concatenated(folder, minute, 120, QStringLiteral("film_2h.m4a"), true);
  if (film.isEmpty() || filmAudio.isEmpty() || clip.isEmpty() || clipAudio.isEmpty()) {
    std::fprintf(stderr, "the bench media could not be made in %s\n", qPrintable(folder));
    return 1;
  }
  std::fprintf(stderr, "media ready in %s (%.1f s)\n", qPrintable(folder),
               making.elapsed() / 1000.0);

  const QList<QPair<QString, QString>> video{{"open_ms", "trim_open_ms"},
                                             {"scrub_frame_ms", "trim_scrub_frame_ms"},
                                             {"zoom_frame_ms", "trim_zoom_frame_ms"},
                                             {"rss_mb", "trim_rss_mb"},
                                             {"zoom_paint_ms", "trim_zoom_paint_ms"},
                                             {"rss_end_mb", "trim_rss_end_mb"}};
  const auto suffixed = [](QList<QPair<QString, QString>> list, const QString& suffix) {
    for (auto& p : list) p.second += suffix;
    return list;
  };
  const QList<Case> cases{
      {"video2h", film, false, video},
      {"audio2h", filmAudio, true, {{"open_ms", "trim_open_audio_ms"}}},
      {"video10s", clip, false, suffixed(video, "_10s")},
      {"audio10s", clipAudio, true, {{"open_ms", "trim_open_audio_ms_10s"}}},
  };

  const QString self = QCoreApplication::applicationFilePath();
  int rc = 0;
  for (const Case& c : cases) {
    if (!only.isEmpty() && only != c.name) continue;
    QMap<QString, std::vector<double>> values;
    for (int r = 0; r < runs; ++r) {
      std::fprintf(stderr, "%s, run %d:", qPrintable(c.name), r + 1);
      const QMap<QString, double> v = runChild(self, c);
      for (auto it = v.begin(); it != v.end(); ++it)
        std::fprintf(stderr, " %s=%.1f", qPrintable(it.key()), it.value());
      std::fprintf(stderr, "\n");
      if (v.value("open_ms", -1) < 0) rc = 1;
      for (auto it = v.begin(); it != v.end(); ++it) values[it.key()].push_back(it.value());
    }
    for (const auto& [key, name] : c.figures)
      std::printf("%s: %.1f\n", qPrintable(name),
                  values.contains(key) ? bench::median(values[key]) : -1.0);
    std::fflush(stdout);
  }

  if (!keep) {
    QFile::remove(film);
    QFile::remove(filmAudio);
  }
  if (xvfb) {
    xvfb->terminate();
    xvfb->waitForFinished(3000);
    delete xvfb;
  }
  return rc;
}
