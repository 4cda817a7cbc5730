// Figures of the edit window (the real one, as the conversion list opens it)
// on a generated 12 s 1920x1080 H.264/AAC file (30 fps, a key picture every
// second):
//   edit_open_ms                  from the window request to the first moment
//                                 both preview panes have painted a picture
//   effect_apply_ms               median over several moves of the Effect
//                                 tab's brightness slider (playback paused),
//                                 from the move to the first paint of the
//                                 output pane showing the changed picture
//   edit_preview_cpu_vs_mpv_ratio processor time (user + system) of this
//                                 process while the two panes play 10 s with
//                                 a crop, a brightness and a text watermark,
//                                 divided by that of the mpv program playing
//                                 the same file for 10 s with the same edits
//                                 as its video filter (the preview's own
//                                 filter graph, `--vf=lavfi=...`, `--vo=x11
//                                 --ao=null`, a window of the output pane's
//                                 size), run right after under the same X
//                                 server
//   preview_vs_output_psnr_db     the output pane's picture at 5 s with a
//                                 crop, a quarter turn, an effect preset, an
//                                 image watermark and a styled external
//                                 subtitle, against the frame at 5 s of the
//                                 file the conversion writes for the item
//                                 once the window saved it (the engine's own
//                                 ffmpeg command) as a player shows it (mpv
//                                 decodes it, with the colour matrix it
//                                 picks, as the pane's player does), scaled
//                                 to the pane's size
// Each run opens the window in a process of its own (so first-time costs are
// those of a real first open); with --runs N every figure is the median of N
// runs, and each run's figures go to the error output.
//
// The media live in <temp>/razodev-edit-bench (reused; deleted with
// --clean). Without DISPLAY it starts its own Xvfb. Sound goes nowhere
// (SPOOLVIEW_AO=null unless given).
//
// --bt709 tags the generated picture's colours BT.709. Untagged (the
// default) HD pictures are where players and ffmpeg part: mpv takes them
// as BT.709, ffmpeg's filters and encoders as BT.601, which shows in the
// preview's colours after a filter that works in RGB (the sepia preset).
//
//   edit_bench [--runs N] [--seconds S] [--bt709] [--clean]

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "CropWindow.h"  // complete for the window's QPointer
#include "CustomSlider.h"
#include "EditModuleWindows.h"
#include "EffectViewController.h"
#include "EffectWindowController.h"
#include "FFmpegCommand.h"
#include "IM_EffectPlayer.h"
#include "IM_MediaItem.h"
#include "OVMediaFileInfo.h"
#include "PlayerViewController.h"
#include "SpoolRenderView.h"
#include "SpoolSwRenderer.h"
#include "UIManager.h"
#include "VuvavadorFunctions.h"

namespace {

using bench::startXvfb;
using bench::waitFor;

// ---------------------------------------------------------------- the media

QString cacheFolder() { return QDir::temp().filePath(QStringLiteral("razodev-edit-bench")); }

bool ffmpeg(const QStringList& args, QByteArray* out = nullptr, int timeoutMs = 600000) {
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"), QStringList{"-y", "-v", "error"} + args);
  if (!ff.waitForFinished(timeoutMs) || ff.exitStatus() != QProcess::NormalExit ||
      ff.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", ff.readAllStandardError().constData());
    return false;
  }
  if (out) *out = ff.readAllStandardOutput();
  return true;
}

// The picture at `seconds` of `file` as a player shows it, scaled to `size`
// (PNG bytes in `png`). mpv decodes it and turns it into RGB with the
// colour matrix it picks for the file (the file's own tag, or for an
// untagged one BT.709 when HD and BT.601 below), which is what the
// preview's player does with the same picture; ffmpeg's own YUV-to-RGB
// step takes every untagged picture as BT.601, so a reference decoded by
// ffmpeg alone would differ from the pane in its colours though both hold
// the same YUV picture. The RGB frame is then scaled like the pane's.
bool playerFrame(const QString& file, double seconds, const QSize& size, QByteArray* png) {
  QTemporaryDir dir;
  QProcess mpv;
  mpv.start(
      QStringLiteral("mpv"),
      {"--no-config", "--really-quiet", "--no-audio", "--vo=image", "--vo-image-format=png",
       "--vo-image-png-compression=0", QStringLiteral("--vo-image-outdir=%1").arg(dir.path()),
       "--hr-seek=yes", QStringLiteral("--start=%1").arg(seconds, 0, 'f', 3), "--frames=1", file});
  if (!mpv.waitForFinished(120000) || mpv.exitStatus() != QProcess::NormalExit ||
      mpv.exitCode() != 0) {
    std::fprintf(stderr, "mpv could not give the frame: %s\n",
                 mpv.readAllStandardError().constData());
    return false;
  }
  const QStringList frames = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
  if (frames.isEmpty()) {
    std::fprintf(stderr, "mpv wrote no frame\n");
    return false;
  }
  return ffmpeg({"-i", QDir(dir.path()).filePath(frames.first()), "-vf",
                 QStringLiteral("scale=%1:%2:flags=bicubic").arg(size.width()).arg(size.height()),
                 "-f", "image2pipe", "-c:v", "png", "-"},
                png);
}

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

struct Media {
  QString video, logo, subtitle;
};

// `bt709`: the picture's colours are tagged BT.709 (as cameras and most HD
// files say); without it they are untagged, as ffmpeg writes a generated
// picture.
Media makeMedia(const QString& folder, bool bt709) {
  Media m;
  const QString name =
      bt709 ? QStringLiteral("edit_12s_1080p_bt709.mp4") : QStringLiteral("edit_12s_1080p.mp4");
  m.video = made(QDir(folder).filePath(name), [bt709](const QString& out) {
    QStringList args{"-f",       "lavfi",    "-i",   "testsrc2=s=1920x1080:r=30:d=12",
                     "-f",       "lavfi",    "-i",   "sine=f=440:sample_rate=48000:d=12",
                     "-ac",      "2",        "-c:v", "libx264",
                     "-preset",  "veryfast", "-g",   "30",
                     "-pix_fmt", "yuv420p"};
    if (bt709)
      args << "-colorspace"
           << "bt709"
           << "-color_primaries"
           << "bt709"
           << "-color_trc"
           << "bt709"
           << "-color_range"
           << "tv";
    args << "-c:a"
         << "aac"
         << "-b:a"
         << "128k"
         << "-shortest"
         << "-f"
         << "mp4" << out;
    return ffmpeg(args);
  });
  m.logo = made(QDir(folder).filePath(QStringLiteral("logo.png")), [](const QString& out) {
    QImage logo(320, 160, QImage::Format_ARGB32);
    logo.fill(QColor(200, 30, 30, 220));
    QPainter p(&logo);
    p.fillRect(40, 40, 240, 80, QColor(30, 30, 220, 160));
    p.end();
    return logo.save(out, "PNG");
  });
  m.subtitle = made(QDir(folder).filePath(QStringLiteral("subtitle.srt")), [](const QString& out) {
    QFile f(out);
    return f.open(QIODevice::WriteOnly) &&
           f.write("1\n00:00:03,500 --> 00:00:07,000\nThe edit window's subtitle\n\n") > 0;
  });
  if (m.video.isEmpty() || m.logo.isEmpty() || m.subtitle.isEmpty()) return {};
  return m;
}

// ---------------------------------------------------------------- helpers

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void pause(int ms) {
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
}

// The event loop for `ms`, as the application's own loop runs it: asleep
// until an event comes. The processor time of the preview is measured over
// this wait; waitFor's ticks (a pass of the loop every 2 ms) would add the
// bench's own work to it (0.4 s in 10 s on an empty window).
void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

bool isInside(const QObject* o, const QWidget* ancestor) {
  for (; o && ancestor; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// Pictures the render view of `pane` (the pane itself or one inside it) has
// made; 0 without one.
quint64 picturesOf(QWidget* pane) {
  if (!pane) return 0;
  SpoolRenderView* v = qobject_cast<SpoolRenderView*>(pane);
  if (!v) v = pane->findChild<SpoolRenderView*>();
  return v && v->renderer() ? v->renderer()->frameCount() : 0;
}

double meanLevel(const QImage& image) {
  if (image.isNull()) return -1;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int y = 0; y < rgb.height(); y += 2) {
    const uchar* line = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width() * 3; x += 3) sum += line[x] + line[x + 1] + line[x + 2];
  }
  return sum / (3.0 * rgb.width() * ((rgb.height() + 1) / 2));
}

double psnr(const QImage& x, const QImage& y) {
  const QImage a = x.convertToFormat(QImage::Format_RGB888);
  const QImage b = y.convertToFormat(QImage::Format_RGB888);
  if (a.isNull() || a.size() != b.size()) return -1;
  double sum = 0;
  qint64 n = 0;
  for (int row = 0; row < a.height(); ++row) {
    const uchar* pa = a.constScanLine(row);
    const uchar* pb = b.constScanLine(row);
    for (int i = 0; i < a.width() * 3; ++i, ++n) {
      const double d = double(pa[i]) - double(pb[i]);
      sum += d * d;
    }
  }
  const double mse = sum / double(n);
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// ---------------------------------------------------------------- watching

// Paints of the two panes, application-wide.
struct Watch : QObject {
  QElapsedTimer clock;
  QWidget* output = nullptr;
  QWidget* source = nullptr;
  qint64 outputPictureNs = -1;  // first paint of each pane with a picture
  qint64 sourcePictureNs = -1;
  // Armed: the first output paint whose picture's level differs from
  // `baseline` by more than `threshold` (toward `sign`).
  IM_EffectPlayer* player = nullptr;
  bool armed = false;
  double baseline = 0;
  int sign = 0;
  qint64 changedNs = -1;
  std::vector<qint64> outputPaints;
  int sourcePaints = 0;
  qint64 windowNs = -1;

  qint64 now() const { return clock.nsecsElapsed(); }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    if (output && isInside(o, output)) {
      outputPaints.push_back(now());
      if (outputPictureNs < 0 && picturesOf(output) > 0 && player &&
          !player->outputImage().isNull())
        outputPictureNs = now();
      if (armed && player) {
        const double level = meanLevel(player->outputImage());
        if (level >= 0 && (level - baseline) * sign > 2.0) {
          changedNs = now();
          armed = false;
        }
      }
    } else if (source && isInside(o, source)) {
      ++sourcePaints;
      // The panes are parts of one picture: a pane paints a picture once
      // the renderer has made one.
      if (sourcePictureNs < 0 && std::max(picturesOf(source), picturesOf(output)) > 0 && player &&
          !player->outputImage().isNull())
        sourcePictureNs = now();
    }
    return false;
  }
};

struct Figures {
  double openMs = -1, applyMs = -1, cpuOurs = -1, cpuMpv = -1, psnrDb = -1;
  int applied = 0, missed = 0;
};

EffectWindowController* findWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = qobject_cast<EffectWindowController*>(w); e && e->isVisible()) return e;
  return nullptr;
}

// Drives the open window: waits for both panes, moves the brightness slider,
// plays with the edits of the processor comparison, sets the edits of the
// picture comparison and takes the output pane's picture at 5 s, saves.
void drive(Watch& watch, qint64 requestNs, const Media& media, const IM_MediaItemPtr& item,
           int seconds, QImage* shown, Figures& fig) {
  EffectWindowController* window = nullptr;
  waitFor([&] { return (window = findWindow()) != nullptr; }, 15000);
  watch.windowNs = watch.now();
  if (!window) {
    std::fprintf(stderr, "the edit window did not show\n");
    return;
  }
  PlayerViewController* ctrl = window->playerViewCtrl();
  IM_EffectPlayer* player = ctrl ? ctrl->effectPlayer() : nullptr;
  waitFor([&] { return player && player->effectPlayerView() && player->sourcePlayerView(); },
          15000);
  if (!player || !player->effectPlayerView() || !player->sourcePlayerView()) {
    std::fprintf(stderr, "the edit window has no two panes\n");
    window->close();
    return;
  }
  watch.player = player;
  watch.output = player->effectPlayerView();
  watch.source = player->sourcePlayerView();
  if (waitFor([&] { return watch.outputPictureNs >= 0 && watch.sourcePictureNs >= 0; }, 30000))
    fig.openMs = (std::max(watch.outputPictureNs, watch.sourcePictureNs) - requestNs) / 1e6;
  else
    std::fprintf(stderr, "the panes did not both show a picture (output %lld, source %lld)\n",
                 static_cast<long long>(watch.outputPictureNs),
                 static_cast<long long>(watch.sourcePictureNs));

  // The window starts playback a second after the load.
  waitFor([&] { return window->isPlayerInited(); }, 10000);
  std::fprintf(stderr,
               "  open: window found %.1f ms, first output paint %.1f ms, output picture %.1f ms, "
               "source picture %.1f ms, playback started by %.1f ms\n",
               (watch.windowNs - requestNs) / 1e6,
               watch.outputPaints.empty() ? -1.0 : (watch.outputPaints.front() - requestNs) / 1e6,
               (watch.outputPictureNs - requestNs) / 1e6, (watch.sourcePictureNs - requestNs) / 1e6,
               (watch.now() - requestNs) / 1e6);

  // ---- slider moves, paused ----
  player->pause();
  pause(400);
  CustomSlider* slider =
      window->effectViewCtrl() ? window->effectViewCtrl()->brightnessSlider() : nullptr;
  std::vector<double> applies, toFrame;
  const int values[] = {40, -30, 60, -50, 25, -15, 50, 0};
  int previous = item->effect()->nBrightness;
  bool usedPlayer = false;
  for (int v : values) {
    watch.baseline = meanLevel(player->outputImage());
    watch.sign = v > previous ? 1 : -1;
    watch.changedNs = -1;
    watch.armed = true;
    const qint64 at = watch.now();
    if (slider && !usedPlayer) {
      slider->setValue(v);
      if (item->effect()->nBrightness != v) {
        // The tab reacts to the user's moves only: do what it does.
        usedPlayer = true;
        player->setBrightness(v);
      }
    } else {
      player->setBrightness(v);
    }
    const quint64 framesBefore = picturesOf(watch.output);
    qint64 frameNs = -1;
    if (waitFor(
            [&] {
              if (frameNs < 0 && picturesOf(watch.output) > framesBefore) frameNs = watch.now();
              return watch.changedNs >= 0;
            },
            3000)) {
      applies.push_back((watch.changedNs - at) / 1e6);
      if (frameNs >= 0) toFrame.push_back((frameNs - at) / 1e6);
      ++fig.applied;
    } else {
      watch.armed = false;
      ++fig.missed;
    }
    previous = v;
    pause(150);
  }
  if (usedPlayer) std::fprintf(stderr, "  (brightness set through the effect player)\n");
  std::fprintf(stderr, "  slider move to the renderer's next picture: median %.1f ms\n",
               toFrame.empty() ? -1.0 : bench::median(toFrame));
  fig.applyMs = bench::median(applies);
  if (applies.empty()) fig.applyMs = -1;

  // ---- playback with crop, brightness and a text watermark ----
  player->setCropRect(160, 90, 1760, 990);
  player->setBrightness(30);
  player->setWatermarkType(2);
  player->setTextContent(QStringLiteral("Edit bench"));
  player->setTextFontSize(64);
  player->setTextFontColor(QColor(255, 255, 255));
  player->setWatermarkRect(100, 100, 900, 300);
  pause(300);
  player->seekRealPlayTime(0);
  pause(300);
  player->resume();
  if (!player->isPlay()) player->play();
  const quint64 picturesBefore = picturesOf(watch.output);
  const size_t outputPaintsBefore = watch.outputPaints.size();
  const int sourcePaintsBefore = watch.sourcePaints;
  const double before = cpuSeconds(RUSAGE_SELF);
  QElapsedTimer wall;
  wall.start();
  idle(seconds * 1000);
  fig.cpuOurs = cpuSeconds(RUSAGE_SELF) - before;
  const qint64 playedMs = wall.elapsed();
  const quint64 pictures = picturesOf(watch.output) - picturesBefore;
  const int outputPaints = int(watch.outputPaints.size() - outputPaintsBefore);
  const int sourcePaints = watch.sourcePaints - sourcePaintsBefore;
  player->pause();
  std::fprintf(stderr,
               "  preview played %.1f s wall, %.2f s processor: %llu pictures rendered, "
               "%d output and %d source pane paints\n",
               playedMs / 1000.0, fig.cpuOurs, static_cast<unsigned long long>(pictures),
               outputPaints, sourcePaints);

  // The same edits in mpv, as the engine describes them.
  {
    QTemporaryDir tmp;
    const PreviewFilterGraph graph = BuildPreviewFilterGraph(*item, tmp.path());
    if (!graph.error.isEmpty() || graph.graph.isEmpty()) {
      std::fprintf(stderr, "no preview graph for mpv: %s\n", qPrintable(graph.error));
    } else {
      const QSize pane = player->effectPlayerView()->size();
      QProcess mpv;
      mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      const double mpvBefore = cpuSeconds(RUSAGE_CHILDREN);
      mpv.start(QStringLiteral("mpv"),
                {"--no-config", "--vo=x11", "--ao=null", "--really-quiet",
                 QStringLiteral("--length=%1").arg(seconds),
                 QStringLiteral("--geometry=%1x%2").arg(pane.width()).arg(pane.height()),
                 "--vf=" + PreviewGraphMpvFilter(graph.graph), media.video});
      if (!mpv.waitForFinished(seconds * 1000 + 60000)) {
        mpv.kill();
        mpv.waitForFinished();
        std::fprintf(stderr, "mpv did not finish\n");
      } else if (mpv.exitCode() != 0) {
        std::fprintf(stderr, "mpv failed (%d)\n", mpv.exitCode());
      } else {
        fig.cpuMpv = cpuSeconds(RUSAGE_CHILDREN) - mpvBefore;
      }
    }
    for (const QString& f : graph.temporaryFiles) QFile::remove(f);
  }

  // ---- the picture comparison's edits, through the player as the tabs set them ----
  player->setBrightness(0);
  player->setCropRect(240, 60, 1680, 1020);  // 1440x960
  player->rotateRight();
  player->setVideoEffectGUID(EffectPresetGUIDs().value(1));  // sepia
  player->setWatermarkType(1);
  QString why;
  if (!player->setWatermarkImagePath(media.logo, &why))
    std::fprintf(stderr, "watermark picture refused: %s\n", qPrintable(why));
  player->setWatermarkOpacity(80);
  player->setWatermarkRect(60, 80, 420, 260);
  if (!item->loadExternalSubtitle(media.subtitle, QString(), QString(), false))
    std::fprintf(stderr, "the subtitle file was not loaded\n");
  item->setExternalSubtitlePath(media.subtitle);
  item->setUseExternalSubtitle(true);
  player->setExternalSubtitleFontSize(48);
  player->setExternalSubtitleFontColor(QColor(255, 230, 0));
  player->setExternalSubtitleVerticalPositionPercent(0.75f);
  pause(500);
  player->seekRealPlayTime(5.0);
  // The picture at 5 s once the pane has settled on it.
  waitFor([&] { return std::abs(player->realProgressTime() - 5.0) < 0.02; }, 5000);
  pause(1500);
  QImage image = player->outputImage();
  const QRect region = player->getImageDisplayRegion(0);
  if (!image.isNull() && !region.isEmpty() && image.size() == player->effectPlayerView()->size() &&
      region.size() != image.size())
    image = image.copy(region);
  *shown = image;

  window->clickOKBtn();
  if (findWindow()) {
    // Not yet allowed or asked something: close it the hard way.
    pause(1200);
    window->clickOKBtn();
  }
}

// One open in this process; prints its figures.
int runCase(const Media& media, int seconds) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(media.video);
  if (!info || !info->isValid()) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(media.video));
    return 1;
  }
  IM_MediaItemPtr item =
      IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
  if (!item) return 1;
  tagEncodeParamEx p{};
  p.dwFourCC = StringToFourCC(QStringLiteral("MMP4"));
  p.video.dwFourCC = StringToFourCC(QStringLiteral("H264"));
  p.audio.dwFourCC = StringToFourCC(QStringLiteral("AAC "));
  p.video.nResizeStyle = 1;
  item->setEncodeParam(&p);

  Watch watch;
  watch.clock.start();
  qApp->installEventFilter(&watch);
  Figures fig;
  QImage shown;
  const qint64 requestNs = watch.now();
  QTimer::singleShot(0, [&] { drive(watch, requestNs, media, item, seconds, &shown, fig); });
  EditModuleWindows::share().runEffectWindow(EffectWindowController::kEditEffect, {item}, item,
                                             QRect(), false);
  qApp->removeEventFilter(&watch);

  // The conversion of the saved item, and its frame at 5 s.
  if (!shown.isNull()) {
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("converted.mp4"));
    ConversionOptions options;
    options.temporaryFolder = tmp.path();
    const FFmpegJob job = BuildConversionJob(*item, out, options);
    QProcess ff;
    if (!job.error.isEmpty()) {
      std::fprintf(stderr, "no conversion: %s\n", qPrintable(job.error));
    } else {
      ff.start(QStringLiteral("ffmpeg"), job.arguments);
      if (!ff.waitForFinished(600000) || ff.exitCode() != 0)
        std::fprintf(stderr, "the conversion failed: %s\n", ff.readAllStandardError().constData());
    }
    QByteArray png;
    // The written file's frame as a player shows it (see playerFrame).
    if (QFileInfo(out).size() > 0 && playerFrame(out, 5.0, shown.size(), &png)) {
      const QImage written = QImage::fromData(png, "PNG");
      fig.psnrDb = psnr(shown, written);
      if (qEnvironmentVariableIsSet("EDIT_BENCH_KEEP_PICTURES")) {
        shown.save(QDir(cacheFolder()).filePath(QStringLiteral("shown.png")));
        written.save(QDir(cacheFolder()).filePath(QStringLiteral("written.png")));
        QFile::remove(QDir(cacheFolder()).filePath(QStringLiteral("converted.mp4")));
        QFile::copy(out, QDir(cacheFolder()).filePath(QStringLiteral("converted.mp4")));
        QFile args(QDir(cacheFolder()).filePath(QStringLiteral("conversion.txt")));
        if (args.open(QIODevice::WriteOnly | QIODevice::Truncate))
          args.write((job.arguments.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                      BuildPreviewFilterGraph(*item, QString()).graph)
                         .toUtf8());
      }
    }
    for (const QString& f : job.temporaryFiles) QFile::remove(f);
  }

  std::printf("open_ms: %.1f\n", fig.openMs);
  std::printf("apply_ms: %.1f\n", fig.applyMs);
  std::printf("cpu_ours_s: %.3f\n", fig.cpuOurs);
  std::printf("cpu_mpv_s: %.3f\n", fig.cpuMpv);
  if (fig.cpuOurs > 0 && fig.cpuMpv > 0) std::printf("cpu_ratio: %.3f\n", fig.cpuOurs / fig.cpuMpv);
  std::printf("psnr_db: %.2f\n", fig.psnrDb);
  std::fprintf(stderr, "  slider moves shown %d, not shown within 3 s %d\n", fig.applied,
               fig.missed);
  std::fflush(stdout);
  return fig.openMs < 0 ? 1 : 0;
}

QMap<QString, double> runChild(const QString& self, int seconds, bool bt709) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start(self, {"--case", QString::number(seconds), bt709 ? "bt709" : "untagged"});
  QMap<QString, double> values;
  if (!child.waitForFinished(900000)) {
    child.kill();
    child.waitForFinished();
    std::fprintf(stderr, "the run timed out\n");
    return values;
  }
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
  // One open, in a process of its own: --case SECONDS bt709|untagged.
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
    const Media media = makeMedia(cacheFolder(), QByteArray(argv[3]) == "bt709");
    if (media.video.isEmpty()) return 1;
    return runCase(media, std::max(1, QByteArray(argv[2]).toInt()));
  }

  QCoreApplication app(argc, argv);
  int runs = 3;
  int seconds = 10;
  bool clean = false;
  bool bt709 = false;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--runs" && i + 1 < args.size())
      runs = std::max(1, args[++i].toInt());
    else if (args[i] == "--seconds" && i + 1 < args.size())
      seconds = std::max(1, args[++i].toInt());
    else if (args[i] == "--clean")
      clean = true;
    else if (args[i] == "--bt709")
      bt709 = true;
    else {
      std::fprintf(stderr, "usage: edit_bench [--runs N] [--seconds S] [--bt709] [--clean]\n");
      return 2;
    }
  }

  QProcess* xvfb = nullptr;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    xvfb = startXvfb();
    if (!xvfb) {
      std::fprintf(stderr, "no display, and Xvfb could not be started\n");
      return 1;
    }
  }
  const QString folder = cacheFolder();
  QDir().mkpath(folder);
  QElapsedTimer making;
  making.start();
  if (makeMedia(folder, bt709).video.isEmpty()) {
    std::fprintf(stderr, "the bench media could not be made in %s\n", qPrintable(folder));
    return 1;
  }
  std::fprintf(stderr, "media ready in %s (%.1f s)\n", qPrintable(folder),
               making.elapsed() / 1000.0);

  const QString self = QCoreApplication::applicationFilePath();
  QMap<QString, std::vector<double>> values;
  int rc = 0;
  for (int r = 0; r < runs; ++r) {
    std::fprintf(stderr, "run %d:\n", r + 1);
    const QMap<QString, double> v = runChild(self, seconds, bt709);
    std::fprintf(stderr, "  ");
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::fprintf(stderr, " %s=%.2f", qPrintable(it.key()), it.value());
      if (it.value() >= 0) values[it.key()].push_back(it.value());
    }
    std::fprintf(stderr, "\n");
    if (v.value("open_ms", -1) < 0) rc = 1;
  }
  const auto figure = [&](const char* key) {
    return values.contains(key) ? bench::median(values[key]) : -1.0;
  };
  std::printf("edit_open_ms: %.1f\n", figure("open_ms"));
  std::printf("effect_apply_ms: %.1f\n", figure("apply_ms"));
  std::printf("edit_preview_cpu_vs_mpv_ratio: %.2f\n", figure("cpu_ratio"));
  std::printf("preview_vs_output_psnr_db: %.1f\n", figure("psnr_db"));
  std::fflush(stdout);

  if (clean) QDir(folder).removeRecursively();
  if (xvfb) {
    xvfb->terminate();
    xvfb->waitForFinished(3000);
    delete xvfb;
  }
  return rc;
}
