// The list row of one media item: status codes and their display, the
// engine's task states, remaining time, the convert button's requests, the
// source and target values, merge marks, locks, list kinds, title editing,
// menus, thumbnails and chapter rows. Rows are driven through their views
// with mouse and key events where the user would act.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "BackGroundFrameView.h"
#include "CMMenu.h"
#include <QLabel>
#include "CustomPopUpButton.h"
#include "CustomerProgressView.h"
#include "EncFormatMgr.h"
#include "GolobFun.h"
#include "InputTargets.h"
#include "MGHoverButton.h"
#include "LoadSubtitleManager.h"
#include "MGPullDownButton.h"
#include "MediaItemExtended.h"
#include "MediaItemInfoBox.h"
#include "MediaItemView.h"
#include "MediaItemViewCtr.h"
#include "MediaTestItems.h"
#include "OVHPHelper.h"
#include "OVHPUsageCount.h"
#include "RowTestSupport.h"
#include "TWEditTitle.h"
#include "TestSupport.h"
#include "UIManager.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"
#include "MediaFixtures.h"
#include "OVMediaFileInfo.h"
#include "OVIFOFileInfo.h"

using namespace mediatest;
using rowtest::RecordingList;

namespace {

using Row = MediaItemViewCtr;

// A row for a hand-made 60 s 1920x1080 clip in "MP4 Video", in the state a
// convert list leaves it in (delegate set, merge off).
struct Fixture {
  IM_MediaItemPtr item;
  std::unique_ptr<Row> row;
  RecordingList list;

  // Takes the given item or makes one, and gives either the same format and names, so tests can
  // rely on "clip" and "clip.mp4". A test that needs other values must set them after this
  // constructor and, where the row has already read the old ones, call updateMediaItem.
  explicit Fixture(IM_MediaItemPtr it = nullptr) {
    catalogue();
    item = it ? it : makeItem();
    item->setFormatId(kFormatMp4);
    item->setDstTitle(QStringLiteral("clip"));
    item->setDstName(QStringLiteral("clip.mp4"));
    row = Row::initWithMediaItem(item);
    row->setDelegate(&list);
    row->setMergerAll(false);
    // Setting the merge flag can ask the list for a reset. Clearing the records keeps that out of
    // the calls a test compares.
    list.calls.clear();
    list.rows.clear();
  }
  // A reference into the row, so it follows each change. A test that wants to compare before and
  // after has to copy it first.
  const MediaItemViewState& s() const { return row->viewState(); }
};

// A shown window holding the row's own view.
struct Shown {
  QWidget window;
  MediaItemView* view;
  // Declare a Shown after its Fixture: it is then destroyed first, and the view goes with its
  // window while the row still exists.
  explicit Shown(Row* row) {
    window.resize(MediaItemView::kMinimumWidth + 40, MediaItemView::kRowHeight + 20);
    view = row->loadView(&window);
    // The window is 40 wider and 20 higher than the view, so this offset centres it with a margin
    // on each side.
    view->move(20, 10);
    view->resize(MediaItemView::kMinimumWidth, MediaItemView::kRowHeight);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

// The counter belongs to the shared helper and keeps its value from test to test, so callers
// compare it with a reading taken before.
int pauseCount() { return OVHPHelper::share().counter(QStringLiteral("Converttype"), QStringLiteral("PauseCount")); }

// ---------------------------------------------------------------- remaining time

TEST(MediaItemRowTimeTest, RemainingTimeTexts) {
  // Seconds are shown up to 59, minutes from 60 on. 62 / 60 is 1.03 and still reads "1 min left",
  // 63 / 60 is 1.05 and reads "1.1 min left". Above that the decimal stays even for whole minutes,
  // as in "2.0". Zero and negative values give an empty text.
  const struct {
    int seconds;
    const char* text;
  } cases[] = {
      {0, ""},
      {1, "1 s left"},
      {2, "2 s left"},
      {59, "59 s left"},
      {60, "1 min left"},
      {61, "1 min left"},
      {62, "1 min left"},
      {63, "1.1 min left"},
      {90, "1.5 min left"},
      {120, "2.0 min left"},
      {3600, "60.0 min left"},
      {-1, ""},
      {-3600, ""},
      {std::numeric_limits<int>::min(), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Row::getConvertingRemainedTime(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(MediaItemRowTimeTest, ANegativeRemainingTimeShowsNoText) {
  Fixture f;
  f.row->setConverterStatus(Row::kStatusConverting);
  f.row->updateConvertProgress(40, 90);
  EXPECT_EQ(f.s().statusText, QStringLiteral("1.5 min left"));
  EXPECT_EQ(f.s().progressText, QStringLiteral("40%"));
  EXPECT_FLOAT_EQ(f.s().progressValue, 40);
  // A negative time must clear the text of the report before, not leave "1.5 min left" standing,
  // while the percentage still moves on.
  f.row->updateConvertProgress(41, -1);
  EXPECT_EQ(f.s().statusText, QString());
  EXPECT_EQ(f.s().progressText, QStringLiteral("41%"));
  // The engine counts unsigned: 0xFFFFFFFF seconds is its -1.
  f.row->updateConvertProgress(42, int(std::int32_t(0xFFFFFFFFu)));
  EXPECT_EQ(f.s().statusText, QString());
}

// ---------------------------------------------------------------- status

TEST(MediaItemRowStatusTest, EveryCodeShowsItsDisplay) {
  // Dark is for neutral and running states, blue for success and orange for the two failures.
  const QColor dark(52, 49, 58), blue(9, 141, 255), orange(255, 113, 0);
  // Where a button is hidden, its enabled column has no meaning and is not compared: code 2 lists
  // convertEnabled as false only to fill the field.
  const struct {
    int code;
    const char* text;
    const char* icon;  // nullptr: hidden
    bool cancelShown, cancelEnabled, convertShown, convertEnabled, progress;
    QColor color;
  } cases[] = {
      {1, "", nullptr, false, true, true, true, false, dark},
      {2, "Waiting...", nullptr, true, true, false, false, true, dark},
      {4, "Converting...", nullptr, true, true, false, false, true, dark},
      {8, "Failed", "Slice-picture-521_", false, true, true, true, false, orange},
      {16, "Paused", nullptr, true, true, false, false, true, dark},
      {32, "Successful", "Slice-picture-519_", false, true, true, false, false, blue},
      {64, "Add to iTunes...", nullptr, true, true, false, false, true, dark},
      {128, "Failed to add to iTunes", "Slice-picture-521_", false, true, true, false, false, orange},
      {1024, "Canceling...", nullptr, true, false, false, false, true, dark},
      {2048, "", nullptr, false, true, true, true, false, dark},
      {4096, "Deleting...", nullptr, true, false, false, false, true, dark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Fixture f;
    Shown shown(f.row.get());
    // The row comes from the queue, as the list drives it.
    if (c.code == 1024 || c.code == 4096) f.row->setConverterStatus(Row::kStatusConverting);
    f.row->setConverterStatus(c.code);
    EXPECT_EQ(f.row->converterStatus(), c.code);
    EXPECT_EQ(f.s().statusText, QString::fromUtf8(c.text));
    EXPECT_EQ(f.s().statusColor, c.color);
    EXPECT_EQ(f.s().resultIconHidden, c.icon == nullptr);
    if (c.icon) {
      EXPECT_EQ(f.s().resultIconSlice, QString::fromUtf8(c.icon));
    }
    EXPECT_EQ(f.s().showsProgress, c.progress);
    MediaItemView* v = shown.view;
    EXPECT_EQ(v->cancelButton()->isVisible(), c.cancelShown);
    // The enabled state is compared for a visible button alone, since the table makes no claim
    // about a hidden one.
    if (c.cancelShown) {
      EXPECT_EQ(v->cancelButton()->isEnabled(), c.cancelEnabled);
    }
    EXPECT_EQ(v->convertStausButton()->isVisible(), c.convertShown);
    if (c.convertShown) {
      EXPECT_EQ(v->convertStausButton()->isEnabled(), c.convertEnabled);
    }
    EXPECT_EQ(v->progressView()->isVisible(), c.progress);
    // The progress bar and the subtitle box take turns: whenever one is visible the other is not.
    EXPECT_EQ(v->subTitleView()->isVisible(), !c.progress);
    // The status text moves over the result icon while running.
    if (c.progress)
      EXPECT_EQ(v->statusTextFrame().x(), v->resultIconFrame().x());
    else
      EXPECT_EQ(v->statusTextFrame().x(), v->resultIconFrame().x() + 20);
  }
}

TEST(MediaItemRowStatusTest, ExportingChaptersAndFinishedChangeOnlyTheCode) {
  // 256 and 512 are the exporting and finished codes; 7 and 0 do not occur in the display table.
  // All four must be stored without touching what the row shows.
  for (int code : {256, 512, 7, 0}) {
    SCOPED_TRACE(code);
    Fixture f;
    f.row->setConverterStatus(Row::kStatusConverting);
    f.row->updateConvertProgress(55, 30);
    // This has to be a copy. A reference from s() would change along with the row and the
    // comparisons below would always hold.
    const MediaItemViewState before = f.s();
    f.row->setConverterStatus(code);
    EXPECT_EQ(f.row->converterStatus(), code);
    EXPECT_EQ(f.s().statusText, before.statusText);
    EXPECT_EQ(f.s().progressText, before.progressText);
    EXPECT_EQ(f.s().resultIconHidden, before.resultIconHidden);
    EXPECT_EQ(f.s().cancelButton.hidden, before.cancelButton.hidden);
    EXPECT_EQ(f.s().convertButton.hidden, before.convertButton.hidden);
    EXPECT_EQ(f.s().showsProgress, before.showsProgress);
  }
}

TEST(MediaItemRowStatusTest, StatusGroups) {
  // Waiting counts as running, and canceled (2048) counts as finished. Canceling (1024) and
  // deleting (4096) belong to no group and offer no action buttons. The buttons are offered for
  // the finished codes and also for 1 and 256.
  const struct {
    int code;
    bool finished, running, paused, waiting, actionButtons;
  } cases[] = {
      {1, false, false, false, false, true},     {2, false, true, false, true, false},
      {4, false, true, false, false, false},     {8, true, false, false, false, true},
      {16, false, false, true, false, false},    {32, true, false, false, false, true},
      {64, false, true, false, false, false},    {128, true, false, false, false, true},
      {256, false, false, false, false, true},   {512, true, false, false, false, true},
      {1024, false, false, false, false, false}, {2048, true, false, false, false, true},
      {4096, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A bare row without item, delegate or view: changing the status has to work with all three
    // absent.
    Row row;
    row.setConverterStatus(c.code);
    EXPECT_EQ(row.isFinished(), c.finished);
    EXPECT_EQ(row.isRunning(), c.running);
    EXPECT_EQ(row.isPaused(), c.paused);
    EXPECT_EQ(row.isWaiting(), c.waiting);
    EXPECT_EQ(row.isCanShowActionBtn(), c.actionButtons);
  }
}

TEST(MediaItemRowStatusTest, EngineStatesMapToRowStatuses) {
  // The index is the engine's state and the value the row's status. For example, state 6 gives 8
  // (failed), 7 gives 32 (succeeded), and 2 and 3 both give 4 (converting).
  const int expected[] = {1, 16, 4, 4, 16, 1, 8, 32, 1, 1};
  for (unsigned state = 0; state < 10; ++state)
    EXPECT_EQ(Row::statusFromTaskState(state, 0), expected[state]) << state;
  // The second argument matters for a finished task only: with state 7 the value 2 gives 128, the
  // failed iTunes status, while 3 leaves 32. A failed task stays 8 whatever it is.
  EXPECT_EQ(Row::statusFromTaskState(7, 2), 128);
  EXPECT_EQ(Row::statusFromTaskState(7, 3), 32);
  EXPECT_EQ(Row::statusFromTaskState(6, 2), 8);
  // A state outside the known range falls back to ready (1) instead of indexing past a table or
  // keeping the second argument's meaning.
  EXPECT_EQ(Row::statusFromTaskState(0xFFFFFFFFu, 2), 1);
}

TEST(MediaItemRowStatusTest, TheConvertButtonAsksByStatusAndAlwaysCounts) {
  // The request a click sends to the list in each status; nullptr means the click asks for
  // nothing.
  const struct {
    int code;
    const char* call;
  } cases[] = {
      {1, "start"}, {8, "start"}, {2048, "start"}, {4, "pause"}, {16, "resume"},
      {32, nullptr}, {64, nullptr}, {128, nullptr}, {1024, nullptr}, {4096, nullptr}, {2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Fixture f;
    f.row->setMergerAll(true);  // the merged list keeps the button in every status
    f.row->setConverterStatus(c.code);
    Shown shown(f.row.get());
    MGHoverButton* button = shown.view->convertStausButton();
    button->setEnabled(true);  // as if clicked whatever its look
    const int before = pauseCount();
    QTest::mouseClick(button, Qt::LeftButton);
    // The counter rises by one for each click, also in the statuses where no request follows.
    EXPECT_EQ(pauseCount(), before + 1);
    // Switching the merge flag on above recorded a "reset". Taking it out leaves what the click
    // itself caused.
    f.list.calls.removeAll(QStringLiteral("reset"));
    if (c.call)
      EXPECT_EQ(f.list.calls, QStringList{QString::fromUtf8(c.call)});
    else
      EXPECT_TRUE(f.list.calls.isEmpty()) << f.list.calls.join(',').toStdString();
  }
}

TEST(MediaItemRowStatusTest, EveryButtonReportsItsRow) {
  IM_MediaItemPtr item = makeItem();
  // Set before the row is built, so that the row finds it when it first reads the item; the
  // metadata button is checked as enabled below.
  item->setSupportMetadata(true);
  Fixture f(item);
  Shown shown(f.row.get());
  MediaItemView* v = shown.view;
  ASSERT_TRUE(v->convertStausButton()->isEnabled());
  QTest::mouseClick(v->convertStausButton(), Qt::LeftButton);
  // The cancel button is hidden in the ready status, so the row has to be waiting before it can be
  // clicked.
  f.row->setConverterStatus(Row::kStatusWaiting);
  ASSERT_TRUE(v->cancelButton()->isVisible());
  // Cancel came in under the pointer: a click after a double click's time.
  ASSERT_TRUE(testsupport::waitFor([&] { return !v->cancelButton()->holdsOffMouseClicks(); }));
  QTest::mouseClick(v->cancelButton(), Qt::LeftButton);
  // Back to ready before the editing buttons are used, as the row would otherwise still be
  // waiting.
  f.row->setConverterStatus(Row::kStatusReady);
  QTest::mouseClick(v->btnTrim(), Qt::LeftButton);
  QTest::mouseClick(v->btnCrop(), Qt::LeftButton);
  QTest::mouseClick(v->btnEffect(), Qt::LeftButton);
  QTest::mouseClick(v->btnChangFormat(), Qt::LeftButton);
  ASSERT_TRUE(v->btnMetaData()->isEnabled());
  QTest::mouseClick(v->btnMetaData(), Qt::LeftButton);
  // The row's own delete button is not in sight until this call.
  f.row->setWillDelete();
  ASSERT_TRUE(v->deleteBtn()->isVisible());
  QTest::mouseClick(v->deleteBtn(), Qt::LeftButton);
  // Trim, crop and effect share one request and differ by its number: 0, 1 and 2 in the order
  // clicked above.
  EXPECT_EQ(f.list.calls, (QStringList{"start", "cancel", "edit 0", "edit 1", "edit 2", "format", "metadata", "delete"}));
  for (MediaItemViewCtr* r : f.list.rows) EXPECT_EQ(r, f.row.get());
}

// ---------------------------------------------------------------- a real conversion

TEST(MediaItemRowEngineTest, ARealConversionMovesTheRowThroughItsStatuses) {
  const QString source = testsupport::fixtureMp4();
  ASSERT_FALSE(source.isEmpty());
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(source);
  ASSERT_TRUE(info && info->isValid());
  IM_MediaItemPtr item = IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
  // The braces set every field to zero, so what is not filled in below is 0 and not a random
  // value.
  tagEncodeParamEx param{};
  param.dwFourCC = fourcc("MMP4");
  param.video.dwFourCC = fourcc("H264");
  param.video.nWidth = 320;
  param.video.nHeight = 240;
  param.video.dFrameRate = 25;
  param.video.nBitrate = 600000;
  param.video.nMaxBitrate = 1200000;
  param.video.nResizeStyle = 1;
  param.audio.dwFourCC = fourcc("AAC ");
  param.audio.nSampleRate = 44100;
  param.audio.nChannels = 2;
  param.audio.nBitrate = 128000;
  param.audio.nBitsPerSample = 16;
  item->setEncodeParam(&param);
  Fixture f(item);

  // What the row shows at each report, taken inside the callbacks.
  struct Watcher : IM_ConvertTaskDelegate {
    // Set after the row exists and before the task starts, because each callback reads the row
    // through it.
    Row* row = nullptr;
    QStringList seen;
    void mediaConvertStartTask(IM_ConvertTask*) override { seen << QStringLiteral("start %1").arg(row->converterStatus()); }
    void mediaConvertProgressTask(IM_ConvertTask*) override {
      // The texts are built inside the callback, so they hold the row's state at that moment and
      // not the one after the run.
      seen << QStringLiteral("progress %1 %2").arg(row->converterStatus()).arg(row->viewState().progressText);
    }
    void mediaConvertEndTask(IM_ConvertTask*) override { seen << QStringLiteral("end %1").arg(row->converterStatus()); }
  } watcher;
  watcher.row = f.row.get();

  QTemporaryDir dir;
  const QString output = dir.path() + QStringLiteral("/clip.mp4");
  // The row is handed over as the task's delegate here, which puts it ahead of the watcher added
  // below.
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, f.row.get());
  ASSERT_TRUE(task);
  task->addDelegate(&watcher);  // after the row: sees what the row made of each report
  f.row->setConverterItem(task);
  // The row waits before the start, so "start 4" in the records shows that the start report itself
  // moved it on to converting.
  f.row->setConverterStatus(Row::kStatusWaiting);
  task->start();
  // Waits up to 180000 ms, three minutes. The records are read right after it, so the reports must
  // have been delivered by the time it returns.
  ASSERT_TRUE(task->waitForFinished(180000));
  // State 7 is the success that statusFromTaskState turns into 32, which is the number in "end 32"
  // below. On failure the task's own error text is printed.
  ASSERT_EQ(task->state(), 7u) << task->lastErrorString().toStdString();
  EXPECT_EQ(watcher.seen.first(), QStringLiteral("start 4"));
  EXPECT_EQ(watcher.seen.last(), QStringLiteral("end 32"));
  EXPECT_TRUE(watcher.seen.contains(QStringLiteral("progress 4 100%"))) << watcher.seen.join('|').toStdString();
  EXPECT_EQ(f.row->converterStatus(), Row::kStatusSucceeded);
  EXPECT_EQ(f.s().statusText, QStringLiteral("Successful"));
  // The last progress report said 100%, but the end of the task sets the display back for the next
  // run.
  EXPECT_EQ(f.s().progressText, QStringLiteral("0%"));

  // A conversion that cannot write its output fails, and the row says so.
  IM_ConvertTaskPtr failing = Vododeveda::createConvertTask(item, QStringLiteral("/proc/no-such/clip.mp4"), f.row.get());
  // Creating the task succeeds even for a path that cannot be written; the failure appears when
  // the task runs.
  ASSERT_TRUE(failing);
  // The new task takes the place of the finished one in the row before it starts.
  f.row->setConverterItem(failing);
  failing->start();
  ASSERT_TRUE(failing->waitForFinished(60000));
  // State 6 corresponds to the row's failed status, 8.
  EXPECT_EQ(failing->state(), 6u);
  EXPECT_EQ(f.row->converterStatus(), Row::kStatusFailed);
  EXPECT_EQ(f.s().statusText, QStringLiteral("Failed"));
  EXPECT_FALSE(f.s().convertButton.hidden);
  EXPECT_TRUE(f.s().convertButton.enabled) << "a failed row can be started again";

  // A row being deleted ignores its task's progress and end.
  f.row->setConverterStatus(Row::kStatusDeleting);
  f.row->setWillDelete();
  // This is the first task, which ended in state 7. If the row listened to it, the end report
  // would turn "Deleting..." into "Successful".
  f.row->mediaConvertProgressTask(task.get());
  f.row->mediaConvertEndTask(task.get());
  EXPECT_EQ(f.row->converterStatus(), Row::kStatusDeleting);
  EXPECT_EQ(f.s().statusText, QStringLiteral("Deleting..."));
}

// ---------------------------------------------------------------- values

TEST(MediaItemRowValuesTest, SourceFormatFromThePath) {
  // The last extension counts, in capitals: "archive.tar.gz" gives "GZ". An IFO file in any case
  // is shown as "VOB", a ":2" after the name is dropped, and a name without extension gives an
  // empty text.
  const struct {
    const char* path;
    const char* format;
  } cases[] = {
      {"/m/clip.mov", "MOV"},      {"/dvd/VIDEO_TS/VTS_01_0.IFO", "VOB"}, {"/dvd/VIDEO_TS/vts_01_0.ifo", "VOB"},
      {"/dvd/x.Ifo", "VOB"},       {"/m/movie.mkv:2", "MKV"},              {"/m/noextension", ""},
      {"/m/archive.tar.gz", "GZ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Row::formatTextOfPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.format)) << c.path;
    // The same path once more through a whole row, so that the displayed value is checked along
    // with the static function.
    Fixture f(makeItem(QString::fromUtf8(c.path)));
    EXPECT_EQ(f.s().originalFormat.text, QString::fromUtf8(c.format)) << c.path;
  }
}

TEST(MediaItemRowValuesTest, SourceAndTargetValues) {
  QTemporaryDir dir;
  const QString source = dir.path() + QStringLiteral("/clip.mov");
  // 1500000 bytes must read "1.5 MB", so sizes are counted in steps of 1000, not 1024.
  ASSERT_TRUE(testsupport::writeFile(source, QByteArray(1500000, 'x')));
  Fixture f(makeItem(source));
  // Works on a copy of the item's record and hands it back through the row, so that the row
  // refreshes the target values.
  tagEncodeParamEx param = *f.item->encodeParam();
  param.video.nWidth = 1280;
  param.video.nHeight = 720;
  f.row->setEncodeParam(param);
  EXPECT_EQ(f.s().targetResolution.text, QStringLiteral("1280*720"));
  EXPECT_FALSE(f.s().targetResolution.hidden);
  EXPECT_EQ(f.s().title, QStringLiteral("clip"));
  EXPECT_EQ(f.s().originalResolution.text, QStringLiteral("1920*1080"));
  EXPECT_FALSE(f.s().originalResolution.hidden);
  EXPECT_EQ(f.s().originalSize.text, QStringLiteral("1.5 MB"));
  EXPECT_EQ(f.s().originalTime.text, GetTimeString(60.0));
  EXPECT_EQ(f.s().targetFormat.text, QStringLiteral("MP4"));
  EXPECT_EQ(f.s().targetTime.text, GetTimeString(60.0));
  // The estimate is compared with the helper's own result, so this checks that the row shows it
  // and not how it is computed.
  EXPECT_EQ(f.s().targetSize.text, dstSize(*f.item));

  // A smart-conversion row: the kept share of the source's size.
  f.item->addTrimSection(std::make_shared<TrimSection>(0.0, 15.0));
  // 15 of the 60 seconds are kept, a quarter: 1500000 * 15 / 60 = 375000 bytes, shown as "375.0
  // KB".
  f.row->setIsSmartCovert(true);
  // Setting the same item again makes the row compute its values anew with the trim section and
  // the smart flag in place.
  f.row->setMediaItem(f.item);
  EXPECT_EQ(f.s().targetSize.text, QStringLiteral("375.0 KB"));
  EXPECT_EQ(f.s().smartBadgeSlice, QStringLiteral("Slice-picture-197_"));
  // The badge follows the flag at once, without the item being set again.
  f.row->setIsSmartCovert(false);
  EXPECT_EQ(f.s().smartBadgeSlice, QStringLiteral("Slice-picture-193_"));
  // A source without length keeps its size rather than dividing by nothing.
  f.item->setLength(0);
  f.row->setIsSmartCovert(true);
  // With a length of 0 the kept share would be 15 / 0, so the row has to show the full 1.5 MB.
  f.row->setMediaItem(f.item);
  EXPECT_EQ(f.s().targetSize.text, QStringLiteral("1.5 MB"));
}

// A title of a real DVD, as a folder and as an image: its source size is the
// bytes of its own VOB files and its format names the disc's container, as a
// file row shows the size of its file and its extension.
TEST(MediaItemRowValuesTest, ADvdTitleShowsItsOwnBytesAndContainer) {
  const QString folder = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(folder.isEmpty());
  qint64 titleBytes = 0;
  const QDir videoTs(folder + QStringLiteral("/VIDEO_TS"));
  // Sums the title's content files, VTS_01_1.VOB and up. VTS_01_0.VOB holds the menus of the title
  // set and is no part of the title's own size.
  for (const QFileInfo& vob : videoTs.entryInfoList({QStringLiteral("VTS_01_*.VOB")}, QDir::Files))
    if (vob.fileName() != QLatin1String("VTS_01_0.VOB")) titleBytes += vob.size();
  // Makes sure files were found. With a sum near 0 the tolerance of 2048 bytes further down would
  // prove nothing.
  ASSERT_GT(titleBytes, 100000);

  const struct {
    QString path;
    const char* format;
  } cases[] = {{folder, "VOB"}, {testsupport::fixtureDvdIso(), "ISO"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    ASSERT_FALSE(c.path.isEmpty());
    // The folder and the image are opened through the same call and must yield the same size; they
    // differ in the format text alone.
    const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(c.path);
    ASSERT_TRUE(info && info->isValid());
    const IM_MediaItemPtr title =
        IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
    Fixture f(title);
    EXPECT_EQ(f.s().originalFormat.text.toStdString(), c.format);
    EXPECT_FALSE(f.s().originalFormat.hidden);
    // The title's cells are its VOB files' sectors; one sector either way.
    EXPECT_NEAR(double(getMediaSize(*title)), double(titleBytes), 2048.0);
    EXPECT_EQ(f.s().originalSize.text.toStdString(),
              GolobFun::convertSizeToString(titleBytes).toStdString());
  }
}

TEST(MediaItemRowValuesTest, AnItemWithoutVideo) {
  Fixture f(makeItem(QStringLiteral("/music/song.mp3"), 30.0, false));
  // Cropping and effects need a picture, so they stay off for an item made without video.
  EXPECT_FALSE(f.s().cropButton.enabled);
  EXPECT_FALSE(f.s().effectButton.enabled);
  // The resolution text is "--" and also hidden, so both the value and its visibility have to be
  // kept in step.
  EXPECT_EQ(f.s().targetResolution.text, QStringLiteral("--"));
  EXPECT_TRUE(f.s().targetResolution.hidden);
  EXPECT_EQ(f.s().originalResolution.text, QStringLiteral("--"));
  EXPECT_TRUE(f.s().originalResolution.hidden);
  EXPECT_TRUE(f.s().vrPopUp.hidden);
  EXPECT_EQ(f.s().thumbnail, UIManager::sliceNamedInIllustration(QStringLiteral("illustration-63_")));
  // Building the subtitle streams still marks them as done and creates the pull-down, though it
  // remains disabled without video.
  f.row->initSubtitleStreams();
  EXPECT_TRUE(f.row->isInitSubtitle());
  ASSERT_TRUE(f.row->subtitlePullDown());
  EXPECT_EQ(f.row->subtitlePullDown()->title(), QStringLiteral("No Subtitle"));
  EXPECT_FALSE(f.s().subtitlePullDown.enabled);
  // The pull-down was created before the row had a view; loading the view must adopt it into the
  // subtitle box and carry its disabled state over.
  Shown shown(f.row.get());
  EXPECT_FALSE(f.row->subtitlePullDown()->isEnabled());
  EXPECT_EQ(f.row->subtitlePullDown()->parentWidget(), shown.view->subTitleView());
  f.row->setIsConvertOrBurn(false);
  EXPECT_FALSE(f.s().cropButton.enabled) << "unlocking gives no video tools to a song";
  EXPECT_FALSE(f.s().subtitlePullDown.enabled);
}

TEST(MediaItemRowValuesTest, VideoSwitchedOffByTheEncodeRecord) {
  Fixture f;
  tagEncodeParamEx param = *f.item->encodeParam();
  param.video.nWidth = 640;
  param.video.nHeight = 360;
  // The item still has video, but the encode record turns it off for the target, and the row must
  // then act as it does for a song.
  param.bVideoDisable = 1;
  f.row->setEncodeParam(param);
  // Storing a new record asks the list for exactly one reset.
  EXPECT_EQ(f.list.calls, QStringList{"reset"});
  EXPECT_EQ(f.item->encodeParam()->bVideoDisable, 1);
  EXPECT_FALSE(f.s().cropButton.enabled);
  EXPECT_FALSE(f.s().effectButton.enabled);
  EXPECT_TRUE(f.s().targetResolution.hidden);
  // The same record with video on again: the tools and the target resolution must return, not stay
  // off for good.
  param.bVideoDisable = 0;
  f.row->setEncodeParam(param);
  EXPECT_TRUE(f.s().cropButton.enabled);
  EXPECT_FALSE(f.s().targetResolution.hidden);
}

// ---------------------------------------------------------------- list kinds, merge and locks

TEST(MediaItemRowListTest, MergeChainMarks) {
  // The types stand for places in the chain: 0 joins downwards only, 1 both ways, 2 upwards only,
  // and 3 not at all. Without merging no place shows a mark.
  const struct {
    bool merge;
    int type;
    bool up, below;
  } cases[] = {
      {true, 0, false, true}, {true, 1, true, true},   {true, 2, true, false},  {true, 3, false, false},
      {false, 0, false, false}, {false, 1, false, false}, {false, 2, false, false}, {false, 3, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("merge %1 type %2").arg(c.merge).arg(c.type).toStdString());
    Fixture f;
    f.row->setMediaItemType(c.type);
    f.row->setMergerAll(c.merge);
    // The table says whether a mark is shown and the state says whether it is hidden, hence the
    // negation.
    EXPECT_EQ(f.s().lockUpHidden, !c.up);
    EXPECT_EQ(f.s().lockBelowHidden, !c.below);
  }
}

TEST(MediaItemRowListTest, MergingAskesForAResetAndTakesTheConvertButton) {
  Fixture f;
  f.row->setMergerAll(true);
  EXPECT_EQ(f.list.calls, QStringList{"reset"});
  // In a merged list the single row cannot be converted on its own, so the button is disabled, and
  // the format button is hidden.
  EXPECT_FALSE(f.s().convertButton.enabled);
  EXPECT_TRUE(f.s().changeFormatButton.hidden);
  f.row->setMergerAll(false);
  EXPECT_TRUE(f.s().convertButton.enabled);
  EXPECT_FALSE(f.s().changeFormatButton.hidden);
  f.row->setConverterStatus(Row::kStatusSucceeded);
  // Merging and unmerging a finished row must not hand it a working convert button, so unmerging
  // has to look at the status.
  f.row->setMergerAll(true);
  f.row->setMergerAll(false);
  EXPECT_FALSE(f.s().convertButton.enabled) << "a successful row stays done";
  // A merged row keeps its convert and cancel buttons as they are.
  f.row->setMergerAll(true);
  // A copy taken while the row is merged. Converting would normally hide the convert button and
  // show cancel, and here neither may move.
  const MediaItemViewState before = f.s();
  f.row->setConverterStatus(Row::kStatusConverting);
  EXPECT_EQ(f.s().convertButton.hidden, before.convertButton.hidden);
  EXPECT_EQ(f.s().cancelButton.hidden, before.cancelButton.hidden);
}

TEST(MediaItemRowListTest, LockingWhileTheListConverts) {
  Fixture f;
  // No view exists yet, so the lock is first checked in the row's state alone.
  f.row->setIsConvertOrBurn(true);
  for (auto c : {f.s().trimButton, f.s().changeFormatButton, f.s().audioPopUp, f.s().audioPullDown, f.s().vrPopUp,
                 f.s().cropButton, f.s().effectButton, f.s().subtitlePullDown})
    EXPECT_FALSE(c.enabled);
  f.row->setIsConvertOrBurn(false);
  // The controls are read anew, because the braces hold copies and those of the first loop still
  // show the locked values.
  for (auto c : {f.s().trimButton, f.s().changeFormatButton, f.s().audioPopUp, f.s().audioPullDown, f.s().vrPopUp,
                 f.s().cropButton, f.s().effectButton, f.s().subtitlePullDown})
    EXPECT_TRUE(c.enabled);
  // With a view bound, the same lock must reach the real widgets.
  Shown shown(f.row.get());
  f.row->setIsConvertOrBurn(true);
  EXPECT_FALSE(shown.view->btnTrim()->isEnabled());
  EXPECT_FALSE(shown.view->vrModePopBtn()->isEnabled());
  EXPECT_FALSE(shown.view->audioTrackMGPopBtn()->isEnabled());
}

TEST(MediaItemRowListTest, EditListRow) {
  Fixture f;
  // The kind of list is set before the view is loaded, so the view is arranged for it from the
  // start.
  f.row->setIsEdit(true);
  f.row->setSmartConvertHidden(false);
  Shown shown(f.row.get());
  MediaItemView* v = shown.view;
  EXPECT_EQ(v->convertStausButton()->title(), QStringLiteral("Save"));
  EXPECT_TRUE(v->convertStausButton()->isVisible());
  // "Save" is visible but disabled, since nothing has been edited yet.
  EXPECT_FALSE(v->convertStausButton()->isEnabled());
  EXPECT_FALSE(v->originalBox()->isVisible());
  EXPECT_FALSE(v->arrowImgView()->isVisible());
  EXPECT_FALSE(v->vrModePopBtn()->isVisible());
  EXPECT_FALSE(v->btnChangFormat()->isVisible());
  EXPECT_FALSE(v->audioTrackMGPopBtn()->isVisible());
  EXPECT_FALSE(v->btnMetaData()->isVisible());
  // An edit row hides the badge even though setSmartConvertHidden(false) asked for it above.
  EXPECT_TRUE(f.s().smartBadgeHidden);
  // With the source box and the arrow gone, the target box fills the whole parameter area.
  EXPECT_EQ(v->targetBox()->geometry(), v->paramView()->rect());
  EXPECT_EQ(v->btnTrim()->parentWidget(), static_cast<QWidget*>(v->paramView()));
  // Placed from the lower right corner: 126 - 30 leaves 96 pixels to the right of the button and
  // 44 - 30 leaves 14 below it.
  EXPECT_EQ(v->btnTrim()->geometry(), QRect(v->paramView()->width() - 126, v->paramView()->height() - 44, 30, 30));
  EXPECT_EQ(v->btnTrim()->normalSliceName(), QStringLiteral("Slice-picture-1282_"));
  f.row->setMergerAll(false);
  EXPECT_FALSE(v->convertStausButton()->isEnabled()) << "an edit row ignores the merge flag";
  EXPECT_TRUE(f.s().editFlagHidden);
  // Marking the row as edited turns "Save" on and shows the edit flag in one step.
  f.row->setHasEdited();
  EXPECT_TRUE(f.row->hasEdited());
  EXPECT_TRUE(v->convertStausButton()->isEnabled());
  EXPECT_FALSE(f.s().editFlagHidden);
}

TEST(MediaItemRowListTest, BurnListRow) {
  Fixture f;
  // As with an edit row, the kind is set before the view is loaded.
  f.row->setIsBurn(true);
  EXPECT_TRUE(f.row->isBurn());
  Shown shown(f.row.get());
  MediaItemView* v = shown.view;
  EXPECT_FALSE(v->targetBox()->isVisible());
  EXPECT_FALSE(v->convertStausButton()->isVisible());
  EXPECT_FALSE(v->arrowImgView()->isVisible());
  EXPECT_FALSE(v->vrModePopBtn()->isVisible());
  EXPECT_FALSE(v->btnChangFormat()->isVisible());
  EXPECT_FALSE(v->btnMetaData()->isVisible());
  // The audio and subtitle menus share the line at y = 1, the subtitle menu starting at x = 156.
  EXPECT_EQ(v->audioTrackMGPopBtn()->pos(), QPoint(5, 1));
  EXPECT_EQ(v->subtitlePullDownFrame().topLeft(), QPoint(156, 1));
  // In a convert list a failed row shows its convert button again, which makes this the status to
  // try here.
  f.row->setConverterStatus(Row::kStatusFailed);
  EXPECT_FALSE(v->convertStausButton()->isVisible()) << "a burn row never converts on its own";
  f.row->setMergerAll(true);
  EXPECT_TRUE(f.s().changeFormatButton.hidden);
}

TEST(MediaItemRowListTest, SelectionAndActionButtons) {
  Fixture f;
  Shown shown(f.row.get());
  // The row's own play and delete buttons would be offered now; selecting the row has to take them
  // away.
  f.row->setWillDelete();
  f.row->setIsSelected(true);
  EXPECT_TRUE(f.s().selected);
  EXPECT_FALSE(shown.view->deleteBtn()->isVisible());
  EXPECT_FALSE(shown.view->playButton()->isVisible());
  // The expected slice goes through a pixmap too, so both images have had the same conversion
  // before they are compared.
  EXPECT_EQ(shown.view->arrowImgView()->pixmap().toImage(),
            QPixmap::fromImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-356_"))).toImage());

  // The list's shared buttons go over the row's own, unless the row runs.
  QWidget elsewhere;
  // Plain pointers are enough, because a widget is deleted by its parent, and that is the row's
  // view once the button has moved there.
  auto* play = new QWidget(&elsewhere);
  auto* del = new QWidget(&elsewhere);
  f.row->setConverterStatus(Row::kStatusConverting);
  // A converting row refuses the button, which therefore keeps its old parent.
  f.row->addPlayBtn(play);
  EXPECT_EQ(play->parentWidget(), &elsewhere);
  // Once the row has ended, the same call takes the button in and lays it over the row's own.
  f.row->setConverterStatus(Row::kStatusSucceeded);
  f.row->addPlayBtn(play);
  f.row->addDeleteBtn(del);
  EXPECT_EQ(play->parentWidget(), shown.view);
  EXPECT_EQ(play->geometry(), shown.view->playButton()->geometry());
  EXPECT_EQ(del->parentWidget(), shown.view);
  EXPECT_EQ(del->geometry(), shown.view->deleteBtn()->geometry());
}

// ---------------------------------------------------------------- title editing

struct TitleCase : Fixture {
  // The base class is built first, so the row exists when its view is loaded here, and it is still
  // there when the window is destroyed.
  Shown shown{row.get()};
  TWEditTitle* title() { return shown.view->lblDisplayName(); }
  // Goes through a whole edit as the user would: a click opens the field, the selected old text is
  // replaced by typing, and Return ends it. The field must close whether the list accepts the
  // title or refuses it.
  void typeTitle(const QString& text) {
    QTest::mouseClick(title(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(title()->isEditable());
    title()->selectAll();
    QTest::keyClicks(title(), text);
    QTest::keyClick(title(), Qt::Key_Return);
    EXPECT_FALSE(title()->isEditable());
  }
};

TEST(MediaItemRowTitleTest, AnAcceptedTitleBecomesTheItemsTitle) {
  TitleCase t;
  // The answer the list gives when it is asked about the new title.
  t.list.didChange = true;
  t.typeTitle(QStringLiteral("holiday"));
  EXPECT_EQ(t.list.proposedTitles, QStringList{"holiday"});
  EXPECT_EQ(t.item->dstTitle(), QStringLiteral("holiday"));
  // The file name follows the title and keeps its extension.
  EXPECT_EQ(t.item->dstName(), QStringLiteral("holiday.mp4"));
  EXPECT_EQ(t.row->displayName(), QStringLiteral("holiday"));
  EXPECT_EQ(t.title()->text(), QStringLiteral("holiday"));
}

TEST(MediaItemRowTitleTest, ARefusedTitleGivesTheOldOneBack) {
  TitleCase t;
  t.list.didChange = false;
  t.typeTitle(QStringLiteral("taken"));
  // The list was asked once and said no, so item and field both go back to "clip".
  EXPECT_EQ(t.list.count("didChange"), 1);
  EXPECT_EQ(t.item->dstTitle(), QStringLiteral("clip"));
  EXPECT_EQ(t.title()->text(), QStringLiteral("clip"));
}

TEST(MediaItemRowTitleTest, TheSameTitleInAnotherCaseChangesNothing) {
  TitleCase t;
  t.list.didChange = true;
  t.typeTitle(QStringLiteral("CLIP"));
  // The titles are compared without regard to case, so "CLIP" equals "clip" and the list is not
  // even asked.
  EXPECT_EQ(t.list.count("didChange"), 0);
  EXPECT_EQ(t.item->dstTitle(), QStringLiteral("clip"));
}

TEST(MediaItemRowTitleTest, AListThatIsConvertingKeepsTheTitle) {
  TitleCase t;
  // The field still opens, as typeTitle checks. The refusal comes when the edit ends, before the
  // list is asked about the new title, so the true below never counts.
  t.list.shouldChange = false;
  t.list.didChange = true;
  t.typeTitle(QStringLiteral("other"));
  EXPECT_EQ(t.list.count("didChange"), 0);
  EXPECT_EQ(t.item->dstTitle(), QStringLiteral("clip"));
  EXPECT_EQ(t.title()->text(), QStringLiteral("clip"));
}

TEST(MediaItemRowTitleTest, OnlyAStillRowOffersItsTitleForRenaming) {
  // Statuses at rest allow renaming; waiting, paused and every one still in progress do not. The
  // last case is a ready row, blocked just by the lock of its list.
  const struct {
    int status;
    bool locked;  // its list converts all
    bool editable;
  } cases[] = {
      {Row::kStatusReady, false, true},
      {Row::kStatusFailed, false, true},
      {Row::kStatusSucceeded, false, true},
      {Row::kStatusCanceled, false, true},
      {Row::kStatusWaiting, false, false},
      {Row::kStatusConverting, false, false},
      {Row::kStatusPaused, false, false},
      {Row::kStatusAddingToiTunes, false, false},
      {Row::kStatusExportingChapters, false, false},
      {Row::kStatusCanceling, false, false},
      {Row::kStatusDeleting, false, false},
      {Row::kStatusReady, true, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    Shown shown(f.row.get());
    // Each case starts from converting, so ready too is entered as a real change that has to give
    // the title back its editing.
    f.row->setConverterStatus(Row::kStatusConverting);
    f.row->setConverterStatus(c.status);
    f.row->setIsConvertOrBurn(c.locked);
    TWEditTitle* title = shown.view->lblDisplayName();
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(title->isEditable(), c.editable)
        << "click, status " << c.status << " locked " << c.locked;
    // Ends the edit without a change, so the rename command below starts from a plain label.
    if (title->isEditable()) QTest::keyClick(title, Qt::Key_Escape);
    // The rename command has to follow the same rule as a click on the title.
    f.row->renameDisplayName();
    EXPECT_EQ(title->isEditable(), c.editable)
        << "rename, status " << c.status << " locked " << c.locked;
    if (title->isEditable()) QTest::keyClick(title, Qt::Key_Escape);
    // The other buttons never edit.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
      QTest::mouseClick(title, button, {}, QPoint(10, 10));
      EXPECT_FALSE(title->isEditable()) << "button " << int(button) << ", status " << c.status;
    }
    // Each edit was cancelled with Escape, so the title must be untouched in all cases.
    EXPECT_EQ(f.item->dstTitle(), QStringLiteral("clip"));
  }
}

TEST(MediaItemRowTitleTest, AVRTitleIsEditedWithoutItsSuffix) {
  IM_MediaItemPtr item = makeItem();
  Fixture f(item);
  // The Fixture has just set the MP4 format, so the VR format must come after it, and
  // updateMediaItem then lets the row read both the format and the mode.
  item->setFormatId(kFormatVive);
  setVRMode(*item, 3);
  f.row->updateMediaItem();
  Shown shown(f.row.get());
  TWEditTitle* title = shown.view->lblDisplayName();
  // Mode 3 is "3D 360 LR" and adds "_360_LR". The suffix is for display alone: the item's title
  // remains "clip".
  EXPECT_EQ(title->text(), QStringLiteral("clip_360_LR"));
  f.list.didChange = true;
  QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(10, 10));
  // The suffix is taken off while the field is open; otherwise it would be saved as part of the
  // title and then added a second time.
  EXPECT_EQ(title->text(), QStringLiteral("clip"));
  title->selectAll();
  QTest::keyClicks(title, QStringLiteral("dome"));
  QTest::keyClick(title, Qt::Key_Return);
  EXPECT_EQ(item->dstTitle(), QStringLiteral("dome"));
  EXPECT_EQ(title->text(), QStringLiteral("dome_360_LR"));
  // The list's rename command does the same.
  f.row->renameDisplayName();
  EXPECT_TRUE(title->isEditable());
  EXPECT_EQ(title->text(), QStringLiteral("dome"));
  QTest::keyClick(title, Qt::Key_Escape);
  // Giving up the edit must bring the suffix back as well.
  EXPECT_EQ(title->text(), QStringLiteral("dome_360_LR"));
}

TEST(MediaItemRowTitleTest, ShowNamesFromTheMetadataEditor) {
  {
    Fixture f;
    f.list.didChange = true;
    // A colon cannot stay in the title, so the row proposes "Part- One", with a hyphen in its
    // place.
    f.row->metaDataInfoCtrlShowNameDidChanged(nullptr, QStringLiteral("Part: One"));
    EXPECT_EQ(f.list.proposedTitles, QStringList{"Part- One"});
    // For an ordinary file the name is proposed as it is, without asking the list for an unused
    // one.
    EXPECT_EQ(f.list.count("unusedTitle"), 0);
    EXPECT_EQ(f.item->dstTitle(), QStringLiteral("Part- One"));
    EXPECT_EQ(f.s().title, QStringLiteral("Part- One"));
  }
  {
    IM_MediaItemPtr item = makeItem();
    item->setIsDVDTitle(true);
    Fixture f(item);
    f.list.didChange = false;
    // Lets the list answer requests for an unused name, which it does by adding "(1)".
    f.list.answersNames = true;
    f.row->metaDataInfoCtrlShowNameDidChanged(nullptr, QStringLiteral("Show"));
    // For a DVD title the row first asks for an unused name, so "Show" is proposed as "Show(1)".
    // The list refuses it here and the item keeps "clip".
    EXPECT_EQ(f.list.proposedTitles, QStringList{"Show(1)"});
    EXPECT_EQ(f.item->dstTitle(), QStringLiteral("clip"));
  }
}

// ---------------------------------------------------------------- menus

TEST(MediaItemRowMenuTest, AudioTrackMenu) {
  Fixture f;  // two audio streams
  const CMMenuPtr menu = f.row->audioMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->numberOfItems(), 2);
  EXPECT_EQ(menu->itemAtIndex(0)->title(), f.item->audioTrackDescriptions().at(0));
  // The tag is the index of the audio stream, which is what choosing the entry stores in the item.
  EXPECT_EQ(menu->itemAtIndex(1)->tag(), 1);
  Shown shown(f.row.get());
  // The button shows the row's own menu object and not a copy, so actions on either one reach the
  // same row.
  EXPECT_EQ(shown.view->audioTrackMGPopBtn()->cmmenu(), menu);
  const int before = OVHPHelper::share().counter(QStringLiteral("ImportFunctionCount"), QStringLiteral("AudioTrackCount"));
  menu->performActionForItemAtIndex(1);
  EXPECT_EQ(f.item->indexOfSelectedAudioStream(), 1);
  EXPECT_EQ(f.list.calls, QStringList{"reset"});
  EXPECT_EQ(shown.view->audioTrackMGPopBtn()->titleOfSelectedItem(), menu->itemAtIndex(1)->title());
  // The same track once more: the use is counted again, which makes before + 2, but no second
  // reset is asked for.
  menu->performActionForItemAtIndex(1);
  EXPECT_EQ(f.list.calls, QStringList{"reset"}) << "the chosen track again changes nothing";
  EXPECT_EQ(OVHPHelper::share().counter(QStringLiteral("ImportFunctionCount"), QStringLiteral("AudioTrackCount")),
            before + 2);

  // Without sound the menu holds "None" alone.
  SourceFacts facts;
  facts.audio = false;
  Fixture mute(mediatest::makeItem(facts));
  ASSERT_EQ(mute.row->audioMenu()->numberOfItems(), 1);
  EXPECT_EQ(mute.row->audioMenu()->itemAtIndex(0)->title(), QStringLiteral("None"));
  // Without an action, choosing "None" can do nothing to the item.
  EXPECT_FALSE(mute.row->audioMenu()->itemAtIndex(0)->hasAction());
}

TEST(MediaItemRowMenuTest, VRModeMenu) {
  EXPECT_EQ(Row::getVideoModeStrs(),
            (QStringList{"2D 180", "2D 360", "3D 180 LR", "3D 180 TB", "3D 360 LR", "3D 360 TB"}));
  // The dictionary is keyed by mode number and does not follow the order of the list: mode 3 is
  // "3D 360 LR", while index 3 of the list is "3D 180 TB". Never use a position in the menu as a
  // mode.
  EXPECT_EQ(Row::getVideoModeDic().at(3), QStringLiteral("3D 360 LR"));
  EXPECT_EQ(Row::getVideoModeDic().at(4), QStringLiteral("3D 180 TB"));

  Fixture f;
  // The video mode menu depends on the target format, and this one has it.
  f.item->setFormatId(kFormatVive);
  ASSERT_TRUE(f.row->hasVideoModeMenu());
  Shown shown(f.row.get());
  CustomPopUpButton* pop = shown.view->vrModePopBtn();
  ASSERT_EQ(pop->count(), 9);  // placeholder, six modes, separator, setting
  EXPECT_EQ(pop->currentText(), QStringLiteral("Video Mode..."));

  // Opening the pop-up takes the placeholder away.
  QTest::mousePress(pop, Qt::LeftButton, {}, QPoint(10, 10));
  // Closes the list the press has opened, so the release cannot pick an entry.
  pop->hidePopup();
  QTest::mouseRelease(pop, Qt::LeftButton, {}, QPoint(10, 10));
  // Nine entries less the placeholder.
  ASSERT_EQ(pop->count(), 8);
  EXPECT_EQ(pop->itemText(0), QStringLiteral("2D 180"));

  // Choosing "3D 180 TB" sets mode 4, checks it and asks for a reset.
  emit pop->activated(pop->indexOfItemWithTitle(QStringLiteral("3D 180 TB")));
  EXPECT_EQ(getVRMode(*f.item), 4);
  EXPECT_EQ(f.list.calls, QStringList{"reset"});
  EXPECT_EQ(pop->currentText(), QStringLiteral("3D 180 TB"));
  EXPECT_EQ(pop->itemData(pop->currentIndex(), Qt::CheckStateRole).toInt(), int(Qt::Checked));
  // Mode 4 adds "_TB" to the displayed title, and the view must show it right after the choice.
  EXPECT_EQ(shown.view->lblDisplayName()->text(), QStringLiteral("clip_TB"));
  // "Setting..." opens nothing and leaves the mode.
  emit pop->activated(pop->indexOfItemWithTitle(QStringLiteral("Setting...")));
  EXPECT_EQ(getVRMode(*f.item), 4);
  EXPECT_EQ(pop->currentText(), QStringLiteral("3D 180 TB"));

  // An item that is already VR shows its mode from the start.
  IM_MediaItemPtr vr = makeItem();
  // The mode is set before the row is built, so the row finds it when it first fills its menu.
  setVRMode(*vr, 1);
  Fixture g(vr);
  // Stays -1 if no entry is checked, which the assertion after the loop catches before the index
  // is used.
  int checked = -1;
  for (int i = 0; i < g.s().vrEntries.size(); ++i)
    if (g.s().vrEntries.at(i).checked) checked = i;
  ASSERT_GE(checked, 0);
  EXPECT_EQ(g.s().vrEntries.at(checked).title, QStringLiteral("2D 360"));
  EXPECT_EQ(g.s().vrSelectedIndex, checked);
  EXPECT_EQ(g.s().vrEntries.first().title, QStringLiteral("2D 180")) << "no placeholder for a VR item";
}

// The VR pop-up opened and closed without a choice (Escape, a click beside
// its list) shows what the item holds: the placeholder while it has no mode,
// its mode once one was chosen. Clicks and keys come through the window
// system, as the pointer and keyboard give them.
TEST(MediaItemRowMenuTest, AVRPopUpClosedWithoutAChoiceShowsTheItemsOwnMode) {
  Fixture f;
  f.item->setFormatId(kFormatVive);
  ASSERT_TRUE(f.row->hasVideoModeMenu());
  Shown shown(f.row.get());
  CustomPopUpButton* pop = shown.view->vrModePopBtn();
  QAbstractItemView* items = pop->view();
  QWidget* list = items->window();  // the pop-up's own window
  // The list must be a window of its own, because the clicks below are sent to that window and not
  // to the row's.
  ASSERT_NE(list, &shown.window);
  // Clicks are given to the native window, so a point in a widget has to be mapped to window
  // coordinates first.
  const auto click = [&](QWidget* on, const QPoint& at) {
    QTest::mouseClick(shown.window.windowHandle(), Qt::LeftButton, {}, on->mapTo(&shown.window, at));
  };
  // Opens the list with a click; it holds the six modes, the separator and
  // "Setting...", not the placeholder.
  const auto open = [&](const char* when) {
    click(pop, pop->rect().center());
    // The list opens while events are being handled, so the test waits for it, 10 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 10000)) << when;
    EXPECT_EQ(QApplication::activePopupWidget(), list) << when;
    ASSERT_EQ(pop->count(), 8) << when;
    EXPECT_EQ(pop->itemText(0), QStringLiteral("2D 180")) << when;
  };
  const struct {
    const char* how;
    std::function<void()> close;
  } closes[] = {
      {"Escape", [&] { ASSERT_TRUE(testsupport::keyClickIntoWindow(list, Qt::Key_Escape)); }},
      {"a click beside the list",
       [&] {
         // The row's picture, away from the pop-up and its list.
         const QPoint at = shown.view->thumbnailFrame().topLeft() + QPoint(3, 3);
         // Compared in screen coordinates, since the list lies in another window. Were the point
         // under the list, the click would choose an entry instead of closing it.
         ASSERT_FALSE(list->frameGeometry().contains(shown.view->mapToGlobal(at)));
         click(shown.view, at);
       }},
  };
  // Shows what the row shows once the list has closed (and the row has
  // heard of it).
  const auto closeWith = [&](const auto& c) {
    c.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 10000)) << c.how;
    // Delivers what closing the list has posted, so the row has brought its menu up to date before
    // it is checked.
    QCoreApplication::sendPostedEvents();
  };

  for (const auto& c : closes) {
    open(c.how);
    // The item's facts read again while the list is open (a list does so when
    // its picture or format changes) leave it without a mode.
    f.row->updateMediaItem();
    closeWith(c);
    EXPECT_EQ(pop->currentText(), QStringLiteral("Video Mode...")) << c.how;
    // The placeholder is back: the 8 entries of the open list and one more.
    EXPECT_EQ(pop->count(), 9) << c.how;
    EXPECT_EQ(getVRMode(*f.item), 0) << c.how;
    EXPECT_EQ(f.item->vrModeForPlayer(), 0) << c.how;
    EXPECT_EQ(f.row->viewState().vrEntries.first().title, QStringLiteral("Video Mode...")) << c.how;
    // Closing without a choice is no change, so the list is not asked for a reset.
    EXPECT_TRUE(f.list.calls.isEmpty()) << c.how;
    for (int i = 0; i < pop->count(); ++i)
      EXPECT_FALSE(pop->itemData(i, Qt::CheckStateRole).isValid()) << c.how << ": nothing checked at " << i;
  }

  // "3D 360 LR" clicked in the list.
  open("before the choice");
  // Looked up while the list is open. Without the placeholder every entry has moved up by one, so
  // an index from before would be wrong.
  const int lr360 = pop->indexOfItemWithTitle(QStringLiteral("3D 360 LR"));
  ASSERT_GE(lr360, 0);
  // The rectangle is in the coordinates of the list's viewport and is mapped to the pop-up's
  // window for the click.
  const QRect at = items->visualRect(items->model()->index(lr360, pop->modelColumn()));
  ASSERT_TRUE(at.isValid());
  QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {},
                    items->viewport()->mapTo(list, at.center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 10000));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(getVRMode(*f.item), 3);
  EXPECT_EQ(f.list.calls, QStringList{"reset"});
  EXPECT_EQ(pop->currentText(), QStringLiteral("3D 360 LR"));

  for (const auto& c : closes) {
    open(c.how);
    closeWith(c);
    EXPECT_EQ(pop->currentText(), QStringLiteral("3D 360 LR")) << c.how;
    EXPECT_EQ(pop->itemData(pop->currentIndex(), Qt::CheckStateRole).toInt(), int(Qt::Checked)) << c.how;
    // An item with a mode needs no placeholder, so the count stays at 8 after closing too.
    EXPECT_EQ(pop->count(), 8) << c.how;
    EXPECT_EQ(getVRMode(*f.item), 3) << c.how;
    // Still the one reset from the choice itself; opening and closing add none.
    EXPECT_EQ(f.list.calls, QStringList{"reset"}) << c.how;
  }
}

// ---------------------------------------------------------------- thumbnails

TEST(MediaItemRowThumbnailTest, ThumbnailFiles) {
  QTemporaryDir dir;
  const QString png = dir.path() + QStringLiteral("/thumb.png");
  QImage picture(64, 36, QImage::Format_RGB32);
  // One flat colour, so a single pixel is enough to recognise the picture, also when it has been
  // scaled.
  picture.fill(QColor(10, 200, 30));
  ASSERT_TRUE(picture.save(png));
  const QString text = dir.path() + QStringLiteral("/notes.txt");
  ASSERT_TRUE(testsupport::writeFile(text, "not a picture"));
  const QImage placeholder = UIManager::sliceNamedInIllustration(QStringLiteral("illustration-65_"));

  Fixture f;
  EXPECT_EQ(f.s().thumbnail, placeholder) << "a video without picture";
  f.row->setThunmbnailPath(dir.path() + QStringLiteral("/missing.png"));
  EXPECT_EQ(f.row->thunmbnailPath(), dir.path() + QStringLiteral("/missing.png"));
  EXPECT_EQ(f.s().thumbnail, placeholder);
  // The row remembers a path that does not exist, but the item is not given it.
  EXPECT_TRUE(f.item->thumbnailPath().isEmpty());

  f.row->setThunmbnailPath(png);
  EXPECT_EQ(f.row->thunmbnailImage().pixelColor(5, 5), QColor(10, 200, 30));
  EXPECT_EQ(f.item->thumbnailPath(), png);
  // The item receives the picture at its full size of 64 x 36, not scaled to the row.
  EXPECT_EQ(f.item->image().size(), QSize(64, 36));
  {
    Shown shown(f.row.get());
    const QImage shot = shown.view->grab().toImage();
    const QPoint centre = shown.view->thumbnailFrame().center();
    // Checks the painted row itself, at the centre of the thumbnail's frame.
    EXPECT_EQ(shot.pixelColor(centre), QColor(10, 200, 30));
  }

  f.row->setThunmbnailPath(text);
  // A file that exists but is no picture gives an empty image and no placeholder, and unlike the
  // missing file its path is stored in the item.
  EXPECT_TRUE(f.row->thunmbnailImage().isNull());
  EXPECT_TRUE(f.item->image().isNull());
  EXPECT_EQ(f.item->thumbnailPath(), text);

  f.row->setThunmbnailPath(QString());
  // An empty path brings the placeholder back.
  EXPECT_EQ(f.s().thumbnail, placeholder);

  // Pictures from the metadata editor; placeholders give the item's own back.
  f.item->setImage(picture);
  QImage cover(20, 20, QImage::Format_RGB32);
  cover.fill(Qt::red);
  f.row->metaDataInfoCtrlId3PictureDidChanged(nullptr, cover);
  EXPECT_EQ(f.row->thunmbnailImage(), cover);
  // A placeholder is recognised as such and not taken for a cover, so the item's own picture
  // returns, just as for an empty image.
  f.row->metaDataInfoCtrlId3PictureDidChanged(nullptr, placeholder);
  EXPECT_EQ(f.row->thunmbnailImage(), picture);
  f.row->metaDataInfoCtrlId3PictureDidChanged(nullptr, QImage());
  EXPECT_EQ(f.row->thunmbnailImage(), picture);

  // A cover picture named by the metadata wins over the picture file.
  const QString coverPath = dir.path() + QStringLiteral("/cover.png");
  ASSERT_TRUE(cover.save(coverPath));
  // Must be set before the path below, because the row looks at the metadata's picture when it is
  // given a path.
  f.item->ID3Info()->picturePath = coverPath;
  f.row->setThunmbnailPath(png);
  EXPECT_EQ(f.row->thunmbnailImage().pixelColor(1, 1), QColor(Qt::red));
  // The item stores the path of the picture that was really used, not the one passed in.
  EXPECT_EQ(f.item->thumbnailPath(), coverPath);
}

// ---------------------------------------------------------------- chapters

TEST(MediaItemRowChapterTest, OneRowPerChapter) {
  IM_MediaItemPtr title = makeItem(QStringLiteral("/dvd/VIDEO_TS/VTS_01_0.IFO"));
  title->setIsDVDTitle(true);
  for (int i = 0; i < 3; ++i) {
    IM_MediaItemPtr chapter = makeItem(QStringLiteral("/dvd/VIDEO_TS/VTS_01_0.IFO"), 20);
    chapter->setIsDVDChapter(true);
    chapter->setDstTitle(QStringLiteral("own %1").arg(i));
    title->addChild(chapter);
  }
  Fixture f(title);
  // Set after the Fixture, which has named the item "clip". The chapter names are built from this
  // file name.
  f.item->setDstTitle(QStringLiteral("Movie"));
  f.item->setDstName(QStringLiteral("Movie.mkv"));
  EXPECT_TRUE(f.row->isCanShowChapter());
  f.list.answersNames = true;
  auto rows = f.row->showChapters();
  ASSERT_EQ(rows.size(), 3u);
  // The list is asked for an unused name once for each chapter.
  EXPECT_EQ(f.list.count("unusedName"), 3);
  for (int i = 0; i < 3; ++i) {
    const IM_MediaItemPtr child = title->children().at(i);
    EXPECT_EQ(rows[i]->mediaItem(), child);
    EXPECT_EQ(rows[i]->delegate(), &f.list);
    // The number starts at 0 and has two digits. The first row gets "Movie_Chapter_00(1).mkv",
    // where "(1)" comes from the list's answer.
    EXPECT_EQ(child->dstName(), QStringLiteral("Movie_Chapter_%1(1).mkv").arg(i, 2, 10, QLatin1Char('0')));
    // Only the file name is derived from the title; the chapter keeps the display title it had.
    EXPECT_EQ(child->dstTitle(), QStringLiteral("own %1").arg(i));
    // The chapters take over the output format of their title.
    EXPECT_EQ(child->formatId(), f.item->formatId());
  }
  // No children, no rows; a single chapter is not worth showing.
  Fixture plain;
  EXPECT_TRUE(plain.row->showChapters().empty());
  EXPECT_FALSE(plain.row->isCanShowChapter());
}

}  // namespace

namespace {

// ---------------------------------------------------------------- subtitles

TEST(MediaItemRowSubtitleTest, TheRowsSubtitleMenuAndItsChanges) {
  QTemporaryDir dir;
  const QString movie = dir.path() + QStringLiteral("/clip.mp4");
  ASSERT_TRUE(testsupport::writeFile(movie, "not read"));
  // The subtitle file has the same base name as the film, "clip", and lies in the same folder,
  // which is how the row finds it.
  ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/clip.srt"),
                                     "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n"));
  Fixture f(makeItem(movie));
  // Creating the row builds no subtitle menu; that waits for initSubtitleStreams.
  EXPECT_FALSE(f.row->isInitSubtitle());
  const int before =
      OVHPHelper::share().counter(QStringLiteral("VideoSubtitle"), QStringLiteral("main_addsubtile"));
  f.row->initSubtitleStreams();
  ASSERT_TRUE(f.row->subtitleManager());
  MGPullDownButton* pull = f.row->subtitlePullDown();
  ASSERT_TRUE(pull && pull->cmmenu());
  // The file beside the source is taken by itself; the list hears of it and
  // the row counts as edited.
  EXPECT_TRUE(f.item->useExternalSubtitle());
  EXPECT_EQ(pull->titleOfSelectedItem(), QStringLiteral("clip.srt"));
  EXPECT_EQ(f.list.count("subtitle"), 1);
  EXPECT_TRUE(f.row->hasEdited());
  EXPECT_EQ(OVHPHelper::share().counter(QStringLiteral("VideoSubtitle"), QStringLiteral("main_addsubtile")),
            before + 1);
  EXPECT_TRUE(f.s().subtitlePullDown.enabled);

  // "No Subtitle" from the menu.
  pull->cmmenu()->performActionForItemAtIndex(0);
  // Entry 0 of the menu turns the external file off again, and the list hears of this second
  // change too.
  EXPECT_FALSE(f.item->useExternalSubtitle());
  EXPECT_EQ(f.list.count("subtitle"), 2);

  // The pull-down goes with the row into whichever view shows it.
  Shown shown(f.row.get());
  EXPECT_EQ(pull->parentWidget(), shown.view->subTitleView());
  EXPECT_TRUE(pull->isVisible());
  EXPECT_EQ(pull->geometry(), shown.view->subtitlePullDownFrame());
  // The pull-down belongs to the row and not to the view. It must leave its parent here, or it
  // would be deleted along with the view.
  f.row->unbindView();
  EXPECT_EQ(pull->parentWidget(), nullptr);

  // Building again makes a new manager and keeps the choice.
  f.row->updateMediaItem();
  EXPECT_NE(f.row->subtitleManager(), nullptr);
  EXPECT_FALSE(f.item->useExternalSubtitle()) << "No Subtitle stays chosen";
  // The lock must also reach the menu that was built anew.
  f.row->setIsConvertOrBurn(true);
  EXPECT_FALSE(f.s().subtitlePullDown.enabled);
}

// Whatever the kind of source, a row whose item has no subtitle chosen says
// so in its subtitle box, and its menu marks "No Subtitle". A DVD title
// without subtitle streams, as a folder and as an image, is no exception.
TEST(MediaItemRowSubtitleTest, EveryKindOfSourceWithoutASubtitleSaysNoSubtitle) {
  // Gives nullptr when the disc cannot be read or has no title, which the assertion in the loop
  // reports under the name of the case.
  const auto dvdTitle = [](const QString& path) -> IM_MediaItemPtr {
    const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(path);
    if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
    return IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
  };
  const auto file = [](const QString& path) -> IM_MediaItemPtr {
    const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
    if (!info || info->programInfos().count() == 0) return nullptr;
    return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
  };
  const struct {
    const char* kind;
    IM_MediaItemPtr item;
  } cases[] = {
      {"file without subtitle streams", file(testsupport::fixtureMp4())},
      {"file with a subtitle stream", file(testsupport::fixtureMkv())},
      {"DVD title of a folder", dvdTitle(testsupport::fixtureDvdFolder())},
      {"DVD title of an image", dvdTitle(testsupport::fixtureDvdIso())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(c.item);
    // Needed because a row without video says "No Subtitle" as well, but with the box disabled.
    ASSERT_TRUE(c.item->hasVideo());
    Fixture f(c.item);
    f.row->initSubtitleStreams();
    MGPullDownButton* pull = f.row->subtitlePullDown();
    ASSERT_TRUE(pull && pull->cmmenu());
    EXPECT_EQ(pull->title().toStdString(), "No Subtitle");
    EXPECT_EQ(pull->titleOfSelectedItem().toStdString(), "No Subtitle");
    // Collects every marked entry, so the comparison also fails if a second one is marked beside
    // "No Subtitle".
    QStringList marked;
    for (const CMMenuItemPtr& entry : pull->cmmenu()->itemArray())
      if (entry->state() == CMMenuItem::OnState) marked << entry->title();
    EXPECT_EQ(marked, QStringList{QStringLiteral("No Subtitle")});
    EXPECT_TRUE(f.s().subtitlePullDown.enabled);
    EXPECT_FALSE(c.item->useExternalSubtitle());
    // A negative index means that no subtitle stream is chosen.
    EXPECT_LT(c.item->indexOfSelectedSubtitle(), 0);
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- usage counters of a source

TEST(MediaItemRowUsageTest, SourceFactsAreCountedInBands) {
  using Kind = OVHPUsageCount::Kind;
  // The helper is shared by all tests and keeps its counts, so each check is made against a
  // reading taken just before.
  OVHPHelper& helper = OVHPHelper::share();
  const auto common = [&](const char* key) { return helper.counter(QStringLiteral("InResolution"), QString::fromLatin1(key)); };
  const auto autoCount = [&](const char* target, const QString& key) {
    return helper.usageCount(Kind::AutoCreated, QString::fromLatin1(target), key);
  };
  // Width and height must both fit a band. 720 x 480 still counts in the lowest one, while 721 x
  // 400 is too wide for it and too low for the next, so it goes to "Other".
  struct Case {
    int width, height;
    const char* band;
  } cases[] = {
      {640, 480, "In_Less640_480"},           {720, 480, "In_Less640_480"},
      {1280, 720, "In_Inter720_480_1280_720"}, {1920, 1080, "In_Inter1280_720_1920_1080"},
      {3840, 2160, "Other"},                  {721, 400, "Other"},
  };
  // One row without an item serves all the cases, as DataCollect works on the item passed to it.
  Row row;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band);
    IM_MediaItemPtr item = makeItem();
    // The size is changed in the item's media info, from which the resolution text below is read.
    item->mediaInfo()->nWidth = c.width;
    item->mediaInfo()->nHeight = c.height;
    const QString resolution = srcResolution(*item);
    ASSERT_EQ(resolution, QStringLiteral("%1*%2").arg(c.width).arg(c.height));
    const int before = common(c.band);
    const qint64 resolutionBefore = autoCount("InputResolution", resolution);
    // The made item's 8 Mb/s are 8000 kb, which lies between 5000 and 10000.
    const qint64 rateBefore = autoCount("InputVideoRate", QStringLiteral("inbetween5000kb_10000kb"));
    const qint64 encoderBefore = autoCount("InputVideoEncoder", QStringLiteral("H264"));
    const qint64 audioBefore = autoCount("InputAudiobitrate", QStringLiteral("AAC"));
    // One call must raise each of the five counters read above by exactly one.
    row.DataCollect(*item);
    EXPECT_EQ(common(c.band), before + 1);
    EXPECT_EQ(autoCount("InputResolution", resolution), resolutionBefore + 1);
    // The 8 Mb/s H.264 stream and the AAC sound of the made item.
    EXPECT_EQ(autoCount("InputVideoRate", QStringLiteral("inbetween5000kb_10000kb")), rateBefore + 1);
    EXPECT_EQ(autoCount("InputVideoEncoder", QStringLiteral("H264")), encoderBefore + 1);
    EXPECT_EQ(autoCount("InputAudiobitrate", QStringLiteral("AAC")), audioBefore + 1);
  }
}

}  // namespace
