// What rows ask of the conversion list: titles, splitting by trim sections,
// editing windows, the metadata switch, the parallel count of a row started
// alone, and the player's next and previous.
#include <QFileInfo>

#include "ConvertingViewCtrlCoreFixture.h"
#include "EditingWindows.h"
#include "NotificationCenter.h"
#include "TrimSection.h"

using coretest::ListFixture;
using coretest::titlesOf;

namespace {

// The tests drive one conversion list, list_, through the calls its rows make, then read back
// titles, edited marks, the play index or a posted notification. Rows come from addTitles, or from
// addMediaFiles where the item itself matters. Stored settings, the registered editing windows and
// notification observers live outside the list, so a test that sets them clears them again at its
// end.
class ConvertingViewCtrlRequestsTest : public ListFixture {};

// The answer is an optional, so comparing it with optional(false) also fails when the list gives
// no answer at all.
TEST_F(ConvertingViewCtrlRequestsTest, NewTitlesAreCheckedBeforeTheyAreTaken) {
  addTitles({"first", "second"});
  // Empty or blank: refused without a message.
  for (const QString& blank : {QString(), QStringLiteral(""), QStringLiteral("   ")})
    EXPECT_EQ(list_->mediaitemDidChange(row(0), blank), std::optional<bool>(false));

  struct Case {
    QString title;
    QString message;
  };
  // The third title belongs to row 1, so it clashes when row 0 asks for it.
  const Case refused[] = {
      {"a/b", "Warning: Invalid characters in file name! \":\" \"/\"are not allowed!"},
      {"a:b", "Warning: Invalid characters in file name! \":\" \"/\"are not allowed!"},
      {"second", "This output title has already been used!"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(qPrintable(c.title));
    QString shown;
    // The answer is set up before the request because the box opens inside mediaitemDidChange.
    // shown is new in each pass, so a text left from the case before cannot satisfy the check.
    coretest::answerNextBox(true, &shown);
    EXPECT_EQ(list_->mediaitemDidChange(row(0), c.title), std::optional<bool>(false));
    EXPECT_EQ(shown, c.message);
    EXPECT_EQ(row(0)->displayName(), QStringLiteral("first"));
  }
  EXPECT_EQ(list_->mediaitemDidChange(row(0), "renamed"), std::optional<bool>(true));
  EXPECT_EQ(titlesOf(*list_), (QStringList{"renamed", "second"}));
  // Its own title again is no clash.
  EXPECT_EQ(list_->mediaitemDidChange(row(0), "renamed"), std::optional<bool>(true));
}

// The item sits between two other rows, so the test also shows that the pieces take its place
// instead of going to the end of the list.
TEST_F(ConvertingViewCtrlRequestsTest, ThreeTrimSectionsBecomeThreeConsecutiveRows) {
  addTitles({"before"});
  IM_MediaItemPtr cut = coretest::clip("cut");
  // The second number is a length, not an end: 0.6 with 0.4 covers 0.6 to 1.0. The three sections
  // therefore run 0 to 0.5, 0.6 to 1.0 and 1.2 to 1.7, with gaps between them.
  cut->addTrimSection(TrimSection::initWithStart(0.0, 0.5));
  cut->addTrimSection(TrimSection::initWithStart(0.6, 0.4));
  cut->addTrimSection(TrimSection::initWithStart(1.2, 0.5));
  list_->addMediaFiles({cut});
  addTitles({"after"});
  list_->cutTrimsMediaItem(row(1), {});
  // This has to stop the test on failure, since the checks below index rows up to 4.
  ASSERT_EQ(list_->getMediaNodeArray().size(), 5);
  // The new rows are titled after the source file, made unique.
  const QString base = QFileInfo(testsupport::fixtureMp4()).completeBaseName();
  // The first section stays in the row that was cut, which keeps its title. Only the two added
  // rows are named after the file, and the second of them gets "(1)".
  EXPECT_EQ(titlesOf(*list_), (QStringList{"before", "cut", base, base + "(1)", "after"}));
  const double starts[] = {0.0, 0.6, 1.2};
  for (int i = 0; i < 3; ++i) {
    const IM_MediaItemPtr item = row(1 + i)->mediaItem();
    // One section per row is required before first() is read, which is not valid on an empty list.
    ASSERT_EQ(item->numberOfTrimSections(), 1) << i;
    EXPECT_DOUBLE_EQ(item->trimSections().first()->start(), starts[i]) << i;
    EXPECT_EQ(item->mediaPath(), cut->mediaPath());
  }
  EXPECT_TRUE(row(2)->hasEdited());
  EXPECT_TRUE(row(3)->hasEdited());
  // "after" moved from index 2 to 4 and must not pick up the edited mark on the way.
  EXPECT_FALSE(row(4)->hasEdited());
}

// Stands in for the real windows: it notes each request as text and returns at once with the
// answer the test has set.
class RecordingEditingWindows : public EditingWindows {
 public:
  int runTrimWindow(const std::shared_ptr<IM_MediaItem>& item, const QRect&,
                    bool isEditList) override {
    calls << QStringLiteral("trim %1 %2").arg(item->dstTitle()).arg(isEditList);
    // Two sections, 0 to 0.8 and 1.0 to 1.8, replace whatever the item had, so the list has to
    // split the row once the window returns.
    if (trimSections) {
      item->removeAllTrimSections();
      item->addTrimSection(TrimSection::initWithStart(0.0, 0.8));
      item->addTrimSection(TrimSection::initWithStart(1.0, 0.8));
    }
    return trimResult;
  }
  QList<std::shared_ptr<IM_MediaItem>> runEffectWindow(
      int type, const QList<std::shared_ptr<IM_MediaItem>>& items,
      const std::shared_ptr<IM_MediaItem>& item, const QRect&, bool) override {
    calls << QStringLiteral("effect %1 %2 of %3").arg(type).arg(item->dstTitle()).arg(items.size());
    return changed;
  }
  QStringList calls;
  int trimResult = 0;
  bool trimSections = false;
  QList<std::shared_ptr<IM_MediaItem>> changed;
};

TEST_F(ConvertingViewCtrlRequestsTest, EditRequestsGoThroughTheRegisteredWindows) {
  addTitles({"a", "b"});
  // Nothing registered: nothing happens.
  list_->mediaItemwillEdit(row(0), 0);
  EXPECT_FALSE(row(0)->hasEdited());

  RecordingEditingWindows windows;
  // The registry is given the address of a local object, so it must be cleared before the test
  // returns.
  EditingWindows::registerWindows(&windows);
  windows.trimResult = 0;
  list_->mediaItemwillEdit(row(0), 0);
  EXPECT_FALSE(row(0)->hasEdited());

  windows.trimResult = 2;
  windows.trimSections = true;
  list_->mediaItemwillEdit(row(0), 0);
  EXPECT_TRUE(row(0)->hasEdited());
  const QString base = QFileInfo(testsupport::fixtureMp4()).completeBaseName();
  // The split puts a row at index 1, so "b" is at index 2 from here on.
  EXPECT_EQ(titlesOf(*list_), (QStringList{"a", base, "b"}));

  // The effect window steps through items with video; rows of the items it
  // changed become edited.
  EXPECT_FALSE(row(2)->hasEdited());
  // The request below comes from row 1 but the window reports row 2's item, which shows that the
  // mark follows the returned items and not the row that asked.
  windows.changed = {row(2)->mediaItem()};
  list_->mediaItemwillEdit(row(1), 2);
  EXPECT_EQ(windows.calls.last(), QStringLiteral("effect 2 %1 of 3").arg(base));
  EXPECT_TRUE(row(2)->hasEdited());
  list_->mediaItemwillEdit(row(1), 7);  // no such window
  // Two trims and one effect were noted; type 7 added nothing.
  EXPECT_EQ(windows.calls.size(), 3);
  EditingWindows::registerWindows(nullptr);
}

// The first three items each miss one condition: no video in the source, video switched off in the
// output, or no source file.
TEST_F(ConvertingViewCtrlRequestsTest, EffectWindowItemsNeedVideoAndAnExistingSource) {
  IM_MediaItemPtr audio = coretest::itemOf(testsupport::fixtureWav(), "audio");
  IM_MediaItemPtr noVideoOut = coretest::clip("no-video-out");
  noVideoOut->encodeParam()->bVideoDisable = 1;
  IM_MediaItemPtr gone = coretest::clip("gone");
  gone->setMediaPath(testsupport::homeDir() + QStringLiteral("/missing.mp4"));
  IM_MediaItemPtr fine = coretest::clip("fine");
  IM_MediaItemPtr titled = coretest::clip("titled");
  // The path with ":12" names no file as it stands, yet the item must be kept, so the suffix
  // cannot count in the check that the source exists.
  titled->setMediaPath(testsupport::fixtureMp4() + QStringLiteral(":12"));
  list_->addMediaFiles({audio, noVideoOut, gone, fine, titled});
  const IM_MediaItemList items = list_->getEffectMediaItemArray();
  EXPECT_EQ(items, (IM_MediaItemList{fine, titled}));
}

TEST_F(ConvertingViewCtrlRequestsTest, MetadataSwitchPostsWhatTheToolboxNeeds) {
  addTitles({"meta"});
  QVariantMap info;
  // The observer writes into info, a local, so it is removed by its token before the test ends.
  const quint64 token = platform::NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("ToolBoxSwitchViewNotification"),
      [&](const platform::Notification& n) { info = n.userInfo; });
  list_->mediaItemWillSearchMetaDataInfo(row(0));
  QStringList keys = info.keys();
  keys.sort();
  // The exact key list also proves that "origin image" is absent while the item has no thumbnail.
  EXPECT_EQ(keys, (QStringList{"media item", "sync", "toolbar item type"}));
  EXPECT_EQ(info.value("toolbar item type").toInt(), 1);
  EXPECT_EQ(info.value("media item").value<IM_MediaItemPtr>(), row(0)->mediaItem());

  row(0)->mediaItem()->setThumbnailPath(QStringLiteral("/tmp/thumb.png"));
  list_->mediaItemWillSearchMetaDataInfo(row(0));
  EXPECT_EQ(info.value("origin image").toString(), QStringLiteral("/tmp/thumb.png"));
  platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ConvertingViewCtrlRequestsTest, ARowStartedAloneRunsBesideTheRightNumberOfTasks) {
  auto& defaults = platform::UserDefaults::standard();
  addTitles({"a"});
  // An empty QVariant stands for a setting that was never stored. 1, 5 and 8 are used as they are,
  // while 0, -3, 9 and 12 fall back to 2.
  const std::pair<QVariant, int> cases[] = {{QVariant(), 2}, {12, 2}, {0, 2}, {-3, 2},
                                            {1, 1},          {5, 5},  {8, 8}, {9, 2}};
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(qPrintable(stored.toString()));
    if (stored.isValid())
      defaults.setInteger(stored.toInt(), QStringLiteral("ConvertTaskNumber"));
    else
      defaults.removeObjectForKey(QStringLiteral("ConvertTaskNumber"));
    EXPECT_EQ(list_->singleTaskParallelCount(), expected);
  }
  defaults.setInteger(5, QStringLiteral("ConvertTaskNumber"));
  list_->setMedialistType(ConvertingViewCtrl::kListEdit);
  // The edit list answers 1 even though 5 is stored.
  EXPECT_EQ(list_->singleTaskParallelCount(), 1);
  defaults.removeObjectForKey(QStringLiteral("ConvertTaskNumber"));
}

TEST_F(ConvertingViewCtrlRequestsTest, NextAndPreviousWrapAndSurviveRemovals) {
  // Empty list: nothing to play, nothing crashes.
  EXPECT_FALSE(list_->nextPlayItemEnabled());
  EXPECT_EQ(list_->nextPlayItem(), nullptr);
  EXPECT_EQ(list_->previousItem(), nullptr);

  addTitles({"r0", "r1", "r2"});
  auto pathOf = [&](const MediaPlayerItemPtr& p) { return p ? p->filePath() : QString(); };
  // A suffix such as "#r0" makes each row's path different, so a path tells which row was picked.
  for (const MediaItemViewCtrPtr& r : list_->getMediaNodeArray())
    r->mediaItem()->setMediaPath(r->mediaItem()->mediaPath() + QStringLiteral("#") +
                                 r->displayName());
  // The path is looked up at each call, so after a removal src(0) means the row that is first by
  // then.
  const auto src = [&](int i) { return row(i)->mediaItem()->mediaPath(); };

  list_->setPlayIndex(2);
  // The flag only tells whether a later row exists; nextPlayItem still wraps from the last row to
  // the first.
  EXPECT_FALSE(list_->nextPlayItemEnabled());
  EXPECT_EQ(pathOf(list_->nextPlayItem()), src(0));  // past the last: the first
  EXPECT_EQ(list_->playIndex(), 0);
  EXPECT_TRUE(list_->nextPlayItemEnabled());
  EXPECT_EQ(pathOf(list_->previousItem()), src(2));  // before the first: the last
  EXPECT_EQ(pathOf(list_->previousItem()), src(1));

  // Removing the played row and the one before keeps the index on the item.
  list_->setPlayIndex(2);
  list_->mediaItemWillDelete(row(0), false);
  // r2 was at index 2 and is now at 1, the last of two rows, so the next item wraps to r1.
  EXPECT_EQ(list_->playIndex(), 1);
  EXPECT_EQ(pathOf(list_->nextPlayItem()), src(0));

  // An index left past the rows never reads outside them.
  list_->setPlayIndex(7);
  EXPECT_FALSE(list_->nextPlayItemEnabled());
  EXPECT_EQ(pathOf(list_->nextPlayItem()), src(0));
  // Set again because nextPlayItem has just moved the index back to a real row.
  list_->setPlayIndex(7);
  EXPECT_EQ(pathOf(list_->previousItem()), src(1));
  list_->setPlayIndex(-1);
  EXPECT_FALSE(list_->nextPlayItemEnabled());
}

TEST_F(ConvertingViewCtrlRequestsTest, PlayRequestCarriesTheChosenStreams) {
  list_->addMediaFiles({coretest::itemOf(testsupport::fixtureMkv(), "mkv")});
  IM_MediaItemPtr item = row(0)->mediaItem();
  item->setIndexOfSelectedAudioStream(1);
  const MediaPlayerItemPtr request = list_->playItemAtIndex(0);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->filePath(), testsupport::fixtureMkv());
  // The stream is chosen by index, but the request carries the stream's ID.
  EXPECT_EQ(request->audioStreamID(), item->iDOfSelectedAudioStream());
  EXPECT_EQ(request->selectedInnerSubtitleId(), item->iDOfSelectedSubtitle());
  // With one row, 1 is just past the end and -1 just before the start; both give null.
  EXPECT_EQ(list_->playItemAtIndex(1), nullptr);
  EXPECT_EQ(list_->playItemAtIndex(-1), nullptr);
}

}  // namespace
