// The edit window's two panes on a real clip: the output pane shows the
// edits (through the conversion's own graph) beside the untouched source,
// the replacement sound reports each load exactly once, and trims still
// play only the kept sections.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <climits>

#include "IM_EffectPlayer.h"
#include "IM_PlayerTestKit.h"
#include "SpoolRenderView.h"
#include "SpoolSwRenderer.h"
#include "TrimSection.h"

using namespace playertest;
using testsupport::waitFor;

namespace {

// 3 s, 320x180: the left half grey, the right half blue; a sine for sound.
QString halvesMp4() {
  return testsupport::ffmpegFixture(
      QStringLiteral("spoolview-edit-halves.mp4"),
      {"-f", "lavfi", "-i",
       "color=c=0x808080:s=320x180:r=25:d=3,drawbox=x=160:y=0:w=160:h=180:color=blue:t=fill,format="
       "yuv420p",
       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-c:v", "libx264",
       "-preset", "ultrafast", "-g", "25", "-c:a", "aac", "-shortest"});
}

// Whether the ffmpeg program takes `option` (its long help lists it).
bool ffmpegTakesOption(const char* option) {
  QByteArray help;
  testsupport::runProgram(QStringLiteral("ffmpeg"), {"-hide_banner", "-h", "long"}, &help);
  return help.contains(QByteArray("\n-") + option + ' ') ||
         help.contains(QByteArray("\n-") + option + '[');
}

// The same picture stored on its side: shown turned a quarter
// anticlockwise (blue above grey), as ffmpeg turns it. The display matrix
// comes from the input option -display_rotation where ffmpeg has it (7 and
// later, which no longer turn a "rotate" tag into a matrix), else from that
// tag (ffmpeg 5); both give the same matrix.
QString turnedMp4() {
  const QString halves = halvesMp4();
  if (halves.isEmpty()) return {};
  static const bool displayRotation = ffmpegTakesOption("display_rotation");
  if (displayRotation)
    return testsupport::ffmpegFixture(QStringLiteral("spoolview-edit-turned-matrix.mp4"),
                                      {"-display_rotation", "90", "-i", halves, "-c", "copy"});
  return testsupport::ffmpegFixture(QStringLiteral("spoolview-edit-turned-matrix.mp4"),
                                    {"-i", halves, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
}

QString soundM4a() {
  return testsupport::ffmpegFixture(
      QStringLiteral("spoolview-edit-sound.m4a"),
      {"-f", "lavfi", "-i", "sine=frequency=880:duration=2", "-c:a", "aac"});
}

struct Panes {
  QWidget window;
  QWidget* sourceHost;
  QWidget* outputHost;
  IM_EffectPlayer player;
  Recorder rec;
  IM_MediaItemPtr item;
  explicit Panes(const QString& file) {
    window.resize(420, 160);
    sourceHost = new QWidget(&window);
    outputHost = new QWidget(&window);
    sourceHost->setGeometry(0, 0, 200, 150);
    outputHost->setGeometry(210, 0, 200, 150);
    window.show();
    player.initWithEffectPlayerRect(outputHost->rect(), outputHost, sourceHost->rect(), sourceHost);
    player.setDelegate(&rec);
    item = withMp4Output(fileItem(file));
    if (item) player.setMediaItem(item);
  }
  ~Panes() { player.setDelegate(nullptr); }
  bool startPaused() {
    player.play();
    if (!waitFor([&] { return rec.has(QStringLiteral("start")); })) return false;
    player.pause();
    return waitFor([&] { return !player.outputImage().isNull(); });
  }
  // The colour of the output picture at (fx, fy) of where it is drawn.
  char outputAt(double fx, double fy) {
    const QImage image = player.outputImage();
    const QRect r = player.getImageDisplayRegion(0);
    if (image.isNull() || r.isEmpty()) return 0;
    return colourName(
        image.pixel(r.x() + int(fx * (r.width() - 1)), r.y() + int(fy * (r.height() - 1))));
  }
  // Milliseconds from an edit to the output pane showing it.
  qint64 timed(const std::function<void()>& edit, const std::function<bool()>& shown) {
    QElapsedTimer t;
    t.start();
    edit();
    return waitFor(shown, 10000) ? t.elapsed() : -1;
  }
};

class LoadReports : public IM_EffectPlayerLoadDelegate {
 public:
  QStringList errors;
  int offMainThread = 0;
  void playerDidLoadFile(IM_EffectPlayer*, const QString& error) override {
    if (QThread::currentThread() != qApp->thread()) ++offMainThread;
    errors << error;
  }
};

}  // namespace

TEST(EffectPlayerPanes, TheOutputPaneShowsTheEditsBesideTheSource) {
  Panes s(halvesMp4());
  ASSERT_TRUE(s.item);
  ASSERT_TRUE(s.startPaused()) << s.rec.trace();
  // Both panes show the whole picture at first.
  ASSERT_TRUE(
      waitFor([&] { return s.outputAt(0.25, 0.5) == '?' && s.outputAt(0.75, 0.5) == 'b'; }));
  const QRect whole = s.player.getImageDisplayRegion(0);
  EXPECT_NEAR(double(whole.width()) / whole.height(), 320.0 / 180.0, 0.05);
  EXPECT_EQ(s.player.getImageDisplayRegion(1), whole);

  QList<qint64> times;
  // A crop to the blue half changes the shape and leaves the source alone.
  times << s.timed([&] { s.player.setCropRect(160, 0, 320, 180); },
                   [&] { return s.outputAt(0.1, 0.5) == 'b'; });
  const QRect cropped = s.player.getImageDisplayRegion(0);
  EXPECT_NEAR(double(cropped.width()) / cropped.height(), 160.0 / 180.0, 0.05);
  EXPECT_EQ(s.player.outputPictureSize(), QSize(160, 180));
  EXPECT_EQ(viewColour(s.player.sourcePlayerView(), 0.25, 0.5), '?');
  EXPECT_EQ(viewColour(s.player.effectPlayerView(), 0.5, 0.5), 'b');
  // Brightness on the grey half.
  s.player.setCropRect(0, 0, 160, 180);
  ASSERT_TRUE(waitFor([&] { return s.outputAt(0.5, 0.5) == '?'; }));
  times << s.timed([&] { s.player.setBrightness(100); },
                   [&] { return s.outputAt(0.5, 0.5) == 'w'; });
  // An image watermark at its place: the right bottom quarter of the output.
  QTemporaryDir dir;
  QImage mark(32, 32, QImage::Format_RGB32);
  mark.fill(Qt::yellow);
  ASSERT_TRUE(mark.save(dir.filePath(QStringLiteral("mark.png"))));
  s.player.setBrightness(0);
  s.player.setWatermarkType(1);
  ASSERT_TRUE(s.player.setWatermarkImagePath(dir.filePath(QStringLiteral("mark.png"))));
  times << s.timed([&] { s.player.setWatermarkRect(80, 90, 160, 180); },
                   [&] { return s.outputAt(0.75, 0.75) == 'y'; });
  EXPECT_EQ(s.outputAt(0.25, 0.25), '?');
  EXPECT_EQ(s.outputAt(0.25, 0.75), '?');
  // Watermark frame mode: a thin frame along the watermark's rectangle.
  auto frameShown = [&] {
    const QRect r = s.player.getImageDisplayRegion(0);
    const QImage view = s.player.effectPlayerView()->grab().toImage();
    const int x = r.x() + r.width() * 5 / 8;  // along the top edge, at 90 of 180
    const int top = r.y() + r.height() / 2;
    for (int y = top - 2; y <= top + 2; ++y)
      if (colourName(view.pixel(x, y)) == 'w') return true;
    return false;
  };
  EXPECT_FALSE(frameShown());
  s.player.setWatermarkRectViewMode(1);
  EXPECT_TRUE(frameShown());
  s.player.setWatermarkRectViewMode(0);
  for (qint64 t : times) EXPECT_GE(t, 0);
  std::sort(times.begin(), times.end());
  std::printf("[ times ] edit to output pane (ms): %s\n", qPrintable([&] {
                QStringList l;
                for (qint64 t : times) l << QString::number(t);
                return l.join(QLatin1Char(' '));
              }()));

  // A snapshot is the output picture at the conversion's size.
  const QString snap = dir.filePath(QStringLiteral("snap.png"));
  ASSERT_TRUE(s.player.snapToFile(snap, 2));
  const QImage shot(snap);
  EXPECT_EQ(shot.size(), QSize(160, 180));
  EXPECT_EQ(colourName(shot.pixel(150, 170)), 'y');
  EXPECT_FALSE(s.player.snapToFile(snap, 2));  // never replaced
}

TEST(EffectPlayerPanes, BothPanesShowAPictureStoredOnItsSideUpright) {
  Panes s(turnedMp4());
  ASSERT_TRUE(s.item);
  ASSERT_EQ(s.item->videoInfo()->nRotation % 360, 270);
  ASSERT_TRUE(s.startPaused()) << s.rec.trace();
  EXPECT_EQ(s.player.outputPictureSize(), QSize(180, 320));
  for (int pane : {0, 1}) {
    const QRect r = s.player.getImageDisplayRegion(pane);
    EXPECT_LT(r.width(), r.height()) << pane;
  }
  EXPECT_TRUE(
      waitFor([&] { return s.outputAt(0.5, 0.25) == 'b' && s.outputAt(0.5, 0.75) == '?'; }));
  const QRect src = s.player.getImageDisplayRegion(1);
  QWidget* view = s.player.sourcePlayerView();
  auto sourceAt = [&](double fy) {
    return viewColour(view, (src.x() + src.width() / 2.0) / view->width(),
                      (src.y() + fy * src.height()) / view->height());
  };
  EXPECT_EQ(sourceAt(0.25), 'b');
  EXPECT_EQ(sourceAt(0.75), '?');
}

TEST(EffectPlayerPanes, EveryReplacementSoundLoadEndsWithOneReport) {
  Panes s(halvesMp4());
  ASSERT_TRUE(s.item);
  ASSERT_TRUE(s.startPaused()) << s.rec.trace();
  LoadReports reports;
  s.player.setLoadDelegate(&reports);
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("notes.mp3"));
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("these are words, not sound\n");
  f.close();
  struct Case {
    const char* name;
    QString path;
    bool clearAtOnce;
    bool success;
  };
  const Case cases[] = {
      {"sound", soundM4a(), false, true},
      {"not audio", text, false, false},
      {"missing", dir.filePath(QStringLiteral("gone.mp3")), false, false},
      {"cleared early", soundM4a(), true, false},
  };
  for (const Case& c : cases) {
    reports.errors.clear();
    ASSERT_TRUE(s.player.changedAudioFile(c.path)) << c.name;
    if (c.clearAtOnce) s.player.clearAudioFile();
    EXPECT_TRUE(waitFor([&] { return !reports.errors.isEmpty(); }, 10000)) << c.name;
    // ...and no second one.
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() > 300; }, 1000);
    ASSERT_EQ(reports.errors.size(), 1) << c.name;
    EXPECT_EQ(reports.errors.first().isEmpty(), c.success)
        << c.name << ": " << reports.errors.first().toStdString();
  }
  EXPECT_EQ(reports.offMainThread, 0);
  // A load that outlives its item and its receiver reports nothing after
  // the receiver was cleared.
  reports.errors.clear();
  ASSERT_TRUE(s.player.changedAudioFile(soundM4a()));
  s.player.setLoadDelegate(nullptr);
  s.player.setMediaItem(nullptr);
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() > 300; }, 1000);
  EXPECT_TRUE(reports.errors.isEmpty());
  // A new item before the end of a load ends it with a report.
  s.player.setMediaItem(s.item);
  s.player.setLoadDelegate(&reports);
  ASSERT_TRUE(s.player.changedAudioFile(soundM4a()));
  s.player.setMediaItem(nullptr);
  EXPECT_EQ(reports.errors.size(), 1);
  EXPECT_FALSE(reports.errors.value(0).isEmpty());
}

TEST(EffectPlayerPanes, TrimsPlayOnlyTheKeptSections) {
  Panes s(colourSequenceMp4());
  ASSERT_TRUE(s.item);
  s.item->addTrimSection(TrimSection::initWithStart(0.2, 0.6));  // red
  s.item->addTrimSection(TrimSection::initWithStart(2.2, 0.6));  // blue
  s.player.updateTrimsInfo();
  // An edit: the output pane's frames go through the conversion's graph,
  // on the item's own times and back.
  s.player.setCropRect(40, 30, 120, 90);
  EXPECT_TRUE(s.player.trimsPlayMode());
  EXPECT_NEAR(s.player.virtualLength(), 1.2, 0.05);
  QString seen;
  s.rec.onEvent = [&](const Recorder::Event&) {
    const char c = s.outputAt(0.5, 0.5);
    if (c && c != '?' && !seen.endsWith(QLatin1Char(c))) seen += QLatin1Char(c);
  };
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); }, 20000)) << s.rec.trace();
  EXPECT_FALSE(seen.contains(QLatin1Char('g'))) << seen.toStdString();
  EXPECT_TRUE(seen.contains(QLatin1Char('b'))) << seen.toStdString();
}

// Paint events of the widgets it watches.
class PaintCounter : public QObject {
 public:
  QHash<const QObject*, int> paints;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched];
    return false;
  }
};

TEST(EffectPlayerPanes, PlayingRendersEachPictureOnceAndEachPanePaintsItOnce) {
  // Both panes are parts of one picture the core makes per frame: playing
  // costs one rendering per frame shown and one paint of each pane per
  // rendering, not more.
  Panes s(halvesMp4());  // 25 pictures a second
  ASSERT_TRUE(s.item);
  ASSERT_TRUE(s.startPaused()) << s.rec.trace();
  auto* output = qobject_cast<SpoolRenderView*>(s.player.effectPlayerView());
  QWidget* source = s.player.sourcePlayerView();
  ASSERT_TRUE(output && output->renderer() && source);
  PaintCounter counter;
  output->installEventFilter(&counter);
  source->installEventFilter(&counter);
  const double from = s.player.realProgressTime();
  const quint64 before = output->renderer()->frameCount();
  s.player.resume();
  if (!s.player.isPlay()) s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.player.realProgressTime() >= from + 1.5; }, 30000))
      << s.rec.trace();
  s.player.pause();
  const double played = s.player.realProgressTime() - from;
  const quint64 pictures = output->renderer()->frameCount() - before;
  const int outputPaints = counter.paints.value(output);
  const int sourcePaints = counter.paints.value(source);
  output->removeEventFilter(&counter);
  source->removeEventFilter(&counter);
  std::printf("[ counts ] %.2f s played: %llu pictures, %d output and %d source paints\n", played,
              static_cast<unsigned long long>(pictures), outputPaints, sourcePaints);
  // A loaded machine may drop pictures, never add any: a few beyond the
  // frames of the time played (the core's redraw as playback resumes, the
  // still picture of the pause giving way).
  EXPECT_GT(pictures, 0u);
  EXPECT_LE(double(pictures), played * 25 + 3);
  for (int paints : {outputPaints, sourcePaints}) {
    EXPECT_GT(paints, 0);
    EXPECT_LE(paints, int(pictures) + 3);
  }
}

TEST(EffectPlayerPanes, AHandedItemShowsItsStartInBothPanesWithoutPlaying) {
  // Trimmed to start in the blue second: the picture at the virtual start.
  const IM_MediaItemPtr item = withMp4Output(fileItem(colourSequenceMp4()));
  ASSERT_TRUE(item);
  item->addTrimSection(TrimSection::initWithStart(2.2, 0.6));
  Panes s(QString{});
  s.player.setMediaItem(item);
  s.item = item;
  ASSERT_TRUE(waitFor([&] { return s.outputAt(0.5, 0.5) == 'b'; }, 10000)) << s.rec.trace();
  // The output pane may show its still picture of the place before the core
  // has finished the seek: the source pane waits for the core as long.
  EXPECT_TRUE(
      waitFor([&] { return viewColour(s.player.sourcePlayerView(), 0.5, 0.5) == 'b'; }, 10000));
  // Resting, not playing: no start, and the place stays.
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() > 400; }, 1000);
  EXPECT_TRUE(s.player.isStop());
  EXPECT_FALSE(s.rec.has(QStringLiteral("start"))) << s.rec.trace();
  EXPECT_NEAR(s.player.virtualProgressTime(), 0.0, 0.05);
  // A later play starts from there, with one start report, to the end.
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); }, 20000)) << s.rec.trace();
  EXPECT_EQ(s.rec.count(QStringLiteral("start")), 1) << s.rec.trace();
  EXPECT_EQ(s.rec.names().value(0), QStringLiteral("start")) << s.rec.trace();
  EXPECT_EQ(s.rec.offMainThread, 0);
}

TEST(EffectPlayerPanes, TheOutputPictureIsCentredInItsPaneAtAnySize) {
  Panes s(halvesMp4());  // 320x180, grey left half, blue right half
  ASSERT_TRUE(s.item);
  ASSERT_TRUE(s.startPaused()) << s.rec.trace();
  // {pane size, fills the width}: a pane of the picture's shape within a
  // pixel is filled; others get equal bars on both sides.
  const struct {
    QSize pane;
    bool fillsWidth;
  } cases[] = {{{436, 245}, true}, {{300, 245}, true}, {{436, 200}, false}, {{257, 251}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pane.width());
    s.outputHost->resize(c.pane);
    QWidget* pane = s.player.effectPlayerView();
    ASSERT_TRUE(waitFor([&] {
      const QRect r = s.player.getImageDisplayRegion(0);
      // The region of this pane's size (the panes are drawn again once a
      // resize settles).
      return pane->size() == c.pane && r.right() < c.pane.width() && r.bottom() < c.pane.height() &&
             (r.width() == c.pane.width() || r.height() == c.pane.height());
    }));
    const QRect r = s.player.getImageDisplayRegion(0);
    EXPECT_EQ(r.width() == c.pane.width(), c.fillsWidth) << r.width();
    EXPECT_LE(std::abs(r.left() - (c.pane.width() - 1 - r.right())), 1);
    EXPECT_LE(std::abs(r.top() - (c.pane.height() - 1 - r.bottom())), 1);
    EXPECT_NEAR(double(r.width()) / r.height(), 320.0 / 180.0, 0.02);
    // It is drawn where it is said to be: its first and last columns show
    // the picture's grey and blue.
    ASSERT_TRUE(waitFor(
        [&] {
          const QImage shown = pane->grab().toImage();
          return colourName(shown.pixel(r.left(), r.center().y())) == '?' &&
                 colourName(shown.pixel(r.right(), r.center().y())) == 'b';
        },
        10000));
  }
}

TEST(EffectPlayerPanes, TheTextWatermarkFrameSurroundsTheDrawnText) {
  Panes s(halvesMp4());  // 320x180
  ASSERT_TRUE(s.item);
  s.outputHost->resize(320, 180);
  ASSERT_TRUE(s.startPaused()) << s.rec.trace();
  // The white text's pixels in output pixels, and the frame in the same.
  // The white text's pixels in the output picture (a snapshot of the output
  // pane: the conversion's graph at the output size).
  QTemporaryDir dir;
  int shots = 0;
  auto textBox = [&] {
    const QString path = dir.filePath(QStringLiteral("shot%1.png").arg(++shots));
    const QImage image = s.player.snapToFile(path, 2) ? QImage(path) : QImage();
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (colourName(image.pixel(x, y)) == 'w') {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    return x1 < 0 ? QRectF() : QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  };
  auto frame = [&] {
    const tagRECT f = s.player.rcWatermarkRealRect();
    return QRectF(f.left, f.top, f.right - f.left, f.bottom - f.top);
  };
  auto surrounds = [&](const QRectF& box) {
    const QRectF f = frame();
    return f.adjusted(-2, -2, 2, 2).contains(box) && box.width() > 0.6 * f.width() &&
           box.height() > 0.4 * f.height();
  };
  s.player.setWatermarkType(2);
  s.player.setTextFontColor(Qt::white);
  s.player.setTextContent(QStringLiteral("Mark"));
  s.player.setTextFontSize(40);
  s.player.setWatermarkRect(100, 30, 140, 50);  // a small frame: the font follows its height
  const unsigned dragged = s.item->watermarkEffect()->textItem.uFontSize;
  EXPECT_LT(dragged, 40u);
  QRectF box;
  waitFor([&] { return !(box = textBox()).isEmpty(); }, 5000);
  EXPECT_TRUE(surrounds(box)) << "text " << box.x() << "," << box.y() << " " << box.width() << "x"
                              << box.height();
  // Centred text (the item's default) keeps the centre of the frame.
  EXPECT_NEAR(frame().center().x(), 120, 1);
  EXPECT_NEAR(frame().top(), 30, 1);
  // A bigger size: the frame grows with the text, from the same place.
  s.player.setTextFontSize(60);
  waitFor([&] { return !(box = textBox()).isEmpty(); }, 5000);
  EXPECT_TRUE(surrounds(box) && box.height() > 30)
      << "text " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
  EXPECT_NEAR(frame().center().x(), 120, 1);
  EXPECT_NEAR(frame().top(), 30, 1);
}
