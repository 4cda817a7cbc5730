// Figures of DVD authoring, one section each:
//
// Menu movie (the renderer Loomreel alone): a 15 s 720x576 menu page at
// 24 fps with four moving previews (1280x720 H.264 clips of 6 s, scaled into
// their places and looped), four frame pictures (PNG with alpha) over them
// and background music.
//   menu_render_ms_per_menu_second  wall time of the renderer (frames, the
//                                   movie file and the music merge) per
//                                   second of menu; goal <= 250
//   menu_render_ms                  the renderer's wall time (median)
//   menu_render_silent_ms           the same menu without music (median)
//   menu_ffmpeg_ms                  the same composition made by the ffmpeg
//                                   program as one filter graph (median)
//   menu_render_vs_ffmpeg_ratio     menu_render_ms / menu_ffmpeg_ms; goal <= 1.5
// The sides run interleaved, --runs times each (at least 3).
//
//   authoring_bench [--runs N] [--work DIR]

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "BenchSupport.h"
#include "Loomreel.h"

namespace {

struct Options {
  int runs = 3;
  QString work;
};

bool runProgram(const QString& program, const QStringList& args, int timeoutMs = 600000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit &&
         p.exitCode() == 0;
}

QString makeWithFfmpeg(const QString& path, const QStringList& args) {
  if (QFileInfo::exists(path)) return path;
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QString tmp = path + QStringLiteral(".part");
  QStringList all{"-y", "-nostdin", "-v", "error"};
  all += args;
  all << "-f" << QFileInfo(path).suffix().replace("m4a", "ipod") << tmp;
  if (!runProgram(QStringLiteral("ffmpeg"), all)) return QString();
  return QFile::rename(tmp, path) ? path : QString();
}

// ---- menu movie --------------------------------------------------------------

// One menu page as the authoring engine lays it out: frames of 300x200 in two
// rows and two columns, each preview at the frame's origin + (10, 7), 280x186.
struct MenuPage {
  QString background;
  QString music;
  QStringList clips;
  QStringList framePictures;
  QList<QRectF> frameRects;  // lower-left origin
  QList<QRectF> videoRects;
  static constexpr int kWidth = 720;
  static constexpr int kHeight = 576;
  static constexpr double kLength = 15.0;
  static constexpr float kFps = 24.0f;
};

bool makeMenuPage(const QString& dir, MenuPage* page) {
  QDir().mkpath(dir);
  page->background = dir + QStringLiteral("/background.png");
  if (!QFileInfo::exists(page->background)) {
    QImage back(MenuPage::kWidth, MenuPage::kHeight, QImage::Format_RGB32);
    QPainter p(&back);
    QLinearGradient g(0, 0, MenuPage::kWidth, MenuPage::kHeight);
    g.setColorAt(0, QColor(20, 30, 90));
    g.setColorAt(1, QColor(120, 20, 60));
    p.fillRect(back.rect(), g);
    p.end();
    if (!back.save(page->background)) return false;
  }
  for (int i = 0; i < 4; ++i) {
    const QString clip =
        makeWithFfmpeg(dir + QStringLiteral("/clip%1.mp4").arg(i),
                       {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=24:duration=6", "-vf",
                        QStringLiteral("hue=h=%1").arg(90 * i), "-c:v", "libx264", "-preset",
                        "veryfast", "-pix_fmt", "yuv420p"});
    if (clip.isEmpty()) return false;
    page->clips << clip;
    // A frame picture: a gold border 10 px wide around a transparent middle.
    const QString frame = dir + QStringLiteral("/frame%1.png").arg(i);
    if (!QFileInfo::exists(frame)) {
      QImage picture(300, 200, QImage::Format_ARGB32);
      picture.fill(Qt::transparent);
      QPainter p(&picture);
      p.setPen(QPen(QColor(220, 180, 60, 230), 10));
      p.drawRect(QRectF(5, 5, 290, 190));
      p.end();
      if (!picture.save(frame)) return false;
    }
    page->framePictures << frame;
    const QRectF frameRect(40 + 340 * (i % 2), 50 + 260 * (i / 2), 300, 200);
    page->frameRects << frameRect;
    page->videoRects << QRectF(frameRect.topLeft() + QPointF(10, 7), QSizeF(280, 186));
  }
  page->music =
      makeWithFfmpeg(dir + QStringLiteral("/music.m4a"),
                     {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=20",
                      "-ac", "2", "-c:a", "aac", "-b:a", "128k"});
  return !page->music.isEmpty();
}

class FinishWaiter : public LoomreelDelegate {
 public:
  void videoCreatorDidFinish(Loomreel*) override {
    std::lock_guard<std::mutex> l(lock_);
    done_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> l(lock_);
    changed_.wait(l, [&] { return done_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool done_ = false;
};

// The renderer's wall time in ms; < 0 when it failed.
double renderMenu(const MenuPage& page, const QString& output, bool withMusic) {
  QFile::remove(output);
  QElapsedTimer timer;
  timer.start();
  auto renderer = Loomreel::initWithBackGroundImage(page.background, MenuPage::kLength);
  if (!renderer) return -1;
  renderer->setBackgroundAudio(withMusic ? page.music : QString(), {});
  for (int i = 0; i < page.clips.size(); ++i) {
    renderer->addVideoElement(page.clips[i], page.videoRects[i], 1.0f, 0.0);
    renderer->addImageElement(page.framePictures[i], page.frameRects[i], 1.0f, 0.0);
  }
  renderer->setFramerate(MenuPage::kFps);
  renderer->setOutputPath(output);
  FinishWaiter waiter;
  renderer->setDelegate(&waiter);
  renderer->start();
  waiter.wait();
  const double ms = timer.nsecsElapsed() / 1e6;
  if (!renderer->succeeded()) {
    std::fprintf(stderr, "the renderer failed: %s\n", qPrintable(renderer->errorText()));
    return -1;
  }
  return ms;
}

// The same page as one ffmpeg filter graph: the background looped, each clip
// looped and scaled into its place, each frame picture over it, the music,
// cut at 15 s; MPEG-4 part 2 at the renderer's quantiser (3) in MOV.
double ffmpegMenu(const MenuPage& page, const QString& output) {
  QFile::remove(output);
  QStringList args{"-y", "-nostdin",   "-v", "error", "-loop",
                   "1",  "-framerate", "24", "-i",    page.background};
  for (const QString& clip : page.clips)
    args << "-stream_loop"
         << "-1"
         << "-i" << clip;
  for (const QString& frame : page.framePictures) args << "-i" << frame;
  args << "-i" << page.music;
  QStringList graph;
  QString last = QStringLiteral("0:v");
  const auto top = [](const QRectF& r) { return int(MenuPage::kHeight - r.y() - r.height()); };
  for (int i = 0; i < page.clips.size(); ++i) {
    const QRectF v = page.videoRects[i];
    const QRectF f = page.frameRects[i];
    graph << QStringLiteral("[%1:v]scale=%2:%3[v%1]")
                 .arg(1 + i)
                 .arg(int(v.width()))
                 .arg(int(v.height()));
    graph << QStringLiteral("[%1][v%2]overlay=x=%3:y=%4[a%2]")
                 .arg(last)
                 .arg(1 + i)
                 .arg(int(v.x()))
                 .arg(top(v));
    graph << QStringLiteral("[a%1][%2:v]overlay=x=%3:y=%4[b%1]")
                 .arg(1 + i)
                 .arg(5 + i)
                 .arg(int(f.x()))
                 .arg(top(f));
    last = QStringLiteral("b%1").arg(1 + i);
  }
  graph << QStringLiteral("[%1]format=yuv420p[out]").arg(last);
  args << "-filter_complex" << graph.join(';') << "-map"
       << "[out]"
       << "-map"
       << "9:a"
       << "-t"
       << "15"
       << "-r"
       << "24"
       << "-c:v"
       << "mpeg4"
       << "-q:v"
       << "3"
       << "-c:a"
       << "aac"
       << "-f"
       << "mov" << output;
  QElapsedTimer timer;
  timer.start();
  if (!runProgram(QStringLiteral("ffmpeg"), args)) {
    std::fprintf(stderr, "the ffmpeg composition failed\n");
    return -1;
  }
  return timer.nsecsElapsed() / 1e6;
}

bool menuFigures(const Options& options) {
  MenuPage page;
  std::fprintf(stderr, "menu: generating sources in %s ...\n", qPrintable(options.work));
  if (!makeMenuPage(options.work + QStringLiteral("/menu-src"), &page)) return false;
  const QString out = options.work + QStringLiteral("/menu-out");
  QDir().mkpath(out);
  std::vector<double> render, silent, ffmpeg;
  for (int r = 0; r < options.runs; ++r) {
    // Alternating which side goes first keeps warm caches from favouring one.
    const auto ours = [&] {
      render.push_back(renderMenu(page, out + QStringLiteral("/menu.mov"), true));
      silent.push_back(renderMenu(page, out + QStringLiteral("/silent.mov"), false));
    };
    const auto theirs = [&] {
      ffmpeg.push_back(ffmpegMenu(page, out + QStringLiteral("/ffmpeg.mov")));
    };
    if (r % 2 == 0) {
      ours();
      theirs();
    } else {
      theirs();
      ours();
    }
    std::fprintf(stderr, "menu run %d: renderer %.0f ms (silent %.0f ms), ffmpeg %.0f ms\n", r + 1,
                 render.back(), silent.back(), ffmpeg.back());
    if (render.back() < 0 || silent.back() < 0 || ffmpeg.back() < 0) return false;
  }
  const double renderMs = bench::median(render);
  const double ffmpegMs = bench::median(ffmpeg);
  std::printf("menu_render_ms_per_menu_second: %.1f\n", renderMs / MenuPage::kLength);
  std::printf("menu_render_ms: %.0f\n", renderMs);
  std::printf("menu_render_silent_ms: %.0f\n", bench::median(silent));
  std::printf("menu_ffmpeg_ms: %.0f\n", ffmpegMs);
  std::printf("menu_render_vs_ffmpeg_ratio: %.2f\n", renderMs / ffmpegMs);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Options options;
  options.work = QDir::tempPath() + QStringLiteral("/razodev-authoring-bench");
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs")) options.runs = std::max(3, args[i + 1].toInt());
    if (args[i] == QLatin1String("--work")) options.work = args[i + 1];
  }

  bool ok = true;
  ok = menuFigures(options) && ok;
  // Further sections (the end-to-end authoring figures) follow here.
  return ok ? 0 : 1;
}
