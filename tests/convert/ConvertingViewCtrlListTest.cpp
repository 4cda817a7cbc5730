// The conversion list's rows: adding, titles, removal, queries and the
// default format, over real probed clips.
#include <QTemporaryDir>

#include "ConverterTableView.h"
#include "ConvertingViewCtrlCoreFixture.h"
#include "IM_ConvertTask.h"
#include "NotificationCenter.h"
#include "Vododeveda.h"

using coretest::ListFixture;
using coretest::titlesOf;

namespace {

// Drives a conversion list through its public calls and checks what follows: row titles and order,
// selection, stored defaults and posted notifications. The early tests leave conversion tasks out
// and, where state matters, set a row's status by hand. The later ones run a real task on a row,
// because deleting such a row depends on when the task stops. Settings and notifications go
// through process-wide objects, so tests remove the keys they set and the observers they add
// before they end.
class ConvertingViewCtrlListTest : public ListFixture {};

TEST_F(ConvertingViewCtrlListTest, InsertsInOrderAndSelectsTheLastRow) {
  addTitles({QStringLiteral("a"), QStringLiteral("b")});
  ASSERT_EQ(titlesOf(*list_), (QStringList{"a", "b"}));
  EXPECT_EQ(list_->selectedRowIndexes(), (QList<int>{1}));

  list_->insertMediaFiles({coretest::clip("x"), coretest::clip("y"), coretest::clip("z")}, 0);
  EXPECT_EQ(titlesOf(*list_), (QStringList{"x", "y", "z", "a", "b"}));
  // The selection goes to the end of the list, not to the inserted rows: three rows put in at 0
  // make five, so index 4 ("b") is selected.
  EXPECT_EQ(list_->selectedRowIndexes(), (QList<int>{4}));

  // An index at or past the end, and -1, append.
  list_->insertMediaFiles({coretest::clip("p")}, 5);
  list_->insertMediaFiles({coretest::clip("q")}, -1);
  list_->insertMediaFiles({coretest::clip("r")}, 99);
  EXPECT_EQ(titlesOf(*list_), (QStringList{"x", "y", "z", "a", "b", "p", "q", "r"}));
  EXPECT_EQ(list_->selectedRowIndexes(), (QList<int>{7}));

  // Rows are the list's delegates and the table shows every row.
  for (const MediaItemViewCtrPtr& r : list_->getMediaNodeArray())
    EXPECT_EQ(r->delegate(), list_.get());
  EXPECT_EQ(list_->tableView()->numberOfRows(), 8);

  // A batch led by a null item adds nothing.
  list_->addMediaFiles({nullptr, coretest::clip("n")});
  // The null drops the whole batch, the valid clip "n" behind it included, so the count stays at
  // 8.
  EXPECT_EQ(list_->getMediaNodeArray().size(), 8);
}

TEST_F(ConvertingViewCtrlListTest, TitlesAreCleanedAndMadeUnique) {
  struct Case {
    QStringList existing;
    QString added;
    QString expected;
  };
  // A suffix counts only when it is all digits in brackets with text before it, so "movie(2a)" and
  // "(3)" are kept whole and gain "(1)". A real suffix is dropped and the search starts again at
  // 1: "x(7)" over "x(7)" gives "x(1)", not "x(8)", while "clip(1)" over "clip" and "clip(1)"
  // gives "clip(2)".
  const Case cases[] = {
      {{}, "a:b/c", "a-b-c"},
      {{"a-b-c"}, "a:b/c", "a-b-c(1)"},
      {{"clip", "clip(1)"}, "clip", "clip(2)"},
      {{"clip", "clip(1)"}, "clip(1)", "clip(2)"},
      {{"movie(2a)"}, "movie(2a)", "movie(2a)(1)"},
      {{"(3)"}, "(3)", "(3)(1)"},
      {{"x(7)"}, "x(7)", "x(1)"},
      {{"new"}, "other", "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.added + " over " + c.existing.join(',')));
    // A new list for each case, so titles from the case before cannot cause a clash.
    list_ = std::make_unique<ConvertingViewCtrl>();
    addTitles(c.existing);
    list_->addMediaFiles({coretest::clip(c.added)});
    EXPECT_EQ(titlesOf(*list_).last(), c.expected);
  }
  // A row's own title does not count against it.
  list_ = std::make_unique<ConvertingViewCtrl>();
  addTitles({"solo"});
  // Passing the row leaves it out of the comparison; the same title asked for without a row
  // clashes with it and becomes "solo(1)".
  EXPECT_EQ(list_->getUnUsedTitleForMediaItemViewCtr("solo", row(0)), QStringLiteral("solo"));
  EXPECT_EQ(list_->getUnUsedTitle("solo"), QStringLiteral("solo(1)"));
}

TEST_F(ConvertingViewCtrlListTest, DeinterlaceOfTheFirstRowGoesToNewRowsOnlyWhenAsked) {
  auto& defaults = platform::UserDefaults::standard();
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    defaults.setBool(on, QStringLiteral("ApplyDeinterlaceToAll"));
    list_ = std::make_unique<ConvertingViewCtrl>();
    IM_MediaItemPtr first = coretest::clip("first");
    // The two rows start with different styles, 3 and 1, so the second one's final value shows
    // whether the first one's was applied.
    first->effect()->nDeinterlaceStyle = 3;
    list_->addMediaFiles({first});
    IM_MediaItemPtr second = coretest::clip("second");
    second->effect()->nDeinterlaceStyle = 1;
    list_->addMediaFiles({second});
    EXPECT_EQ(second->effect()->nDeinterlaceStyle, on ? 3 : 1);
  }
  defaults.removeObjectForKey(QStringLiteral("ApplyDeinterlaceToAll"));
}

TEST_F(ConvertingViewCtrlListTest, DeletingKeepsASensibleSelection) {
  addTitles({"r0", "r1", "r2", "r3"});
  // The only selected row goes: the one moving into its place is selected.
  list_->selectRowIndexes({1});
  // Passing false takes the row without the question that the one-argument call asks in the cancel
  // test further down.
  list_->mediaItemWillDelete(row(1), false);
  EXPECT_EQ(titlesOf(*list_), (QStringList{"r0", "r2", "r3"}));
  EXPECT_EQ(list_->selectedRowIndexes(), (QList<int>{1}));
  // The last row goes: the new last row is selected.
  list_->selectRowIndexes({2});
  list_->mediaItemWillDelete(row(2), false);
  EXPECT_EQ(titlesOf(*list_), (QStringList{"r0", "r2"}));
  EXPECT_EQ(list_->selectedRowIndexes(), (QList<int>{1}));
  // One of several selected rows goes: the others stay selected.
  addTitles({"r4"});
  list_->selectRowIndexes({0, 2});
  list_->mediaItemWillDelete(row(0), false);
  EXPECT_EQ(titlesOf(*list_), (QStringList{"r2", "r4"}));
  // "r4" was selected at index 2 and is still selected, now at 1, because the row above it went.
  EXPECT_EQ(list_->selectedRowIndexes(), (QList<int>{1}));
  // Removing the selection removes exactly the selected rows.
  addTitles({"r5", "r6"});
  list_->selectRowIndexes({0, 2});
  // Indexes shift as rows go. Removing 0 and then a stale 2 from r2, r4, r5, r6 would take "r6"
  // and leave "r5"; the right result takes "r2" and "r5".
  list_->deleteSelectItems();
  EXPECT_EQ(titlesOf(*list_), (QStringList{"r4", "r6"}));
  list_->deleteAllItem();
  EXPECT_TRUE(list_->getMediaNodeArray().isEmpty());
  EXPECT_TRUE(list_->selectedRowIndexes().isEmpty());
}

TEST_F(ConvertingViewCtrlListTest, EmptyViewCoversTheListOnlyWhileItIsEmpty) {
  // Qt reports a child as visible only when its ancestors are shown too, so the view must be shown
  // before the checks below.
  list_->view()->show();
  QWidget* empty = list_->view()->findChild<QWidget*>(QStringLiteral("ConvertingEmptyView"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->geometry(), list_->view()->rect());
  addTitles({"one"});
  EXPECT_FALSE(empty->isVisible());
  list_->deleteAllItem();
  EXPECT_TRUE(empty->isVisible());
  // The empty view shows the list type's tip.
  list_->setMedialistType(ConvertingViewCtrl::kListEdit);
  const QList<QLabel*> labels = empty->findChildren<QLabel*>();
  bool found = false;
  for (QLabel* l : labels)
    found |= l->text() == QLatin1String("Add or Drag files here to start editing");
  EXPECT_TRUE(found);
}

TEST_F(ConvertingViewCtrlListTest, DefaultFormatFallsBackForUnknownIdsAndAnnouncesChanges) {
  auto& defaults = platform::UserDefaults::standard();
  const QString key = ConvertingViewCtrl::lastUsedFormatKey();
  defaults.removeObjectForKey(key);
  EXPECT_EQ(list_->getDefaultFormatID(), 47);
  defaults.setInteger(987654, key);
  EXPECT_EQ(list_->getDefaultFormatID(), 47);

  const QList<FormatItemPtr> items = coretest::catalogue().formatItems();
  FormatItemPtr other;
  // Take a format other than 47, so that a saved value cannot be mistaken for the fallback.
  for (const FormatItemPtr& f : items)
    if (f->iD() != 47) {
      other = f;
      break;
    }
  ASSERT_TRUE(other);
  QVariant announced;
  // The lambda writes to a local by reference, so the observer has to go before the test returns.
  // It is removed right after the save, which means the notification must arrive during that call.
  const quint64 token = platform::NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("ConvertAllFormatChanged"),
      [&](const platform::Notification& n) { announced = n.object; });
  list_->saveDefaultFormatID(other->iD());
  platform::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(defaults.integerForKey(key), other->iD());
  EXPECT_EQ(list_->getDefaultFormatID(), other->iD());
  ASSERT_TRUE(announced.isValid());
  // Without this check, two empty extensions would pass the comparison below.
  EXPECT_FALSE(announced.toString().isEmpty());
  EXPECT_EQ(announced.toString(), list_->getDefaultFormatExt());
  defaults.removeObjectForKey(key);
}

TEST_F(ConvertingViewCtrlListTest, FinishedTasksAreAnnouncedOnlyWhenNoRowWaitsRunsOrPauses) {
  addTitles({"a", "b"});
  int posted = 0;
  const quint64 token = platform::NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("TimeForScheduledTask"),
      [&](const platform::Notification&) { ++posted; });
  // One row in any of these states is enough to hold back the notification, although row 0 keeps
  // its starting status.
  for (const int status : {2, 4, 16, 64}) {
    row(1)->setConverterStatus(status);
    EXPECT_TRUE(list_->isHasTask()) << status;
    list_->checkAndSendTasksHaveFinished();
  }
  EXPECT_EQ(posted, 0);
  for (const int status : {1, 8, 32, 2048}) {
    row(1)->setConverterStatus(status);
    EXPECT_FALSE(list_->isHasTask()) << status;
  }
  // The loop above only queries, so this single call accounts for the one post expected.
  list_->checkAndSendTasksHaveFinished();
  EXPECT_EQ(posted, 1);
  platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ConvertingViewCtrlListTest, SameAsSourceFollowsTheListTypesKey) {
  auto& defaults = platform::UserDefaults::standard();
  // The two keys hold opposite values, so the answer shows which one the list read.
  defaults.setString(QStringLiteral("1"), QStringLiteral("ConvertSameAsSource"));
  defaults.setString(QStringLiteral("0"), QStringLiteral("ConvertEditedSameAsSource"));
  EXPECT_TRUE(list_->isSamePathAsSource());
  list_->setMedialistType(ConvertingViewCtrl::kListEdit);
  EXPECT_FALSE(list_->isSamePathAsSource());
  defaults.removeObjectForKey(QStringLiteral("ConvertSameAsSource"));
  defaults.removeObjectForKey(QStringLiteral("ConvertEditedSameAsSource"));
}

TEST_F(ConvertingViewCtrlListTest, DiscTitlesAreFoundAmongTheRows) {
  addTitles({"file"});
  EXPECT_FALSE(list_->isHaveDiscDVDItem());
  const QString folder = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(folder.isEmpty());
  OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(folder);
  ASSERT_TRUE(info && info->isValid());
  IM_MediaItemPtr title =
      IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
  list_->addMediaFiles({title});
  EXPECT_FALSE(list_->isHaveDiscDVDItem());  // a folder is not a disc
  // The flag changes after the row was added, so the list must look at the disc info at each query
  // and not keep an earlier answer.
  info->setDiskDVD(true);
  EXPECT_TRUE(list_->isHaveDiscDVDItem());
}

// A running conversion, started directly on the row's item.
class RunningRowTest : public ListFixture {
 protected:
  void startOn(MediaItemViewCtr* r) {
    ASSERT_TRUE(out_.isValid());
    task_ = Vododeveda::createConvertTask(r->mediaItem(), out_.filePath(QStringLiteral("out.mp4")),
                                          r, true);
    ASSERT_TRUE(task_);
    // The row is given its task before the start, so the link is in place when the first report
    // comes.
    r->setConverterItem(task_);
    task_->start();
    // Waiting for a stop as well lets a task that fails early end the wait at once; the next check
    // then fails with its error text.
    ASSERT_TRUE(testsupport::waitFor([&] { return task_->isActive() || task_->isStop(); }, 20000));
    ASSERT_TRUE(task_->isActive()) << qPrintable(task_->lastErrorString());
  }
  QTemporaryDir out_;
  // Holds the task after its row has gone, so tests can still read its final state.
  IM_ConvertTaskPtr task_;
};

TEST_F(RunningRowTest, AConvertingRowIsMarkedAndStaysUntilItsTaskStops) {
  const QString source = coretest::longClip();
  ASSERT_FALSE(source.isEmpty());
  list_->addMediaFiles({coretest::itemOf(source, "long"), coretest::clip("short")});
  MediaItemViewCtr* running = row(0);
  startOn(running);
  list_->mediaItemWillDelete(running, false);
  // A running row is not removed by the request. It is marked and its task is stopped, and both
  // rows stay listed meanwhile.
  EXPECT_EQ(running->converterStatus(), MediaItemViewCtr::kStatusDeleting);
  EXPECT_TRUE(running->isWillDelete());
  EXPECT_EQ(list_->getMediaNodeArray().size(), 2);
  ASSERT_TRUE(testsupport::waitFor([&] { return task_->isStop(); }, 20000));
  // The test never cancels the task itself, so this state comes from the delete request.
  EXPECT_EQ(task_->state(), unsigned(kConvertTaskCanceled));
  // The end report asks again; now the row goes.
  list_->mediaItemWillDelete(running);
  EXPECT_EQ(titlesOf(*list_), (QStringList{"short"}));
}

TEST_F(RunningRowTest, AskingBeforeDeletingARunningRowKeepsItOnCancel) {
  const QString source = coretest::longClip();
  list_->addMediaFiles({coretest::itemOf(source, "long")});
  startOn(row(0));
  QString asked;
  // The answer must be set up first, since the box opens inside the delete call.
  coretest::answerNextBox(false, &asked);
  list_->mediaItemWillDelete(row(0));
  EXPECT_EQ(asked, QStringLiteral("Are you sure you want to delete the item(s) from the list?"));
  EXPECT_FALSE(row(0)->isWillDelete());
  EXPECT_TRUE(task_->isActive());
  // Merge-all mode takes the row at once.
  list_->setMergerAll(true);
  task_->cancel();
  // The task has ended before the second request, so the row can go in one call, with no answer
  // prepared for a box.
  ASSERT_TRUE(testsupport::waitFor([&] { return task_->isStop(); }, 20000));
  list_->mediaItemWillDelete(row(0));
  EXPECT_TRUE(list_->getMediaNodeArray().isEmpty());
}

TEST_F(RunningRowTest, AnEjectedDiscStopsTheTaskAndForgetsTheRow) {
  // The "disc": a folder of its own holding the long clip.
  ASSERT_TRUE(QDir().mkpath(out_.filePath(QStringLiteral("disc"))));
  const QString source = out_.filePath(QStringLiteral("disc/long.mp4"));
  // The copy gets a folder of its own, so the path posted below matches this row and not "keep".
  ASSERT_TRUE(QFile::copy(coretest::longClip(), source));
  list_->addMediaFiles({coretest::clip("keep"), coretest::itemOf(source, "on-disc")});
  startOn(row(1));
  // startOn bypasses the list when it starts the task, so the converting status is set by hand.
  row(1)->setConverterStatus(MediaItemViewCtr::kStatusConverting);
  list_->selectRowIndexes({1});
  coretest::answerNextBox(true);
  // The notification carries the folder that went away. The row is expected to be gone as soon as
  // the post returns, without waiting for its task.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("AutoLoadDVDCtrDidDetectDVDQuitNotification"),
      QFileInfo(source).absolutePath());
  EXPECT_EQ(titlesOf(*list_), (QStringList{"keep"}));
  EXPECT_EQ(list_->selectedRowIndexes(), (QList<int>{0}));
  // The task ends canceled; its reports reach no row that has gone
  // (AddressSanitizer would see a report to the freed row).
  ASSERT_TRUE(testsupport::waitFor([&] { return task_->isStop(); }, 20000));
  EXPECT_EQ(task_->state(), unsigned(kConvertTaskCanceled));
  // Runs the event loop a little longer, so late reports from the task are delivered while the
  // list still exists.
  QTest::qWait(50);
  EXPECT_FALSE(QFileInfo::exists(out_.filePath(QStringLiteral("out.mp4"))));
}

}  // namespace
