// The camcorder preview on real clips: play and pause, the 5-second steps
// kept inside the item, previous/next wrapping round the list, the advance
// at the end of an item, and close handing back once.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <cmath>

#include "HoverButton.h"
#include "IM_Player.h"
#include "MTPlaySliderBar.h"
#include "MTPlayerView.h"
#include "MTPlayerViewController.h"
#include "MTPlayerViewControllerDelegate.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

using testsupport::waitFor;

namespace {

// Generous: players under the sanitizers on a loaded machine are slow.
constexpr int kWait = 20000;

QString colourClip(const char* colour) {
  return testsupport::ffmpegFixture(
      QStringLiteral("import-preview-%1.mp4").arg(QLatin1String(colour)),
      {"-f", "lavfi", "-i",
       QStringLiteral("color=c=%1:s=64x48:r=10:d=1.5").arg(QLatin1String(colour)), "-c:v",
       "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// One minute of a tiny moving picture, a key picture every second.
QString minuteClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("import-preview-60s.mp4"),
      {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=60", "-c:v", "libx264", "-preset",
       "ultrafast", "-g", "5", "-pix_fmt", "yuv420p"});
}

struct Hand : MTPlayerViewControllerDelegate {
  int stops = 0;
  void playDidStop() override { ++stops; }
};

void idle(int ms) {
  QElapsedTimer t;
  t.start();
  waitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
}

struct Stage {
  MTPlayerViewController ctrl;
  Hand hand;
  Stage() {
    ctrl.setDelegate(&hand);
    ctrl.view()->show();
  }
  ~Stage() { ctrl.setDelegate(nullptr); }
  IM_Player* player() { return ctrl.player(); }
  // Started: the first picture came and the controls are live.
  bool started(const IM_MediaItemPtr& item) {
    return waitFor(
        [&] {
          return ctrl.currentMediaItem() == item && !ctrl.isLoadingMedia() && player()->isPlay();
        },
        kWait);
  }
};

TEST(MTPlayerViewController, LoadsItemsFromPathsAndRefusesMissingOnes) {
  const QString clip = colourClip("red");
  ASSERT_FALSE(clip.isEmpty());
  const IM_MediaItemPtr item = MTPlayerViewController::loadMediaWithPath(clip);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->hasVideo());
  EXPECT_NEAR(item->length(), 1.5, 0.2);
  EXPECT_FALSE(MTPlayerViewController::loadMediaWithPath(testsupport::homeDir() +
                                                         QStringLiteral("/none.mp4")));
  const QString junk = testsupport::homeDir() + QStringLiteral("/junk.mp4");
  ASSERT_TRUE(testsupport::writeFile(junk, QByteArray(4096, '\x17')));
  EXPECT_FALSE(MTPlayerViewController::loadMediaWithPath(junk));
}

TEST(MTPlayerViewController, PlaysPausesAndStepsInsideTheItem) {
  const IM_MediaItemPtr item = MTPlayerViewController::loadMediaWithPath(minuteClip());
  ASSERT_TRUE(item);
  Stage st;
  st.ctrl.setMediaItems({item});
  st.ctrl.playMediaItem(item);
  EXPECT_TRUE(st.ctrl.isLoadingMedia());
  EXPECT_FALSE(st.ctrl.view()->isLoadingHidden());  // the spinner turns while it opens
  ASSERT_TRUE(st.started(item));
  EXPECT_TRUE(st.ctrl.view()->isLoadingHidden());
  EXPECT_TRUE(st.ctrl.playOrPauseButton()->isEnabled());
  EXPECT_TRUE(st.ctrl.forwardSeekButton()->isEnabled());
  EXPECT_TRUE(st.ctrl.player()->trimsPlayMode());
  EXPECT_NEAR(st.ctrl.playSlider()->maxValue(), 60, 0.5);

  QTest::mouseClick(st.ctrl.playOrPauseButton(), Qt::LeftButton);
  EXPECT_TRUE(st.player()->isPause());
  QTest::mouseClick(st.ctrl.playOrPauseButton(), Qt::LeftButton);
  EXPECT_TRUE(st.player()->isPlay());
  QTest::mouseClick(st.ctrl.playOrPauseButton(), Qt::LeftButton);
  ASSERT_TRUE(st.player()->isPause());

  auto settlesAt = [&](double seconds) {
    return waitFor([&] { return std::abs(st.player()->realProgressTime() - seconds) < 0.35; },
                   kWait);
  };
  // 3 s before the end, forward 5 s stops 1 s before the end.
  st.player()->seekRealPlayTime(57);
  ASSERT_TRUE(settlesAt(57));
  QTest::mouseClick(st.ctrl.forwardSeekButton(), Qt::LeftButton);
  EXPECT_TRUE(settlesAt(59)) << st.player()->realProgressTime();
  EXPECT_TRUE(waitFor([&] { return std::abs(st.ctrl.playSlider()->value() - 59) < 0.5; }, kWait));
  EXPECT_TRUE(waitFor(
      [&] {
        return st.ctrl.playTimeText()->text() == QStringLiteral("00:00:59") ||
               st.ctrl.playTimeText()->text() == QStringLiteral("00:00:58");
      },
      kWait))
      << st.ctrl.playTimeText()->text().toStdString();
  // At 2 s, back 5 s stops at the start.
  st.player()->seekRealPlayTime(2);
  ASSERT_TRUE(settlesAt(2));
  QTest::mouseClick(st.ctrl.prevSeekButton(), Qt::LeftButton);
  EXPECT_TRUE(settlesAt(0)) << st.player()->realProgressTime();
  // And a step in the middle moves by 5 s.
  st.player()->seekRealPlayTime(20);
  ASSERT_TRUE(settlesAt(20));
  st.ctrl.clickForwardFrameBtn();
  EXPECT_TRUE(settlesAt(25)) << st.player()->realProgressTime();
}

TEST(MTPlayerViewController, NextAndPreviousWrapAndTheEndAdvances) {
  const IM_MediaItemList items{MTPlayerViewController::loadMediaWithPath(colourClip("red")),
                               MTPlayerViewController::loadMediaWithPath(colourClip("lime")),
                               MTPlayerViewController::loadMediaWithPath(colourClip("blue"))};
  for (const IM_MediaItemPtr& item : items) ASSERT_TRUE(item);
  Stage st;
  st.ctrl.setMediaItems(items);
  st.ctrl.playMediaItem(items[2]);
  st.ctrl.playNextMedia();  // ignored while the item opens
  EXPECT_EQ(st.ctrl.currentMediaItem(), items[2]);
  ASSERT_TRUE(st.started(items[2]));

  QTest::mouseClick(st.ctrl.playNextButton(), Qt::LeftButton);  // last -> first
  EXPECT_EQ(st.ctrl.currentMediaItem(), items[0]);
  ASSERT_TRUE(st.started(items[0]));
  QTest::mouseClick(st.ctrl.playPreButton(), Qt::LeftButton);  // first -> last
  EXPECT_EQ(st.ctrl.currentMediaItem(), items[2]);
  ASSERT_TRUE(st.started(items[2]));

  // The last item plays to its end and the first follows.
  EXPECT_TRUE(st.started(items[0]));
  EXPECT_TRUE(st.started(items[1]));
  EXPECT_EQ(st.hand.stops, 0);
}

TEST(MTPlayerViewController, EndOfTheOnlyItemNeitherAdvancesNorHandsBack) {
  const IM_MediaItemPtr item = MTPlayerViewController::loadMediaWithPath(colourClip("red"));
  ASSERT_TRUE(item);
  Stage st;
  st.ctrl.setMediaItems({item});
  st.ctrl.playMediaItem(item);
  ASSERT_TRUE(st.started(item));
  ASSERT_TRUE(waitFor([&] { return st.player()->isStop(); }, kWait));
  idle(400);
  EXPECT_EQ(st.hand.stops, 0);
  EXPECT_EQ(st.ctrl.currentMediaItem(), item);
  EXPECT_FALSE(st.ctrl.isLoadingMedia());
  // Pressing play plays it again.
  QTest::mouseClick(st.ctrl.playOrPauseButton(), Qt::LeftButton);
  EXPECT_TRUE(st.player()->isPlay());
}

TEST(MTPlayerViewController, CloseStopsAndHandsBackOnce) {
  const IM_MediaItemPtr item = MTPlayerViewController::loadMediaWithPath(minuteClip());
  ASSERT_TRUE(item);
  Stage st;
  st.ctrl.setMediaItems({item});
  st.ctrl.playMediaItem(item);
  ASSERT_TRUE(st.started(item));
  QTest::mouseClick(st.ctrl.closeButton(), Qt::LeftButton);
  EXPECT_EQ(st.hand.stops, 1);
  EXPECT_TRUE(st.player()->isStop());
  EXPECT_FALSE(st.ctrl.needPlayNext());
  idle(500);  // the player's own stop report must not hand back a second time
  EXPECT_EQ(st.hand.stops, 1);

  // Closed again while the next opening is still under way.
  st.ctrl.playMediaItem(item);
  ASSERT_TRUE(st.ctrl.isLoadingMedia());
  st.ctrl.close();
  EXPECT_EQ(st.hand.stops, 2);
  idle(500);
  EXPECT_EQ(st.hand.stops, 2);
  EXPECT_TRUE(st.player()->isStop());
}

TEST(MTPlayerViewController, AnItemWithoutVideoIsNotStartedButLeavesTheWayOn) {
  const IM_MediaItemPtr sound =
      MTPlayerViewController::loadMediaWithPath(testsupport::fixtureWav());
  const IM_MediaItemPtr clip = MTPlayerViewController::loadMediaWithPath(colourClip("lime"));
  ASSERT_TRUE(sound && clip);
  Stage st;
  st.ctrl.setMediaItems({sound, clip});
  st.ctrl.playMediaItem(sound);
  EXPECT_TRUE(st.player()->isStop());
  EXPECT_FALSE(st.ctrl.playOrPauseButton()->isEnabled());
  EXPECT_FALSE(st.ctrl.playSlider()->isEnabled());
  EXPECT_TRUE(st.ctrl.view()->isLoadingHidden());
  ASSERT_TRUE(st.ctrl.playNextButton()->isEnabled());
  QTest::mouseClick(st.ctrl.playNextButton(), Qt::LeftButton);
  EXPECT_TRUE(st.started(clip));
}

}  // namespace
