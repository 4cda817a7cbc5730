// Convert All and one row's run: outputs on disk, the parallel count, the
// folder and free-space checks, pause, resume and cancel of a row, and what
// happens when the output folder goes away or fills up mid-run.
#include <sys/stat.h>

#include "ConvertingViewCtrlRunFixture.h"

using namespace runtest;
using convtest::ffprobe;
using convtest::folderEntries;

// Each test fills a ConvertingViewCtrl with rows made from real clips, writes the settings it
// needs before starting, starts the list or its task manager, and then waits for the work to end.
// Results are read from three sides: the rows' statuses and tasks, the files in the output folder,
// and what the recording page was told. The list, page, output folder, collected sheet texts and
// the scheduled counter come from the fixture. Conversions run beside the test, so a state reached
// during a run is waited for, while what a start or a queueing sets at once is checked directly.
class ConvertingViewCtrlRunTest : public RunFixture {};

TEST_F(ConvertingViewCtrlRunTest, ConvertAllWritesEveryRowInEachOfTwoFormats) {
  const QString src = testsupport::homeDir() + "/src";
  IM_MediaItemList items;
  for (const char* name : {"one", "two", "three"})
    items << itemFor(
        copyInto(smallClip(QString::fromLatin1(name)), src, QString::fromLatin1(name) + ".mp4"),
        convtest::mp4Target(320, 180), kFormatMp4);
  // A null item ends the test here, before the list is given any row.
  for (const auto& item : items) ASSERT_TRUE(item);
  addItems(items);

  list->startConverterAll();
  // Checked before any wait: the list counts as converting, and the machine is kept awake, as soon
  // as the start call returns.
  EXPECT_TRUE(list->isConvertingOrBurn());
  EXPECT_TRUE(MacOSXManager::isKeepingAwake());
  ASSERT_TRUE(waitForRunEnd());
  for (const char* name : {"one", "two", "three"}) {
    const auto probed = ffprobe(outDir + "/" + name + ".mp4");
    ASSERT_TRUE(probed.ok) << name;
    EXPECT_TRUE(probed.formatNames.contains("mp4")) << name;
    ASSERT_TRUE(probed.stream("video")) << name;
    EXPECT_EQ(probed.stream("video")->codec, "h264");
    EXPECT_EQ(probed.stream("video")->width, 320);
    EXPECT_NEAR(probed.duration, 2.0, 0.3);
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(row(i)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  EXPECT_EQ(page.finished.size(), 3);
  // The page hears one start and one end for the whole run, not a pair for each of the three rows.
  EXPECT_EQ(page.convertStates, (QList<bool>{true, false}));
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());

  // The same rows in another format: finished rows take no new task until
  // they are given one, so reset them as a format change does.
  for (int i = 0; i < 3; ++i) {
    // The old task has to go first, because a finished row that still has it is not converted
    // again. Status, settings, format and name then follow, all before the next start.
    ASSERT_TRUE(list->deleteConvertTaskWithItem(row(i)));
    row(i)->setConverterStatus(MediaItemViewCtr::kStatusReady);
    IM_MediaItem& item = *row(i)->mediaItem();
    item.setEncodeParam(convtest::makeRecord(mkvTarget()).get());
    item.setFormatId(kFormatMkv);
    // The title stays and the extension changes, so "one" now writes one.mkv beside the one.mp4 of
    // the first run. That is why six files are expected at the end.
    item.setDstName(item.dstTitle() + ".mkv");
  }
  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  for (const char* name : {"one", "two", "three"}) {
    const auto probed = ffprobe(outDir + "/" + name + ".mkv");
    ASSERT_TRUE(probed.ok) << name;
    EXPECT_TRUE(probed.formatNames.contains("matroska")) << name;
    ASSERT_TRUE(probed.stream("audio"));
    // The codec comes from the Matroska target, so this also shows that the second run used the
    // new settings and not those of the first.
    EXPECT_EQ(probed.stream("audio")->codec, "ac3");
  }
  // Only finished outputs, no work files left behind.
  EXPECT_EQ(folderEntries(outDir),
            (QStringList{"one.mkv", "one.mp4", "three.mkv", "three.mp4", "two.mkv", "two.mp4"}));
}

TEST_F(ConvertingViewCtrlRunTest, SameAsSourceKeepsSizeAndRateBesideTheSource) {
  const QString src = testsupport::homeDir() + "/beside";
  // The clip is made from a picture source alone and has no sound, which is why audio is switched
  // off for the item below.
  const QString clip =
      copyInto(testsupport::ffmpegFixture(
                   QStringLiteral("run-640x360-25.mp4"),
                   {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=2", "-c:v",
                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
               src, "clip.mp4");
  IM_MediaItemPtr item = itemFor(clip, convtest::mp4Target(0, 0, 0), kFormatMp4);
  ASSERT_TRUE(item);
  // The target gives no size (0 x 0); these flags ask for the source's values instead. The
  // assignment replaces the whole flag word, so no other automatic field stays on. The output must
  // then measure 640x360 at 25 frames per second.
  item->encodeParam()->encAutoFlag = kEncAutoResolution | kEncAutoFrameRate | kEncAutoVideoBitrate;
  item->encodeParam()->bAudioDisable = 1;
  addItems({item});
  platform::UserDefaults::standard().setString(QStringLiteral("YES"), KUDKeyConvertSameAsSource);
  // No folder or space check applies: the default folder may be missing.
  QDir(outDir).removeRecursively();

  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  // A row that was never given a task has no converterItem, so the failure message checks for one
  // before asking for the error text.
  ASSERT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded) << qPrintable(
      row(0)->converterItem() ? row(0)->converterItem()->lastErrorString() : QString());
  // The output goes into the source's own folder, where clip.mp4 is already taken, hence the
  // "_converted" suffix.
  const auto probed = ffprobe(src + "/clip_converted.mp4");
  ASSERT_TRUE(probed.ok);
  ASSERT_TRUE(probed.stream("video"));
  EXPECT_EQ(probed.stream("video")->width, 640);
  EXPECT_EQ(probed.stream("video")->height, 360);
  EXPECT_NEAR(probed.stream("video")->fps, 25.0, 0.01);
  // The temporary suffix is taken back at the end of the run.
  EXPECT_EQ(row(0)->displayName(), "clip");
  // Source and output share a folder here, so the source must be shown to have survived the run.
  EXPECT_TRUE(QFileInfo::exists(clip));
}

TEST_F(ConvertingViewCtrlRunTest, ParallelCountFollowsSettingListTypeAndDiscRows) {
  const QString clip =
      copyInto(convtest::longFixture(), testsupport::homeDir() + "/src", "long.mp4");
  // Settings 1 and 8 are used as they are, while 0 and 9 both give 2. An edit list or a disc row
  // brings the count down to 1 even though the setting says 4.
  struct Case {
    qint64 setting;
    bool editList;
    bool discRow;
    int expected;
  } cases[] = {{0, false, false, 2}, {9, false, false, 2}, {8, false, false, 8},
               {1, false, false, 1}, {4, true, false, 1},  {4, false, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "setting " << c.setting << " edit " << c.editList << " disc " << c.discRow);
    // The old list is destroyed before its successor is built. Assigning the new one directly
    // would construct it while the old one still existed.
    list.reset();
    list = std::make_unique<ConvertingViewCtrl>();
    list->setDelegate(&page);
    if (c.editList) list->setMedialistType(ConvertingViewCtrl::kListEdit);
    platform::UserDefaults::standard().setInteger(c.setting, KUDKeyConvertTaskNumber);
    IM_MediaItemPtr item = itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4);
    ASSERT_TRUE(item);
    if (c.discRow) {
      // The row merely claims to be a disc: its file info says DVD, but the path is still that of
      // the ordinary clip.
      auto disc = std::make_shared<OVIFOFileInfo>();
      disc->setFilePath(clip);
      disc->setValid(true);
      disc->setDiskDVD(true);
      item->setMediaFileInfo(disc);
      item->setMediaType(1);
    }
    list->insertMediaFiles({item}, -1, c.editList);
    list->startConverterAll();
    // The limit and the number of queued tasks are separate: with a setting of 8 the limit is 8,
    // yet the one row gives one task.
    EXPECT_EQ(list->taskManager()->maxNumOfConvTasks(), c.expected);
    EXPECT_EQ(list->taskManager()->count(), 1);
    // The long clip gives the cancel time to arrive before the conversion could finish, so the
    // folder must be empty after every case.
    list->cancelConverterAll();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(folderEntries(outDir), QStringList());
  }
}

TEST_F(ConvertingViewCtrlRunTest, FolderAndSpaceChecksRefuseWithTheirSheets) {
  // The picture encoded by quality (no rate given): the size is the
  // format's guess, which no disk holds.
  convtest::Target byQuality = convtest::mp4Target(320, 180);
  byQuality.videoBitrate = 0;
  IM_MediaItemPtr item =
      itemFor(copyInto(smallClip("space"), testsupport::homeDir() + "/src", "space.mp4"), byQuality,
              kFormatHuge);
  ASSERT_TRUE(item);
  addItems({item});
  list->startConverterAll();
  takeBoxes();
  ASSERT_EQ(boxTexts.size(), 1);
  EXPECT_TRUE(
      boxTexts[0].startsWith("No enough space available for the output file(s),please free up "))
      << qPrintable(boxTexts[0]);
  // A "%@" still in the text would mean that the placeholder was never filled in.
  EXPECT_FALSE(boxTexts[0].contains("%@"));
  // A refusal leaves no trace: no task is queued, the row stays ready and the page hears of no
  // start.
  EXPECT_EQ(list->taskManager()->count(), 0);
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusReady);
  EXPECT_TRUE(page.convertStates.isEmpty());

  // A missing folder, then one that cannot take new files.
  item->setFormatId(kFormatMp4);
  // Emptied so that the next count covers the second refusal alone. The row also has an ordinary
  // format again, which leaves the missing folder as the reason to refuse.
  boxTexts.clear();
  platform::UserDefaults::standard().setString(outDir + "/missing", KUDKeyConvertedPath);
  list->startConverterAll();
  takeBoxes();
  ASSERT_EQ(boxTexts.size(), 1);
  EXPECT_EQ(boxTexts[0], "The target directory does not exist, please specify a new directory.");
  EXPECT_EQ(list->taskManager()->count(), 0);

  // The status is 0 for a missing folder, 2 for one that exists but cannot be written to, and 3
  // for one that can take files.
  EXPECT_EQ(ConvertingViewCtrl::getFoldStatus(outDir + "/missing"), 0);
  EXPECT_EQ(ConvertingViewCtrl::getFoldStatus(outDir), 3);
  if (::geteuid() != 0) {
    // (root writes anywhere, so the mode is only checked for other users)
    ::chmod(QFile::encodeName(outDir).constData(), 0555);
    // EXPECT lets the test go on after a mismatch, so the folder's mode is put back either way.
    EXPECT_EQ(ConvertingViewCtrl::getFoldStatus(outDir), 2);
    ::chmod(QFile::encodeName(outDir).constData(), 0755);
  }
  const double free = ConvertingViewCtrl::getLocalDeviceSize(outDir);
  EXPECT_GT(free, 0.0);
  // A folder that does not exist reads as exactly zero free space, not as a negative or error
  // value.
  EXPECT_EQ(ConvertingViewCtrl::getLocalDeviceSize(outDir + "/missing"), 0.0);
}

TEST_F(ConvertingViewCtrlRunTest, PauseResumeAndCancelOfOneRowLeaveTheListConsistent) {
  const QString src = testsupport::homeDir() + "/src";
  IM_MediaItemList items{
      itemFor(copyInto(convtest::longFixture(), src, "a.mp4"), convtest::mp4Target(640, 360),
              kFormatMp4),
      itemFor(copyInto(smallClip("b"), src, "b.mp4"), convtest::mp4Target(320, 180), kFormatMp4)};
  addItems(items);
  // With one task at a time, b cannot start until a is out of the way, so b's success below shows
  // that canceling a row lets the run go on.
  platform::UserDefaults::standard().setInteger(1, KUDKeyConvertTaskNumber);
  list->startConverterAll();
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusWaiting);
  EXPECT_EQ(row(1)->converterStatus(), MediaItemViewCtr::kStatusWaiting);
  // Kept for the whole test, to tell a row that still has this task (after the pause) from one
  // that was given another (after the cancel).
  const IM_ConvertTaskPtr task = row(0)->converterItem();
  ASSERT_TRUE(task);
  // The row learns of the start from the task's report, which reaches the
  // main thread after the task's own state has changed.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return task->state() == kConvertTaskConverting &&
               row(0)->converterStatus() == MediaItemViewCtr::kStatusConverting;
      },
      20000));

  task->pause();
  // The pause takes effect some time after the call, so the checks that follow need this wait.
  ASSERT_TRUE(testsupport::waitFor([&] { return task->isPaused(); }, 20000));
  // A paused task still counts as work of the list.
  EXPECT_TRUE(list->isHasTask());
  // A paused row queued again shows "Waiting..." and keeps its task.
  EXPECT_TRUE(list->addConvertTaskWithItem(row(0), false));
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusWaiting);
  EXPECT_EQ(row(0)->converterItem(), task);
  task->resume();
  ASSERT_TRUE(testsupport::waitFor([&] { return task->state() == kConvertTaskConverting; }, 20000));
  task->cancel();
  ASSERT_TRUE(waitForRunEnd());

  EXPECT_NE(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  // Either status is accepted for the canceled row; what matters is that it does not pass for
  // converted.
  EXPECT_TRUE(row(0)->converterStatus() == MediaItemViewCtr::kStatusCanceled ||
              row(0)->converterStatus() == MediaItemViewCtr::kStatusReady);
  EXPECT_EQ(row(1)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  // The canceled row's partly written output must be gone, which leaves b's file alone.
  EXPECT_EQ(folderEntries(outDir), QStringList{"b.mp4"});
  // Pausing, resuming and canceling a row add no further reports: the page still sees one start
  // and one end.
  EXPECT_EQ(page.convertStates, (QList<bool>{true, false}));
  EXPECT_EQ(scheduled, 1);  // the run's last task (b) ended well

  // The canceled row is queued again by the next Convert All and runs.
  scheduled = 0;
  EXPECT_TRUE(list->addConvertTaskWithItem(row(0), false));
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusWaiting);
  // A canceled task is not used again: the row gets a new one, unlike the paused row above, which
  // kept its own.
  EXPECT_NE(row(0)->converterItem(), task);
  list->cancelConverterAll();
  ASSERT_TRUE(testsupport::waitFor([&] { return !list->taskManager()->isRunning(); }, 20000));
  // Canceling the new task must not touch the file left by the earlier run.
  EXPECT_EQ(folderEntries(outDir), QStringList{"b.mp4"});
}

TEST_F(ConvertingViewCtrlRunTest, CancelAllWhileWaitingConvertingAndPausedLeavesNothingOnDisk) {
  const QString src = testsupport::homeDir() + "/src";
  IM_MediaItemList items;
  for (const char* name : {"p", "q", "r"})
    items << itemFor(copyInto(convtest::longFixture(), src, QString::fromLatin1(name) + ".mp4"),
                     convtest::mp4Target(640, 360), kFormatMp4);
  addItems(items);
  // Two places for three rows: p and q convert while r waits. Pausing q then puts one row in each
  // of the three states before everything is canceled.
  platform::UserDefaults::standard().setInteger(2, KUDKeyConvertTaskNumber);
  list->startConverterAll();
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return row(0)->converterItem()->state() == kConvertTaskConverting &&
               row(1)->converterItem()->state() == kConvertTaskConverting;
      },
      20000));
  row(1)->converterItem()->pause();
  ASSERT_TRUE(testsupport::waitFor([&] { return row(1)->converterItem()->isPaused(); }, 20000));
  // A paused task keeps its place, so r does not move up when q is paused.
  EXPECT_EQ(row(2)->converterStatus(), MediaItemViewCtr::kStatusWaiting);

  list->cancelConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(row(i)->isRunning()) << i;
    EXPECT_FALSE(row(i)->isPaused()) << i;
    EXPECT_EQ(row(i)->converterItem()->state(), unsigned(kConvertTaskCanceled)) << i;
  }
  EXPECT_EQ(folderEntries(outDir), QStringList());
  // This stays 0 after a full cancel, whereas a run whose last task ended well brings it to 1.
  EXPECT_EQ(scheduled, 0);
  EXPECT_FALSE(list->isConvertingOrBurn());
  EXPECT_EQ(page.convertStates, (QList<bool>{true, false}));
  EXPECT_EQ(page.mergeEnabled.last(), true);
  EXPECT_FALSE(MacOSXManager::isKeepingAwake());
  EXPECT_EQ(DockProcessSetter::sharedDockProcessSetter().totalNumber(), 0);
}

TEST_F(ConvertingViewCtrlRunTest, AVanishedOutputFolderFailsOnlyItsRow) {
  // Outputs beside their sources: one folder goes away while its row converts.
  platform::UserDefaults::standard().setString(QStringLiteral("YES"), KUDKeyConvertSameAsSource);
  // The two rows use separate folders, so removing this one takes away the source and output of
  // the first row and leaves the second row's alone.
  const QString gone = testsupport::homeDir() + "/gone";
  const QString stays = testsupport::homeDir() + "/stays";
  addItems({itemFor(copyInto(convtest::longFixture(), gone, "g.mp4"), convtest::mp4Target(640, 360),
                    kFormatMp4),
            itemFor(copyInto(smallClip("s"), stays, "s.mp4"), convtest::mp4Target(320, 180),
                    kFormatMp4)});
  list->startConverterAll();
  const IM_ConvertTaskPtr task = row(0)->converterItem();
  ASSERT_TRUE(task);
  // The folder may go only once the task is converting; removed earlier, the test would be about a
  // source missing at the start. The long clip keeps the row busy until then.
  ASSERT_TRUE(testsupport::waitFor([&] { return task->state() == kConvertTaskConverting; }, 20000));
  ASSERT_TRUE(QDir(gone).removeRecursively());
  ASSERT_TRUE(waitForRunEnd(120000));

  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusFailed);
  EXPECT_FALSE(task->lastErrorString().isEmpty());
  // The failing task must not create the folder again, for instance while clearing up its output.
  EXPECT_FALSE(QFileInfo::exists(gone));
  EXPECT_EQ(row(1)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  EXPECT_TRUE(ffprobe(stays + "/s_converted.mp4").ok);
  EXPECT_EQ(folderEntries(stays), (QStringList{"s.mp4", "s_converted.mp4"}));
  // One failed row does not hold this back as canceling the whole list does.
  EXPECT_EQ(scheduled, 1);
}

TEST_F(ConvertingViewCtrlRunTest, AFullDiskFailsTheRowWithAReasonAndNoPartialFile) {
  const QString small = testsupport::homeDir() + "/tiny";
  QDir().mkpath(small);
  // Mounting needs rights that the user running the tests may lack, so the test is skipped then
  // and not failed.
  if (!convtest::mountTmpfs(small, QStringLiteral("size=1m")))
    GTEST_SKIP() << "mounting a tmpfs is not permitted";
  // Unmounts in its destructor, so the small disk also goes away when an ASSERT leaves the test
  // early. It is created only after the mount has succeeded.
  struct Unmount {
    QString dir;
    ~Unmount() { convtest::unmount(dir); }
  } unmount{small};
  platform::UserDefaults::standard().setString(small, KUDKeyConvertedPath);
  // The source lies outside the small disk, so the whole megabyte is there for the output, and the
  // long clip needs more than that.
  addItems({itemFor(copyInto(convtest::longFixture(), testsupport::homeDir() + "/src", "big.mp4"),
                    convtest::mp4Target(640, 360), kFormatMp4)});
  // Queued without the space check, as a row's own start after the disk filled.
  ASSERT_TRUE(list->addConvertTaskWithItem(row(0), false));
  // The manager is started directly because startConverterAll would check the free space first and
  // could refuse before anything was written.
  list->taskManager()->start();
  // The task stops on its own thread; the row hears of it through the main loop.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return row(0)->converterStatus() == MediaItemViewCtr::kStatusFailed; }, 120000));
  EXPECT_TRUE(row(0)->converterItem()->isStop());
  EXPECT_FALSE(row(0)->converterItem()->lastErrorString().isEmpty());
  // The partial output is removed even though the disk ran full while it was being written.
  EXPECT_EQ(folderEntries(small), QStringList());
}

TEST_F(ConvertingViewCtrlRunTest, ARowWithoutAnItemIsLeftOutOfTheRun) {
  // A row built without arguments has no media item. It goes straight into the list's own array,
  // past the calls that add files.
  list->getMediaNodeArray().append(std::make_shared<MediaItemViewCtr>());
  EXPECT_FALSE(list->addConvertTaskWithItem(row(0), false));
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusReady);
  // With nothing to queue the list never enters the converting state, so there is no end of a run
  // to wait for.
  list->startConverterAll();
  EXPECT_EQ(list->taskManager()->count(), 0);
  EXPECT_TRUE(page.convertStates.isEmpty());
  EXPECT_FALSE(list->isConvertingOrBurn());
}
