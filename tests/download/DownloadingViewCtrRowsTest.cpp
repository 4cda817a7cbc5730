// The queue's rows: playlists folded under a head row, deleting (with the
// confirmation for busy tasks), priority, the menus and drops.

#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include "CMMenuItem.h"
#include "DownloadingActionViewCtrl.h"
#include "DownloadingPlainRow.h"
#include "DownloadingViewCtrFixture.h"
#include "OVHoverButton.h"
#include "Workspace.h"

using namespace queuetest;

namespace {

// Works the queue's rows as a user would, by selection, menu commands, pointer moves, clicks and
// drops, and then checks which tasks and rows are left. The helpers add tasks whose analysis never
// ends, so states hold still while a test looks at them. Additions, deletions and state changes
// may land after the call that starts them, so the tests wait for a task count or state before
// they compare rows. The defaults, the notification centre, the clipboard and the workspace opener
// are shared by the whole process, so some tests set what they need first or put it back at the
// end.
class QueueRowsTest : public QueueFixture {
 protected:
  // Pages whose analysis never ends: one task is analysed (state 1), the
  // others wait (4); every one of them is busy.
  DownloadingViewCtr& makeBusyQueue() {
    // One analysis at a time is what makes the expected states exact: three single tasks settle at
    // 1, 4, 4. With more running at once, the later ones would not stay at 4.
    DownloadingViewCtr& q = makeQueue();
    oneTaskAtATime();
    return q;
  }
  // The name alone decides the address, so a test can call this again later to find the same
  // task's row.
  QString page(const QString& name) { return hangingPage(name); }

  // A playlist of entries, added as the URL scheme's playlists are.
  QList<OVMediaDownloadTaskPtr> addPlaylist(const QString& from, const QStringList& names) {
    QVariantList items;
    for (const QString& name : names)
      items << QVariantMap{{"PageUrl", page(name)}, {"Title", name}, {"Duration", qint64(10)}};
    // Taken before the add, because the wait below is for an exact total: two entries added to a
    // queue of one wait for 3. Another add still under way would upset that sum.
    const int before = queue->tasksCount();
    queue->addMediaDownloadTasks(items, from, {});
    EXPECT_TRUE(testsupport::waitFor([&] { return queue->tasksCount() == before + names.size(); }));
    QList<OVMediaDownloadTaskPtr> tasks;
    // The result follows the order of the names, not of the rows. A name with no node is left out,
    // so the list can be shorter than the names; check its size before indexing into it.
    for (const QString& name : names)
      if (const auto node = nodeOf(page(name))) tasks << DownloadingTaskNodeData::taskOf(node);
    return tasks;
  }

  // Waits until the queue counts the new task, so calls made one after another give rows in the
  // same order. A timeout marks the test as failed but still returns the task.
  OVMediaDownloadTaskPtr addSingle(const QString& name) {
    const int before = queue->tasksCount();
    OVMediaDownloadTaskPtr task = queue->addMediaDownloadTask(page(name), {}, false);
    EXPECT_TRUE(testsupport::waitFor([&] { return queue->tasksCount() == before + 1; }));
    return task;
  }

  // Searches the queue's task nodes, not the rows on show, so it also finds entries folded under a
  // closed head. The first match wins, so names must be unique within a test. Gives null when no
  // task has the address.
  DownloadNodePtr nodeOf(const QString& address) const {
    for (const DownloadNodePtr& node : queue->downloadTaskNodeArray())
      if (DownloadingTaskNodeData::taskOf(node)->pageUrl() == address) return node;
    return nullptr;
  }

  // Counts shown rows only: an entry folded away gives -1, just like an unknown address. The
  // number is good only until rows are added, removed, opened or closed.
  int rowOfAddress(const QString& address) { return int(rowAddresses().indexOf(address)); }
};

// Four tasks make two rows while the playlist is closed, four when it is open, and two again after
// the disclosure is clicked.
TEST_F(QueueRowsTest, APlaylistShowsOneHeadRowUntilItIsExpanded) {
  DownloadingViewCtr& q = makeBusyQueue();
  addSingle("single");
  const auto tasks = addPlaylist(page("list"), {"one", "two", "three"});
  ASSERT_EQ(tasks.size(), 3);
  ASSERT_EQ(q.tasksCount(), 4);
  EXPECT_FALSE(q.introduceView() && q.introduceView()->isVisible());
  EXPECT_EQ(q.tableView()->cmMenu(), q.contextMenu());

  // Collapsed: the single task and the playlist's head (its first entry).
  ASSERT_EQ(q.numberOfRows(), 2);
  EXPECT_EQ(rowAddresses(), (QStringList{page("single"), page("one")}));
  EXPECT_DOUBLE_EQ(q.heightOfRow(0), 81.0);
  EXPECT_DOUBLE_EQ(q.heightOfRow(1), 117.0);
  // There is no row 7. An index past the end gets the plain height instead of reading outside the
  // array.
  EXPECT_DOUBLE_EQ(q.heightOfRow(7), 81.0);
  EXPECT_EQ(q.tableView()->rowHeight(1), 117);
  // The parent node is not a row of its own. It holds all three entries, the one shown as head
  // included, which is why opening the playlist adds two rows and not three.
  ASSERT_EQ(q.playlistNodeArray().size(), 1u);
  const DownloadNodePtr parent = q.playlistNodeArray().front();
  EXPECT_EQ(parent->childrenNode().size(), 3u);
  EXPECT_TRUE(q.displayNodeArray()[1]->isPlaylistNode());

  // Each row hosts its row's view.
  for (int r = 0; r < q.numberOfRows(); ++r) {
    const auto row = DownloadingViewCtr::rowOf(q.displayNodeArray()[size_t(r)]);
    ASSERT_TRUE(row);
    EXPECT_EQ(q.tableView()->rowView(r), row->view());
  }
  // This plain pointer is used again after the playlist has been opened, so opening must keep the
  // head's row object and not build a new one.
  auto* head =
      dynamic_cast<DownloadingPlainRow*>(DownloadingViewCtr::rowOf(q.displayNodeArray()[1]).get());
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->isPlaylistHead());
  EXPECT_EQ(head->titleText(), "one");

  // Expand from the menu: the head, then the two other entries.
  q.selectRowIndexes({1});
  // Just one of the two commands applies to a head at a time: Expand while it is closed, Collapse
  // off until it is open.
  EXPECT_TRUE(q.validateMenuItem1(DownloadingViewCtr::kMenuExpand));
  EXPECT_FALSE(q.validateMenuItem1(DownloadingViewCtr::kMenuCollapse));
  q.performMenuCommand(DownloadingViewCtr::kMenuExpand);
  EXPECT_EQ(rowAddresses(), (QStringList{page("single"), page("one"), page("two"), page("three")}));
  EXPECT_DOUBLE_EQ(q.heightOfRow(1), 117.0);
  EXPECT_DOUBLE_EQ(q.heightOfRow(2), 81.0);
  EXPECT_EQ(q.selectedRowIndexes(), QList<int>{1});  // the selection stays on its row

  // The head row's disclosure closes it again (through the refresh notice).
  head->clickDisclosure();
  EXPECT_EQ(q.numberOfRows(), 2);
  EXPECT_FALSE(parent->isExtend());
}

TEST_F(QueueRowsTest, DeletingAPlaylistHeadTakesTheWholePlaylistOnlyWhenClosed) {
  // These tasks are busy, so with the alert left on the delete would stop at a question and the
  // count would not change.
  platform::UserDefaults::standard().setBool(false, "AlertWhenDeleteDownloading");
  DownloadingViewCtr& q = makeBusyQueue();
  addPlaylist(page("a"), {"a1", "a2", "a3"});
  addPlaylist(page("b"), {"b1", "b2", "b3"});
  ASSERT_EQ(q.tasksCount(), 6);
  ASSERT_EQ(rowAddresses(), (QStringList{page("a1"), page("b1")}));

  // Closed: the head stands for its playlist.
  q.selectRowIndexes({0});
  q.performMenuCommand(DownloadingViewCtr::kMenuDelete);
  // 6 tasks less the 3 of the closed playlist leaves 3, although only one row was selected.
  ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 3; }));
  EXPECT_EQ(rowAddresses(), QStringList{page("b1")});
  // The engine has to let go of the tasks as well, or they would go on running without a row.
  EXPECT_EQ(engine()->tasks().size(), 3);

  // Open: only the head's own task goes; the next entry heads the playlist.
  q.selectRowIndexes({0});
  q.performMenuCommand(DownloadingViewCtr::kMenuExpand);
  // The first playlist is gone, so these three rows are b1, b2 and b3.
  ASSERT_EQ(q.numberOfRows(), 3);
  q.selectRowIndexes({0});
  q.performMenuCommand(DownloadingViewCtr::kMenuDelete);
  ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 2; }));
  // Both remaining entries are still on show, so the playlist stays open when its head is deleted.
  // Had it closed, only b2 would be listed.
  EXPECT_EQ(rowAddresses(), (QStringList{page("b2"), page("b3")}));
  EXPECT_TRUE(q.displayNodeArray().front()->isPlaylistNode());
}

TEST_F(QueueRowsTest, DeletingBusyTasksAsksFirstAndHonoursTheAnswer) {
  DownloadingViewCtr& q = makeBusyQueue();
  const OVMediaDownloadTaskPtr a = addSingle("a");
  const OVMediaDownloadTaskPtr b = addSingle("b");
  ASSERT_TRUE(a && b);
  // The first task must have taken the only analysis slot before anything is deleted. Both states,
  // 1 and 4, count as busy, so deleting the waiting task asks too.
  ASSERT_TRUE(testsupport::waitFor([&] { return statesOf({a, b}) == (QList<int>{1, 4}); }));

  // Cancel keeps the task.
  int asked = 0;
  QString text;
  // The answer has to be in place before the command, because the question comes up while the
  // command runs: the counter is checked right after it, with no wait.
  answerNextQuestion(false, &text, &asked);
  q.selectRowIndexes({rowOfAddress(page("b"))});
  q.performMenuCommand(DownloadingViewCtr::kMenuDelete);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(text, "Are you sure you want to delete these task(s) from the downloading queue?");
  // The condition never holds, so this simply lets the full time pass. Without it, a deletion that
  // arrives late despite Cancel would go unnoticed.
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(q.tasksCount(), 2);
  EXPECT_TRUE(engine()->tasks().contains(b));

  // Delete removes it.
  answerNextQuestion(true, nullptr, &asked);
  q.selectRowIndexes({rowOfAddress(page("b"))});
  q.performMenuCommand(DownloadingViewCtr::kMenuDelete);
  // The counter runs on from the first question, so 2 means exactly one more was asked.
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 1; }));
  EXPECT_FALSE(engine()->tasks().contains(b));
  EXPECT_EQ(rowAddresses(), QStringList{page("a")});

  // A paused analysis (2) is not busy: no question.
  engine()->pauseTasks({a});
  // Pausing takes effect later. Deleting before the state is 2 would still find a busy task and
  // ask.
  ASSERT_TRUE(testsupport::waitFor([&] { return a->downloadStatus() == 2; }));
  q.selectRowIndexes({0});
  // The second way to delete: a notification that carries the table as its object removes the
  // selected row without going through the menu command. The counter staying at 2 shows that no
  // question came up.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      "DeleteNotification", QVariant::fromValue(static_cast<QObject*>(q.tableView())));
  ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 0; }));
  EXPECT_EQ(asked, 2);
  // With its last task gone the queue returns to its empty look: the introduction is back and the
  // table has no context menu.
  EXPECT_TRUE(q.introduceView()->isVisible());
  EXPECT_FALSE(q.tableView()->cmMenu());
}

// Needs no selection, and takes single tasks and playlist entries alike: 1 + 2 = 3 tasks, one
// question.
TEST_F(QueueRowsTest, DeleteAllAsksOnceWithItsOwnQuestion) {
  DownloadingViewCtr& q = makeBusyQueue();
  addSingle("a");
  addPlaylist(page("list"), {"x", "y"});
  int asked = 0;
  QString text;
  answerNextQuestion(false, &text, &asked);
  q.performMenuCommand(DownloadingViewCtr::kMenuDeleteAll);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(text, "Are you sure you want to delete all of the tasks from the downloading queue?");
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(q.tasksCount(), 3);

  // "Don't ask me again" turns off only this question.
  answerNextQuestion(true, nullptr, &asked, true);
  // The last argument above ticks the box. The answer is still Delete, so this run empties the
  // queue as well as storing the choice.
  q.performMenuCommand(DownloadingViewCtr::kMenuDeleteAll);
  ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 0; }));
  EXPECT_TRUE(engine()->tasks().isEmpty());
  // Removing the entries is not enough; the parent node that grouped them must go too.
  EXPECT_TRUE(q.playlistNodeArray().empty());
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("AlertWhenDeleteAllDownloading"));
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("AlertWhenDeleteDownloading"));
}

TEST_F(QueueRowsTest, PauseAndResumeFromTheMenuPressTheRowsButtons) {
  DownloadingViewCtr& q = makeBusyQueue();
  const OVMediaDownloadTaskPtr a = addSingle("a");
  const OVMediaDownloadTaskPtr b = addSingle("b");
  const OVMediaDownloadTaskPtr c = addSingle("c");
  ASSERT_TRUE(testsupport::waitFor([&] { return statesOf({a, b, c}) == (QList<int>{1, 4, 4}); }));
  // Looks the row up afresh on each call, so it follows changes in the display. The index is not
  // checked and must be below the number of rows; a row of another type gives null.
  const auto rowOf = [&](int r) {
    return dynamic_cast<DownloadingPlainRow*>(
        DownloadingViewCtr::rowOf(q.displayNodeArray()[size_t(r)]).get());
  };
  ASSERT_TRUE(rowOf(0));
  EXPECT_EQ(rowOf(0)->statusText(), "Analyzing...");
  EXPECT_EQ(rowOf(1)->statusText(), "Waiting for analyz...");
  EXPECT_TRUE(q.isPauseAllEnabled());
  EXPECT_FALSE(q.isResumeAllEnabled());

  // Nothing paused is selected: Resume is off.
  q.selectRowIndexes({0, 1});
  // A task waiting for analysis can be paused as well as one being analysed, so Pause is on for
  // this pair of 1 and 4.
  EXPECT_TRUE(q.validateMenuItem1(DownloadingViewCtr::kMenuPause));
  EXPECT_FALSE(q.validateMenuItem1(DownloadingViewCtr::kMenuResume));
  q.performMenuCommand(DownloadingViewCtr::kMenuPause);
  // Both have to be paused before the slot is free for the third: if only the first were, the
  // second would be next in line for it.
  ASSERT_TRUE(testsupport::waitFor([&] { return statesOf({a, b}) == (QList<int>{2, 2}); }));
  // The third goes on (it is the one analysed now).
  ASSERT_TRUE(testsupport::waitFor([&] { return c->downloadStatus() == 1; }));
  EXPECT_EQ(rowOf(0)->statusText(), "Paused");
  // The row's own buttons agree with the menu: a paused row offers Resume and not Pause.
  EXPECT_FALSE(rowOf(0)->pauseButton()->isEnabled());
  EXPECT_TRUE(rowOf(0)->resumeButton()->isEnabled());
  EXPECT_TRUE(q.isResumeAllEnabled());

  q.selectRowIndexes({1});
  EXPECT_FALSE(q.validateMenuItem1(DownloadingViewCtr::kMenuPause));
  ASSERT_TRUE(q.validateMenuItem1(DownloadingViewCtr::kMenuResume));
  q.performMenuCommand(DownloadingViewCtr::kMenuResume);
  // The resumed task goes back to 4 and not to 1, because the third task now holds the only slot.
  // The first was not selected and stays at 2.
  ASSERT_TRUE(testsupport::waitFor([&] { return b->downloadStatus() == 4; }));
  EXPECT_EQ(a->downloadStatus(), 2);
}

TEST_F(QueueRowsTest, TheHoverStripFollowsThePointerAndActsOnItsRow) {
  platform::UserDefaults::standard().setBool(false, "AlertWhenDeleteDownloading");
  DownloadingViewCtr& q = makeBusyQueue();
  addSingle("a");
  addSingle("b");
  // A widget counts as visible only when its window is shown too, so the check on the strip needs
  // the host on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  DownloadingActionViewCtrl* strip = q.actionView();
  ASSERT_TRUE(strip);
  // Gives a point in viewport coordinates at half the row's height. With plain rows of 81 and
  // nothing scrolled, row 1 starts at 81 and the point is at 81 + 40 = 121.
  const auto pointAt = [&](int r) {
    return QPoint(50, q.tableView()->rowViewportPosition(r) + q.tableView()->rowHeight(r) / 2);
  };
  q.tableMouseMoved(q.tableView(), pointAt(1));
  // There is one strip for the whole table. It moves by becoming a child of the hovered row's
  // view, and having no parent means it is on no row.
  EXPECT_EQ(strip->parentWidget(), q.tableView()->rowView(1));
  EXPECT_TRUE(strip->isVisible());
  q.tableMouseMoved(q.tableView(), pointAt(0));
  EXPECT_EQ(strip->parentWidget(), q.tableView()->rowView(0));
  // Below the rows and outside the table it goes.
  q.tableMouseMoved(q.tableView(), QPoint(50, q.tableView()->viewport()->height() - 2));
  EXPECT_FALSE(strip->parentWidget());
  q.tableMouseMoved(q.tableView(), pointAt(1));
  q.tableMouseExited(q.tableView());
  EXPECT_FALSE(strip->parentWidget());

  // Its delete button deletes the row's task.
  q.tableMouseMoved(q.tableView(), pointAt(1));
  ASSERT_TRUE(strip->deleteButton()->isEnabled());
  // The click takes its row from where the strip is now, not from the selection, which this test
  // never sets. That is row 1, so the task left is the first.
  strip->deleteButton()->click();
  ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 1; }));
  EXPECT_EQ(rowAddresses(), QStringList{page("a")});
}

TEST_F(QueueRowsTest, TheMainMenuIsWiredOnlyWhenItsThirdMenuIsDownload) {
  platform::UserDefaults::standard().setBool(false, "AlertWhenDeleteAllDownloading");
  DownloadingViewCtr& q = makeBusyQueue();
  addSingle("a");
  addSingle("b");
  // Builds a bar whose third menu, at index 2, has the given title. Each action carries its
  // command number as data, and Delete All is at index 1 of that menu.
  const auto makeBar = [](const QString& third) {
    auto bar = std::make_unique<QMenuBar>();
    bar->addMenu("Razodev");
    bar->addMenu("Edit");
    QMenu* menu = bar->addMenu(third);
    for (const auto& [title, tag] : {std::pair{"Pause All", 4}, std::pair{"Delete All", 8}})
      menu->addAction(QString::fromLatin1(title))->setData(tag);
    return bar;
  };
  // Triggers by title without opening the menu, so nothing has refreshed the actions' enabled
  // state beforehand.
  const auto trigger = [](QMenuBar& bar, const QString& title) {
    for (QAction* a : bar.actions().at(2)->menu()->actions())
      if (a->text() == title) a->trigger();
  };
  // "Export" at that place: nothing is wired.
  auto other = makeBar("Export");
  q.setupMainMenu(other.get());
  trigger(*other, "Delete All");
  // Nothing should happen, so there is no change to wait for; the time is simply let pass before
  // the tasks are counted.
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(q.tasksCount(), 2);

  auto download = makeBar("Download");
  q.setupMainMenu(download.get());
  // The menu is never opened here, so its signal is sent by hand. The actions' enabled state is
  // brought up to date at that moment: on with two tasks, off once the queue is empty.
  emit download->actions().at(2)->menu()->aboutToShow();
  EXPECT_TRUE(download->actions().at(2)->menu()->actions().at(1)->isEnabled());
  trigger(*download, "Delete All");
  ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 0; }));
  emit download->actions().at(2)->menu()->aboutToShow();
  EXPECT_FALSE(download->actions().at(2)->menu()->actions().at(1)->isEnabled());
}

TEST_F(QueueRowsTest, CopyUrlAndSourcePageUseTheSelectedRow) {
  // Records the addresses it is given, so the test can read them back without a browser coming up.
  auto opener = std::make_shared<platform::Workspace::RecordingOpener>();
  platform::Workspace::setOpener(opener);
  DownloadingViewCtr& q = makeBusyQueue();
  addSingle("a");
  addSingle("b");
  q.selectRowIndexes({0, 1});
  // Both commands work on one address, so they are off while two rows are selected and on with
  // just one.
  EXPECT_FALSE(q.validateMenuItem1(DownloadingViewCtr::kMenuCopyUrl));
  EXPECT_FALSE(q.validateMenuItem1(DownloadingViewCtr::kMenuGotoPage));
  q.selectRowIndexes({1});
  ASSERT_EQ(rowAddresses().value(1), page("b"));
  ASSERT_TRUE(q.validateMenuItem1(DownloadingViewCtr::kMenuCopyUrl));
  q.performMenuCommand(DownloadingViewCtr::kMenuCopyUrl);
  EXPECT_EQ(QApplication::clipboard()->text(), page("b"));
  q.performMenuCommand(DownloadingViewCtr::kMenuGotoPage);
  EXPECT_EQ(opener->openedUrls(), QList<QUrl>{QUrl(page("b"))});
  // The opener is static and would otherwise stay in place for the tests that run afterwards.
  platform::Workspace::setOpener(nullptr);
}

TEST_F(QueueRowsTest, DropsOfWebAddressesArePostedOthersRefused) {
  DownloadingViewCtr& q = makeQueue();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  QList<QVariantMap> posted;
  // The handler writes to a local list by reference, so it must be removed before the test
  // returns. Registering it under the fixture object is what lets the last line do that.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, "DragURLToMainApp", [&](const platform::Notification& n) {
        posted << n.userInfo;
        EXPECT_TRUE(n.object.value<QObject*>());
      });
  QWidget* target = q.tableView()->viewport();
  // Sends the enter event and then the drop, as a real drag does, and gives true only if both are
  // accepted. The events merely point at the data, which therefore has to live until both have
  // been handled.
  const auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
    return enter.isAccepted() && dropEvent.isAccepted();
  };
  EXPECT_FALSE(drop({QUrl("ftp://127.0.0.1/movie.mp4")}));
  EXPECT_FALSE(drop({QUrl::fromLocalFile("/tmp/movie.mp4")}));
  EXPECT_TRUE(posted.isEmpty());
  EXPECT_TRUE(drop({QUrl("https://example.com/watch?v=1")}));
  // Checked without a wait: the notification is posted while the drop is being handled.
  ASSERT_EQ(posted.size(), 1);
  EXPECT_EQ(posted.front().value("URLs").toStringList(),
            QStringList{"https://example.com/watch?v=1"});
  // One web address is enough for the drop to be accepted. The other is filtered out, so the list
  // that is posted has one entry and not two.
  EXPECT_TRUE(drop({QUrl("ftp://127.0.0.1/a"), QUrl("http://127.0.0.1/b")}));
  EXPECT_EQ(posted.last().value("URLs").toStringList(), QStringList{"http://127.0.0.1/b"});
  EXPECT_EQ(q.tasksCount(), 0);  // the page adds what it wants
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

}  // namespace
