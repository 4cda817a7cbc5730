// The end of tasks and runs (hand-over to the page, removal of finished rows,
// the when-finished signal, the end sound, the dock badge) and the output
// names the list gives before a run.
#include "ConvertingViewCtrlRunFixture.h"
#include "OVVOBRepair.h"

#include <memory>

using namespace runtest;
using convtest::folderEntries;

// Runs real conversions through a ConvertingViewCtrl and checks what the list reports and leaves
// behind: row states, output files, sounds, the when-finished count and the keep-awake lock. A
// typical test builds items from copied clips, adds them as rows, starts them and waits for the
// end before reading the counters that the page and fixture have collected. Those counters keep
// adding up within a test, so passes that expect fresh values clear them first. The naming tests
// need no run: they set row titles, put empty files on disk and call the renaming or path methods
// directly.
class ConvertingViewCtrlCompletionTest : public RunFixture {};

TEST_F(ConvertingViewCtrlCompletionTest, ASuccessfulRunSignalsItsEndOnceWithSoundAndBadge) {
  platform::UserDefaults::standard().setBool(true, KUDKeyGeneralAlertSound);
  const QString src = testsupport::homeDir() + "/src";
  addItems(
      {itemFor(copyInto(smallClip("e1"), src, "e1.mp4"), convtest::mp4Target(320, 180), kFormatMp4),
       itemFor(copyInto(smallClip("e2"), src, "e2.mp4"), convtest::mp4Target(320, 180),
               kFormatMp4)});
  // Queuing happens inside this call: the badge total is read right after it, with no wait, and
  // already counts both rows.
  list->startConverterAll();
  EXPECT_EQ(DockProcessSetter::sharedDockProcessSetter().totalNumber(), 2);
  ASSERT_TRUE(waitForRunEnd());
  // Two tasks ended but the signal came once, because it belongs to the run and not to each task.
  // The sound is counted the same way.
  EXPECT_EQ(scheduled, 1);
  ASSERT_EQ(soundPaths.size(), 1);
  EXPECT_TRUE(soundPaths[0].endsWith("/Finished.wav"));
  EXPECT_GT(soundBytes, 44);  // a real wave file, not an empty one
  EXPECT_EQ(DockProcessSetter::sharedDockProcessSetter().totalNumber(), 0);
  EXPECT_EQ(page.finished.size(), 2);
  EXPECT_EQ(list->getMediaNodeArray().size(), 2);  // finished rows stay by default
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  EXPECT_EQ(power->heldCount(), 0);
}

TEST_F(ConvertingViewCtrlCompletionTest, AFailedRunPlaysItsSoundAndSignalsTheSchedulerOnce) {
  platform::UserDefaults::standard().setBool(true, KUDKeyGeneralAlertSound);
  const QString src = testsupport::homeDir() + "/src";
  const QString clip = copyInto(smallClip("f"), src, "f.mp4");
  IM_MediaItemPtr item = itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4);
  ASSERT_TRUE(item);
  addItems({item});
  // The item has to be built and added before the cut to 100 bytes. The failure then comes from
  // the conversion itself, not from reading the file into the list.
  QFile::resize(clip, 100);  // the source breaks after it was read
  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusFailed);
  // The run ended by itself: the when-finished action follows whatever the
  // result; the row keeps its failure.
  EXPECT_EQ(scheduled, 1);
  EXPECT_EQ(soundPaths.size(), 1);
  EXPECT_TRUE(page.finished.isEmpty());
  // A failed task leaves nothing in the output folder, not even a partial file.
  EXPECT_EQ(folderEntries(outDir), QStringList());
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());

  // With the sound off, nothing plays; the failed row is queued again.
  platform::UserDefaults::standard().setBool(false, KUDKeyGeneralAlertSound);
  // Drops the first run's sound, which would otherwise make the check for silence fail.
  soundPaths.clear();
  list->startConverterAll();
  // Either state is right here: the task may still be in the queue or may already have begun when
  // the start call returns.
  EXPECT_EQ(row(0)->converterStatus() == MediaItemViewCtr::kStatusWaiting ||
                row(0)->converterStatus() == MediaItemViewCtr::kStatusConverting,
            true);
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_TRUE(soundPaths.isEmpty());
  // The count was not reset, so 2 is one signal from each run. Turning the sound off does not turn
  // the signal off.
  EXPECT_EQ(scheduled, 2);
}

TEST_F(ConvertingViewCtrlCompletionTest, TheWhenFinishedSignalDoesNotDependOnTheOrderTasksEnd) {
  // One task at a time, so the rows end in the order they are listed.
  platform::UserDefaults::standard().setInteger(1, KUDKeyConvertTaskNumber);
  const QString src = testsupport::homeDir() + "/src";
  // Both orders are run because a signal tied to the last task's result, or to the first failure,
  // would pass in one order and fail in the other.
  for (const bool failingFirst : {true, false}) {
    SCOPED_TRACE(failingFirst ? "A fails, then B succeeds" : "B succeeds, then A fails");
    const QString tag = failingFirst ? "first" : "last";
    // A new list for each pass makes the row indexes start at 0 again; the rows of the previous
    // pass go with the old list.
    list = std::make_unique<ConvertingViewCtrl>();
    list->setDelegate(&page);
    scheduled = 0;
    const QString broken = copyInto(smallClip("a-" + tag), src, "a-" + tag + ".mp4");
    IM_MediaItemPtr a = itemFor(broken, convtest::mp4Target(320, 180), kFormatMp4);
    IM_MediaItemPtr b = itemFor(copyInto(smallClip("b-" + tag), src, "b-" + tag + ".mp4"),
                                convtest::mp4Target(320, 180), kFormatMp4);
    ASSERT_TRUE(a && b);
    addItems(failingFirst ? IM_MediaItemList{a, b} : IM_MediaItemList{b, a});
    QFile::resize(broken, 100);  // A's source breaks after it was read
    list->startConverterAll();
    ASSERT_TRUE(waitForRunEnd());
    // A is row 0 when it fails first and row 1 otherwise, so B is always at 1 - rowA.
    const int rowA = failingFirst ? 0 : 1;
    EXPECT_EQ(row(rowA)->converterStatus(), MediaItemViewCtr::kStatusFailed);
    EXPECT_EQ(row(1 - rowA)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
    EXPECT_EQ(scheduled, 1);
  }
}

TEST_F(ConvertingViewCtrlCompletionTest, CancelAllEndsTheRunWithoutTheWhenFinishedSignal) {
  // With one task at a time, c2 can't start before c1 is done. The cancel therefore meets a run
  // that already has one success and one task under way.
  platform::UserDefaults::standard().setInteger(1, KUDKeyConvertTaskNumber);
  const QString src = testsupport::homeDir() + "/src";
  addItems(
      {itemFor(copyInto(smallClip("c1"), src, "c1.mp4"), convtest::mp4Target(320, 180), kFormatMp4),
       itemFor(copyInto(convtest::longFixture(), src, "c2.mp4"), convtest::mp4Target(640, 360),
               kFormatMp4)});
  list->startConverterAll();
  // Both waits are needed before the cancel: the first makes sure a success is on record, the
  // second that there is still work to stop. The long clip keeps c2 busy meanwhile.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return row(0)->converterStatus() == MediaItemViewCtr::kStatusSucceeded; }, 60000));
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return row(1)->converterStatus() == MediaItemViewCtr::kStatusConverting; }, 20000));
  list->cancelConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  // A success earlier in the run does not bring the signal back once the run was canceled.
  EXPECT_EQ(scheduled, 0);
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);

  // The next run that ends by itself signals again.
  list->addMediaFiles({itemFor(copyInto(smallClip("c3"), src, "c3.mp4"),
                               convtest::mp4Target(320, 180), kFormatMp4)});
  // The canceled c2 still holds index 1, so the new clip is row 2.
  list->mediaItemStartConverter(row(2));
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(row(2)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  EXPECT_EQ(scheduled, 1);
}

TEST_F(ConvertingViewCtrlCompletionTest, FinishedRowsLeaveWhenAskedAndAlwaysFromTheEditList) {
  // The third case is the one that separates the lists: the option is off, yet the edit list's row
  // must leave.
  struct Case {
    int listType;
    bool removeOption;
    bool leaves;
  } cases[] = {{ConvertingViewCtrl::kListConvert, false, false},
               {ConvertingViewCtrl::kListConvert, true, true},
               {ConvertingViewCtrl::kListEdit, false, true}};
  const QString clip = copyInto(smallClip("leave"), testsupport::homeDir() + "/src", "leave.mp4");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "list " << c.listType << " option " << c.removeOption);
    // Each pass converts the same clip to the same name. A leave.mp4 from the pass before would
    // push the new output to a counted name and would also satisfy the existence check at the end
    // by itself.
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    // Destroys the old list before the next one is built. Assignment alone would construct the new
    // list while the old one still lived.
    list.reset();
    list = std::make_unique<ConvertingViewCtrl>();
    list->setDelegate(&page);
    list->setMedialistType(c.listType);
    platform::UserDefaults::standard().setBool(c.removeOption, KUDKeyConvertRemoveSrcFileItem);
    // The last argument is what lets an edit list's row be converted: with true it is queued here,
    // with false in the next test it is not.
    list->insertMediaFiles({itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4)}, -1, true);
    list->startConverterAll();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return list->getMediaNodeArray().isEmpty() == c.leaves; }, 15000));
    // Removing the row takes it only out of the list; the converted file stays.
    EXPECT_TRUE(QFileInfo::exists(outDir + "/leave.mp4"));
  }
}

TEST_F(ConvertingViewCtrlCompletionTest, UneditedRowsOfTheEditListAreNotQueued) {
  list->setMedialistType(ConvertingViewCtrl::kListEdit);
  list->insertMediaFiles(
      {itemFor(copyInto(smallClip("u"), testsupport::homeDir() + "/src", "u.mp4"),
               convtest::mp4Target(320, 180), kFormatMp4)},
      -1, false);
  // With no row to convert, the start must have no effect at all: no task, no state change
  // reported to the page, and the row still ready.
  list->startConverterAll();
  EXPECT_EQ(list->taskManager()->count(), 0);
  EXPECT_TRUE(page.convertStates.isEmpty());
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusReady);
}

// ---- names ---------------------------------------------------------------------

TEST(ConvertingViewCtrlNames, TrailingCountersAreRemovedOnlyWhenDigitsOnly) {
  // Only the last bracket goes, so "b(1)(2)" gives "b(1)". Empty brackets count as a counter,
  // while "(3)" stays whole, since removing it would leave no title.
  const std::pair<const char*, const char*> cases[] = {
      {"a(2)", "a"},  {"a()", "a"}, {"a(12)", "a"}, {"a(x2)", "a(x2)"},
      {"(3)", "(3)"}, {"a", "a"},   {"a(2", "a(2"}, {"b(1)(2)", "b(1)"}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(ConvertingViewCtrl::removeTrailingCounter(QString::fromLatin1(in)),
              QString::fromLatin1(out))
        << in;
}

TEST(ConvertingViewCtrlNames, DurationBandsSplitOnTheirUpperBounds) {
  // Bounds are in seconds and the band names in minutes, with the upper bound inside its band: 300
  // s is still "less5" and 300.5 s is the next one. Likewise 3600 s ends 30_60, and 3601 s begins
  // 60_120.
  const std::pair<double, const char*> cases[] = {
      {0, "converttimeless5"},          {300, "converttimeless5"},
      {300.5, "converttimeInter5_10"},  {3600, "converttimeInter30_60"},
      {3601, "converttimeInter60_120"}, {14400.1, "converttimeInter240"}};
  for (const auto& [seconds, band] : cases)
    EXPECT_EQ(ConvertingViewCtrl::convertTimeBand(seconds), QString::fromLatin1(band)) << seconds;
}

TEST_F(ConvertingViewCtrlCompletionTest, OutputsGetConvertedSuffixAndFreeCounters) {
  const QString src = testsupport::homeDir() + "/same";
  const QString clip = copyInto(smallClip("n"), src, "clip.mp4");
  platform::UserDefaults::standard().setString(QStringLiteral("YES"), KUDKeyConvertSameAsSource);

  // Beside the source: "_converted"; once that exists, "_converted(1)".
  addItems({itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4)});
  // The output would land in the source's own folder, so "clip" gets the suffix. Title and file
  // name are updated together.
  list->autoRenameAllItem(list->getMediaNodeArray());
  EXPECT_EQ(row(0)->displayName(), "clip_converted");
  EXPECT_EQ(row(0)->mediaItem()->dstName(), "clip_converted.mp4");
  // Opening for writing creates an empty file, and the temporary closes it at the end of the
  // statement. Its presence alone makes the name taken.
  QFile(src + "/clip_converted.mp4").open(QIODevice::WriteOnly);
  // Back to the plain title, so that the suffix and the counter are both worked out anew.
  row(0)->setDisplayName("clip");
  list->autoRenameAllItem(list->getMediaNodeArray());
  EXPECT_EQ(row(0)->displayName(), "clip_converted(1)");
  list->dealWithSameASSourcePath();
  EXPECT_EQ(row(0)->displayName(), "clip_converted(1)");  // ends otherwise: kept

  // In the output folder: two rows titled "a" give "a" and "a(1)", in list
  // order.
  platform::UserDefaults::standard().setString(QStringLiteral("NO"), KUDKeyConvertSameAsSource);
  list->getMediaNodeArray().clear();
  addItems({itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4),
            itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4)});
  row(0)->setDisplayName("a");
  row(1)->setDisplayName("a");
  // No "a.mp4" exists on disk yet. The second row is moved on because the first row has already
  // claimed the name in this pass.
  list->autoRenameAllItem(list->getMediaNodeArray());
  EXPECT_EQ(row(0)->displayName(), "a");
  EXPECT_EQ(row(1)->displayName(), "a(1)");

  // A title with a counter is counted again from its plain form.
  QFile(outDir + "/a.mp4").open(QIODevice::WriteOnly);
  // Moves the first row out of the way, so that only the file on disk competes for "a". The second
  // row then goes from "a(7)" to "a", finds it taken and gets "a(1)", not "a(8)".
  row(0)->setDisplayName("b");
  row(1)->setDisplayName("a(7)");
  list->autoRenameAllItem(list->getMediaNodeArray());
  EXPECT_EQ(row(1)->displayName(), "a(1)");

  // Rows of one title, as a split clip leaves them ("c", "c(1)", "c(2)"),
  // with "c" taken on disk: counted in list order, whatever they showed.
  list->getMediaNodeArray().clear();
  addItems({itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4),
            itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4),
            itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4),
            itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4)});
  QFile(outDir + "/c.mp4").open(QIODevice::WriteOnly);
  row(0)->setDisplayName("c");
  row(1)->setDisplayName("c(1)");
  row(2)->setDisplayName("c(2)");
  row(3)->setDisplayName("d");
  // Each title is cut to "c" first. The file takes "c", so row 0 gets "c(1)"; row 1 finds both
  // taken and gets "c(2)"; row 2 gets "c(3)". Row 3 has a free title and is left alone.
  list->autoRenameAllItem(list->getMediaNodeArray());
  EXPECT_EQ(row(0)->displayName(), "c(1)");
  EXPECT_EQ(row(1)->displayName(), "c(2)");
  EXPECT_EQ(row(2)->displayName(), "c(3)");
  EXPECT_EQ(row(3)->displayName(), "d");

  // The merge output keeps its plain name while it is free, then counts.
  IM_MediaItemPtr merge = itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4);
  merge->setDstTitle("m_Merge(3)");
  merge->setDstName("m_Merge(3).mp4");
  // The old counter is dropped before the check, so "m_Merge(3)" returns to "m_Merge" while no
  // such file exists. With "m_Merge" and "m_Merge(1)" both on disk, the next call arrives at 2.
  list->autoRenameMegerItem(merge);
  EXPECT_EQ(merge->dstTitle(), "m_Merge");
  QFile(outDir + "/m_Merge.mp4").open(QIODevice::WriteOnly);
  QFile(outDir + "/m_Merge(1).mp4").open(QIODevice::WriteOnly);
  list->autoRenameMegerItem(merge);
  EXPECT_EQ(merge->dstTitle(), "m_Merge(2)");
  EXPECT_EQ(merge->dstName(), "m_Merge(2).mp4");
}

TEST_F(ConvertingViewCtrlCompletionTest, OutputFolderFollowsTheOptionAndRepairedCopies) {
  auto& d = platform::UserDefaults::standard();
  EXPECT_EQ(list->outputPathForSourceFile(QString()), outDir);
  EXPECT_EQ(list->outputPathForSourceFile("/media/x/clip.mov"), outDir);
  d.setString(QStringLiteral("YES"), KUDKeyConvertSameAsSource);
  EXPECT_EQ(list->outputPathForSourceFile("/media/x/clip.mov"), "/media/x");
  // A bare file name has no folder to write beside, so the configured folder is used even with the
  // option on.
  EXPECT_EQ(list->outputPathForSourceFile("clip.mov"), outDir);
  // A repaired copy must not collect outputs in the repair folder: the part of the path after
  // VOBRepair is the original location, and that folder is returned.
  EXPECT_EQ(list->outputPathForSourceFile("/X/VOBRepair/Volumes/DVD/VIDEO_TS/VTS_01_1.VOB"),
            "/Volumes/DVD/VIDEO_TS");
  // Having VOBRepair in the path is not enough by itself. This file is treated as an ordinary
  // source and keeps its real folder.
  EXPECT_EQ(list->outputPathForSourceFile("/X/VOBRepair/media/a.mp4"), "/X/VOBRepair/media");
  // The copies' own folder in the user's cache leads back the same way.
  EXPECT_EQ(
      list->outputPathForSourceFile(DefaultVOBRepairPath() + "/media/dvd/VIDEO_TS/VTS_01_1.VOB"),
      "/media/dvd/VIDEO_TS");
  // The edit list has keys of its own.
  list->setMedialistType(ConvertingViewCtrl::kListEdit);
  d.setString(outDir + "/edited", KUDKeyEditedPath);
  // The convert list's same-as-source option is still on here and must not affect the edit list.
  EXPECT_EQ(list->outputPathForSourceFile("/media/x/clip.mov"), outDir + "/edited");
}

TEST_F(ConvertingViewCtrlCompletionTest, DiscSourceTurnsSameAsSourceOffAndDemandsTheFolder) {
  const QString clip = copyInto(smallClip("disc"), testsupport::homeDir() + "/src", "disc.mp4");
  IM_MediaItemPtr item = itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4);
  auto disc = std::make_shared<OVIFOFileInfo>();
  disc->setFilePath(clip);
  disc->setValid(true);
  disc->setDiskDVD(true);
  item->setMediaFileInfo(disc);
  item->setMediaType(1);
  addItems({item});
  platform::UserDefaults::standard().setString(QStringLiteral("YES"), KUDKeyConvertSameAsSource);
  // The missing folder shows that the option was really turned off: only then does the output path
  // fall back to this key, and the start stops with a message and no task.
  platform::UserDefaults::standard().setString(outDir + "/missing", KUDKeyConvertedPath);
  list->startConverterAll();
  takeBoxes();
  EXPECT_EQ(page.sameAsSourceOff, 1);
  EXPECT_FALSE(list->isSamePathAsSource());
  ASSERT_EQ(boxTexts.size(), 1);
  EXPECT_EQ(boxTexts[0], "The target directory does not exist, please specify a new directory.");
  EXPECT_EQ(list->taskManager()->count(), 0);
}

TEST_F(ConvertingViewCtrlCompletionTest, TheSystemStaysAwakeUntilTheLastListEnds) {
  const QString src = testsupport::homeDir() + "/src";
  ConvertingViewCtrl edit;
  Page editPage;
  edit.setDelegate(&editPage);
  edit.setMedialistType(ConvertingViewCtrl::kListEdit);
  edit.insertMediaFiles({itemFor(copyInto(convtest::longFixture(), src, "long.mp4"),
                                 convtest::mp4Target(640, 360), kFormatMp4)},
                        -1, true);
  addItems({itemFor(copyInto(smallClip("awake"), src, "awake.mp4"), convtest::mp4Target(320, 180),
                    kFormatMp4)});

  // The long conversion starts first and must outlast the short one, so that the short run's end
  // is tested against a list still at work.
  edit.startConverterAll();
  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  EXPECT_TRUE(edit.isConvertingOrBurn());
  EXPECT_TRUE(MacOSXManager::isKeepingAwake());

  edit.cancelConverterAll();
  ASSERT_TRUE(testsupport::waitFor([&] { return !edit.isConvertingOrBurn(); }, 20000));
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());
  // One report for the start and one for the end; a canceled run reports its end too.
  EXPECT_EQ(editPage.convertStates, (QList<bool>{true, false}));
  // editPage is declared after edit and so is destroyed first. Clearing the delegate keeps the
  // list from holding a pointer to a dead page during its own destruction.
  edit.setDelegate(nullptr);

  // A list that goes away while it runs lets the system sleep again.
  {
    auto gone = std::make_unique<ConvertingViewCtrl>();
    gone->setMedialistType(ConvertingViewCtrl::kListEdit);
    gone->insertMediaFiles({itemFor(copyInto(convtest::longFixture(), src, "gone.mp4"),
                                    convtest::mp4Target(640, 360), kFormatMp4)},
                           -1, true);
    gone->startConverterAll();
    ASSERT_TRUE(gone->isConvertingOrBurn());
    EXPECT_TRUE(MacOSXManager::isKeepingAwake());
    // Destroyed in the middle of its run, without a cancel, so the destructor itself has to give
    // up the hold on the system.
    gone.reset();
  }
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());
}

TEST_F(ConvertingViewCtrlCompletionTest, EveryStartHoldsTheSystemAwakeUntilTheLastOneEnds) {
  // A single row's Convert on one list and Convert All on another overlap;
  // whichever ends first, the system stays awake until the other has ended.
  const QString src = testsupport::homeDir() + "/src";
  for (const bool singleEndsLast : {true, false}) {
    SCOPED_TRACE(singleEndsLast ? "the single row ends last" : "Convert All ends last");
    const QString tag = singleEndsLast ? "s" : "a";
    ConvertingViewCtrl other;
    Page otherPage;
    other.setDelegate(&otherPage);
    other.addMediaFiles(
        {itemFor(copyInto(singleEndsLast ? convtest::longFixture() : smallClip("one-" + tag), src,
                          "one-" + tag + ".mp4"),
                 convtest::mp4Target(640, 360), kFormatMp4)});
    list = std::make_unique<ConvertingViewCtrl>();
    list->setDelegate(&page);
    addItems({itemFor(copyInto(singleEndsLast ? smallClip("all-" + tag) : convtest::longFixture(),
                               src, "all-" + tag + ".mp4"),
                      convtest::mp4Target(320, 180), kFormatMp4)});
    // Forgets the calls of the previous pass, so that the inhibit count below covers only this
    // one.
    power->clearCalls();

    other.mediaItemStartConverter(other.getMediaNodeArray().at(0).get());
    ASSERT_TRUE(MacOSXManager::isKeepingAwake());
    list->startConverterAll();
    // The long clip was given to the list that should end last, so these names follow the choice
    // of clips above.
    ConvertingViewCtrl& first = singleEndsLast ? *list : other;
    ConvertingViewCtrl& last = singleEndsLast ? other : *list;
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !first.isHasTask() && !first.taskManager()->isRunning(); }, 60000));
    // A wrong release would come with the report of the run's end, which may follow the last task.
    // Checking at once could miss it.
    convtest::spin(300);  // the end of its run is reported
    ASSERT_TRUE(last.isHasTask());
    EXPECT_TRUE(MacOSXManager::isKeepingAwake())
        << "the first end let the system sleep under the other";
    // Two runs were started, but they share one held lock.
    EXPECT_EQ(power->heldCount(), 1);

    last.cancelConverterAll();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !last.isHasTask() && !last.taskManager()->isRunning(); }, 20000));
    EXPECT_FALSE(MacOSXManager::isKeepingAwake());
    EXPECT_EQ(power->heldCount(), 0);
    // One lock for both: taken once, released once.
    EXPECT_EQ(power->calls().filter("inhibit(").size(), 1)
        << power->calls().join(", ").toStdString();
    // otherPage is destroyed before other, so the pointer to it has to go first.
    other.setDelegate(nullptr);
  }
}
