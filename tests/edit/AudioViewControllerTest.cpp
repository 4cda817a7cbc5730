// The edit window's Audio tab over the real preview engine: the volume, the
// replacement track chosen in the file dialog (kept on save, put back on
// decline, refused when it is not audio), bounded waits for the engine's
// load report, and Apply to All.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../spoolview/IM_PlayerTestKit.h"
#include "AudioViewController.h"
#include "AudioViewControllerDelegate.h"
#include "IM_EffectPlayer.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "ModalWatch.h"
#include "OpenPanelTestSupport.h"
#include "PlayerViewController.h"
#include "TrimWindowTestSupport.h"
#include "VuvavadorFunctions.h"

using playertest::fileItem;
using testsupport::waitFor;

namespace {

// 2 s 440 Hz tone as AAC in M4A.
QString toneM4a() {
  return testsupport::ffmpegFixture(
      QStringLiteral("edit-audio-tone.m4a"),
      {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "aac",
       "-b:a", "64k"});
}

QString replacePath(const IM_MediaItemPtr& item) {
  return WCharToString(item->mediaInfo()->szReplaceAudioPath,
                       std::size(item->mediaInfo()->szReplaceAudioPath));
}

struct Owner : AudioViewControllerDelegate {
  QList<IM_MediaItemPtr> applied;
  void applyEffectToMediaItem(const IM_MediaItemPtr& item) override { applied << item; }
};

// The edit window's preview with the Audio tab beside it, shown offscreen.
class AudioTab : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    player.resize(640, 300);
    player.show();
    player.initPlayerWithOptionHeight(30, false);
    tab.setPlayerViewCtrl(&player);
    tab.setDelegate(&owner);
    tab.show();
    item = fileItem(testsupport::fixtureMp4());
    ASSERT_TRUE(item);
    notAudio = dir_.filePath("notes.mp3");
    QFile f(notAudio);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("this is a shopping list, not a sound\n").repeated(200));
  }
  void TearDown() override { tab.setDelegate(nullptr); }

  // Loads the item into the preview and the tab, and waits until it rests.
  void load(const IM_MediaItemPtr& it) {
    player.resetMediaItem(it);
    tab.initAudioParam();
    ASSERT_TRUE(waitFor([&] { return !tab.isAsyncPlay(); }));
  }
  // Picks `file` in the tab's open panel as a user would.
  void choose(const QString& file) {
    bool shown = false;
    edittest::whenOpenPanelShows(file, &shown);
    ASSERT_TRUE(tab.audioFileChooseButton()->isEnabled());
    QTest::mouseClick(tab.audioFileChooseButton(), Qt::LeftButton);
    ASSERT_TRUE(shown);
  }
  void clickCheck() { QTest::mouseClick(tab.audioCheckButton(), Qt::LeftButton); }
  IM_EffectPlayer* engine() { return player.effectPlayer(); }

  QTemporaryDir dir_;
  PlayerViewController player;
  AudioViewController tab;
  Owner owner;
  IM_MediaItemPtr item;
  QString notAudio;
};

TEST_F(AudioTab, VolumeWritesTheRecord) {
  load(item);
  EXPECT_EQ(tab.volumeSlider()->value(), 100);
  EXPECT_EQ(tab.volumeLabel()->text(), "Volume: 100");
  EXPECT_FALSE(tab.isChanged());
  tab.volumeSlider()->setValue(150);
  EXPECT_EQ(item->effect()->nVolume, 150);
  EXPECT_EQ(tab.volumeLabel()->text(), "Volume: 150");
  EXPECT_TRUE(tab.isChanged());
}

// Save keeps the check box's choice, and a path only when its file exists.
TEST_F(AudioTab, SaveStoresTheFlagAndAnExistingPath) {
  const QString tone = toneM4a();
  ASSERT_FALSE(tone.isEmpty());
  load(item);
  EXPECT_FALSE(tab.audioFileChooseButton()->isEnabled());
  clickCheck();
  EXPECT_TRUE(tab.isChanged());
  choose(tone);
  EXPECT_EQ(tab.audioFilePathField()->text(), tone);
  ASSERT_TRUE(waitFor([&] { return !tab.isAsyncPlay(); }));
  tab.exitAudioParam(true);
  EXPECT_EQ(item->mediaInfo()->bKeepOriginalAudio, 0);
  EXPECT_EQ(replacePath(item), tone);
  EXPECT_FALSE(tab.isChanged());

  // Loaded again: the choice shows; a file that went away is not stored, the
  // check box off is.
  const QString gone = dir_.filePath("gone.m4a");
  ASSERT_TRUE(QFile::copy(tone, gone));
  load(item);
  EXPECT_EQ(tab.audioCheckButton()->state(), 1);
  EXPECT_EQ(tab.audioFilePathField()->text(), tone);
  choose(gone);
  ASSERT_TRUE(waitFor([&] { return !tab.isAsyncPlay(); }));
  clickCheck();
  ASSERT_TRUE(QFile::remove(gone));
  tab.exitAudioParam(true);
  EXPECT_EQ(item->mediaInfo()->bKeepOriginalAudio, 1);
  EXPECT_EQ(replacePath(item), tone);
}

// "No" puts back the volume, the flag and the path the item had.
TEST_F(AudioTab, DeclineRestoresWhatTheItemHad) {
  const QString tone = toneM4a();
  item->effect()->nVolume = 80;
  item->mediaInfo()->bKeepOriginalAudio = 0;
  StringToWChar(tone, item->mediaInfo()->szReplaceAudioPath);
  load(item);
  EXPECT_EQ(tab.volumeSlider()->value(), 80);
  EXPECT_EQ(tab.audioCheckButton()->state(), 1);
  tab.volumeSlider()->setValue(30);
  choose(testsupport::fixtureMp3());
  ASSERT_TRUE(waitFor([&] { return !tab.isAsyncPlay(); }));
  tab.exitAudioParam(true);  // kept once ...
  EXPECT_EQ(replacePath(item), testsupport::fixtureMp3());
  item->mediaInfo()->bKeepOriginalAudio = 0;
  StringToWChar(tone, item->mediaInfo()->szReplaceAudioPath);
  item->effect()->nVolume = 80;

  load(item);  // ... and declined the next time
  tab.volumeSlider()->setValue(30);
  clickCheck();
  tab.exitAudioParam(false);
  EXPECT_EQ(item->effect()->nVolume, 80);
  EXPECT_EQ(item->mediaInfo()->bKeepOriginalAudio, 0);
  EXPECT_EQ(replacePath(item), tone);
  EXPECT_FALSE(tab.isChanged());
}

// A file that is not sound: a clear message, the tab as it was, nothing
// stored on save.
TEST_F(AudioTab, AFileThatIsNotAudioIsRefusedWithAMessage) {
  load(item);
  clickCheck();
  QString message;
  trimtest::answerQuestion(true, &message);
  choose(notAudio);
  ASSERT_TRUE(waitFor([&] { return !message.isEmpty(); }));
  EXPECT_TRUE(message.contains("notes.mp3")) << qPrintable(message);
  EXPECT_TRUE(message.contains("not an audio file")) << qPrintable(message);
  EXPECT_FALSE(tab.isAsyncPlay());
  EXPECT_TRUE(tab.audioFilePathField()->text().isEmpty());
  EXPECT_EQ(tab.audioCheckButton()->state(), 1);
  EXPECT_TRUE(tab.audioFileChooseButton()->isEnabled());
  tab.exitAudioParam(true);
  EXPECT_TRUE(replacePath(item).isEmpty());
}

// Unticking the box while the file loads gives the load up without a word.
TEST_F(AudioTab, UntickingWhileTheFileLoadsGivesItUpQuietly) {
  load(item);
  clickCheck();
  choose(toneM4a());
  ASSERT_TRUE(tab.isAsyncPlay());
  clickCheck();
  EXPECT_FALSE(tab.isAsyncPlay());
  // No box comes up meanwhile (one that does is closed, and counted).
  QObject watch;
  QString box;
  QTimer::singleShot(300, &watch, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) box = w->metaObject()->className();
    if (auto* b = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget()))
      b->orderOutAndStopModal();
  });
  QTest::qWait(500);
  EXPECT_TRUE(box.isEmpty()) << qPrintable(box);
  EXPECT_EQ(tab.audioCheckButton()->state(), 0);
  EXPECT_EQ(tab.audioFilePathField()->text(), toneM4a());
  tab.exitAudioParam(true);
  EXPECT_EQ(item->mediaInfo()->bKeepOriginalAudio, 1);
}

// A report that comes after the tab was left (here: after the next item
// was loaded) does not start playback.
TEST_F(AudioTab, ALateLoadReportDoesNotRestartPlayback) {
  load(item);
  clickCheck();
  choose(toneM4a());
  ASSERT_TRUE(tab.isAsyncPlay());
  engine()->setLoadDelegate(nullptr);  // the engine's report is held back ...
  tab.exitAudioParam(false);
  IM_MediaItemPtr next = fileItem(testsupport::fixtureMp4());
  player.resetMediaItem(next);
  tab.initAudioParam();
  ASSERT_FALSE(player.isPlay());
  tab.playerDidLoadFile(engine(), QString());  // ... and comes now
  QTest::qWait(100);
  EXPECT_FALSE(player.isPlay());
}

// With no report from the engine, leaving the tab still returns in bounded
// time and stores nothing unconfirmed.
TEST_F(AudioTab, ExitAsyncPlayReturnsWithinItsBound) {
  load(item);
  clickCheck();
  choose(toneM4a());
  ASSERT_TRUE(tab.isAsyncPlay());
  engine()->setLoadDelegate(nullptr);
  QElapsedTimer clock;
  clock.start();
  tab.exitAudioParam(true);
  // After the wait the tab clears the sound from the core, asking it for
  // its tracks and waiting for the answer; a busy core (here still opening
  // the sound) gave it 1.3 s after the bound in a sanitized run at load 30.
  EXPECT_LT(clock.elapsed(), AudioViewController::kAsyncWaitMs + 5000);
  EXPECT_GE(clock.elapsed(), AudioViewController::kAsyncWaitMs / 2);  // it did wait
  EXPECT_EQ(item->mediaInfo()->bKeepOriginalAudio, 0);
  EXPECT_TRUE(replacePath(item).isEmpty());
}

// Apply to All copies the volume only, after the user agreed.
TEST_F(AudioTab, ApplyToAllCopiesOnlyTheVolume) {
  QList<IM_MediaItemPtr> items{item, fileItem(testsupport::fixtureMp4()),
                               fileItem(testsupport::fixtureMkv())};
  for (const auto& it : items) ASSERT_TRUE(it);
  items[1]->mediaInfo()->bKeepOriginalAudio = 1;
  items[2]->mediaInfo()->bKeepOriginalAudio = 0;
  StringToWChar(testsupport::fixtureWav(), items[2]->mediaInfo()->szReplaceAudioPath);
  player.resetMediaItemArray(items);
  item->mediaInfo()->bKeepOriginalAudio = 0;
  StringToWChar(testsupport::fixtureMp3(), item->mediaInfo()->szReplaceAudioPath);
  load(item);
  tab.volumeSlider()->setValue(170);

  QString question;
  trimtest::answerQuestion(false, &question);  // Cancel
  QTest::mouseClick(tab.applyToAllButton(), Qt::LeftButton);
  EXPECT_EQ(question, "Are you sure you want to apply the selected effect to all the files?");
  EXPECT_EQ(items[1]->effect()->nVolume, 100);
  EXPECT_TRUE(owner.applied.isEmpty());

  trimtest::answerQuestion(true, nullptr);  // OK
  QTest::mouseClick(tab.applyToAllButton(), Qt::LeftButton);
  EXPECT_EQ(owner.applied, (QList<IM_MediaItemPtr>{items[1], items[2]}));
  EXPECT_EQ(items[1]->effect()->nVolume, 170);
  EXPECT_EQ(items[2]->effect()->nVolume, 170);
  EXPECT_EQ(items[1]->mediaInfo()->bKeepOriginalAudio, 1);
  EXPECT_TRUE(replacePath(items[1]).isEmpty());
  EXPECT_EQ(items[2]->mediaInfo()->bKeepOriginalAudio, 0);
  EXPECT_EQ(replacePath(items[2]), testsupport::fixtureWav());
  tab.exitAudioParam(false);
}

}  // namespace
