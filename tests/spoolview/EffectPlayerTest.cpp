// The effect player's VR view on a real 360-degree picture: turning,
// zooming, both projections, while paused and while playing, and the
// snapshot of what is shown.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include "IM_EffectPlayer.h"
#include "IM_PlayerCoverView.h"
#include "IM_PlayerTestKit.h"

using namespace playertest;
using testsupport::waitFor;

namespace {

// A 2:1 equirectangular picture, 3 s: the back half (longitudes beyond +-90
// degrees) red; the front half blue above the horizon and lime below.
QString equirectMp4() {
  return testsupport::ffmpegFixture(
      QStringLiteral("spoolview-vr-equirect.mp4"),
      {"-f", "lavfi", "-i",
       "color=c=red:s=640x320:r=25:d=3,drawbox=x=160:y=0:w=320:h=160:color=blue:t=fill,"
       "drawbox=x=160:y=160:w=320:h=160:color=lime:t=fill,format=yuv420p",
       "-c:v", "libx264", "-preset", "ultrafast", "-g", "25"});
}

struct VRStage {
  QWidget host;
  IM_EffectPlayer player;
  Recorder rec;
  explicit VRStage(int mode = 1, int project = 1) {
    host.resize(320, 180);
    host.show();
    player.initWithEffectPlayerRect(QRect(0, 0, 320, 180), &host, true);
    player.setDelegate(&rec);
    IM_MediaItemPtr item = fileItem(equirectMp4());
    if (!item) return;
    // The player takes the item's own VR settings.
    item->setVrModeForPlayer(mode);
    item->setVrProjectForPlayer(project);
    player.setMediaItem(item);
  }
  ~VRStage() { player.setDelegate(nullptr); }
  QWidget* view() { return player.effectPlayerView(); }
  bool started() {
    return waitFor([&] { return rec.has(QStringLiteral("start")); });
  }
};

TEST(EffectPlayer, TurningShowsWhereTheViewerLooks) {
  VRStage s;
  ASSERT_TRUE(s.player.mediaItem());
  EXPECT_EQ(s.player.vrShowMode(), 1);
  EXPECT_EQ(s.player.vrProjectMode(), 1);
  EXPECT_EQ(s.view(), s.player.playerView());
  EXPECT_EQ(s.view()->geometry(), QRect(0, 0, 320, 180));
  s.player.play();
  ASSERT_TRUE(s.started()) << s.rec.trace();
  s.player.pause();

  struct Turn {
    double y, z;  // left/right, up/down (degrees, added)
    char centre;  // 0: not looked at
  };
  const Turn turns[] = {
      {0, 45, 'b'},     // up, ahead
      {180, 0, 'r'},    // behind
      {180, -90, 'g'},  // ahead again, down
      {0, -200, 0},     // down stops at straight down...
      {0, 135, 'b'},    // ...so 135 up is 45 above the horizon
      {-100, 0, 'r'},   // 100 degrees to the side: the back half
  };
  for (const Turn& t : turns) {
    s.player.setVRRotateAngle4xDegree(0, t.y, t.z);
    if (t.centre == 0) continue;
    EXPECT_TRUE(waitForColour(s.view(), t.centre))
        << t.y << "/" << t.z << " shows " << viewColour(s.view());
  }
  EXPECT_TRUE(s.player.isPause());
  EXPECT_EQ(s.rec.offMainThread, 0);
}

TEST(EffectPlayer, TurningWhilePlayingSurvivesLoopsPausesAndSeeks) {
  VRStage s;
  s.player.setRepeatPlayMode(true);
  s.player.play();
  ASSERT_TRUE(s.started()) << s.rec.trace();
  s.player.setVRRotateAngle4xDegree(0, 0, 45);
  EXPECT_TRUE(waitForColour(s.view(), 'b'));
  s.player.setVRRotateAngle4xDegree(0, 180, 0);
  EXPECT_TRUE(waitForColour(s.view(), 'r'));
  EXPECT_TRUE(s.player.isPlay());

  // Over the end of the clip into the next round: still turned. The round's
  // new filter chain is made from the option and turned again once the core
  // has restarted, so its first pictures may show the untouched view (for
  // longer on a loaded machine): the view is looked at a second into the
  // round, when those pictures are long gone.
  double last = -1;
  bool wrapped = false;
  s.rec.onEvent = [&](const Recorder::Event& e) {
    if (e.name != QLatin1String("progress")) return;
    if (e.virt + 1.0 < last) wrapped = true;
    last = e.virt;
  };
  ASSERT_TRUE(waitFor([&] { return wrapped && last >= 1.0; }, 20000)) << s.rec.trace();
  EXPECT_TRUE(waitForColour(s.view(), 'r')) << viewColour(s.view());

  s.player.setVRRotateAngle4xDegree(0, 180, 0);
  EXPECT_TRUE(waitForColour(s.view(), 'b'));
  s.player.pause();
  s.player.seekRealPlayTime(1.0);
  ASSERT_TRUE(waitFor([&] { return std::abs(s.player.realProgressTime() - 1.0) < 0.05; }));
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() > 400; });
  EXPECT_EQ(viewColour(s.view()), 'b');
}

TEST(EffectPlayer, ZoomNarrowsTheViewAndStaysInItsRange) {
  VRStage s;
  s.player.play();
  ASSERT_TRUE(s.started());
  s.player.pause();
  // 50 degrees to the right of ahead, 45 up: at the right edge of the view a
  // wide view reaches the back half, a close one does not.
  s.player.setVRRotateAngle4xDegree(0, 50, 45);
  s.player.setVRShowScale(0.05);
  EXPECT_DOUBLE_EQ(s.player.getVRShowScale(), 0.2);
  EXPECT_TRUE(waitForColour(s.view(), 'b', 0.95, 0.5));
  s.player.setVRShowScale(7);
  EXPECT_DOUBLE_EQ(s.player.getVRShowScale(), 1.2);
  EXPECT_TRUE(waitForColour(s.view(), 'r', 0.95, 0.5));
  EXPECT_EQ(viewColour(s.view()), 'b');
}

TEST(EffectPlayer, TheSourceProjectionShowsThePictureAsLaidOut) {
  VRStage s(1, 0);
  s.player.play();
  ASSERT_TRUE(s.started());
  s.player.pause();
  // 640x320 in 320x180: the whole picture, bars above and below.
  EXPECT_TRUE(waitForColour(s.view(), 'b', 0.5, 0.3));
  EXPECT_EQ(viewColour(s.view(), 0.5, 0.7), 'g');
  EXPECT_EQ(viewColour(s.view(), 0.1, 0.5), 'r');
  EXPECT_EQ(viewColour(s.view(), 0.9, 0.5), 'r');
  EXPECT_EQ(viewColour(s.view(), 0.5, 0.02), 'k');
  // Turning does not move a picture shown as laid out...
  s.player.setVRRotateAngle4xDegree(0, 0, -45);
  s.player.setVRShowScale(0.5);
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() > 300; });
  EXPECT_EQ(viewColour(s.view(), 0.5, 0.3), 'b');
  EXPECT_EQ(viewColour(s.view(), 0.1, 0.5), 'r');
  // ...but the direction is kept for the flat view.
  s.player.setVRProjectMode(1);
  EXPECT_TRUE(waitForColour(s.view(), 'g'));
  EXPECT_EQ(viewColour(s.view(), 0.5, 0.02), 'g');  // no bars
  s.player.setVRProjectMode(0);
  EXPECT_TRUE(waitForColour(s.view(), 'k', 0.5, 0.02));
}

TEST(EffectPlayer, SnapshotHoldsTheTurnedPicture) {
  VRStage s;
  s.player.play();
  ASSERT_TRUE(s.started());
  s.player.pause();
  s.player.setVRRotateAngle4xDegree(0, 0, -45);
  ASSERT_TRUE(waitForColour(s.view(), 'g'));
  QTemporaryDir dir;
  const QString jpg = dir.filePath(QStringLiteral("vr.jpg"));
  ASSERT_TRUE(s.player.snapToFile(jpg, 1));
  const QImage shot(jpg, "JPEG");
  ASSERT_FALSE(shot.isNull());
  EXPECT_NEAR(double(shot.width()) / shot.height(), 16.0 / 9.0,
              0.02);  // the flat view, not the source
  EXPECT_EQ(colourName(shot.pixel(shot.width() / 2, shot.height() / 2)), 'g');
}

}  // namespace

// The editing windows' form: a source pane beside the effect pane, a cover
// over the picture for sound-only items, the picture's region, and quick
// seeks that answer the place asked until an exact one follows.
TEST(EffectPlayer, EditingFormCoverRegionAndQuickSeeks) {
  QWidget effect, source;
  effect.resize(320, 240);
  source.resize(200, 100);
  effect.show();
  source.show();
  IM_EffectPlayer player;
  Recorder rec;
  player.setDelegate(&rec);
  player.initWithEffectPlayerRect(effect.rect(), &effect, source.rect(), &source);
  EXPECT_TRUE(player.trimsPlayMode());
  ASSERT_TRUE(player.sourcePlayerView());
  EXPECT_EQ(player.sourcePlayerView()->parentWidget(), &source);
  IM_PlayerCoverView cover(&effect);
  player.setEffectPlayerCoverView(&cover);
  EXPECT_EQ(cover.player(), &player);

  IM_MediaItemPtr sound = fileItem(testsupport::fixtureWav());
  ASSERT_TRUE(sound);
  player.setMediaItem(sound);
  player.setDecodeVideo(false, true);
  EXPECT_EQ(cover.mediaItem(), sound);
  EXPECT_TRUE(cover.isVisibleTo(&effect));
  EXPECT_TRUE(player.getImageDisplayRegion(0).isEmpty());

  IM_MediaItemPtr video = fileItem(colourSequenceMp4());  // 160x120
  ASSERT_TRUE(video);
  player.setMediaItem(video);
  player.setDecodeVideo(true, true);
  EXPECT_FALSE(cover.isVisibleTo(&effect));
  EXPECT_EQ(player.getImageDisplayRegion(0), QRect(0, 0, 320, 240));
  EXPECT_EQ(player.getImageDisplayRegion(1), QRect(33, 0, 133, 100));

  player.play();
  ASSERT_TRUE(waitFor([&] { return rec.has(QStringLiteral("start")); })) << rec.trace();
  player.pause();
  player.seekVirtualPlayTimeFast(2.6);  // the key picture at 2 s is blue
  EXPECT_DOUBLE_EQ(player.virtualProgressTime(), 2.6);
  EXPECT_TRUE(waitForColour(player.effectPlayerView(), 'b'));
  EXPECT_DOUBLE_EQ(player.virtualProgressTime(), 2.6);
  EXPECT_DOUBLE_EQ(player.realProgressTime(), 2.6);
  player.seekVirtualPlayTime(3.5);
  EXPECT_TRUE(waitForColour(player.effectPlayerView(), 'w'));
  EXPECT_TRUE(waitForColour(player.sourcePlayerView(), 'w'));
  player.setDelegate(nullptr);
  player.setEffectPlayerCoverView(nullptr);
  EXPECT_EQ(cover.player(), nullptr);
}
