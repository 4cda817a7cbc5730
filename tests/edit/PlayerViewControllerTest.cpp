// The preview player of the editing windows over the real engine: trims
// play mode, seeking from the bars, drags, frame steps, the end of playback,
// previous/next items, snapshots, the cover of sound-only items and items
// of no length.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "../spoolview/IM_PlayerTestKit.h"
#include "EditBackgroundView.h"
#include "IM_EffectPlayer.h"
#include "ImageNamed.h"
#include "MGHoverButton.h"
#include "MusicCoverImageView.h"
#include "PlayerBackgroundView.h"
#include "PlayerProgressView.h"
#include "PlayerViewController.h"
#include "SpoolRenderView.h"
#include "SpoolSwRenderer.h"
#include "TrimSection.h"
#include "UserDefaults.h"

using namespace playertest;
using testsupport::waitFor;

namespace {

// Records what the player tells its owner.
struct Owner : PlayerViewControllerDelegate {
  QList<double> times;
  QList<IM_MediaItemPtr> chosen;
  int starts = 0;
  bool answer = true;
  void playerViewCtrlChangedProgressTime(PlayerViewController*, double seconds) override {
    times << seconds;
  }
  bool playerViewCtrlChangedMediaItem(PlayerViewController*, const IM_MediaItemPtr& item) override {
    chosen << item;
    return answer;
  }
  void playerViewCtrlDidStartPlay(PlayerViewController*) override { ++starts; }
};

// A trim-mode preview, shown offscreen.
struct Stage {
  PlayerViewController ctrl;
  Owner owner;
  explicit Stage(uint32_t optHeight = 40, bool trim = true) {
    ctrl.resize(480, 320);
    ctrl.show();
    ctrl.setDelegate(&owner);
    ctrl.initPlayerWithOptionHeight(optHeight, trim);
  }
  ~Stage() { ctrl.setDelegate(nullptr); }
  IM_EffectPlayer* engine() { return ctrl.effectPlayer(); }
  QWidget* picture() { return engine()->effectPlayerView(); }
  // Loads and plays until the first picture, then pauses.
  bool loadPaused(const IM_MediaItemPtr& item) {
    ctrl.resetMediaItem(item);
    ctrl.playOrPause();
    if (!waitFor([&] { return !ctrl.isLoadingMedia(); })) return false;
    ctrl.playOrPause();
    return ctrl.isPause();
  }
};

// Red, lime, blue, white: one second each; keep the red and the blue second.
IM_MediaItemPtr trimmedColours() {
  IM_MediaItemPtr item = fileItem(colourSequenceMp4());
  if (!item) return nullptr;
  item->addTrimSection(TrimSection::initWithStart(0.0, 1.0));
  item->addTrimSection(TrimSection::initWithStart(2.0, 1.0));
  return item;
}

}  // namespace

TEST(PlayerViewController, PlaysOnlyTheKeptSectionsThenRestsPausedAtTheStart) {
  Stage s;
  IM_MediaItemPtr item = trimmedColours();
  ASSERT_TRUE(item);
  s.ctrl.resetMediaItem(item);
  EXPECT_TRUE(s.ctrl.isLoadingMedia());
  EXPECT_NEAR(s.ctrl.length(), 2.0, 0.01);
  EXPECT_EQ(s.ctrl.progressBar()->length(), 2000);
  EXPECT_EQ(s.ctrl.fullProgressBar()->length(), 2000);
  QString seen;
  s.ctrl.playOrPause();
  const bool ended = waitFor(
      [&] {
        const char c = viewColour(s.picture());
        if (c && (seen.isEmpty() || seen.back() != QLatin1Char(c))) seen += QLatin1Char(c);
        return s.owner.starts > 0 && s.ctrl.isPause();
      },
      20000);
  ASSERT_TRUE(ended) << seen.toStdString();
  EXPECT_FALSE(s.ctrl.isLoadingMedia());
  EXPECT_TRUE(seen.contains(QLatin1Char('r'))) << seen.toStdString();
  EXPECT_TRUE(seen.contains(QLatin1Char('b'))) << seen.toStdString();
  EXPECT_FALSE(seen.contains(QLatin1Char('g'))) << seen.toStdString();
  EXPECT_FALSE(seen.contains(QLatin1Char('w'))) << seen.toStdString();
  ASSERT_FALSE(s.owner.times.isEmpty());
  for (double t : s.owner.times) EXPECT_LE(t, 2.0 + 1e-6);
  // Rests at the start, paused, ready to play again.
  EXPECT_NEAR(s.engine()->virtualProgressTime(), 0.0, 0.05);
  EXPECT_TRUE(waitFor([&] { return viewColour(s.picture()) == 'r'; }));
}

TEST(PlayerViewController, BarSeeksLandOnTheTrimmedTimeLine) {
  Stage s;
  ASSERT_TRUE(s.loadPaused(trimmedColours()));
  // 1.5 s on the kept time line is 2.5 s in the source: blue.
  s.ctrl.customSliderBarChangePosValue(s.ctrl.progressBar(), 1500);
  EXPECT_TRUE(waitForColour(s.picture(), 'b'));
  EXPECT_NEAR(s.engine()->realProgressTime(), 2.5, 0.05);
  // The bars and the owner follow (the engine may then report the time of
  // the picture it shows, within a frame).
  EXPECT_TRUE(waitFor([&] { return std::abs(s.ctrl.progressBar()->pos() - 1500) <= 40; }));
  EXPECT_NEAR(double(s.ctrl.fullProgressBar()->pos()), 1500.0, 40.0);
  ASSERT_FALSE(s.owner.times.isEmpty());
  EXPECT_NEAR(s.owner.times.last(), 1.5, 0.041);
  // Beyond the end: the end (again within the frame the engine shows there;
  // the asked 2000 may be overtaken by that report before anyone looks).
  s.ctrl.customSliderBarChangePosValue(s.ctrl.progressBar(), 99000);
  EXPECT_TRUE(waitFor([&] { return std::abs(s.ctrl.progressBar()->pos() - 2000) <= 40; }))
      << s.ctrl.progressBar()->pos();
  EXPECT_GT(s.engine()->realProgressTime(), 3.0 - 0.05);
  EXPECT_TRUE(s.ctrl.isPause());
}

TEST(PlayerViewController, BarDragPausesPlaybackAndResumesItOnRelease) {
  Stage s;
  ASSERT_TRUE(s.loadPaused(fileItem(colourSequenceMp4())));
  // Started while paused: stays paused.
  s.ctrl.customSliderBarDragStateChanged(s.ctrl.progressBar(), true, 0);
  s.ctrl.customSliderBarChangePosValue(s.ctrl.progressBar(), 1200);
  s.ctrl.customSliderBarDragStateChanged(s.ctrl.progressBar(), false, 1200);
  EXPECT_TRUE(s.ctrl.isPause());
  // Started while playing: paused during the drag, playing after it.
  s.ctrl.playOrPause();
  ASSERT_TRUE(s.ctrl.isPlay());
  s.ctrl.customSliderBarDragStateChanged(s.ctrl.progressBar(), true, 1200);
  EXPECT_TRUE(s.ctrl.isPause());
  s.ctrl.customSliderBarChangePosValue(s.ctrl.progressBar(), 2500);
  EXPECT_TRUE(s.ctrl.isPause());
  s.ctrl.customSliderBarDragStateChanged(s.ctrl.progressBar(), false, 2500);
  EXPECT_TRUE(s.ctrl.isPlay());
  // ...from the place let go at: blue (2..3 s), then white.
  EXPECT_TRUE(waitFor([&] {
    const char c = viewColour(s.picture());
    return c == 'b' || c == 'w';
  }));
  EXPECT_GE(s.engine()->virtualProgressTime(), 2.4);
}

TEST(PlayerViewController, PlayAfterFrameStepsGoesOnFromTheSteppedPicture) {
  Stage s;
  ASSERT_TRUE(s.loadPaused(fileItem(colourSequenceMp4())));
  // The last picture of the red second, then two steps into lime.
  s.ctrl.seek(0.96, false);
  ASSERT_TRUE(waitForColour(s.picture(), 'r'));
  s.ctrl.nextFrame();
  s.ctrl.nextFrame();
  ASSERT_TRUE(waitForColour(s.picture(), 'g'));
  EXPECT_TRUE(s.ctrl.isPause());
  const double stepped = s.engine()->virtualProgressTime();
  EXPECT_GE(stepped, 1.0 - 1e-3);
  s.owner.times.clear();
  s.ctrl.playOrPause();
  EXPECT_TRUE(s.ctrl.isPlay());
  ASSERT_TRUE(waitFor([&] { return s.owner.times.size() >= 3; }));
  for (double t : s.owner.times) EXPECT_GE(t, stepped - 0.041);
  EXPECT_GT(s.owner.times.last(), stepped);
  // Frame steps on an item without pictures do nothing.
  s.ctrl.playOrPause();
  IM_MediaItemPtr sound = fileItem(testsupport::fixtureWav());
  ASSERT_TRUE(sound);
  ASSERT_TRUE(s.loadPaused(sound));
  s.ctrl.nextFrame();
  EXPECT_TRUE(s.ctrl.isPause());
}

// Play pressed before the step's picture shows: the engine has the step
// under way (it pauses again once the stepped picture is there), and
// playback goes on all the same.
TEST(PlayerViewController, PlayRightAfterAFrameStepPlaysOn) {
  Stage s;
  ASSERT_TRUE(s.loadPaused(fileItem(colourSequenceMp4())));
  s.ctrl.seek(1.96, false);  // the last lime picture
  // The bar's own report of the place and the engine's once its picture shows.
  ASSERT_TRUE(waitFor([&] {
    return std::count_if(s.owner.times.cbegin(), s.owner.times.cend(),
                         [](double t) { return std::abs(t - 1.96) < 0.015; }) >= 2;
  }));
  ASSERT_TRUE(waitForColour(s.picture(), 'g'));
  s.owner.times.clear();
  s.ctrl.nextFrame();
  s.ctrl.playOrPause();
  EXPECT_TRUE(s.ctrl.isPlay());
  ASSERT_TRUE(waitFor([&] { return s.engine()->virtualProgressTime() > 2.5; }))
      << s.engine()->virtualProgressTime();
  EXPECT_TRUE(s.ctrl.isPlay());
  ASSERT_TRUE(waitFor([&] { return !s.owner.times.isEmpty() && s.owner.times.last() > 2.5; }));
  for (double t : s.owner.times) EXPECT_GE(t, 1.96 - 0.041);
}

TEST(PlayerViewController, OptionHeightIsTakenOnlyWhenItFitsThePane) {
  struct Case {
    uint32_t asked;
    uint32_t kept;
  };
  for (const Case c : {Case{0, 40}, Case{30, 30}, Case{319, 319}, Case{320, 40}, Case{5000, 40}}) {
    Stage s(c.asked);
    EXPECT_EQ(s.ctrl.optHeight(), c.kept) << c.asked;
    EXPECT_EQ(s.ctrl.effect2PlayerView()->height(), 320 - int(c.kept)) << c.asked;
  }
  // Once only: a second set-up changes nothing.
  Stage s(30);
  IM_EffectPlayer* engine = s.engine();
  s.ctrl.initPlayerWithOptionHeight(50, false);
  EXPECT_EQ(s.ctrl.optHeight(), 30u);
  EXPECT_TRUE(s.ctrl.isTrim());
  EXPECT_EQ(s.engine(), engine);
}

TEST(PlayerViewController, ModesShowTheirOwnButtons) {
  Stage trim(40, true);
  using B = PlayerViewController::Button;
  EXPECT_FALSE(trim.ctrl.button(B::Back)->isVisibleTo(&trim.ctrl));
  EXPECT_FALSE(trim.ctrl.button(B::Next)->isVisibleTo(&trim.ctrl));
  EXPECT_FALSE(trim.ctrl.fullScreenButton(B::Back)->isVisibleTo(&trim.ctrl));
  EXPECT_TRUE(trim.ctrl.button(B::BackFrame)->isVisibleTo(trim.ctrl.optionPlayerView()));
  EXPECT_TRUE(trim.ctrl.button(B::NextFrame)->isVisibleTo(trim.ctrl.optionPlayerView()));
  EXPECT_FALSE(trim.engine()->sourcePlayerView());
  Stage edit(30, false);
  EXPECT_TRUE(edit.ctrl.button(B::Back)->isVisibleTo(edit.ctrl.optionPlayerView()));
  EXPECT_TRUE(edit.ctrl.button(B::Next)->isVisibleTo(edit.ctrl.optionPlayerView()));
  EXPECT_FALSE(edit.ctrl.button(B::BackFrame)->isVisibleTo(edit.ctrl.optionPlayerView()));
  ASSERT_TRUE(edit.engine()->sourcePlayerView());
  EXPECT_EQ(edit.engine()->sourcePlayerView()->parentWidget(), edit.ctrl.sourcePlayerView());
  EXPECT_EQ(edit.ctrl.optHeight(), 30u);
  EXPECT_EQ(edit.ctrl.sourcePlayerView()->geometry(), QRect(0, 0, 240, 320));
  EXPECT_EQ(edit.ctrl.effectPlayerView()->geometry(), QRect(240, 0, 240, 320));
  EXPECT_EQ(trim.ctrl.effectPlayerView()->geometry(), QRect(0, 0, 480, 320));
  EXPECT_FALSE(trim.ctrl.sourcePlayerView()->isVisibleTo(&trim.ctrl));
}

TEST(PlayerViewController, TheSameItemAgainLoadsAfresh) {
  Stage s;
  IM_MediaItemPtr item = fileItem(colourSequenceMp4());
  ASSERT_TRUE(s.loadPaused(item));
  EXPECT_EQ(s.owner.starts, 1);
  s.ctrl.resetMediaItem(item);
  EXPECT_TRUE(s.ctrl.isLoadingMedia());
  s.ctrl.playOrPause();
  EXPECT_TRUE(waitFor([&] { return !s.ctrl.isLoadingMedia(); }));
  EXPECT_EQ(s.owner.starts, 2);
}

TEST(PlayerViewController, PreviousAndNextWrapAndWaitForTheLoad) {
  Stage s;
  QList<IM_MediaItemPtr> items;
  for (int i = 0; i < 3; ++i) items << fileItem(testsupport::fixtureMp4());
  ASSERT_TRUE(items[0] && items[1] && items[2]);
  s.ctrl.resetMediaItemArray(items);
  s.ctrl.resetMediaItem(items[0]);
  // Loading: ignored.
  s.ctrl.back();
  s.ctrl.next();
  EXPECT_TRUE(s.owner.chosen.isEmpty());
  s.ctrl.playerDidStartPlay(s.engine());
  ASSERT_FALSE(s.ctrl.isLoadingMedia());
  s.ctrl.back();
  ASSERT_EQ(s.owner.chosen.size(), 1);
  EXPECT_EQ(s.owner.chosen[0], items[2]);
  // Taken: the item buttons and bars wait for the chosen item's start.
  EXPECT_FALSE(s.ctrl.progressBar()->isBarEnabled());
  s.ctrl.next();
  ASSERT_EQ(s.owner.chosen.size(), 2);
  EXPECT_EQ(s.owner.chosen[1], items[1]);
  s.ctrl.resetMediaItem(items[2]);
  s.ctrl.playerDidStartPlay(s.engine());
  EXPECT_TRUE(s.ctrl.progressBar()->isBarEnabled());
  s.ctrl.next();
  ASSERT_EQ(s.owner.chosen.size(), 3);
  EXPECT_EQ(s.owner.chosen[2], items[0]);
  // Refused: nothing is disabled.
  s.ctrl.playerDidStartPlay(s.engine());
  s.owner.answer = false;
  s.ctrl.back();
  EXPECT_EQ(s.owner.chosen.last(), items[1]);
  EXPECT_TRUE(s.ctrl.progressBar()->isBarEnabled());
  // One item, or the current one outside the list.
  s.ctrl.resetMediaItemArray({items[0]});
  s.ctrl.next();
  s.ctrl.back();
  EXPECT_EQ(s.owner.chosen.size(), 4);
  s.ctrl.resetMediaItemArray({items[0], items[1]});
  s.ctrl.back();
  s.ctrl.next();
  EXPECT_EQ(s.owner.chosen.size(), 6);
}

TEST(PlayerViewController, SnapshotsCountUpAndNeverReplaceAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  platform::UserDefaults::standard().setString(dir.path(), QStringLiteral("SnapFolderPath"));
  Stage s;
  IM_MediaItemPtr item = fileItem(colourSequenceMp4());
  ASSERT_TRUE(item);
  item->setDstName(QStringLiteral("holiday.mp4"));
  ASSERT_TRUE(s.loadPaused(item));
  const QString first = s.ctrl.snapshot();
  EXPECT_EQ(first, dir.filePath(QStringLiteral("holiday_00000.jpg")));
  EXPECT_EQ(s.ctrl.snapshot(), dir.filePath(QStringLiteral("holiday_00001.jpg")));
  // A file of the user's under the next name is skipped and kept as it is.
  QFile mine(dir.filePath(QStringLiteral("holiday_00002.jpg")));
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("mine");
  mine.close();
  EXPECT_EQ(s.ctrl.snapshot(), dir.filePath(QStringLiteral("holiday_00003.jpg")));
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), QByteArray("mine"));
  EXPECT_GT(QFileInfo(first).size(), 0);
  // The engine itself refuses to write over an existing file.
  EXPECT_FALSE(s.engine()->snapToFile(mine.fileName(), 1));
  mine.close();
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), QByteArray("mine"));
  platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("SnapFolderPath"));
}

TEST(PlayerViewController, SnapshotFolderFallsBackToPictures) {
  const QString fallback = PlayerViewController::defaultSnapFolder();
  EXPECT_TRUE(fallback.startsWith(QDir::homePath())) << fallback.toStdString();
  auto& defaults = platform::UserDefaults::standard();
  defaults.removeObjectForKey(QStringLiteral("SnapFolderPath"));
  EXPECT_EQ(PlayerViewController::snapFolder(), fallback);
  defaults.setString(QDir::home().filePath(QStringLiteral("no/such/folder")),
                     QStringLiteral("SnapFolderPath"));
  EXPECT_EQ(PlayerViewController::snapFolder(), fallback);
  QTemporaryDir dir;
  defaults.setString(dir.path(), QStringLiteral("SnapFolderPath"));
  EXPECT_EQ(PlayerViewController::snapFolder(), dir.path());
  // Read-only (root may write anywhere, so this needs an ordinary user).
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
  if (::geteuid() != 0) {
    EXPECT_EQ(PlayerViewController::snapFolder(), fallback);
  }
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  defaults.removeObjectForKey(QStringLiteral("SnapFolderPath"));

  // Made on first use, inside Pictures.
  Stage s;
  ASSERT_TRUE(s.loadPaused(fileItem(testsupport::fixtureMp4())));
  const QString path = s.ctrl.snapshot();
  EXPECT_TRUE(path.startsWith(fallback + QLatin1Char('/'))) << path.toStdString();
  EXPECT_TRUE(QFileInfo(path).isFile());
  QFile::remove(path);
}

TEST(PlayerViewController, SoundOnlyItemsShowASizedCover) {
  struct Case {
    QSize picture;
    QSize shown;
  };
  for (const Case c :
       {Case{{200, 200}, {200, 200}}, Case{{400, 300}, {300, 240}}, Case{{100, 100}, {300, 240}},
        Case{{150, 120}, {150, 120}}, Case{{300, 241}, {300, 240}}}) {
    QImage picture(c.picture, QImage::Format_RGB32);
    picture.fill(Qt::red);
    EXPECT_EQ(PlayerViewController::musicCoverImage(picture).size(), c.shown) << c.picture.width();
  }
  const QImage none = PlayerViewController::musicCoverImage(QImage());
  ASSERT_FALSE(none.isNull());
  EXPECT_EQ(none, platform::imageNamed(QStringLiteral("AudioCover")));

  Stage s;
  IM_MediaItemPtr sound = fileItem(testsupport::fixtureMp3());
  ASSERT_TRUE(sound);
  s.ctrl.resetMediaItem(sound);
  MusicCoverImageView* cover = s.ctrl.musicCoverImgView();
  ASSERT_TRUE(cover);
  EXPECT_FALSE(cover->musicCoverImg().isNull());
  EXPECT_EQ(s.engine()->effectPlayerCoverView(), cover);
  EXPECT_TRUE(cover->isVisibleTo(&s.ctrl));
  // An item with pictures clears and hides the cover.
  s.ctrl.resetMediaItem(fileItem(testsupport::fixtureMp4()));
  EXPECT_TRUE(cover->musicCoverImg().isNull());
  EXPECT_FALSE(cover->isVisibleTo(&s.ctrl));
}

TEST(PlayerViewController, ItemsOfNoKnownLengthLoadWithSaneBars) {
  const QString oneFrame =
      testsupport::ffmpegFixture(QStringLiteral("edit-one-frame.mp4"),
                                 {"-f", "lavfi", "-i", "color=c=blue:s=160x120:r=25", "-frames:v",
                                  "1", "-c:v", "libx264", "-preset", "ultrafast"});
  ASSERT_FALSE(oneFrame.isEmpty());
  struct Case {
    const char* name;
    double length;  // < 0: as probed
  };
  for (const Case c :
       {Case{"probed", -1}, Case{"zero", 0}, Case{"unknown", std::nan("")}, Case{"tiny", 0.0004}}) {
    Stage s;
    IM_MediaItemPtr item = fileItem(oneFrame);
    ASSERT_TRUE(item) << c.name;
    if (c.length >= 0 || std::isnan(c.length)) {
      item->setLength(c.length);
    }
    s.ctrl.resetMediaItem(item);
    EXPECT_GE(s.ctrl.progressBar()->length(), 1) << c.name;
    EXPECT_GE(s.ctrl.fullProgressBar()->length(), 1) << c.name;
    EXPECT_TRUE(std::isfinite(s.ctrl.length())) << c.name;
    s.ctrl.playOrPause();
    waitFor([&] { return !s.ctrl.isLoadingMedia() || s.ctrl.isStop(); }, 5000);
    s.ctrl.customSliderBarChangePosValue(s.ctrl.progressBar(), 500);
    s.ctrl.customSliderBarDragStateChanged(s.ctrl.progressBar(), true, 0);
    s.ctrl.customSliderBarDragStateChanged(s.ctrl.progressBar(), false, 0);
    s.ctrl.updateTrimsInfo();
    EXPECT_GE(s.ctrl.progressBar()->length(), 1) << c.name;
    QCoreApplication::processEvents();
    EXPECT_GE(s.ctrl.progressBar()->pos(), 0) << c.name;
    s.ctrl.stopAndClear();
    EXPECT_FALSE(s.ctrl.mediaItem());
  }
}

TEST(PlayerViewController, ControlStripSitsUnderThePicture) {
  Stage s;
  EXPECT_FALSE(s.ctrl.optionPlayerView()->isVisible());
  IM_MediaItemPtr item = fileItem(colourSequenceMp4());  // 160x120: 4:3
  ASSERT_TRUE(s.loadPaused(item));
  // Placed on the first progress report after the load.
  s.ctrl.seek(0.5, false);
  ASSERT_TRUE(waitFor([&] { return s.ctrl.optionPlayerView()->isVisible(); }));
  const QRect region = s.engine()->getImageDisplayRegion(0);
  EXPECT_EQ(region.size(), QSize(373, 280));
  const QRect strip = s.ctrl.optionPlayerView()->geometry();
  EXPECT_EQ(strip.width(), region.width());
  EXPECT_EQ(strip.height(), 40);
  EXPECT_EQ(strip.top(), 280);
  EXPECT_EQ(strip.left(), (480 - region.width()) / 2);
  s.ctrl.setOptionWindowHidden(true);
  EXPECT_FALSE(s.ctrl.optionPlayerView()->isVisible());
  s.ctrl.resetOptionWindowAndTrackRect();
  EXPECT_TRUE(s.ctrl.optionPlayerView()->isVisible());
}

TEST(PlayerViewController, FullScreenPausesOnTheWayOutAndResumes) {
  Stage s;
  EXPECT_TRUE(s.ctrl.effect2PlayerView()->needFullScreenMode());
  ASSERT_TRUE(s.loadPaused(fileItem(colourSequenceMp4())));
  s.ctrl.fullScreen();
  EXPECT_TRUE(s.ctrl.isFullScreen());
  EXPECT_NE(s.ctrl.effect2PlayerView()->window(), s.ctrl.window());
  s.ctrl.playOrPause();
  ASSERT_TRUE(s.ctrl.isPlay());
  s.ctrl.exitFullScreen();
  EXPECT_FALSE(s.ctrl.isFullScreen());
  EXPECT_TRUE(s.ctrl.isPlay());
  EXPECT_EQ(s.ctrl.effect2PlayerView()->parentWidget(), s.ctrl.effectPlayerView());
  EXPECT_EQ(s.ctrl.effect2PlayerView()->geometry(), QRect(0, 0, 480, 280));
  s.ctrl.playOrPause();
  s.ctrl.fullScreen();
  s.ctrl.exitFullScreen();
  EXPECT_TRUE(s.ctrl.isPause());
}

// Scrubbing: each drag step is painted quickly (the nearest key picture),
// the exact picture follows when the drag rests. The figures are
// printed; the benchmark holds the goal.
TEST(PlayerViewController, ScrubStepsPaintQuicklyAndRestOnTheExactPicture) {
  const QString clip = testsupport::ffmpegFixture(
      QStringLiteral("edit-scrub-720p.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=6", "-f", "lavfi", "-i", "sine=d=6", "-c:v",
       "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  ASSERT_FALSE(clip.isEmpty());
  Stage s;
  ASSERT_TRUE(s.loadPaused(fileItem(clip)));
  auto* view = qobject_cast<SpoolRenderView*>(s.picture());
  ASSERT_TRUE(view && view->renderer());
  QList<qint64> steps;
  for (int i = 1; i <= 24; ++i) {
    const quint64 frames = view->renderer()->frameCount();
    QElapsedTimer clock;
    clock.start();
    s.ctrl.seek(i * 0.2, false);
    ASSERT_TRUE(waitFor([&] { return view->renderer()->frameCount() > frames; }, 5000)) << i;
    steps << clock.elapsed();
  }
  // The exact picture follows when the drag rests.
  EXPECT_NEAR(s.engine()->virtualProgressTime(), 4.8, 1e-6);
  QTest::qWait(400);
  EXPECT_NEAR(s.engine()->virtualProgressTime(), 4.8, 0.041);
  std::sort(steps.begin(), steps.end());
  std::printf("scrub step to picture: median %lld ms, max %lld ms\n", steps[steps.size() / 2],
              steps.last());
  // Seeks apart (a click on the bar): exact at once.
  QList<qint64> exact;
  for (int i = 1; i <= 12; ++i) {
    QTest::qWait(150);
    const quint64 frames = view->renderer()->frameCount();
    QElapsedTimer clock;
    clock.start();
    s.ctrl.seek(5.8 - i * 0.37, false);
    ASSERT_TRUE(waitFor([&] { return view->renderer()->frameCount() > frames; }, 5000)) << i;
    exact << clock.elapsed();
  }
  std::sort(exact.begin(), exact.end());
  std::printf("exact seek to picture: median %lld ms, max %lld ms\n", exact[exact.size() / 2],
              exact.last());
}
