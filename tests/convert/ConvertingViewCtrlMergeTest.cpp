// Merging the conversion list's rows into one file with the real engine.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ConvertingViewCtrl.h"
#include "DockProcessSetter.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MergeFixture.h"
#include "ModalWatch.h"
#include "NotificationCenter.h"
#include "OutputNameClaim.h"
#include "ReplaceConfirmWndCtl.h"
#include "UserDefaultsKeys.h"

using namespace mergetest;

namespace {

// Fixture for real merges: each test gets an empty output folder and a list whose delegate, page_,
// records what it is told. A test adds rows, starts the merge, waits with waitForMergeEnd and then
// compares four things that must agree: the task's state, the rows' statuses, the page's records
// and the files in the folder.
class ConvertingViewCtrlMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shippedCatalogue();
    // A fatal failure in SetUp keeps the test body from running, so no merge starts without a
    // folder to write to.
    ASSERT_TRUE(out_.isValid());
    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setObject(out_.path(), QStringLiteral("convertedPath"));
    // With this off the output goes to the folder set above, the one the tests list and count
    // files in.
    d.setBool(false, KUDKeyConvertSameAsSource);
    // One test below turns this on, and the defaults outlive a test, so it is put back for each
    // one.
    d.setBool(false, KUDKeyConvertRemoveSrcFileItem);
    list_.setDelegate(&page_);
  }
  void TearDown() override {
    // The factory is static and would stay in force for later tests; an empty one brings back the
    // normal engine task.
    ConvertingViewCtrl::setMergeTaskFactory({});
    // A test that ended early may leave its merge running. It is stopped and waited for while the
    // list, the page and the output folder still exist.
    if (IM_ConvertTaskPtr t = list_.mergerTask()) {
      t->cancel();
      t->waitForFinished(20000);
    }
    list_.setDelegate(nullptr);
  }

  // Three rows of real clips of 1 s, 1.5 s and 1 s.
  void addThreeClips() {
    // The first number of a pair is the length in seconds. Together they make 3.5 s, the length
    // the merged file is checked against.
    const QList<QPair<double, int>> specs = {{1.0, 440}, {1.5, 660}, {1.0, 880}};
    IM_MediaItemList items;
    for (int i = 0; i < specs.size(); ++i) {
      const QString path =
          clip(QStringLiteral("merge-%1.mp4").arg(i), specs[i].first, specs[i].second);
      ASSERT_FALSE(path.isEmpty());
      IM_MediaItemPtr item = itemForFile(path);
      ASSERT_TRUE(item);
      items.append(item);
    }
    list_.addMediaFiles(items);
    ASSERT_EQ(list_.getMediaNodeArray().size(), 3);
  }

  bool waitForMergeEnd() {
    return testsupport::waitFor(
        [&] {
          // The task having stopped is not enough: the list must have left its run too, or rows
          // and badge could be read too early. Without a task this stays false to the end, so
          // callers assert mergerTask() first.
          return list_.mergerTask() && list_.mergerTask()->isStop() && !list_.isConvertingOrBurn();
        },
        90000);
  }

  QTemporaryDir out_;
  RecordingPage page_;
  // Declared last and so destroyed first, before the page it reports to and the folder it writes
  // to.
  ConvertingViewCtrl list_;
};

TEST_F(ConvertingViewCtrlMergeTest, ConvertAllMergesThreeClipsInListOrderIntoOneFile) {
  addThreeClips();
  const QString firstTitle = list_.getMediaNodeArray().first()->displayName();
  // Each row's status in the order the rows reached success.
  QList<int> succeededOrder;
  QList<int> dockCounts;
  for (int i = 0; i < 3; ++i) {
    MediaItemViewCtr* row = list_.getMediaNodeArray().at(i).get();
    // The signal can come more than once while a row is successful, so an index is noted only the
    // first time. row and i belong to the loop and are captured by value, the list of results by
    // reference.
    QObject::connect(row, &MediaItemViewCtr::stateChanged, &list_, [&, row, i] {
      if (row->converterStatus() == MediaItemViewCtr::kStatusSucceeded &&
          !succeededOrder.contains(i)) {
        succeededOrder.append(i);
      }
    });
  }

  // The badge's count as it changes during the run.
  QTimer dockWatch;
  QObject::connect(&dockWatch, &QTimer::timeout, [&] {
    const DockProcessSetter& dock = DockProcessSetter::sharedDockProcessSetter();
    // Samples are taken only while the badge is in use, and a count is noted only when it differs
    // from the last one. The result is the sequence of counts, not of timer ticks.
    if (dock.isReady() && (dockCounts.isEmpty() || dockCounts.last() != dock.nowNumber()))
      dockCounts.append(dock.nowNumber());
  });
  dockWatch.start(5);

  // This is what makes startConverterAll() build one merge task instead of converting row by row.
  list_.setMergerAll(true);
  list_.startConverterAll();
  ASSERT_TRUE(list_.mergerTask());
  EXPECT_TRUE(list_.isConvertingOrBurn());
  // The badge counts the three sources, although they end up in a single file.
  EXPECT_EQ(DockProcessSetter::sharedDockProcessSetter().totalNumber(), 3);
  ASSERT_TRUE(waitForMergeEnd()) << list_.mergerTask()->lastErrorString().toStdString();

  ASSERT_EQ(list_.mergerTask()->state(), unsigned(kConvertTaskFinished))
      << list_.mergerTask()->lastErrorString().toStdString();
  const QStringList files = filesIn(out_.path());
  ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
  EXPECT_TRUE(files.first().startsWith(firstTitle + QStringLiteral("_Merge")))
      << files.first().toStdString();
  EXPECT_TRUE(files.first().endsWith(QStringLiteral(".mp4")));
  const double duration = probedDuration(out_.filePath(files.first()));
  // 1.0 + 1.5 + 1.0 s, with a tenth of the length as tolerance because joined streams do not end
  // exactly on the sum.
  EXPECT_NEAR(duration, 3.5, 0.35);
  EXPECT_EQ(probedCodecs(out_.filePath(files.first())).size(), 2);

  for (const MediaItemViewCtrPtr& row : list_.getMediaNodeArray())
    EXPECT_EQ(row->converterStatus(), int(MediaItemViewCtr::kStatusSucceeded));
  EXPECT_EQ(succeededOrder, (QList<int>{0, 1, 2}));
  // The badge counted the sources one by one while the task ran.
  dockWatch.stop();
  ASSERT_GE(dockCounts.size(), 3);
  // Only the first three counts are compared; a further one may or may not be caught at the end of
  // the run.
  EXPECT_EQ(dockCounts.mid(0, 3), (QList<int>{0, 1, 2}));
  EXPECT_FALSE(DockProcessSetter::sharedDockProcessSetter().isReady());
  EXPECT_DOUBLE_EQ(list_.mergedProgress(), 100.0);
  // The page hears of one finished task, the merge itself, and not of one per row.
  ASSERT_EQ(page_.finished.size(), 1);
  EXPECT_EQ(page_.finished.first(), list_.mergerTask());
  ASSERT_FALSE(page_.mergeEnabled.isEmpty());
  EXPECT_TRUE(page_.mergeEnabled.last());
}

TEST_F(ConvertingViewCtrlMergeTest, SuccessfulMergeEmptiesTheListWhenFinishedRowsLeave) {
  // Has to follow SetUp, which turns it off, and come before the merge ends, when rows are
  // removed.
  platform::UserDefaults::standard().setBool(true, KUDKeyConvertRemoveSrcFileItem);
  addThreeClips();
  list_.setMergerAll(true);
  list_.startConverterAll();
  ASSERT_TRUE(list_.mergerTask());
  ASSERT_TRUE(waitForMergeEnd());
  ASSERT_EQ(list_.mergerTask()->state(), unsigned(kConvertTaskFinished));
  // The rows are gone but the finished task can still be asked for its state, and the merged file
  // stays.
  EXPECT_TRUE(list_.getMediaNodeArray().isEmpty());
  EXPECT_EQ(filesIn(out_.path()).size(), 1);
}

TEST_F(ConvertingViewCtrlMergeTest, PlainNameWhenFreeAndTheReplaceQuestionForAUsersFile) {
  // The merge output takes "<first title>_Merge" when that name is free. A
  // file of the user's there brings the replace question: "Stop" starts
  // nothing, "Don't Replace" takes "(1)", "Replace" replaces that file.
  using Button = QPushButton* (ReplaceConfirmWndCtl::*)() const;
  const struct {
    const char* label;
    bool usersFile;
    Button answer;
    const char* written;  // the merged file's name after the first title; "" for none
  } cases[] = {
      {"free", false, nullptr, "_Merge.mp4"},
      {"stop", true, &ReplaceConfirmWndCtl::stopButton, ""},
      {"don't replace", true, &ReplaceConfirmWndCtl::dontReplaceButton, "_Merge(1).mp4"},
      {"replace", true, &ReplaceConfirmWndCtl::replaceButton, "_Merge.mp4"},
  };
  addThreeClips();
  list_.setMergerAll(true);
  const QString first = list_.getMediaNodeArray().first()->displayName();
  const QString plain = out_.filePath(first + "_Merge.mp4");
  const QByteArray usersBytes = "the user's own film";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what the case before wrote, so that each name is free unless this case occupies it.
    for (const QString& f : filesIn(out_.path())) QFile::remove(out_.filePath(f));
    if (c.usersFile) {
      ASSERT_TRUE(testsupport::writeFile(plain, usersBytes));
    }
    QStringList asked;
    // Both flags start at the opposite of what is expected, so they cannot pass unless the dialog
    // was really looked at.
    bool dontReplaceOffered = false;
    bool applyToAllOffered = true;
    // Prepared before the start, because the modal question holds up startConverterAll() until it
    // is answered. When that call returns, the answer has been given.
    if (c.answer)
      testsupport::whenModalShows<ReplaceConfirmWndCtl>([&](ReplaceConfirmWndCtl* d) {
        asked << d->messageLabel()->text();
        dontReplaceOffered = d->dontReplaceButton()->isVisible();
        applyToAllOffered = d->applyToAllButton()->isVisible();
        QTest::mouseClick((d->*c.answer)(), Qt::LeftButton);
      });
    list_.startConverterAll();
    EXPECT_EQ(asked.size(), c.usersFile ? 1 : 0);
    if (c.usersFile) {
      EXPECT_TRUE(asked.value(0).contains("\"" + first + "_Merge\""))
          << asked.value(0).toStdString();
      EXPECT_TRUE(dontReplaceOffered);
      EXPECT_FALSE(applyToAllOffered);
    }
    const QString written = QString::fromLatin1(c.written);
    if (written.isEmpty()) {
      // The "free" case before this one left a finished task, so "Stop" must also leave no older
      // task behind.
      EXPECT_FALSE(list_.mergerTask());
      EXPECT_FALSE(list_.isConvertingOrBurn());
      for (const MediaItemViewCtrPtr& row : list_.getMediaNodeArray())
        EXPECT_EQ(row->converterStatus(), int(MediaItemViewCtr::kStatusReady));
      EXPECT_EQ(filesIn(out_.path()), QStringList{QFileInfo(plain).fileName()});
      EXPECT_EQ(testsupport::readFile(plain), usersBytes);
      // The rows were never started and are still ready, so the reset at the end of the loop is
      // not needed.
      continue;
    }
    ASSERT_TRUE(list_.mergerTask());
    ASSERT_TRUE(waitForMergeEnd());
    ASSERT_EQ(list_.mergerTask()->state(), unsigned(kConvertTaskFinished))
        << list_.mergerTask()->lastErrorString().toStdString();
    const QString output = out_.filePath(first + written);
    EXPECT_EQ(list_.mergerTask()->outputFile(), output);
    // In the "replace" case this also proves that the user's bytes gave way to a real film under
    // the same name.
    EXPECT_NEAR(probedDuration(output), 3.5, 0.35);
    QStringList expected{first + written};
    // Only "don't replace" gets here: its output is "(1)", so two files are expected and the
    // user's must be unchanged. With "replace" the output is the plain name itself, and one file
    // remains.
    if (c.usersFile && output != plain) {
      expected << QFileInfo(plain).fileName();
      EXPECT_EQ(testsupport::readFile(plain), usersBytes);
    }
    expected.sort();
    EXPECT_EQ(filesIn(out_.path()), expected);  // no work file left behind
    // The next case merges the same rows, so their success is taken back first.
    for (const MediaItemViewCtrPtr& row : list_.getMediaNodeArray())
      row->setConverterStatus(MediaItemViewCtr::kStatusReady);
  }
}

TEST_F(ConvertingViewCtrlMergeTest, ANameALiveTaskWritesIsRenamedWithoutAQuestion) {
  // Another list's waiting task writes the plain name: no question, the
  // merge takes "(1)" and the other task's name stays its own.
  addThreeClips();
  const QString first = list_.getMediaNodeArray().first()->displayName();
  const QString plain = out_.filePath(first + "_Merge.mp4");
  // Only the address of this variable matters, as the key under which the claim is registered and
  // withdrawn.
  int owner = 0;
  // No file of that name is on disk; the claim alone must make the name count as taken.
  OutputNameClaim::registerOwner(&owner, [&] { return QStringList{plain}; });
  bool asked = false;
  QTimer watch;
  // Expected to find nothing. Should the question appear, it would block startConverterAll(), so
  // the timer notes it and closes it, and the test fails instead of hanging.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<ReplaceConfirmWndCtl*>(QApplication::activeModalWidget())) {
      asked = true;
      d->stopButton()->click();
    }
  });
  watch.start(10);
  list_.setMergerAll(true);
  list_.startConverterAll();
  // The claim can go as soon as the start returns, because the output name has been chosen by
  // then.
  OutputNameClaim::unregisterOwner(&owner);
  EXPECT_FALSE(asked);
  ASSERT_TRUE(list_.mergerTask());
  EXPECT_EQ(list_.mergerTask()->outputFile(), out_.filePath(first + "_Merge(1).mp4"));
  ASSERT_TRUE(waitForMergeEnd());
  EXPECT_EQ(filesIn(out_.path()), QStringList{first + "_Merge(1).mp4"});
}

TEST_F(ConvertingViewCtrlMergeTest, MergeWithoutEngineTaskLeavesRowsReadyAndListIdle) {
  addThreeClips();
  // An empty task pointer stands for an engine that cannot be set up.
  ConvertingViewCtrl::setMergeTaskFactory(
      [](const IM_MediaItemPtr&, const QString&, IM_ConvertTaskDelegate*) {
        return IM_ConvertTaskPtr();
      });
  list_.setMergerAll(true);
  list_.startMergeConverting();

  EXPECT_FALSE(list_.mergerTask());
  EXPECT_FALSE(list_.isConvertingOrBurn());
  EXPECT_FALSE(DockProcessSetter::sharedDockProcessSetter().isReady());
  // The page must not have been told, even for a moment, that a conversion began; looking at the
  // last record alone would miss that.
  EXPECT_FALSE(page_.convertStates.contains(true));
  for (const MediaItemViewCtrPtr& row : list_.getMediaNodeArray())
    EXPECT_EQ(row->converterStatus(), int(MediaItemViewCtr::kStatusReady));
  EXPECT_TRUE(filesIn(out_.path()).isEmpty());

  // With the factory back, the same list merges.
  ConvertingViewCtrl::setMergeTaskFactory({});
  // Nothing is reset in between, which shows that the failed start left the rows fit for another
  // merge.
  list_.startMergeConverting();
  ASSERT_TRUE(list_.mergerTask());
  ASSERT_TRUE(waitForMergeEnd());
  EXPECT_EQ(list_.mergerTask()->state(), unsigned(kConvertTaskFinished));
}

TEST_F(ConvertingViewCtrlMergeTest, NoRowLeavesWhileAMergeRunsButAnEjectedDiscEndsTheMerge) {
  addThreeClips();
  // A copy that shares ownership: it keeps the rows alive and in their first order after the list
  // lets one go.
  const QList<MediaItemViewCtrPtr> rows = list_.getMediaNodeArray();
  list_.startMergeConverting();
  const IM_ConvertTaskPtr merge = list_.mergerTask();
  ASSERT_TRUE(merge);

  // A delete request while the merge runs changes nothing.
  list_.mediaItemWillDelete(rows.at(2).get(), false);
  EXPECT_EQ(list_.getMediaNodeArray(), rows);
  EXPECT_FALSE(merge->isStop());

  // The disc of the second row leaves: the merge is canceled first, then
  // the row goes; the run is over and nothing is written.
  testsupport::whenModalShows<MGMessageBox>([](MGMessageBox* box) {
    if (QWidget* b = box->defaultButtion()) QTest::mouseClick(b, Qt::LeftButton);
  });
  // The second row's media path is sent as the path of the disc that left, so exactly this row is
  // affected.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("AutoLoadDVDCtrDidDetectDVDQuitNotification"),
      rows.at(1)->mediaItem()->mediaPath());
  // Checked without a wait: the task must already be canceled when the notification returns.
  EXPECT_EQ(merge->state(), unsigned(kConvertTaskCanceled));
  EXPECT_EQ(list_.getMediaNodeArray(), (QList<MediaItemViewCtrPtr>{rows.at(0), rows.at(2)}));
  EXPECT_TRUE(testsupport::waitFor([&] { return !list_.isConvertingOrBurn(); }, 20000));
  EXPECT_TRUE(filesIn(out_.path()).isEmpty());
  for (const MediaItemViewCtrPtr& row : list_.getMediaNodeArray())
    EXPECT_FALSE(row->isRunning());
}

TEST_F(ConvertingViewCtrlMergeTest, FailingSourceFailsEveryRowOfTheMerge) {
  addThreeClips();
  // The second source turns unreadable after it was probed.
  QTemporaryDir sources;
  const QList<MediaItemViewCtrPtr> rows = list_.getMediaNodeArray();
  const QString broken = sources.filePath(QStringLiteral("broken.mp4"));
  // The clips were probed when they were added, so the list accepts the row and the failure comes
  // only during the merge. 4096 equal bytes hold nothing that can be read as media.
  ASSERT_TRUE(testsupport::writeFile(broken, QByteArray(4096, '\x17')));
  rows.at(1)->mediaItem()->setMediaPath(broken);

  list_.startMergeConverting();
  ASSERT_TRUE(list_.mergerTask());
  ASSERT_TRUE(waitForMergeEnd());
  EXPECT_EQ(list_.mergerTask()->state(), unsigned(kConvertTaskFailed));
  // No merged file: no row is "Successful", also not the one whose source
  // was converted before the failure.
  for (const MediaItemViewCtrPtr& row : rows)
    EXPECT_EQ(row->converterStatus(), int(MediaItemViewCtr::kStatusFailed));
  // The page's finished record is for successful merges; a failed one must not show up in it.
  EXPECT_TRUE(page_.finished.isEmpty());
  EXPECT_FALSE(DockProcessSetter::sharedDockProcessSetter().isReady());
  EXPECT_TRUE(filesIn(out_.path()).isEmpty()) << filesIn(out_.path()).join(", ").toStdString();
}

TEST_F(ConvertingViewCtrlMergeTest, OneSourceWithoutAudioCopyMakesTheWholeMergeReencode) {
  // The first pass changes nothing and shows that the merge copies its streams; without it the
  // second pass could succeed for another reason.
  for (const bool dropAudioCopy : {false, true}) {
    SCOPED_TRACE(dropAudioCopy);
    // Clears the old merge before its rows are deleted. The rows are walked through a copy, since
    // each deletion changes the list itself.
    list_.clearMergerConvertTask();
    const QList<MediaItemViewCtrPtr> old = list_.getMediaNodeArray();
    for (const MediaItemViewCtrPtr& row : old) list_.mediaItemWillDelete(row.get(), false);
    addThreeClips();
    const QList<MediaItemViewCtrPtr> rows = list_.getMediaNodeArray();
    // All clips must allow audio copy at first, or clearing the flag on one of them would prove
    // nothing.
    for (const MediaItemViewCtrPtr& row : rows)
      ASSERT_TRUE(row->mediaItem()->mediaInfo()->bDecAudioStreamLossless);
    if (dropAudioCopy) rows.at(1)->mediaItem()->mediaInfo()->bDecAudioStreamLossless = 0;

    list_.startMergeConverting();
    ASSERT_TRUE(list_.mergerTask());
    const tagMediaInfo* merged = list_.mergerTask()->mediaItem()->mediaInfo();
    // Video copy is lost as well, although only an audio flag was cleared on one source: the merge
    // copies both streams or neither.
    EXPECT_EQ(merged->bDecVideoStreamLossless != 0, !dropAudioCopy);
    EXPECT_EQ(merged->bDecAudioStreamLossless != 0, !dropAudioCopy);
    // The two unchanged rows follow the merge too, not their own flags.
    for (const MediaItemViewCtrPtr& row : rows) EXPECT_EQ(row->isSmartCovert(), !dropAudioCopy);
    ASSERT_TRUE(waitForMergeEnd());
    EXPECT_EQ(list_.mergerTask()->state(), unsigned(kConvertTaskFinished));
    for (const QString& f : filesIn(out_.path())) QFile::remove(out_.filePath(f));
  }
}

TEST(ConvertingViewCtrlMergeEndTable, StatesTwoAndThreeGiveReadyUnlikeARowsOwnTask) {
  // The position is the task state and the value the row status. States 1 and 4 give 16, state 6
  // gives 8, state 7 gives 32 and the others give 1, which is ready. Plain numbers are used so
  // that a renumbered status is noticed.
  const int expected[] = {1, 16, 1, 1, 16, 1, 8, 32, 1};
  for (unsigned state = 0; state < 9; ++state)
    EXPECT_EQ(ConvertingViewCtrl::mergeEndStatusFromTaskState(state), expected[state]) << state;
}

}  // namespace

TEST_F(ConvertingViewCtrlMergeTest, CancelAfterTheFirstSourceCancelsEveryRowOfTheMerge) {
  addThreeClips();
  const QList<MediaItemViewCtrPtr> rows = list_.getMediaNodeArray();
  // Cancel All as soon as the first source is done (its row shows 100 %).
  bool canceled = false;
  // Sources are merged in list order, so the second row starting to convert means that the first
  // is done.
  QObject::connect(rows.at(1).get(), &MediaItemViewCtr::stateChanged, &list_, [&] {
    if (!canceled && rows.at(1)->converterStatus() == MediaItemViewCtr::kStatusConverting) {
      // Set before the cancel, because canceling changes row states and can bring this handler
      // back while it is still running.
      canceled = true;
      list_.cancelConverterAll();
    }
  });
  list_.setMergerAll(true);
  list_.startConverterAll();
  ASSERT_TRUE(list_.mergerTask());
  ASSERT_TRUE(waitForMergeEnd());
  // Makes sure the cancel really fell into the run; a merge that ended before it would say nothing
  // about canceling.
  ASSERT_TRUE(canceled);
  EXPECT_EQ(list_.mergerTask()->state(), unsigned(kConvertTaskCanceled));
  // Includes the first row, whose source was already converted: without a merged file it must not
  // count as done.
  for (const MediaItemViewCtrPtr& row : rows)
    EXPECT_EQ(row->converterStatus(), int(MediaItemViewCtr::kStatusCanceled));
  EXPECT_TRUE(page_.finished.isEmpty());
  EXPECT_TRUE(filesIn(out_.path()).isEmpty()) << filesIn(out_.path()).join(", ").toStdString();
}
