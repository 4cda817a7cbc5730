// The media-item player on real files: the kept trim sections played back
// to back, seeks on both time lines, silent and repeat modes, DVD titles and
// chapters, bad files, stop reports and snapshots.

#include "IM_PlayerTestKit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <mutex>

#include "SpoolRenderView.h"
#include "SpoolSwRenderer.h"

using namespace playertest;
using testsupport::waitFor;

namespace {

// The colour sequence with two kept parts: 1.0..1.6 (lime) and 3.0..3.6
// (white); 1.2 s of virtual time.
IM_MediaItemPtr trimmedSequence() {
  IM_MediaItemPtr item = fileItem(colourSequenceMp4());
  if (!item) return nullptr;
  item->addTrimSection(TrimSection::initWithStart(1.0, 0.6));
  item->addTrimSection(TrimSection::initWithStart(3.0, 0.6));
  return item;
}

struct Stage {
  QWidget host;
  IM_Player player;
  Recorder rec;
  Stage() {
    host.resize(160, 120);
    host.show();
    player.createPlayerRect(QRect(0, 0, 160, 120), &host);
    player.setDelegate(&rec);
  }
  ~Stage() { player.setDelegate(nullptr); }
  QWidget* view() { return player.playerView(); }
  // Plays and rests paused once the first picture is there.
  bool playAndPause() {
    player.play();
    if (!waitFor([&] { return rec.has(QStringLiteral("start")); })) return false;
    player.pause();
    return true;
  }
  // Plays the trimmed sequence's parts and rests paused at 3.2 s of the
  // source (the white part) once that picture shows.
  bool restInTheWhitePart(const IM_MediaItemPtr& item) {
    player.setTrimsPlayMode(true);
    player.setMediaItem(item);
    if (!playAndPause()) return false;
    player.seekRealPlayTime(3.2);
    return waitForColour(view(), 'w');
  }
};

// Lets the event loop run for a while (nothing is expected to happen).
void idle(int ms) {
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
}

TEST(IM_Player, PlaysOnlyTheKeptSectionsBackToBack) {
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  EXPECT_TRUE(s.view() && s.view()->parentWidget() == &s.host);
  EXPECT_EQ(s.view()->geometry(), QRect(0, 0, 160, 120));
  s.player.setTrimsPlayMode(true);
  s.player.setMediaItem(item);
  EXPECT_NEAR(s.player.length(), 4.0, 0.1);
  EXPECT_NEAR(s.player.virtualLength(), 1.2, 1e-9);
  EXPECT_TRUE(s.player.isStop());

  QString seen;  // the colours shown, in order
  s.player.play();
  EXPECT_TRUE(s.player.isPlay());
  ASSERT_TRUE(waitFor(
      [&] {
        const char c = viewColour(s.view());
        if (c != 'k' && c != '?' && c != 0 && (seen.isEmpty() || seen.back() != QLatin1Char(c))) seen += QLatin1Char(c);
        return s.rec.has(QStringLiteral("stop"));
      },
      20000))
      << s.rec.trace();
  // Never the red or blue seconds that were cut out.
  EXPECT_EQ(seen, QStringLiteral("gw"));

  const auto& ev = s.rec.events;
  ASSERT_GE(ev.size(), 4) << s.rec.trace();
  EXPECT_EQ(ev.first().name, QStringLiteral("start"));
  EXPECT_EQ(ev.last().name, QStringLiteral("stop"));
  EXPECT_EQ(s.rec.count(QStringLiteral("stop")), 1);
  EXPECT_LE(s.rec.count(QStringLiteral("progress")), 12) << "a few a second, not one a picture";
  double lastVirtual = -1;
  for (const auto& e : ev) {
    if (e.name != QLatin1String("progress")) continue;
    const bool inKept = (e.real >= 1.0 - 0.05 && e.real <= 1.6 + 0.05) || (e.real >= 3.0 - 0.05 && e.real <= 3.6 + 0.05);
    EXPECT_TRUE(inKept) << "real " << e.real;
    EXPECT_GE(e.virt, lastVirtual - 1e-6);
    EXPECT_LE(e.virt, 1.2 + 1e-6);
    lastVirtual = e.virt;
  }
  // The last report is the end of the last part.
  EXPECT_NEAR(ev[ev.size() - 2].virt, 1.2, 0.05);
  EXPECT_NEAR(ev[ev.size() - 2].real, 3.6, 0.05);
  EXPECT_TRUE(s.player.isStop());
  EXPECT_EQ(s.rec.offMainThread, 0);

  // Played again, it starts over at the first kept part.
  s.rec.events.clear();
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("start")); })) << s.rec.trace();
  EXPECT_LT(s.player.realProgressTime(), 1.5);
  EXPECT_GE(s.player.realProgressTime(), 1.0 - 0.05);
}

TEST(IM_Player, SeeksOnTheRealAndTheVirtualTimeLine) {
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  s.player.setTrimsPlayMode(true);
  s.player.setMediaItem(item);
  ASSERT_TRUE(s.playAndPause()) << s.rec.trace();
  ASSERT_TRUE(s.player.isPause());

  struct Case {
    bool real;     // seekRealPlayTime, else seekVirtualPlayTime
    double to;
    double real_;  // expected real time
    double virt;   // expected virtual time
    char colour;
  };
  const Case cases[] = {
      {false, 0.8, 3.2, 0.8, 'w'},
      {true, 1.3, 1.3, 0.3, 'g'},
      {true, 2.0, 3.0, 0.6, 'w'},  // cut out: where playing goes on
      {true, 0.2, 1.0, 0.0, 'g'},  // before the first part
      {false, -4, 1.0, 0.0, 'g'},
  };
  for (const Case& c : cases) {
    const int progressBefore = s.rec.count(QStringLiteral("progress"));
    if (c.real) s.player.seekRealPlayTime(c.to);
    else s.player.seekVirtualPlayTime(c.to);
    // As asked at once, then as decoded.
    EXPECT_NEAR(s.player.realProgressTime(), c.real_, 1e-6) << c.to;
    EXPECT_NEAR(s.player.virtualProgressTime(), c.virt, 1e-6) << c.to;
    ASSERT_TRUE(waitFor([&] { return s.rec.count(QStringLiteral("progress")) > progressBefore; })) << c.to;
    EXPECT_TRUE(waitForColour(s.view(), c.colour)) << c.to << " shows " << viewColour(s.view());
    EXPECT_NEAR(s.player.realProgressTime(), c.real_, 0.05) << c.to;
    EXPECT_TRUE(s.player.isPause());
  }

  // While the caller drags, the position is the one asked for.
  s.player.setSeeking(true);
  s.player.seekVirtualPlayTime(0.9);
  idle(300);
  EXPECT_DOUBLE_EQ(s.player.virtualProgressTime(), 0.9);
  s.player.setSeeking(false);

  // To the very end, paused: it rests on the last picture...
  s.player.seekVirtualPlayTime(99);
  EXPECT_TRUE(waitForColour(s.view(), 'w'));
  idle(300);
  EXPECT_TRUE(s.player.isPause());
  EXPECT_FALSE(s.rec.has(QStringLiteral("stop")));
  // ...and playing on from there is the end.
  s.player.resume();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); })) << s.rec.trace();
  EXPECT_TRUE(s.player.isStop());

  // Stopped at the end, a seek shows its picture without playing on, and
  // play() starts there.
  s.player.seekVirtualPlayTime(0.3);
  EXPECT_TRUE(waitForColour(s.view(), 'g'));
  idle(400);
  EXPECT_TRUE(s.player.isStop());
  EXPECT_NEAR(s.player.virtualProgressTime(), 0.3, 0.05);
  s.rec.events.clear();
  // The start is reported once its picture is there; the core plays on until
  // the report is made, at most for the time since play().
  QElapsedTimer sincePlay;
  double reportedAfter = -1;
  s.rec.onEvent = [&](const Recorder::Event& e) {
    if (e.name == QLatin1String("start") && reportedAfter < 0) reportedAfter = sincePlay.elapsed() / 1000.0;
  };
  sincePlay.start();
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("start")); })) << s.rec.trace();
  s.rec.onEvent = nullptr;
  EXPECT_GE(s.rec.events.first().real, 1.3 - 0.05);
  EXPECT_LE(s.rec.events.first().real, std::min(1.3 + reportedAfter, 1.6) + 0.05) << reportedAfter;
}

TEST(IM_Player, SilentModeRestsOnAPictureWithoutReports) {
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  s.player.setTrimsPlayMode(true);
  s.player.setMediaItem(item);
  // How a preview rests paused at the start after the end of an item.
  s.player.setSilentMode(true);
  s.player.play();
  s.player.pause();
  s.player.setSilentMode(false);
  EXPECT_TRUE(waitForColour(s.view(), 'g'));
  idle(400);
  EXPECT_TRUE(s.player.isPause());
  EXPECT_TRUE(s.rec.events.isEmpty()) << s.rec.trace();

  // Silent all the way to the end: still nothing.
  s.player.setSilentMode(true);
  s.player.resume();
  ASSERT_TRUE(waitFor([&] { return s.player.isStop(); }, 20000));
  idle(300);
  EXPECT_TRUE(s.rec.events.isEmpty()) << s.rec.trace();

  // Heard again: reports as usual.
  s.player.setSilentMode(false);
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); }, 20000)) << s.rec.trace();
  EXPECT_EQ(s.rec.events.first().name, QStringLiteral("start"));
}

TEST(IM_Player, StopReportsOnceAfterTheCallReturns) {
  IM_MediaItemPtr item = fileItem(colourSequenceMp4());
  ASSERT_TRUE(item);
  Stage s;
  s.player.setMediaItem(item);
  EXPECT_NEAR(s.player.virtualLength(), s.player.length(), 1e-9);  // not in trims mode
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("start")); })) << s.rec.trace();
  // The report comes after stop() returned (a receiver may release the
  // player from it), and only once.
  bool stopReturned = false;
  s.rec.onEvent = [&](const Recorder::Event& e) {
    if (e.name == QLatin1String("stop")) {
      EXPECT_TRUE(stopReturned);
    }
  };
  s.player.stop();
  stopReturned = true;
  EXPECT_TRUE(s.player.isStop());
  EXPECT_DOUBLE_EQ(s.player.realProgressTime(), 0.0);
  s.player.stop();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); }));
  idle(300);
  EXPECT_EQ(s.rec.count(QStringLiteral("stop")), 1);

  // Another item in hand while playing: no stop report for the first one;
  // a stop followed at once by play is not reported either.
  s.rec.events.clear();
  s.rec.onEvent = nullptr;
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("start")); }));
  s.player.setMediaItem(fileItem(colourSequenceMp4()));
  EXPECT_TRUE(s.player.isStop());
  s.player.play();
  s.player.stop();
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.count(QStringLiteral("start")) == 2; })) << s.rec.trace();
  idle(200);
  EXPECT_FALSE(s.rec.has(QStringLiteral("stop"))) << s.rec.trace();
  EXPECT_TRUE(s.player.isPlay());
}

TEST(IM_Player, RepeatModePlaysTheKeptPartsAgain) {
  IM_MediaItemPtr item = fileItem(colourSequenceMp4());
  ASSERT_TRUE(item);
  item->addTrimSection(TrimSection::initWithStart(2.2, 0.4));  // blue
  Stage s;
  s.player.setTrimsPlayMode(true);
  s.player.setRepeatPlayMode(true);
  s.player.setMediaItem(item);
  s.player.play();
  // The virtual time goes back to 0 at least once, without a stop.
  bool wrapped = false;
  double last = -1;
  s.rec.onEvent = [&](const Recorder::Event& e) {
    if (e.name != QLatin1String("progress")) return;
    if (e.virt + 0.2 < last) wrapped = true;
    last = e.virt;
  };
  ASSERT_TRUE(waitFor([&] { return wrapped; }, 20000)) << s.rec.trace();
  EXPECT_FALSE(s.rec.has(QStringLiteral("stop")));
  EXPECT_TRUE(s.player.isPlay());
  EXPECT_EQ(viewColour(s.view()), 'b');
  // Repeat off: it ends at the next end.
  s.player.setRepeatPlayMode(false);
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); }, 20000)) << s.rec.trace();
}

TEST(IM_Player, TrimChangesKeepThePlaceInTheSource) {
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  ASSERT_TRUE(s.restInTheWhitePart(item));
  EXPECT_NEAR(s.player.virtualProgressTime(), 0.8, 0.05);

  item->removeTrimSection(item->trimSections().first());
  s.player.updateTrimsInfo();
  EXPECT_NEAR(s.player.virtualLength(), 0.6, 1e-9);
  EXPECT_NEAR(s.player.realProgressTime(), 3.2, 0.05);
  EXPECT_NEAR(s.player.virtualProgressTime(), 0.2, 0.05);
  EXPECT_TRUE(s.player.isPause());
  idle(300);
  EXPECT_EQ(viewColour(s.view()), 'w');
  EXPECT_NEAR(s.player.realProgressTime(), 3.2, 0.05);

  // Trims mode off: the whole item, at the same place.
  s.player.setTrimsPlayMode(false);
  EXPECT_NEAR(s.player.virtualLength(), s.player.length(), 1e-9);
  EXPECT_NEAR(s.player.virtualProgressTime(), 3.2, 0.05);
}

// The trim window seeks right after it hands over new sections, while the
// core is still opening the rebuilt time line: the seek must not be lost.
TEST(IM_Player, ASeekRightAfterATrimChangeIsNotLost) {
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  ASSERT_TRUE(s.restInTheWhitePart(item));

  item->insertTrimSection(TrimSection::initWithStart(2.0, 0.6), 0);  // blue first
  s.player.updateTrimsInfo();
  const int progressBefore = s.rec.count(QStringLiteral("progress"));
  s.player.seekVirtualPlayTime(0.1);
  ASSERT_TRUE(waitForColour(s.view(), 'b')) << viewColour(s.view());
  // Where the seek landed (the core's picture, not quite the place asked) is
  // told as for any seek, so that the views show the picture on show.
  ASSERT_TRUE(waitFor([&] { return s.rec.count(QStringLiteral("progress")) > progressBefore; }))
      << s.rec.trace();
  idle(300);
  EXPECT_EQ(viewColour(s.view()), 'b');
  const auto lastProgress = std::find_if(s.rec.events.crbegin(), s.rec.events.crend(),
                                         [](const Recorder::Event& e) { return e.name == "progress"; });
  EXPECT_DOUBLE_EQ(lastProgress->virt, s.player.virtualProgressTime());
  EXPECT_NEAR(s.player.virtualProgressTime(), 0.1, 0.05);
  EXPECT_NEAR(s.player.realProgressTime(), 2.1, 0.05);
  EXPECT_TRUE(s.player.isPause());
}

// A trim change reloads the rebuilt time line where the player rests: no
// picture of another place (the new time line's first) shows in between,
// and the player tells when it rests again.
TEST(IM_Player, AReloadShowsOnlyThePictureOfItsPlace) {
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  ASSERT_TRUE(s.restInTheWhitePart(item));
  ASSERT_TRUE(waitFor([&] { return s.player.isAtRest(); }));

  auto* view = qobject_cast<SpoolRenderView*>(s.view());
  ASSERT_TRUE(view && view->renderer());
  SpoolSwRenderer* renderer = view->renderer();
  // The colour of every picture drawn from here on, noted on the drawing
  // thread as each is made.
  struct Drawn {
    std::mutex mutex;
    QString colours;
  };
  const auto drawn = std::make_shared<Drawn>();
  QObject::connect(
      renderer, &SpoolSwRenderer::frameReady, renderer,
      [drawn, renderer] {
        const QImage image = renderer->currentImage();
        if (image.isNull()) return;
        std::lock_guard<std::mutex> lock(drawn->mutex);
        drawn->colours += QChar(colourName(image.pixel(image.width() / 2, image.height() / 2)));
      },
      Qt::DirectConnection);

  item->insertTrimSection(TrimSection::initWithStart(2.0, 0.6), 0);  // blue first
  s.player.updateTrimsInfo();
  EXPECT_FALSE(s.player.isAtRest());
  ASSERT_TRUE(waitFor([&] { return s.player.isAtRest(); }));
  EXPECT_EQ(viewColour(s.view()), 'w');
  EXPECT_NEAR(s.player.realProgressTime(), 3.2, 0.05);
  std::lock_guard<std::mutex> lock(drawn->mutex);
  EXPECT_FALSE(drawn->colours.isEmpty());
  EXPECT_EQ(drawn->colours.count(QLatin1Char('w')), drawn->colours.size())
      << "pictures drawn: " << drawn->colours.toStdString();
}

TEST(IM_Player, PlaysDvdTitlesAndChaptersFromTheDvdReader) {
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  IM_MediaItemPtr title = dvdTitleItem(dvd);
  ASSERT_TRUE(title);
  ASSERT_GE(title->numberOfChildren(), 2);
  title->addTrimSection(TrimSection::initWithStart(2.5, 0.8));
  Stage s;
  s.player.setTrimsPlayMode(true);
  s.player.setMediaItem(title);
  EXPECT_NEAR(s.player.virtualLength(), 0.8, 1e-9);
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); }, 20000)) << s.rec.trace();
  EXPECT_EQ(s.rec.events.first().name, QStringLiteral("start"));
  for (const auto& e : s.rec.events)
    if (e.name == QLatin1String("progress")) {
      EXPECT_GE(e.real, 2.5 - 0.05);
      EXPECT_LE(e.real, 3.3 + 0.05);
    }

  // The second chapter (2 s into the title): its own time line from 0.
  IM_MediaItemPtr chapter = title->children().at(1);
  ASSERT_TRUE(chapter->isDVDChapter());
  s.rec.events.clear();
  s.player.setTrimsPlayMode(false);
  s.player.setMediaItem(chapter);
  const double chapterLength = chapter->length();
  EXPECT_NEAR(chapterLength, 2.2, 0.1);  // 2 s into the 4.2 s title
  EXPECT_NEAR(s.player.length(), chapterLength, 1e-9);
  ASSERT_TRUE(s.playAndPause()) << s.rec.trace();
  EXPECT_LT(s.rec.events.first().real, 0.3);
  EXPECT_NE(viewColour(s.view()), 'k');  // a picture
  s.player.seekRealPlayTime(1.5);
  ASSERT_TRUE(waitFor([&] { return s.rec.count(QStringLiteral("progress")) >= 2; })) << s.rec.trace();
  EXPECT_NEAR(s.player.realProgressTime(), 1.5, 0.06);
  s.player.resume();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); }, 20000)) << s.rec.trace();
  EXPECT_NEAR(s.rec.events[s.rec.events.size() - 2].real, chapterLength, 0.1);
}

TEST(IM_Player, ABadFileStopsAndThePlayerStaysUsable) {
  QTemporaryDir dir;
  const QString corrupt = dir.filePath(QStringLiteral("broken.mp4"));
  ASSERT_TRUE(testsupport::writeFile(corrupt, QByteArray(20000, '\x5a')));
  Stage s;
  for (const QString& path : {dir.filePath(QStringLiteral("missing.mp4")), corrupt}) {
    auto bad = std::make_shared<IM_MediaItem>();
    bad->setMediaPath(path);
    bad->setLength(2.0);
    s.rec.events.clear();
    s.player.setMediaItem(bad);
    s.player.play();
    ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); })) << path.toStdString();
    EXPECT_FALSE(s.rec.has(QStringLiteral("start")));
    EXPECT_TRUE(s.player.isStop());
    EXPECT_FALSE(s.player.snapToFile(dir.filePath(QStringLiteral("x.png")), 2));
    // The picture view says why, with the core's words.
    const QString shown = qobject_cast<SpoolRenderView*>(s.view())->message();
    EXPECT_TRUE(shown.startsWith(QLatin1String("This file cannot be played: ")) &&
                shown.size() > 30)
        << shown.toStdString();
  }
  s.rec.events.clear();
  s.player.setMediaItem(fileItem(colourSequenceMp4()));
  EXPECT_TRUE(qobject_cast<SpoolRenderView*>(s.view())->message().isEmpty());
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("start")); })) << s.rec.trace();
  EXPECT_TRUE(waitForColour(s.view(), 'r'));
}

TEST(IM_Player, SnapshotsWriteTheShownPictureAndNeverReplaceAFile) {
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  s.player.setTrimsPlayMode(true);
  s.player.setMediaItem(item);
  QTemporaryDir dir;
  EXPECT_FALSE(s.player.snapToFile(dir.filePath(QStringLiteral("before.png")), 2));  // nothing shown yet
  ASSERT_TRUE(s.playAndPause());
  s.player.seekVirtualPlayTime(0.8);
  ASSERT_TRUE(waitForColour(s.view(), 'w'));

  const QString png = dir.filePath(QStringLiteral("snap.png"));
  ASSERT_TRUE(s.player.snapToFile(png, 2));
  QImage shot(png, "PNG");
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(160, 120));  // the video's own size
  EXPECT_EQ(colourName(shot.pixel(80, 60)), 'w');
  const QString jpg = dir.filePath(QStringLiteral("snap.jpg"));
  ASSERT_TRUE(s.player.snapToFile(jpg, 1));
  EXPECT_FALSE(QImage(jpg, "JPEG").isNull());

  // An existing file stays as it is.
  s.player.seekVirtualPlayTime(0.1);
  ASSERT_TRUE(waitForColour(s.view(), 'g'));
  const QByteArray before = testsupport::readFile(png);
  EXPECT_FALSE(s.player.snapToFile(png, 2));
  EXPECT_EQ(testsupport::readFile(png), before);
  // Unknown formats, folders that are not there: nothing is written.
  EXPECT_FALSE(s.player.snapToFile(dir.filePath(QStringLiteral("snap.bmp")), 3));
  EXPECT_FALSE(s.player.snapToFile(dir.filePath(QStringLiteral("no/such/snap.png")), 2));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
  // No private leftovers in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST(IM_Player, PlaysSoundOnlyWhenPicturesAreNotDecoded) {
  Stage s;
  s.player.setMediaItem(fileItem(colourSequenceMp4()));
  s.player.setDecodeVideo(false, true);
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.count(QStringLiteral("progress")) >= 3; })) << s.rec.trace();
  EXPECT_EQ(s.rec.events.first().name, QStringLiteral("start"));
  EXPECT_EQ(viewColour(s.view()), 'k');
  EXPECT_GT(s.player.realProgressTime(), 0.1);
  EXPECT_FALSE(s.player.snapToFile(QDir::temp().filePath(QStringLiteral("never.png")), 2));
}

}  // namespace

namespace {

TEST(IM_Player, FrameStepsMoveOnePictureAndPause) {
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  s.player.setTrimsPlayMode(true);
  s.player.setMediaItem(item);
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("start")); }));
  s.player.pause();
  s.player.seekVirtualPlayTime(0.52);  // the last lime picture before the seam is 0.56
  ASSERT_TRUE(waitFor([&] { return std::abs(s.player.virtualProgressTime() - 0.52) < 0.01; }));
  s.player.resume();
  // Forward pauses a playing item, then steps one picture (1/25 s).
  const double before = s.player.virtualProgressTime();
  s.player.forward();
  EXPECT_TRUE(s.player.isPause());
  ASSERT_TRUE(waitFor([&] { return s.player.virtualProgressTime() > before + 0.02; }));
  const double stepped = s.player.virtualProgressTime();
  // Over the seam of the two parts, one picture at a time.
  for (int i = 0; i < 3; ++i) {
    const double at = s.player.virtualProgressTime();
    s.player.forward();
    ASSERT_TRUE(waitFor([&] { return s.player.virtualProgressTime() > at + 0.02; })) << i;
  }
  EXPECT_TRUE(waitForColour(s.view(), 'w'));
  EXPECT_GT(s.player.realProgressTime(), 3.0 - 0.01);
  // And back again. A paused player reports the picture a step reaches, so
  // the owner's time fields and play-head follow the arrow keys.
  const double at = s.player.virtualProgressTime();
  const int reports = s.rec.count(QStringLiteral("progress"));
  s.player.backwark();
  ASSERT_TRUE(waitFor([&] { return s.player.virtualProgressTime() < at - 0.02; }));
  ASSERT_TRUE(waitFor([&] {
    return s.rec.count(QStringLiteral("progress")) > reports &&
           s.rec.events.last().virt < at - 0.02;
  })) << s.rec.trace();
  EXPECT_NEAR(at - s.player.virtualProgressTime(), 0.04, 0.015);
  EXPECT_GT(stepped, before);
  EXPECT_TRUE(s.player.isPause());
}

// A step asked while a seek is under way goes from the seek's picture; sent
// at once it would be taken up by that very picture and not move at all.
TEST(IM_Player, StepsAskedDuringASeekGoFromItsPicture) {
  Stage s;
  s.player.setMediaItem(fileItem(colourSequenceMp4()));
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("start")); }));
  s.player.pause();
  s.player.seekVirtualPlayTime(0.96);  // the second last red picture
  s.player.forward();
  s.player.forward();
  EXPECT_DOUBLE_EQ(s.player.virtualProgressTime(), 0.96) << "the seek's place until its picture shows";
  ASSERT_TRUE(waitFor([&] { return std::abs(s.player.virtualProgressTime() - 1.04) < 0.015; }))
      << s.player.virtualProgressTime();
  EXPECT_TRUE(waitForColour(s.view(), 'g'));
  idle(300);
  EXPECT_NEAR(s.player.virtualProgressTime(), 1.04, 0.015) << "two steps, no more";
  EXPECT_TRUE(s.player.isPause());
  s.player.seekVirtualPlayTime(2.0);  // the first blue picture
  s.player.backwark();
  ASSERT_TRUE(waitFor([&] { return std::abs(s.player.virtualProgressTime() - 1.96) < 0.015; }))
      << s.player.virtualProgressTime();
  EXPECT_TRUE(waitForColour(s.view(), 'g'));
  // A new place voids the steps asked before it.
  s.player.seekVirtualPlayTime(3.0);
  s.player.forward();
  s.player.seekVirtualPlayTime(0.2);
  ASSERT_TRUE(waitForColour(s.view(), 'r'));
  idle(300);
  EXPECT_NEAR(s.player.virtualProgressTime(), 0.2, 0.015);
}

// A frame step unpauses the core for one picture and pauses it again. Play
// asked before that picture shows (here in the same turn, so the core
// always has the step under way) plays on all the same.
TEST(IM_Player, PlayRightAfterAFrameStepPlaysOn) {
  Stage s;
  s.player.setMediaItem(fileItem(colourSequenceMp4()));
  ASSERT_TRUE(s.playAndPause());
  s.player.seekVirtualPlayTime(1.96);  // the last lime picture
  ASSERT_TRUE(waitFor([&] {
    return !s.rec.events.isEmpty() && s.rec.events.last().name == QLatin1String("progress") &&
           std::abs(s.rec.events.last().virt - 1.96) < 0.015;
  })) << s.rec.trace();
  ASSERT_TRUE(waitForColour(s.view(), 'g'));
  s.player.forward();
  s.player.resume();
  EXPECT_TRUE(s.player.isPlay());
  ASSERT_TRUE(waitFor([&] { return s.player.virtualProgressTime() > 2.5; }))
      << s.player.virtualProgressTime();
  EXPECT_TRUE(s.player.isPlay());
  EXPECT_TRUE(waitFor([&] {
    const char c = viewColour(s.view());
    return c == 'b' || c == 'w';
  }));

  // Steps asked during a seek and then played over: playback goes on from
  // the seek's picture.
  s.player.pause();
  s.rec.events.clear();
  s.player.seekVirtualPlayTime(0.96);
  s.player.forward();
  s.player.forward();
  s.player.resume();
  EXPECT_TRUE(s.player.isPlay());
  ASSERT_TRUE(waitFor([&] { return s.player.virtualProgressTime() > 1.5; }))
      << s.player.virtualProgressTime();
  EXPECT_TRUE(s.player.isPlay());
  ASSERT_FALSE(s.rec.events.isEmpty());
  for (const Recorder::Event& e : s.rec.events) EXPECT_GE(e.virt, 0.96 - 0.015) << s.rec.trace();
}

TEST(IM_Player, AReceiverMayReleaseThePlayerInAnyReport) {
  for (const char* when : {"start", "progress", "stop"}) {
    QWidget host;
    host.resize(160, 120);
    auto* player = new IM_Player;
    player->createPlayerRect(QRect(0, 0, 160, 120), &host);
    Recorder rec;
    bool released = false;
    rec.onEvent = [&](const Recorder::Event& e) {
      if (!released && e.name == QLatin1String(when)) {
        released = true;
        delete player;
      }
    };
    player->setDelegate(&rec);
    IM_MediaItemPtr item = fileItem(colourSequenceMp4());
    ASSERT_TRUE(item);
    item->addTrimSection(TrimSection::initWithStart(0.5, 0.3));
    player->setTrimsPlayMode(true);
    player->setMediaItem(item);
    player->play();
    ASSERT_TRUE(waitFor([&] { return released; }, 20000)) << when;
    const int after = int(rec.events.size());
    idle(300);
    EXPECT_EQ(rec.events.size(), after) << "no report after the player is gone: " << when;
    EXPECT_EQ(host.findChildren<QWidget*>().size(), 0) << "the picture view goes with the player";
  }
}

TEST(IM_Player, ThePictureViewFollowsItsHost) {
  QWidget host;
  host.resize(400, 300);
  host.show();
  IM_Player player;
  player.createPlayerRect(QRect(10, 20, 380, 250), &host);  // 10 left and right, 20 above, 30 below
  ASSERT_TRUE(player.playerView());
  EXPECT_EQ(player.playerView()->geometry(), QRect(10, 20, 380, 250));
  host.resize(600, 500);
  EXPECT_EQ(player.playerView()->geometry(), QRect(10, 20, 580, 450));
  // Over the whole host: it fills the host.
  QWidget other;
  other.resize(200, 100);
  other.show();
  IM_Player filling;
  filling.createPlayerRect(QRect(0, 0, 200, 100), &other);
  other.resize(320, 240);
  EXPECT_EQ(filling.playerView()->geometry(), QRect(0, 0, 320, 240));
}

}  // namespace

TEST(IM_Player, EveryChangeOfThePlayStateIsSignalledAtOnce) {
  IM_MediaItemPtr item = fileItem(colourSequenceMp4());
  ASSERT_TRUE(item);
  Stage s;
  // What the player answers at each signal.
  QStringList seen;
  bool stopReportedFirst = false;  // at a signal of "stop", the report had come already
  QObject::connect(&s.player, &IM_Player::playStateChanged, [&] {
    if (s.player.isStop()) stopReportedFirst = s.rec.has(QStringLiteral("stop"));
    seen << (s.player.isPlay()    ? QStringLiteral("play")
             : s.player.isPause() ? QStringLiteral("pause")
                                  : QStringLiteral("stop"));
  });
  s.player.setMediaItem(item);
  EXPECT_TRUE(seen.isEmpty()) << "stopped already";
  s.player.play();
  EXPECT_EQ(seen, QStringList{"play"});
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("start")); })) << s.rec.trace();
  s.player.pause();
  s.player.pause();
  s.player.resume();
  EXPECT_EQ(seen, (QStringList{"play", "pause", "play"}));

  // Played to its end the player stops by itself: told at once, before the
  // stop report.
  seen.clear();
  s.rec.events.clear();
  s.player.seekVirtualPlayTime(3.5);
  ASSERT_TRUE(waitFor([&] { return !s.player.isPlay(); }, 10000));
  EXPECT_EQ(seen, QStringList{"stop"});
  EXPECT_FALSE(stopReportedFirst) << "the stop report comes after the change";
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); })) << s.rec.trace();

  // Silent changes are told too (the preview rests on a picture that way).
  seen.clear();
  s.player.setSilentMode(true);
  s.player.play();
  s.player.pause();
  s.player.setSilentMode(false);
  EXPECT_EQ(seen, (QStringList{"play", "pause"}));

  // Paused on the last picture, playing on is the end: no moment of
  // playing is told on the way.
  s.player.seekVirtualPlayTime(s.player.virtualLength());
  ASSERT_TRUE(waitFor(
      [&] { return s.player.virtualProgressTime() > s.player.virtualLength() - 0.1; }, 5000));
  idle(500);
  seen.clear();
  s.player.resume();
  if (s.player.isStop()) {
    EXPECT_EQ(seen, QStringList{"stop"});
  } else {
    // The core had not marked the end yet: it plays on to it.
    EXPECT_EQ(seen, QStringList{"play"});
    ASSERT_TRUE(waitFor([&] { return s.player.isStop(); }, 5000));
    EXPECT_EQ(seen, (QStringList{"play", "stop"}));
  }

  // Another item in hand and stop() while running are changes too.
  s.player.play();
  seen.clear();
  s.player.stop();
  EXPECT_EQ(seen, QStringList{"stop"});
  s.player.play();
  seen.clear();
  s.player.setMediaItem(fileItem(colourSequenceMp4()));
  EXPECT_EQ(seen, QStringList{"stop"});
}
