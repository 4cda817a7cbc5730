/*
 * Tests the player window with plain files: opening, playing, pausing, seeking, errors, moving
 * through a list, casting and closing. The tests drive the window through its methods or through
 * simulated keys and clicks, then compare controls, background and engine with what that phase
 * calls for. The fixture's list answers requests for another file and logs them, and its power
 * back end counts the holds in force. What the window does at once is checked straight after the
 * call; what the engine or a timer brings about is polled for with a time limit.
 */
#include "PlayerTestSupport.h"

#include "GaCollectManager.h"
#include "MediaItemExtended.h"
#include "MediaPlayerBackgroundView.h"
#include "MediaPlayerProgressIndicator.h"
#include "MediaPlayerVolumeSlider.h"
#include "OVHoverButton.h"
#include "VuvavadorFunctions.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

using playertest::PlayerWindowFixture;

namespace {

// 5 s of colour bars with a tone: long enough to seek in.
QString fiveSecondClip() {
  // Both inputs last 5 s, and -shortest ends the file with the shorter stream.
  return testsupport::ffmpegFixture(
      QStringLiteral("player-bars-5s.mp4"),
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("testsrc=size=320x240:rate=25:duration=5"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=5"), QStringLiteral("-c:v"),
       QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
       QStringLiteral("aac"), QStringLiteral("-shortest")});
}

MediaPlayerBackgroundView::State backgroundState(const MediaPlayerWinCtrl& ctrl) {
  return ctrl.backgroundView()->state();
}

}  // namespace

class PlayerWindowTest : public PlayerWindowFixture {};

TEST_F(PlayerWindowTest, ControlsFollowThePhasesOfAFile) {
  // After the reset of a new window: everything off, play state.
  EXPECT_TRUE(ctrl->playButtonInPlayState());
  // The casts give the braced list one element type; with differing pointer types the loop could
  // not deduce one.
  for (QWidget* w : {static_cast<QWidget*>(ctrl->playButton()), static_cast<QWidget*>(ctrl->preButton()),
                     static_cast<QWidget*>(ctrl->nextButton()), static_cast<QWidget*>(ctrl->progressIndicator()),
                     static_cast<QWidget*>(ctrl->snapButton()), static_cast<QWidget*>(ctrl->subtitleButton()),
                     static_cast<QWidget*>(ctrl->fullscreenButton())})
    EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
  EXPECT_EQ(backgroundState(*ctrl), MediaPlayerBackgroundView::State::None);

  const QString mp4 = testsupport::fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  // The checks down to the duration label follow this call without a wait, so opening has to be
  // finished when it returns. Play, previous, next and the seek bar are checked once playback has
  // begun.
  ctrl->playItem(MediaPlayerItem::playItemWithFilePath(mp4));
  // Opened: title, video buttons and full screen; the cast button hidden.
  EXPECT_TRUE(ctrl->window()->isVisible());
  EXPECT_EQ(ctrl->lblWindowTitle()->text(), QFileInfo(mp4).fileName());
  EXPECT_TRUE(ctrl->snapButton()->isEnabled());
  EXPECT_TRUE(ctrl->subtitleButton()->isEnabled());
  EXPECT_TRUE(ctrl->fullscreenButton()->isEnabled());
  EXPECT_TRUE(ctrl->castPlayBtnHidden());
  EXPECT_FALSE(ctrl->castDeviceButton()->isVisible());
  EXPECT_EQ(ctrl->durationLabel()->text(), GetTimeString(engine()->duration()));

  ASSERT_TRUE(waitPlaying());
  EXPECT_TRUE(ctrl->playButton()->isEnabled());
  EXPECT_TRUE(ctrl->preButton()->isEnabled());
  EXPECT_TRUE(ctrl->nextButton()->isEnabled());
  EXPECT_TRUE(ctrl->progressIndicator()->isEnabled());
  EXPECT_NEAR(ctrl->progressIndicator()->maxValue(), 2.0, 0.15);
  EXPECT_NE(ctrl->renderView(), nullptr);
  EXPECT_EQ(power->heldCount(), 1);

  // The time label and the seek bar move with playback.
  ASSERT_TRUE(testsupport::waitFor([&] {
    // Both are read in the same poll because the label shows this text for about a second; checked
    // one after the other, the second check could come too late.
    return ctrl->progressIndicator()->doubleValue() >= 1.0 &&
           ctrl->playedTimeLabel()->text() == QStringLiteral("00:00:01");
  }));
}

TEST_F(PlayerWindowTest, EndWithoutNextLeavesFullScreenAndWaitsInStandBy) {
  // With no next item allowed, the window has to stop at the end instead of asking for one.
  list.enabled = false;
  ASSERT_TRUE(playAndWait(testsupport::fixtureVideoOnlyMp4()));
  ctrl->clickFullscreen();
  ASSERT_TRUE(ctrl->isFullScreen());

  ASSERT_TRUE(testsupport::waitFor(
      [&] { return backgroundState(*ctrl) == MediaPlayerBackgroundView::State::StandBy; }));
  // Play, previous and next still make sense without an open file. Seeking, snapshots, subtitles
  // and full screen do not, so those four go off.
  EXPECT_FALSE(ctrl->isFullScreen());
  EXPECT_TRUE(ctrl->playButtonInPlayState());
  EXPECT_TRUE(ctrl->playButton()->isEnabled());
  EXPECT_TRUE(ctrl->preButton()->isEnabled());
  EXPECT_TRUE(ctrl->nextButton()->isEnabled());
  EXPECT_FALSE(ctrl->progressIndicator()->isEnabled());
  EXPECT_FALSE(ctrl->snapButton()->isEnabled());
  EXPECT_FALSE(ctrl->subtitleButton()->isEnabled());
  EXPECT_FALSE(ctrl->fullscreenButton()->isEnabled());
  // contains() compares whole entries, so a logged nextPlayItemEnabled does not count as
  // nextPlayItem.
  EXPECT_FALSE(list.calls.contains(QStringLiteral("nextPlayItem")));
  EXPECT_EQ(power->heldCount(), 0);

  // Play opens the same request again.
  QTest::mouseClick(ctrl->playButton(), Qt::LeftButton);
  EXPECT_TRUE(waitPlaying());
}

TEST_F(PlayerWindowTest, EndWithNextPlaysTheNextRequest) {
  const QString first = testsupport::fixtureVideoOnlyMp4();
  const QString second = testsupport::fixtureMp3();
  // The list starts at index 0, so its first answer is (0 + 1) % 2 = 1, the sound file.
  list.items = {MediaPlayerItem::playItemWithFilePath(first), MediaPlayerItem::playItemWithFilePath(second)};
  list.enabled = true;
  ctrl->playItem(list.items.first());
  // The request is part of the condition because the first file reaches the playing status too,
  // and the wait could end on it.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return ctrl->playItem() == list.items.last() && status() == OVUltraPlayer::kStatusPlaying; }, 20000));
  EXPECT_TRUE(list.calls.contains(QStringLiteral("nextPlayItem")));
  EXPECT_EQ(ctrl->lblWindowTitle()->text(), QFileInfo(second).fileName());
  // Sound only: no picture view, the music picture, no snapshots.
  EXPECT_EQ(ctrl->renderView(), nullptr);
  EXPECT_EQ(backgroundState(*ctrl), MediaPlayerBackgroundView::State::Music);
  EXPECT_FALSE(ctrl->snapButton()->isEnabled());
}

TEST_F(PlayerWindowTest, PreviousAndNextButtonsAskTheListAndAnEmptyAnswerResets) {
  const QString a = testsupport::fixtureMp4();
  const QString b = testsupport::fixtureVideoOnlyMp4();
  list.items = {MediaPlayerItem::playItemWithFilePath(a), MediaPlayerItem::playItemWithFilePath(b)};
  ctrl->playItem(list.items.first());
  ASSERT_TRUE(waitPlaying());

  QTest::mouseClick(ctrl->preButton(), Qt::LeftButton);
  // Going back from index 0 gives (0 - 1 + 2) % 2 = 1, the last request; next then gives (1 + 1) %
  // 2 = 0. The new request is in place as soon as the click returns, while playback has to be
  // waited for.
  EXPECT_EQ(ctrl->playItem(), list.items.at(1));
  ASSERT_TRUE(waitPlaying());
  QTest::mouseClick(ctrl->nextButton(), Qt::LeftButton);
  EXPECT_EQ(ctrl->playItem(), list.items.at(0));
  EXPECT_EQ(list.calls.filter(QStringLiteral("previousItem")).size(), 1);
  ASSERT_TRUE(waitPlaying());

  // An emptied list answers with null. The window then resets within the click: play goes off, and
  // the picture view and the power hold are gone.
  list.items.clear();
  QTest::mouseClick(ctrl->nextButton(), Qt::LeftButton);
  EXPECT_FALSE(ctrl->playButton()->isEnabled());
  EXPECT_EQ(ctrl->renderView(), nullptr);
  EXPECT_EQ(power->heldCount(), 0);
}

TEST_F(PlayerWindowTest, SpacePausesAndResumesAndArrowsStepTheVolume) {
  ASSERT_TRUE(playAndWait(fiveSecondClip()));
  QWidget* w = ctrl->window();

  QTest::keyClick(w, Qt::Key_Space);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return status() == OVUltraPlayer::kStatusPaused && ctrl->playButtonInPlayState(); }));
  EXPECT_EQ(power->heldCount(), 0);
  QTest::keyClick(w, Qt::Key_Space);
  ASSERT_TRUE(waitPlaying());
  EXPECT_EQ(power->heldCount(), 1);

  // A key moves the volume by 5 and keeps it within 0 to 100: 98 + 5 = 103 becomes 100, 3 - 5 = -2
  // becomes 0, and 50 goes to 55 or 45.
  const struct {
    int start;
    Qt::Key key;
    int expected;
  } steps[] = {{98, Qt::Key_Up, 100}, {100, Qt::Key_Up, 100}, {50, Qt::Key_Up, 55},
               {3, Qt::Key_Down, 0},  {0, Qt::Key_Down, 0},    {50, Qt::Key_Down, 45}};
  // Clicking the sliders leaves the keys with the window.
  QTest::mouseClick(ctrl->volumeSlider(), Qt::LeftButton, {}, ctrl->volumeSlider()->rect().center());
  QTest::mouseClick(ctrl->progressIndicator(), Qt::LeftButton, {}, QPoint(5, ctrl->progressIndicator()->height() / 2));
  // A slider holding the focus would receive the user's arrow keys itself, and the window would
  // not see them first.
  EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(ctrl->volumeSlider()));
  EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(ctrl->progressIndicator()));
  for (const auto& s : steps) {
    // The start value is set for each row, so the rows do not depend on their order. Slider and
    // engine are both compared, since they have to stay in step.
    ctrl->volumeSlider()->setValue(s.start);
    QTest::keyClick(w, s.key);
    EXPECT_EQ(ctrl->volumeSlider()->value(), s.expected) << s.start;
    EXPECT_EQ(engine()->volume(), s.expected) << s.start;
  }
}

TEST_F(PlayerWindowTest, ClickingTheSeekBarLandsWhereAsked) {
  ASSERT_TRUE(playAndWait(fiveSecondClip()));
  MediaPlayerProgressIndicator* bar = ctrl->progressIndicator();
  // Seven tenths along a bar for 5 s is about 3.5 s. The exact target is read from the bar, and
  // the assert makes sure it lies in the later half, well away from where playback has just begun.
  const QPoint at(int(bar->width() * 0.7), bar->height() / 2);
  const double asked = bar->valueAt(at);
  ASSERT_GT(asked, 2.5);

  // The press alone starts the seek. The release ends the drag, but the seek may still be running
  // then, so its end is waited for separately.
  QTest::mousePress(bar, Qt::LeftButton, {}, at);
  EXPECT_TRUE(ctrl->isDragingProgressBar());
  EXPECT_TRUE(ctrl->isSeeking());
  // A progress report in the middle of the seek changes nothing.
  const QString label = ctrl->playedTimeLabel()->text();
  // 0.1 is far from the target, so a report that got through would visibly pull the bar back.
  ctrl->mediaPlayDidProgress(0.1);
  EXPECT_NEAR(bar->doubleValue(), asked, 1e-6);
  EXPECT_EQ(ctrl->playedTimeLabel()->text(), label);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
  EXPECT_FALSE(ctrl->isDragingProgressBar());

  ASSERT_TRUE(testsupport::waitFor([&] { return !ctrl->isSeeking() && status() == OVUltraPlayer::kStatusPlaying; }));
  // The engine may land slightly early, and playback runs on before the check: for a target of 3.5
  // the accepted positions go from 3.35 to just under 5.0.
  EXPECT_GE(engine()->position(), asked - 0.15);
  EXPECT_LT(engine()->position(), asked + 1.5);
}

TEST_F(PlayerWindowTest, SeeksAskedWhileOneRunsAreQueuedAndOnlyTheLastRuns) {
  ASSERT_TRUE(playAndWait(fiveSecondClip()));
  MediaPlayerProgressIndicator* bar = ctrl->progressIndicator();
  // clickProgress() takes its target from the bar, so the value has to be set before the call.
  bar->setDoubleValue(1.0);
  ctrl->clickProgress(MediaPlayerWinCtrl::kEventMouseDown);
  ASSERT_TRUE(ctrl->isSeeking());
  // The seek to 1.0 is still running, so 2.0 is put in the queue. The queue has one place: 3.5
  // then replaces 2.0, which never runs.
  bar->setDoubleValue(2.0);
  ctrl->clickProgress(MediaPlayerWinCtrl::kEventMouseDragged);
  EXPECT_DOUBLE_EQ(ctrl->queuedSeek(), 2.0);
  bar->setDoubleValue(3.5);
  ctrl->clickProgress(MediaPlayerWinCtrl::kEventMouseDragged);
  EXPECT_DOUBLE_EQ(ctrl->queuedSeek(), 3.5);
  ctrl->progressIndicatorDidEndToDrag();

  // A negative queued seek means that none is waiting. Testing for it keeps the wait from ending
  // between the first seek and the queued one.
  ASSERT_TRUE(testsupport::waitFor([&] {
    return !ctrl->isSeeking() && ctrl->queuedSeek() < 0 && status() == OVUltraPlayer::kStatusPlaying;
  }));
  // The range fits a landing at 3.5 plus a little playback, and stays below the end of the clip at
  // 5 s.
  EXPECT_GE(engine()->position(), 3.4);
  EXPECT_LT(engine()->position(), 4.9);
}

TEST_F(PlayerWindowTest, BadFilesShowTheErrorAndTheWindowStaysUsable) {
  QTemporaryDir dir;
  const QString corrupt = dir.filePath(QStringLiteral("broken.mp4"));
  QByteArray junk;
  // The bytes follow from the index (0, 239, 222 and so on), so the broken file is the same on
  // every run.
  for (int i = 0; i < 4096; ++i) junk.append(char((i * 7919) & 0xff));
  ASSERT_TRUE(testsupport::writeFile(corrupt, junk));
  // This path is never created, so opening it fails for want of a file and not because of its
  // content.
  const QString missing = dir.filePath(QStringLiteral("gone.mp4"));

  for (const QString& bad : {corrupt, missing}) {
    ctrl->playItem(MediaPlayerItem::playItemWithFilePath(bad));
    // In the second round this wait cannot end on the first error, because the good file played at
    // the end of the round has taken the error state away.
    ASSERT_TRUE(testsupport::waitFor([&] { return backgroundState(*ctrl) == MediaPlayerBackgroundView::State::Error; }))
        << qPrintable(bad);
    EXPECT_EQ(ctrl->backgroundView()->tipsText(), QStringLiteral("The file is invalid!"));
    EXPECT_TRUE(ctrl->hasPlayError());
    EXPECT_TRUE(ctrl->window()->isVisible());
    EXPECT_EQ(power->heldCount(), 0);

    ASSERT_TRUE(playAndWait(testsupport::fixtureMp4())) << qPrintable(bad);
    EXPECT_FALSE(ctrl->hasPlayError());
    EXPECT_NE(backgroundState(*ctrl), MediaPlayerBackgroundView::State::Error);
  }
}

TEST_F(PlayerWindowTest, AfterAnErrorPlaybackGoesOnUnlessAnotherFileIsOpenedFirst) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("gone.mp4"));
  list.items = {MediaPlayerItem::playItemWithFilePath(missing),
                MediaPlayerItem::playItemWithFilePath(testsupport::fixtureMp4())};
  list.enabled = true;
  // Short enough for the test to wait out, yet long enough to look at the window between the error
  // and the automatic move.
  ctrl->setErrorRetryInterval(400);

  // Left alone: the next file plays once the interval is over.
  ctrl->playItem(list.items.first());
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->hasPlayError(); }));
  // The move is due but the interval is still running, so the list must not have been asked yet.
  EXPECT_TRUE(ctrl->isErrorRetryPending());
  EXPECT_FALSE(list.calls.contains(QStringLiteral("nextPlayItem")));
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->playItem() == list.items.last(); }));
  ASSERT_TRUE(waitPlaying());

  // Another file opened within the interval: no automatic move.
  list.calls.clear();
  // Puts the list back at the missing file, so the second part starts from the same place as the
  // first. With the log cleared, a new nextPlayItem entry can only come from this part.
  list.index = 0;
  ctrl->playItem(list.items.first());
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->hasPlayError(); }));
  ctrl->playItem(MediaPlayerItem::playItemWithFilePath(testsupport::fixtureVideoOnlyMp4()));
  EXPECT_FALSE(ctrl->isErrorRetryPending());
  // 900 ms is more than twice the interval of 400, so a move that was still pending would have
  // happened by now.
  QTest::qWait(900);
  EXPECT_FALSE(list.calls.contains(QStringLiteral("nextPlayItem")));
  EXPECT_EQ(ctrl->playItem()->filePath(), testsupport::fixtureVideoOnlyMp4());
}

TEST_F(PlayerWindowTest, ReportsFromAnotherThreadAreHandledOnTheMainThread) {
  ctrl->playItem(MediaPlayerItem::playItemWithFilePath(testsupport::fixtureMp4()));
  ASSERT_TRUE(waitPlaying());
  // The join makes sure the report has been sent before the next check. The main thread has
  // handled no events since then, so an error already set would mean that the worker had set it.
  std::thread([this] { ctrl->mediaPlayDidError(QStringLiteral("from a worker")); }).join();
  // Nothing changed on the worker's side ...
  EXPECT_FALSE(ctrl->hasPlayError());
  // ... it happens once the main thread runs.
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->hasPlayError(); }));

  // A late report of a player that is let go before it is handled is dropped.
  std::thread([this] { ctrl->mediaPlayDidError(QStringLiteral("late")); }).join();
  // Comes while the late report is still waiting for the main thread. It also clears the first
  // error, so the last check shows whether the late one got through.
  ctrl->reset();
  // Lets the main thread handle its events, which gives the late report its chance to arrive.
  QTest::qWait(100);
  EXPECT_FALSE(ctrl->hasPlayError());
}

TEST_F(PlayerWindowTest, CloseStopsReleasesTheDisplayAndGivesBackTheVRMode) {
  auto media = std::make_shared<IM_MediaItem>();
  // The item's mode 0 and the origin mode 3 differ on purpose: the last check then shows that
  // closing has written to the item.
  setVRMode(*media, 0);
  ctrl->setOriginVRMode(3);
  ASSERT_TRUE(playAndWait(testsupport::fixtureMp4()));
  ctrl->setCurrentMediaItem(media);
  EXPECT_TRUE(ctrl->videoModeButton()->isEnabled());
  EXPECT_EQ(power->heldCount(), 1);

  ctrl->window()->close();
  EXPECT_FALSE(ctrl->window()->isVisible());
  EXPECT_EQ(power->heldCount(), 0);
  EXPECT_EQ(ctrl->playItem(), nullptr);
  // status() gives -1 without an engine, so this holds whether closing stops the engine or lets it
  // go.
  EXPECT_NE(status(), OVUltraPlayer::kStatusPlaying);
  EXPECT_EQ(getVRMode(*media), 3);
}

TEST_F(PlayerWindowTest, WhileCastingDVDRequestsAreSkippedAndTheEngineRefusalIsShown) {
  const QString file = testsupport::fixtureMp4();
  auto dvd = MediaPlayerItem::playItemWithFilePath(QStringLiteral("/media/DVD"));
  dvd->setSourceType(MediaPlayerItem::kSourceTypeDVD);
  auto dvd2 = MediaPlayerItem::playItemWithFilePath(QStringLiteral("/media/DVD2"));
  dvd2->setSourceType(MediaPlayerItem::kSourceTypeDVD);
  list.items = {MediaPlayerItem::playItemWithFilePath(file), dvd, dvd2, MediaPlayerItem::playItemWithFilePath(file)};
  // Playing to a device fails in the engine, and the window shows this as a connection error, not
  // as an invalid file.
  ctrl->playItemWithDevice(list.items.first(), std::make_shared<MediaCastDevice>(QStringLiteral("Living room")));
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->hasPlayError(); }));
  EXPECT_EQ(ctrl->backgroundView()->tipsText(), QStringLiteral("Connection Error"));
  EXPECT_FALSE(ctrl->snapButton()->isEnabled());

  // From index 0 the list answers with 1 and 2, both DVDs and passed over, and then with 3, a
  // plain file: three requests for one click.
  ctrl->clickNext();
  EXPECT_EQ(ctrl->playItem(), list.items.last());
  // filter() also matches parts of an entry, so a count of three means that no nextPlayItemEnabled
  // has been logged up to here either.
  EXPECT_EQ(list.calls.filter(QStringLiteral("nextPlayItem")).size(), 3);

  // A list of DVDs only does not go round for ever.
  list.items = {dvd, dvd2};
  // The index left at 3 wraps to (3 + 1) % 2 = 0 in the shorter list. Every answer is now a DVD,
  // so the window has to give up by itself and end with play disabled, as it does after an empty
  // answer.
  ctrl->clickNext();
  EXPECT_FALSE(ctrl->playButton()->isEnabled());
}
