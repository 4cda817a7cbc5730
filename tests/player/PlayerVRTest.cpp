/*
 * Tests the player window with VR items made from one generated 8 s clip. vrItem() probes the clip
 * and builds a media item with a given VR mode, playVR() hands it to the window and waits for
 * playback, and the tests then drive the window with keys, mouse and wheel. The effect player
 * comes and goes with playback and with the chosen mode, so the waits read videoPlayer() anew and
 * test it for null. The steps within a test build on each other, so their order matters.
 */
#include "PlayerTestSupport.h"

#include "IM_EffectPlayer.h"
#include "MGCheckButton.h"
#include "MediaItemExtended.h"
#include "MediaPlayerBackgroundView.h"
#include "MediaPlayerProgressIndicator.h"
#include "MediaProbe.h"
#include "ModalWatch.h"
#include "OVHoverButton.h"
#include "VideoModeSettingViewController.h"
#include "VideoModeSettingWndCtrl.h"
#include "VuvavadorFunctions.h"

#include <QApplication>
#include <QSet>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

using playertest::PlayerWindowFixture;

namespace {

// 8 s of still colour bars: any change of the picture comes from turning.
QString panoramaClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("player-smptebars-8s.mp4"),
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("smptebars=size=640x320:rate=25:duration=8"), QStringLiteral("-c:v"),
       QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

// Gives null when the probe fails, the file is not valid or it holds no program, so the tests
// assert the item before they use it. It takes the first program, and the name set here is the one
// the title check expects.
IM_MediaItemPtr vrItem(const QString& path, int mode) {
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  IM_MediaItemPtr item = IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
  item->setDstName(QStringLiteral("panorama.mp4"));
  setVRMode(*item, mode);
  return item;
}

// Sends the event straight to the widget, so its effect can be checked on the next line. Qt counts
// 120 units for one notch: -1 notch carries an angle of -120, and 40 notches carry 4800.
void wheel(QWidget* w, int notches) {
  const QPointF at = QRectF(w->rect()).center();
  QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

// A row of pixels across the middle of the picture.
QList<QRgb> middleRow(QWidget* view) {
  // A missing view gives an empty row, so a poll can call this before there is a picture.
  if (!view) return {};
  const QImage shot = view->grab().toImage();
  QList<QRgb> row;
  // Every eighth pixel is enough: a grab 640 pixels wide gives 80 samples.
  for (int x = 0; x < shot.width(); x += 8) row << shot.pixel(x, shot.height() / 2);
  return row;
}

class PlayerVRTest : public PlayerWindowFixture {
 protected:
  // Asks the effect player instead of using waitPlaying(), which reads the engine's status and
  // gets -1 here because this mode has no engine. The button is part of the condition, so a test
  // starts with player and window in step.
  bool playVR(const IM_MediaItemPtr& item) {
    ctrl->playItemByMPlayer(item);
    return testsupport::waitFor([&] {
      return ctrl->videoPlayer() && ctrl->videoPlayer()->isPlay() && !ctrl->playButtonInPlayState();
    });
  }
};

}  // namespace

TEST_F(PlayerVRTest, AVRItemPlaysThroughTheEffectPlayer) {
  IM_MediaItemPtr item = vrItem(panoramaClip(), 1);
  ASSERT_TRUE(item);
  ASSERT_TRUE(playVR(item));
  EXPECT_TRUE(ctrl->isMPlayerMode());
  EXPECT_EQ(ctrl->ultraPlayer(), nullptr);
  EXPECT_EQ(ctrl->lblWindowTitle()->text(), QStringLiteral("panorama.mp4"));
  EXPECT_TRUE(ctrl->videoModeButton()->isEnabled());
  EXPECT_TRUE(ctrl->videoModeButton()->isVisible());
  EXPECT_TRUE(ctrl->snapButton()->isEnabled());
  EXPECT_TRUE(ctrl->progressIndicator()->isEnabled());
  EXPECT_NEAR(ctrl->progressIndicator()->maxValue(), item->length(), 1e-6);
  EXPECT_EQ(ctrl->durationLabel()->text(), GetTimeString(item->length()));
  // One power hold while the video plays; the zero counts below check that pausing and reaching
  // the end give it back.
  EXPECT_EQ(power->heldCount(), 1);

  // The time moves in steps of more than half a second.
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->progressIndicator()->doubleValue() >= 1.0; }));
  EXPECT_NE(ctrl->playedTimeLabel()->text(), GetTimeString(0));

  QTest::keyClick(ctrl->window(), Qt::Key_Space);
  // Pausing is checked with no wait, so it has to take effect within the key press; resuming is
  // polled for.
  EXPECT_TRUE(ctrl->videoPlayer()->isPause());
  EXPECT_TRUE(ctrl->playButtonInPlayState());
  EXPECT_EQ(power->heldCount(), 0);
  QTest::keyClick(ctrl->window(), Qt::Key_Space);
  EXPECT_TRUE(testsupport::waitFor([&] { return ctrl->videoPlayer()->isPlay(); }));

  // At the end: stand-by, the end position shown before that.
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->videoPlayer() == nullptr; }, 15000));
  // The player is gone by now, yet the window keeps the item, which is why a click on play can
  // start it again.
  EXPECT_EQ(ctrl->backgroundView()->state(), MediaPlayerBackgroundView::State::StandBy);
  EXPECT_TRUE(ctrl->playButton()->isEnabled());
  EXPECT_TRUE(ctrl->nextButton()->isEnabled());
  EXPECT_EQ(power->heldCount(), 0);
  // Play starts the item again.
  QTest::mouseClick(ctrl->playButton(), Qt::LeftButton);
  EXPECT_TRUE(testsupport::waitFor([&] { return ctrl->videoPlayer() && ctrl->videoPlayer()->isPlay(); }));
}

TEST_F(PlayerVRTest, DraggingTurnsTheViewAndTheWheelZoomStaysInItsRange) {
  // A flat view in the direction turned to.
  IM_MediaItemPtr item = vrItem(panoramaClip(), 1);
  ASSERT_TRUE(item);
  // Set before playVR(), so that the player starts with this projection.
  item->setVrProjectForPlayer(1);
  ASSERT_TRUE(playVR(item));
  QWidget* content = ctrl->contentView();
  ASSERT_NE(ctrl->videoPlayer()->effectPlayerView(), nullptr);
  // The view of the player playing now (a player may make a new one).
  const auto view = [&]() -> QWidget* {
    return ctrl->videoPlayer() ? ctrl->videoPlayer()->effectPlayerView() : nullptr;
  };
  // Wait for the bars: several colours across the picture.
  ASSERT_TRUE(testsupport::waitFor([&] {
    const QList<QRgb> row = middleRow(view());
    // A blank picture gives one colour and a missing view none, so more than three means the bars
    // are drawn.
    return QSet<QRgb>(row.begin(), row.end()).size() > 3;
  }));
  const QList<QRgb> before = middleRow(view());

  const QPoint from = content->rect().center();
  // Six moves of 20 pixels bring the pointer 120 pixels to the right; the release comes at that
  // same point and adds no movement.
  QTest::mousePress(content, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 6; ++step) QTest::mouseMove(content, from + QPoint(step * 20, 0));
  QTest::mouseRelease(content, Qt::LeftButton, {}, from + QPoint(120, 0));
  EXPECT_TRUE(testsupport::waitFor([&] { return middleRow(view()) != before; }, 5000));

  IM_EffectPlayer* player = ctrl->videoPlayer();
  const double start = player->getVRShowScale();
  wheel(content, -1);
  // One notch down takes 1/40 off the scale, for example from 1.0 to 0.975. The clamp covers a
  // start close to either limit.
  EXPECT_NEAR(player->getVRShowScale(), std::clamp(start - 1.0 / 40, 0.2, 1.2), 1e-9);
  // Twenty lines at 1/40 make 0.5 per event, so two events cross the whole range from 0.2 to 1.2
  // and the others push against the limit.
  for (int i = 0; i < 5; ++i) wheel(content, 40);  // each limited to 20 lines
  EXPECT_DOUBLE_EQ(player->getVRShowScale(), 1.2);
  for (int i = 0; i < 5; ++i) wheel(content, -40);
  EXPECT_DOUBLE_EQ(player->getVRShowScale(), 0.2);
}

TEST_F(PlayerVRTest, TheVRModeWindowSwitchesBetweenTheTwoPlayers) {
  const QString clip = panoramaClip();
  IM_MediaItemPtr item = vrItem(clip, 0);
  ASSERT_TRUE(item);
  // A page starts a plain item in engine mode.
  ctrl->setOriginVRMode(getVRMode(*item));
  ctrl->playItem(MediaPlayerItem::playItemWithFilePath(clip));
  ctrl->setCurrentMediaItem(item);
  ASSERT_TRUE(waitPlaying());
  ASSERT_TRUE(ctrl->videoModeButton()->isVisible());

  // Choosing 360 degrees moves it to the effect player.
  bool shown = false;
  // Registered before the click, because the click does not return until the dialog is closed. The
  // callback runs in between, changes the mode and closes the dialog; the flag then proves that it
  // ran.
  testsupport::whenModalShows<QDialog>([&](QDialog* dialog) {
    VideoModeSettingViewController* view = ctrl->videoModeSettings()->videoModeSettingViewController();
    view->setMode(1);
    shown = true;
    dialog->close();
  });
  QTest::mouseClick(ctrl->videoModeButton(), Qt::LeftButton);
  ASSERT_TRUE(shown);
  EXPECT_EQ(getVRMode(*item), 1);
  EXPECT_TRUE(ctrl->isMPlayerMode());
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->videoPlayer() && ctrl->videoPlayer()->isPlay(); }));
  EXPECT_EQ(ctrl->videoPlayer()->vrShowMode(), item->vrModeForPlayer());

  // Back to none: the request plays in the engine again.
  shown = false;
  testsupport::whenModalShows<QDialog>([&](QDialog* dialog) {
    ctrl->videoModeSettings()->videoModeSettingViewController()->setMode(0);
    ctrl->videoModeSettings()->videoModeSettingViewController()->setProjection(0);
    shown = true;
    dialog->close();
  });
  ctrl->clickVideoMode();
  ASSERT_TRUE(shown);
  // The switch back is complete once the dialog has closed; the start of playback in the engine is
  // what still needs a wait.
  EXPECT_FALSE(ctrl->isMPlayerMode());
  EXPECT_EQ(ctrl->videoPlayer(), nullptr);
  EXPECT_TRUE(ctrl->videoModeButton()->isEnabled());
  EXPECT_TRUE(waitPlaying());

  // Closing the window gives the item its first mode back.
  ctrl->window()->close();
  EXPECT_EQ(getVRMode(*item), 0);
}
