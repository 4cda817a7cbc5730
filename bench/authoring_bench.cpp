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
// A whole DVD (the entry points of MediaDVDController): PAL 16:9, two titles
// of 60 s 1280x720 H.264/AAC, one menu page with their two frames and music,
// createDVDFolder() until dvdControlAllFinish(), against the same steps by
// hand one after the other: the engine's own ffmpeg runs for the two
// preview movies, the two titles and the menu's MPEG-2 (their argument
// lists captured from a first, untimed job), the menu movie as one ffmpeg
// overlay graph, spumux and dvdauthor with the builder's own scripts.
//   author_ms                        the job's wall time (median)
//   author_by_hand_ms                the steps by hand (median)
//   author_2titles_menu_vs_hand_ratio  author_ms / author_by_hand_ms; goal <= 1.10
//
//   authoring_bench [--runs N] [--work DIR]

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "BenchSupport.h"
#include "IM_MediaItem.h"
#include "Loomreel.h"
#include "MediaDVDController.h"
#include "MenuPage.h"
#include "OVMediaLoader.h"
#include "Vododeveda.h"

namespace {

// main() raises runs to at least 3 and fills work; menuFigures() and discFigures() keep their
// sources and outputs in subfolders of work.
struct Options {
  int runs = 3;
  QString work;
};

// True needs an end within timeoutMs, no crash and exit code 0. A program that cannot be started
// counts as a failure too, since waitForFinished() then returns false. Standard output is dropped;
// error output goes to the bench's own.
bool runProgram(const QString& program, const QStringList& args, int timeoutMs = 600000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit &&
         p.exitCode() == 0;
}

// Returns path, or an empty string on failure. A file already at path is taken as it is, so after
// a change to the arguments the old file has to be deleted by hand to get a new one.
QString makeWithFfmpeg(const QString& path, const QStringList& args) {
  if (QFileInfo::exists(path)) return path;
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Written under another name and renamed at the end, so an interrupted run leaves no half-made
  // file that the check above would accept next time.
  const QString tmp = path + QStringLiteral(".part");
  QStringList all{"-y", "-nostdin", "-v", "error"};
  all += args;
  // The muxer has to be named because the name ffmpeg sees ends in ".part". It comes from the
  // suffix of the final name: "clip0.mp4" gives "mp4", while "music.m4a" gives "ipod", ffmpeg's
  // name for the M4A muxer.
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
  // This list and the next three run in parallel: entry i of each belongs to the same preview, and
  // both renderMenu() and ffmpegMenu() walk them with one index.
  QStringList clips;
  QStringList framePictures;
  QList<QRectF> frameRects;  // lower-left origin
  QList<QRectF> videoRects;
  static constexpr int kWidth = 720;
  static constexpr int kHeight = 576;
  static constexpr double kLength = 15.0;
  static constexpr float kFps = 24.0f;
};

// Appends to the page's lists, so page has to come in empty. False means that a source could not
// be made, and the page is then half filled.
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
    // Hue turns of 0, 90, 180 and 270 degrees make the four clips differ, so no side can win by
    // decoding the same pictures again.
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
      // The 10 px pen is centred on the outline: the rectangle from 5 to 295 is painted from 0 to
      // 10 and from 290 to 300, which leaves 280x180 clear. The 186 px high preview therefore
      // reaches 3 px under the border at top and bottom.
      p.drawRect(QRectF(5, 5, 290, 190));
      p.end();
      if (!picture.save(frame)) return false;
    }
    page->framePictures << frame;
    // With the origin at the lower left, clips 0 and 1 form the bottom row. For i = 3 the frame
    // starts at (380, 310) and ends at (680, 510), inside 720x576.
    const QRectF frameRect(40 + 340 * (i % 2), 50 + 260 * (i / 2), 300, 200);
    page->frameRects << frameRect;
    // topLeft() is simply (x, y) here, which in these coordinates is the lower left corner. For i
    // = 3 the preview starts at (390, 317).
    page->videoRects << QRectF(frameRect.topLeft() + QPointF(10, 7), QSizeF(280, 186));
  }
  // 20 s of music for a page of 15 s, so the sound does not run out before the picture.
  page->music =
      makeWithFfmpeg(dir + QStringLiteral("/music.m4a"),
                     {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=20",
                      "-ac", "2", "-c:a", "aac", "-b:a", "128k"});
  return !page->music.isEmpty();
}

// Lets the calling thread sleep until the renderer reports its end. It serves for one run, as
// done_ is not set back. wait() runs no Qt event loop, so the report has to come from another
// thread or from inside start().
class FinishWaiter : public LoomreelDelegate {
 public:
  void videoCreatorDidFinish(Loomreel*) override {
    std::lock_guard<std::mutex> l(lock_);
    done_ = true;
    // Notified with the lock still held: the waiter lives on renderMenu()'s stack, and wait()
    // cannot return and let it go while this call is using changed_.
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> l(lock_);
    // The predicate covers an end reported before the wait began as well as wake-ups without a
    // cause.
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
  // Started before the renderer is created, so setting it up counts as well as the rendering. The
  // removal of the old output does not.
  QElapsedTimer timer;
  timer.start();
  auto renderer = Loomreel::initWithBackGroundImage(page.background, MenuPage::kLength);
  if (!renderer) return -1;
  renderer->setBackgroundAudio(withMusic ? page.music : QString(), {});
  for (int i = 0; i < page.clips.size(); ++i) {
    // Each clip goes in before its frame picture, the order in which ffmpegMenu() overlays them.
    renderer->addVideoElement(page.clips[i], page.videoRects[i], 1.0f, 0.0);
    renderer->addImageElement(page.framePictures[i], page.frameRects[i], 1.0f, 0.0);
  }
  renderer->setFramerate(MenuPage::kFps);
  renderer->setOutputPath(output);
  FinishWaiter waiter;
  // Set before start(), so that even a very quick end finds the waiter.
  renderer->setDelegate(&waiter);
  renderer->start();
  waiter.wait();
  // Read before the result is checked, so the check is not part of the figure.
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
  // The order of inputs fixes the numbers used in the graph: 0 is the background, 1 to 4 the
  // clips, 5 to 8 the frame pictures and 9 the music. The background is a still, repeated at 24
  // frames per second by -loop.
  QStringList args{"-y", "-nostdin",   "-v", "error", "-loop",
                   "1",  "-framerate", "24", "-i",    page.background};
  // -stream_loop applies to the input that follows it, so it is repeated for each clip; -1 loops
  // the 6 s clip without end.
  for (const QString& clip : page.clips)
    args << "-stream_loop"
         << "-1"
         << "-i" << clip;
  // A picture gives a single frame, which overlay goes on repeating, so no loop option is needed
  // here.
  for (const QString& frame : page.framePictures) args << "-i" << frame;
  args << "-i" << page.music;
  QStringList graph;
  // Label of the picture composed so far. It starts as the background and becomes b1, b2, b3 and
  // b4 as each preview with its frame is laid on.
  QString last = QStringLiteral("0:v");
  // Turns the page's lower-left origin into the upper-left one of ffmpeg's overlay. A frame with y
  // = 50 and height 200 gets 576 - 50 - 200 = 326.
  const auto top = [](const QRectF& r) { return int(MenuPage::kHeight - r.y() - r.height()); };
  for (int i = 0; i < page.clips.size(); ++i) {
    const QRectF v = page.videoRects[i];
    const QRectF f = page.frameRects[i];
    // For i = 0 the three steps read: input 1 scaled to 280x186 as v1; v1 over the background at x
    // = 50, y = 333 as a1; frame picture 5 over a1 at x = 40, y = 326 as b1.
    graph << QStringLiteral("[%1:v]scale=%2:%3[v%1]")
                 .arg(1 + i)
                 .arg(int(v.width()))
                 .arg(int(v.height()));
    graph << QStringLiteral("[%1][v%2]overlay=x=%3:y=%4[a%2]")
                 .arg(last)
                 .arg(1 + i)
                 .arg(int(v.x()))
                 .arg(top(v));
    // The 5 here and the "9:a" below hold for four clips. Another number of clips shifts the
    // inputs, and both have to change with it.
    graph << QStringLiteral("[a%1][%2:v]overlay=x=%3:y=%4[b%1]")
                 .arg(1 + i)
                 .arg(5 + i)
                 .arg(int(f.x()))
                 .arg(top(f));
    last = QStringLiteral("b%1").arg(1 + i);
  }
  graph << QStringLiteral("[%1]format=yuv420p[out]").arg(last);
  // -t 15 is what ends the run, since the background and the clips are looped without end. It has
  // to stay equal to MenuPage::kLength.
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
  // Building the argument list is left out of the time; starting the ffmpeg process is part of it.
  QElapsedTimer timer;
  timer.start();
  if (!runProgram(QStringLiteral("ffmpeg"), args)) {
    std::fprintf(stderr, "the ffmpeg composition failed\n");
    return -1;
  }
  return timer.nsecsElapsed() / 1e6;
}

// Gives up at the first round in which a side fails, so figures are printed only from complete
// sets of runs.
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
    // A failed run is stored as -1. It has to stop the section here, or it would enter the median
    // as a very fast run.
    if (render.back() < 0 || silent.back() < 0 || ffmpeg.back() < 0) return false;
  }
  const double renderMs = bench::median(render);
  const double ffmpegMs = bench::median(ffmpeg);
  // For example, 3000 ms for the 15 s page gives 200 ms per second of menu.
  std::printf("menu_render_ms_per_menu_second: %.1f\n", renderMs / MenuPage::kLength);
  std::printf("menu_render_ms: %.0f\n", renderMs);
  std::printf("menu_render_silent_ms: %.0f\n", bench::median(silent));
  std::printf("menu_ffmpeg_ms: %.0f\n", ffmpegMs);
  std::printf("menu_render_vs_ffmpeg_ratio: %.2f\n", renderMs / ffmpegMs);
  // Puts the menu figures out before the much longer disc section begins.
  std::fflush(stdout);
  return true;
}

// ---- a whole DVD -------------------------------------------------------------

struct DiscSources {
  // The position of a path in this list is its title number. finalName() looks the captured inputs
  // up here, so these must be the very paths given to the loader.
  QStringList clips;  // two titles of 60 s
  QString music, background, frame, button;
  // The same page object goes into each job, and handMenuMovie() reads the places of frames and
  // button back from it.
  MenuPagePtr page;
  IM_MediaItemList items;
};

// Turns the loader's asynchronous report into something makeDiscSources() can wait for. The
// destructor detaches it, because the default loader is shared and outlives this object on the
// stack.
class LoadWaiter : public OVMediaLoaderDelegate {
 public:
  ~LoadWaiter() override { OVMediaLoader::defaultMediaLoader().detachDelegate(this); }
  void mediaLoaderDidEndLoad(const platform::Notification& n) override {
    items = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>();
    loop.quit();
  }
  IM_MediaItemList items;
  QEventLoop loop;
};

// Fills s, which has to come in empty, and leaves the menu page and the loaded items ready for any
// number of jobs. False means a file could not be made or the loader did not return both clips.
bool makeDiscSources(const QString& dir, DiscSources* s) {
  QDir().mkpath(dir);
  for (int i = 0; i < 2; ++i) {
    // The two titles differ in hue (0 and 120 degrees) and tone (440 and 550 Hz); 25 frames per
    // second is the PAL rate.
    const QString clip = makeWithFfmpeg(
        dir + QStringLiteral("/title%1.mp4").arg(i),
        {"-f",
         "lavfi",
         "-i",
         "testsrc2=size=1280x720:rate=25:duration=60",
         "-f",
         "lavfi",
         "-i",
         QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=60").arg(440 + 110 * i),
         "-vf",
         QStringLiteral("hue=h=%1").arg(120 * i),
         "-ac",
         "2",
         "-c:v",
         "libx264",
         "-preset",
         "veryfast",
         "-pix_fmt",
         "yuv420p",
         "-c:a",
         "aac",
         "-shortest"});
    if (clip.isEmpty()) return false;
    s->clips << clip;
  }
  s->music =
      makeWithFfmpeg(dir + QStringLiteral("/music.m4a"),
                     {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=20",
                      "-ac", "2", "-c:a", "aac", "-b:a", "128k"});
  if (s->music.isEmpty()) return false;
  // The pictures are drawn on each start of the program but written only when their file is
  // missing, like the clips.
  const auto save = [](const QImage& image, const QString& path) {
    return QFileInfo::exists(path) || image.save(path);
  };
  QImage back(720, 576, QImage::Format_RGB32);
  back.fill(QColor(30, 50, 110));
  s->background = dir + QStringLiteral("/background.png");
  QImage frame(120, 90, QImage::Format_ARGB32);
  frame.fill(Qt::transparent);
  {
    // The block ends the painter before the picture is saved further down.
    QPainter p(&frame);
    p.setPen(QPen(QColor(220, 180, 60), 6));
    p.drawRect(QRectF(3, 3, 114, 84));
  }
  s->frame = dir + QStringLiteral("/frame.png");
  QImage button(50, 50, QImage::Format_RGB32);
  button.fill(QColor(200, 30, 30));
  s->button = dir + QStringLiteral("/button.png");
  if (!save(back, s->background) || !save(frame, s->frame) || !save(button, s->button))
    return false;
  // The leading :: picks the global MenuPage class; without it the name would mean the bench's own
  // struct above.
  s->page = ::MenuPage::initWithTemplateName(QStringLiteral("grid"), 0);
  s->page->setBkgImagePath(s->background);
  s->page->setBkgMusicPath(s->music);
  for (int i = 0; i < 2; ++i) {
    s->page->addFrameWithItem(QVariant::fromValue(quintptr(i + 1)));
  }
  for (QVariantMap& f : s->page->frames())
    f.insert(QLatin1String(kMenuFrameImageFileKey), s->frame);
  s->page->setMenuPageType(::MenuPage::kPageOnly);
  // btnPlay() is taken as a copy, so the button picture reaches the page only through setBtnPlay()
  // below.
  QVariantMap play = s->page->btnPlay();
  play.insert(QLatin1String(kMenuButtonImageKey), s->button);
  s->page->setBtnPlay(play);
  LoadWaiter loader;
  OVMediaLoader::defaultMediaLoader().loadFiles(s->clips, 0, &loader);
  // Waits in a running event loop, which the loader's end report then quits. quit() acts only on a
  // loop that is already running, so the report has to arrive after this line is reached.
  loader.loop.exec();
  s->items = loader.items;
  return s->items.size() == 2;
}

// Holds authorDisc() in its loop until the job stops or has finished as a whole.
// dvdControlDidFinish() just prints an error and does not end the wait; ok is set by the two calls
// that do.
class JobWaiter : public MediaDVDControlDelegate {
 public:
  void dvdControlDidFinish(MediaDVDController*, const BurnhollowError* error) override {
    if (error)
      std::fprintf(stderr, "authoring failed: %s\n",
                   qPrintable(error->userInfo.value(MediaDVDErrorDescriptionKey).toString()));
  }
  void dvdControlDidStop(MediaDVDController*) override {
    ok = false;
    loop.quit();
  }
  void dvdControlAllFinish(MediaDVDController*) override {
    ok = true;
    loop.quit();
  }
  bool ok = false;
  QEventLoop loop;
};

// The job's wall time in ms, from the preparation to dvdControlAllFinish();
// < 0 when it failed.
double authorDisc(const DiscSources& s, const QString& target) {
  // Cleared before the timer starts, so each job writes a new disc and the clearing costs it
  // nothing. Only the parent folder is made here; the target itself is left to the job.
  QDir(target).removeRecursively();
  QDir().mkpath(QFileInfo(target).absolutePath());
  QElapsedTimer timer;
  timer.start();
  MediaDVDController ctrl;
  JobWaiter waiter;
  ctrl.setDeleate(&waiter);
  QString why;
  // Called inside the timed span, so checking and preparing the parameters count as part of the
  // job.
  if (!ctrl.prepareDVDCreateParam(s.items, {s.page},
                                  {{QStringLiteral("tvType"), 1},
                                   {QStringLiteral("ratioType"), 0},
                                   {QStringLiteral("qualityType"), 1}},
                                  1000, 0, &why)) {
    std::fprintf(stderr, "authoring refused: %s\n", qPrintable(why));
    return -1;
  }
  ctrl.createDVDFolder(target);
  waiter.loop.exec();
  const double ms = timer.nsecsElapsed() / 1e6;
  // waiter is declared after ctrl and so destroyed first. Without this the controller would still
  // point at it while being destroyed itself.
  ctrl.setDeleate(nullptr);
  return waiter.ok ? ms : -1;
}

// One run of a tool as the job made it: its arguments, folder, input and
// output, and the scripts and pictures of its folder.
struct ToolCall {
  QString program;  // "ffmpeg", "spumux", "dvdauthor"
  QStringList args;
  // in and out are what the tool's standard input and output pointed to; saved is the capture
  // folder, with copies of the scripts and pictures made before the tool ran.
  QString cwd, in, out, saved;
};

// Wrappers that note each call and then run the real program.
bool writeWrappers(const QString& dir, const QString& captures) {
  QDir().mkpath(dir);
  QDir().mkpath(captures);
  for (const QString& name :
       {QStringLiteral("ffmpeg"), QStringLiteral("spumux"), QStringLiteral("dvdauthor")}) {
    // Looked up while PATH is still the normal one and written into the script as a full path.
    // Otherwise the wrapper would find and start itself.
    const QString real = QStandardPaths::findExecutable(name);
    if (real.isEmpty()) return false;
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The folder name starts with the time in nanoseconds, which later gives the order of the
    // calls. Arguments are separated by zero bytes, so blanks and line breaks in them survive. $$
    // is the shell's own process, so the links show the job's streams and not those of readlink.
    // exec replaces the shell, so the job sees the tool's own streams and exit code.
    f.write(
        "#!/bin/bash\n"
        "d=\"" +
        QFile::encodeName(captures) + "/$(date +%s%N)-" + name.toUtf8() +
        "\"\n"
        "mkdir -p \"$d\"\n"
        "printf '%s\\0' \"$@\" > \"$d/args\"\n"
        "printf '%s' \"$PWD\" > \"$d/cwd\"\n"
        "readlink /proc/$$/fd/0 > \"$d/stdin\"\n"
        "readlink /proc/$$/fd/1 > \"$d/stdout\"\n"
        "case " +
        name.toUtf8() +
        " in spumux|dvdauthor) cp \"$PWD\"/*.xml \"$PWD\"/*.png \"$d/\" 2>/dev/null;; esac\n"
        "exec \"" +
        QFile::encodeName(real) + "\" \"$@\"\n");
    // Closed before use: Linux refuses to execute a file that is still open for writing, and the
    // script's text has to be on its way out of the buffer.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return true;
}

QList<ToolCall> readCaptures(const QString& captures) {
  QList<ToolCall> calls;
  QDir dir(captures);
  // The names start with nanosecond times of equal length, so sorting by name gives the order in
  // which the tools were started.
  for (const QString& n : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString d = captures + QLatin1Char('/') + n;
    auto read = [&](const char* f) {
      QFile file(d + QLatin1Char('/') + QLatin1String(f));
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ToolCall c;
    // Takes what follows the first dash: "1234-spumux" gives "spumux".
    c.program = n.section(QLatin1Char('-'), 1);
    for (const QByteArray& a : read("args").split('\0')) c.args << QString::fromUtf8(a);
    // Each argument ends with a zero byte, so the split leaves one empty piece after the last:
    // "a", "b" is stored as a\0b\0 and read as "a", "b", "". Dropping just one piece keeps a last
    // argument that was itself empty.
    if (!c.args.isEmpty() && c.args.last().isEmpty()) c.args.removeLast();
    c.cwd = QString::fromUtf8(read("cwd"));
    // trimmed() takes off the line break that readlink adds; cwd was written without one.
    c.in = QString::fromUtf8(read("stdin")).trimmed();
    c.out = QString::fromUtf8(read("stdout")).trimmed();
    c.saved = d;
    calls << c;
  }
  return calls;
}

// The job's steps, to be run by hand in a folder of their own.
struct HandSteps {
  QList<ToolCall> calls;  // in the job's order
  QString work;           // the engine's work folder in the captured run
  QString builder;        // the builder's work folder in the captured run
};

// Runs one whole job with the wrappers in place and turns their notes into steps. That job is
// slowed by the wrappers, so its time is used just to see whether it failed.
bool captureSteps(const DiscSources& s, const QString& dir, HandSteps* steps) {
  QDir(dir).removeRecursively();
  const QString wrappers = dir + QStringLiteral("/bin");
  const QString captures = dir + QStringLiteral("/calls");
  if (!writeWrappers(wrappers, captures)) return false;
  const QByteArray path = qgetenv("PATH");
  // The wrappers' folder goes first, so spumux and dvdauthor started by name are found there;
  // ffmpeg is set by its full path in the next line.
  qputenv("PATH", QFile::encodeName(wrappers) + ':' + path);
  Vododeveda::setFFmpegProgram(wrappers + QStringLiteral("/ffmpeg"));
  const double ms = authorDisc(s, dir + QStringLiteral("/DVD"));
  Vododeveda::setFFmpegProgram(QString());
  // Put back before the result is looked at, so a failed job does not leave the wrappers in PATH.
  qputenv("PATH", path);
  if (ms < 0) return false;
  for (const ToolCall& c : readCaptures(captures)) {
    if (c.program == QLatin1String("ffmpeg")) {
      // The renderer's music merge is part of the menu movie made by hand.
      if (c.args.contains(s.music)) continue;
      // The last argument of an ffmpeg run is its output. The folder of the first one kept is
      // taken as the engine's work folder, and the current folder of the first other tool as the
      // builder's.
      const QString output = c.args.last();
      if (steps->work.isEmpty()) steps->work = QFileInfo(output).absolutePath();
    } else if (steps->builder.isEmpty()) {
      steps->builder = c.cwd;
    }
    steps->calls << c;
  }
  return !steps->work.isEmpty() && !steps->builder.isEmpty();
}

// The name the engine gives a conversion's output: previews "menu0_<k>.mov"
// (frame k shows title k), titles "slide<k>.mpg", the menu "menu0.mpg".
QString finalName(const ToolCall& c, const DiscSources& s) {
  const int at = c.args.indexOf(QStringLiteral("-i"));
  const QString input = at >= 0 ? c.args.value(at + 1) : QString();
  const bool movie = c.args.last().endsWith(QLatin1String(".mov"));
  const int title = int(s.clips.indexOf(input));
  if (title >= 0)
    return movie ? QStringLiteral("menu0_%1.mov").arg(title)
                 : QStringLiteral("slide%1.mpg").arg(title);
  return QStringLiteral("menu0.mpg");
}

// Works on its own copy of the list, so the captured call stays usable for the next round. Paths
// inside a longer argument are exchanged too.
QStringList rewritten(QStringList args, const QString& from, const QString& to) {
  for (QString& a : args) a.replace(from, to);
  return args;
}

// An empty in leaves standard input alone, an empty out drops the output, and an empty cwd keeps
// the bench's folder. The limit is 30 minutes.
bool runTool(const QString& program, const QStringList& args, const QString& cwd, const QString& in,
             const QString& out) {
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.setStandardErrorFile(QProcess::nullDevice());
  if (!in.isEmpty()) p.setStandardInputFile(in);
  p.setStandardOutputFile(out.isEmpty() ? QProcess::nullDevice() : out);
  if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The dvdauthor tools take their video standard from this variable when nothing else names one.
  env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
  p.setProcessEnvironment(env);
  p.start(program, args);
  const bool ok =
      p.waitForFinished(1800000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!ok) std::fprintf(stderr, "by hand: %s failed\n", qPrintable(program));
  return ok;
}

// The menu movie as one ffmpeg graph: the page's picture with its button,
// the two previews scaled into their places, the frame pictures, the music.
bool handMenuMovie(const DiscSources& s, const QString& dir, const QString& output) {
  const QString back = dir + QStringLiteral("/background.png");
  // authorByHand() empties dir before each round, so the picture is drawn anew each time and its
  // cost is part of the time by hand.
  if (!QFileInfo::exists(back)) {
    QImage canvas(720, 576, QImage::Format_RGB32);
    QPainter p(&canvas);
    p.drawImage(QRectF(0, 0, 720, 576), QImage(s.background));
    const QRectF b = s.page->btnPlay().value(QLatin1String(kMenuButtonRectKey)).toRectF();
    p.drawImage(QRectF(b.x(), 576 - b.y() - b.height(), b.width(), b.height()), QImage(s.button));
    p.end();
    if (!canvas.save(back)) return false;
  }
  // Input 0 is the page's picture, 1 and 2 are the previews, 3 is the frame picture and 4 the
  // music.
  QStringList args{"-y", "-nostdin", "-v", "error", "-loop", "1", "-framerate", "24", "-i", back};
  for (int k = 0; k < 2; ++k) args << "-i" << dir + QStringLiteral("/menu0_%1.mov").arg(k);
  args << "-i" << s.frame << "-i" << s.music;
  QStringList graph;
  QString last = QStringLiteral("0:v");
  const auto top = [](const QRectF& r) { return int(576 - r.y() - r.height()); };
  for (int k = 0; k < 2; ++k) {
    const QVariantMap& f = s.page->frames()[k];
    const QRectF v = f.value(QLatin1String(kMenuFrameVideoRectKey)).toRectF();
    const QRectF r = f.value(QLatin1String(kMenuFrameRectKey)).toRectF();
    graph << QStringLiteral("[%1:v]scale=%2:%3[v%1]")
                 .arg(1 + k)
                 .arg(int(v.width()))
                 .arg(int(v.height()));
    graph << QStringLiteral("[%1][v%2]overlay=x=%3:y=%4[a%2]")
                 .arg(last)
                 .arg(1 + k)
                 .arg(int(v.x()))
                 .arg(top(v));
    // Both previews use input 3, as they share one frame picture. That is why the number is fixed
    // here, unlike in ffmpegMenu().
    graph << QStringLiteral("[a%1][3:v]overlay=x=%2:y=%3[b%1]")
                 .arg(1 + k)
                 .arg(int(r.x()))
                 .arg(top(r));
    last = QStringLiteral("b%1").arg(1 + k);
  }
  graph << QStringLiteral("[%1]format=yuv420p[out]").arg(last);
  args << "-filter_complex" << graph.join(';') << "-map"
       << "[out]"
       << "-map"
       << "4:a"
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
  return runTool(QStringLiteral("ffmpeg"), args, QString(), QString(), QString());
}

// The steps by hand, one after the other; ms, < 0 when one failed.
double authorByHand(const DiscSources& s, const HandSteps& steps, const QString& dir) {
  QDir(dir).removeRecursively();
  const QString fw = dir + QStringLiteral("/builder");
  QDir().mkpath(fw);
  QElapsedTimer timer;
  timer.start();
  bool menuMade = false;
  for (const ToolCall& c : steps.calls) {
    if (c.program == QLatin1String("ffmpeg")) {
      const QString name = finalName(c, s);
      // The renderer started no captured run of its own for this movie, so it is made here, just
      // before the first conversion for the menu and once per round.
      if (name == QLatin1String("menu0.mpg") && !menuMade) {
        if (!handMenuMovie(s, dir, dir + QStringLiteral("/menu0.mov"))) return -1;
        menuMade = true;
      }
      // The captured arguments name the old work folder; with the prefix exchanged, inputs and
      // outputs lie in dir.
      const QStringList args = rewritten(c.args, steps.work, dir);
      if (!runTool(QStringLiteral("ffmpeg"), args, QString(), QString(), QString())) return -1;
      // As the engine does: the finished file takes its name.
      if (!QFile::rename(args.last(), dir + QLatin1Char('/') + name)) return -1;
    } else {
      // Puts the scripts and pictures as they were at this call into the new builder folder.
      // Pictures are copied byte for byte; in scripts both old folders are exchanged, or the tools
      // would read and write in the captured run's folders.
      for (const QString& f : QDir(c.saved).entryList({"*.xml", "*.png"}, QDir::Files)) {
        QFile src(c.saved + QLatin1Char('/') + f);
        if (!src.open(QIODevice::ReadOnly)) return -1;
        QByteArray text = src.readAll();
        if (f.endsWith(QLatin1String(".xml")))
          text =
              QString::fromUtf8(text).replace(steps.work, dir).replace(steps.builder, fw).toUtf8();
        QFile dst(fw + QLatin1Char('/') + f);
        if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate) || dst.write(text) != text.size())
          return -1;
      }
      const QString in = QString(c.in).replace(steps.work, dir).replace(steps.builder, fw);
      QString out = QString(c.out).replace(steps.builder, fw);
      if (c.program == QLatin1String("dvdauthor")) out.clear();
      QStringList args = rewritten(c.args, steps.builder, fw);
      // The job's disc folder lies under neither of the exchanged prefixes, so the value after -o
      // is replaced outright. Each dvdauthor call gets the same folder and adds its part to the
      // one disc.
      if (c.program == QLatin1String("dvdauthor")) {
        const int o = args.indexOf(QStringLiteral("-o"));
        if (o < 0) return -1;
        args[o + 1] = dir + QStringLiteral("/DVD");
        QDir().mkpath(args[o + 1]);
      }
      // Of the two tools just spumux is given its standard input, the movie it adds the buttons
      // to. Its output goes to the file noted in the capture, moved to the new folder.
      if (!runTool(c.program, args, fw, c.program == QLatin1String("spumux") ? in : QString(), out))
        return -1;
    }
  }
  // Taken before the files are checked, so the check costs the hand side nothing.
  const double ms = timer.nsecsElapsed() / 1e6;
  // The same disc: its titles and menu are there.
  if (!QFileInfo::exists(dir + QStringLiteral("/DVD/VIDEO_TS/VTS_01_1.VOB")) ||
      !QFileInfo::exists(dir + QStringLiteral("/DVD/VIDEO_TS/VIDEO_TS.VOB"))) {
    std::fprintf(stderr, "by hand: no DVD was made\n");
    return -1;
  }
  return ms;
}

// The capture runs once, ahead of the rounds, and all of them replay the same steps. As in
// menuFigures(), one failed run ends the section without figures.
bool discFigures(const Options& options) {
  DiscSources s;
  std::fprintf(stderr, "disc: generating sources in %s ...\n", qPrintable(options.work));
  if (!makeDiscSources(options.work + QStringLiteral("/disc-src"), &s)) return false;
  HandSteps steps;
  std::fprintf(stderr, "disc: a first job, noting the tools' runs ...\n");
  if (!captureSteps(s, options.work + QStringLiteral("/disc-capture"), &steps)) {
    std::fprintf(stderr, "the first job failed\n");
    return false;
  }
  std::fprintf(stderr, "disc: %d tool runs to do by hand\n", int(steps.calls.size()));
  std::vector<double> ours, hand;
  for (int r = 0; r < options.runs; ++r) {
    const auto job = [&] {
      ours.push_back(authorDisc(s, options.work + QStringLiteral("/disc-ours/DVD")));
    };
    const auto byHand = [&] {
      hand.push_back(authorByHand(s, steps, options.work + QStringLiteral("/disc-hand")));
    };
    // With three rounds the job goes first in rounds 1 and 3, the steps by hand in round 2.
    if (r % 2 == 0) {
      job();
      byHand();
    } else {
      byHand();
      job();
    }
    std::fprintf(stderr, "disc run %d: job %.0f ms, by hand %.0f ms\n", r + 1, ours.back(),
                 hand.back());
    if (ours.back() < 0 || hand.back() < 0) return false;
  }
  const double oursMs = bench::median(ours);
  const double handMs = bench::median(hand);
  std::printf("author_ms: %.0f\n", oursMs);
  std::printf("author_by_hand_ms: %.0f\n", handMs);
  // Below 1 the job beats the steps done one after the other; 1.10 means that it takes a tenth
  // longer.
  std::printf("author_2titles_menu_vs_hand_ratio: %.2f\n", oursMs / handMs);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the QGuiApplication, which picks its platform plugin when it is made.
  // Offscreen lets the bench run without a display; a value set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Options options;
  options.work = QDir::tempPath() + QStringLiteral("/razodev-authoring-bench");
  const QStringList args = app.arguments();
  // Stops one short of the end so that args[i + 1] exists; an option given last without a value is
  // ignored.
  for (int i = 1; i + 1 < args.size(); ++i) {
    // toInt() gives 0 for text that is not a number, so such a value, like "1" or "2", ends up as
    // 3.
    if (args[i] == QLatin1String("--runs")) options.runs = std::max(3, args[i + 1].toInt());
    if (args[i] == QLatin1String("--work")) options.work = args[i + 1];
  }

  bool ok = true;
  // The call stands before "&& ok" so that each section runs even when an earlier one failed; the
  // other way round, a failed menu section would skip the disc.
  ok = menuFigures(options) && ok;
  ok = discFigures(options) && ok;
  return ok ? 0 : 1;
}
