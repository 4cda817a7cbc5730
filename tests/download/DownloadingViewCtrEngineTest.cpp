// The engine's reports through the queue, with real downloads from a
// loopback video site: a finished task goes to the page, failures are
// logged and counted, tasks come back at the next start and at quit they
// are kept; priority and the totals line follow the transfers.

#include <QFileInfo>
#include <QRegularExpression>

#include "DownloadingPlainRow.h"
#include "DownloadingViewCtrFixture.h"
#include "GaCollectManager.h"
#include "GolobFun.h"
#include "IM_Logger.h"
#include "OVHPHelper.h"
#include "VideoSite.h"

using namespace queuetest;
using testsupport::VideoSite;

namespace {

// Every test starts with the analytics client's service address cleared and its waiting list
// emptied, so analytics() reads back what the test itself caused. Tests put addresses into the
// queue through add(), which returns once the queue has a node for the task, and use downloading()
// to wait for a transfer that has really begun.
class QueueEngineTest : public QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    // Both addresses are cleared before the drain, because the drain itself sends a batch and that
    // batch must have nowhere to go.
    GaCollectManager::setDefaultServiceURL(QUrl());
    GaCollectManager::shareGaCollectManager().setServiceURL(QUrl());
    drainAnalytics();
  }

  // Empties the analytics client's waiting list (no service: the batch goes
  // nowhere), so that a test sees its own events.
  static void drainAnalytics() {
    GaCollectManager& client = GaCollectManager::shareGaCollectManager();
    // The filler brings the waiting list up to ten events: with 3 waiting, i runs from 3 to 9 and
    // adds 7. An empty list returns early, and with ten or more waiting the filler stays empty.
    const int n = int(client.waitingEvents().size());
    if (n == 0) return;
    GaEventList filler;
    for (int i = n; i < 10; ++i) filler << GaCollectManager::getDicWith("Filler", "Filler");
    client.sendAnalyticsWithEvents(filler);
    client.waitForPosts();
  }
  static QStringList analytics() {
    QStringList out;
    // Each event becomes "ec/ea/el", with an empty part for a missing value. The three-argument
    // arg() replaces all markers in one pass, so a percent sign inside an address used as the
    // label is not taken for another marker.
    for (const GaEvent& e : GaCollectManager::shareGaCollectManager().waitingEvents())
      out << QStringLiteral("%1/%2/%3")
                 .arg(e.value("ec").toString(), e.value("ea").toString(), e.value("el").toString());
    return out;
  }

  // Passes false for the options window, so the content comes from params alone. The wait lets
  // callers read row counts and nodes straight afterwards. A refused address records a failure and
  // returns null without waiting.
  OVMediaDownloadTaskPtr add(const QString& url, const QVariantMap& params = {}) {
    const OVMediaDownloadTaskPtr task = queue->addMediaDownloadTask(url, params, false);
    EXPECT_TRUE(task) << qPrintable(url);
    if (task) {
      EXPECT_TRUE(testsupport::waitFor([&] { return queue->nodeOfTask(task) != nullptr; }));
    }
    return task;
  }
  static bool downloading(const OVMediaDownloadTaskPtr& t) {
    // The state alone is not enough: tests that pause or quit go on to compare the stored sizes,
    // so at least one byte must have arrived.
    return t->downloadStatus() == OVMediaDownloadTask::kStateDownloading && t->downloadedSize() > 0;
  }
};

TEST_F(QueueEngineTest, AFinishedTaskLeavesTheQueueAndReachesThePage) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  DownloadingViewCtr& q = makeQueue();
  const OVMediaDownloadTaskPtr task = add(site.url("/media/clip240.mp4"));
  ASSERT_EQ(q.numberOfRows(), 1);
  ASSERT_TRUE(testsupport::waitFor([&] { return page.finished.size() == 1; }, 60000))
      << task->downloadStatus() << " " << qPrintable(task->lastError().message);
  EXPECT_EQ(page.finished.front(), task);
  EXPECT_EQ(q.tasksCount(), 0);
  EXPECT_EQ(q.numberOfRows(), 0);
  EXPECT_EQ(q.tableView()->rowCount(), 0);
  EXPECT_TRUE(q.introduceView()->isVisible());
  EXPECT_GT(page.countChanges, 0);
  // Read after the row has gone: an observer left on the task here would keep being called for a
  // task the queue no longer shows.
  EXPECT_EQ(task->observers().size(), 0) << "the queue and its row still listen";
  EXPECT_EQ(testsupport::readFile(task->targetFileName()), site.bytes("/media/clip240.mp4"));
  EXPECT_EQ(QFileInfo(task->targetFileName()).absolutePath(), downloadsDir);
  const QStringList events = analytics();
  EXPECT_TRUE(events.contains("Download/Id_Downloadsites/127_0_0_1"))
      << qPrintable(events.join(' '));
  EXPECT_TRUE(events.contains("Download/DownloadSuccessRate/DownloadSuccess"))
      << qPrintable(events.join(' '));
}

TEST_F(QueueEngineTest, ARemovalReportWithoutANodeChangesNothing) {
  DownloadingViewCtr& q = makeQueue();
  oneTaskAtATime();
  const OVMediaDownloadTaskPtr kept = add(hangingPage("kept"));
  const OVMediaDownloadTaskPtr gone = add(hangingPage("gone"));
  engine()->removeTasks({gone});
  ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 1; }));
  // The snapshots hold pointers, so the comparisons below fail even if the queue rebuilds equal
  // nodes or a fresh row widget. They are taken only after the real removal has left a single
  // task.
  const auto nodes = q.downloadTaskNodeArray();
  const auto rows = q.displayNodeArray();
  QWidget* view = q.tableView()->rowView(0);

  // The engine has already reported this removal once, so the queue no longer has a node for the
  // task. The second call passes null, which must be ignored in the same way.
  q.mediaDownloadTaskWillbeRemoved(gone);
  q.mediaDownloadTaskWillbeRemoved(nullptr);
  EXPECT_EQ(q.downloadTaskNodeArray(), nodes);
  EXPECT_EQ(q.displayNodeArray(), rows);
  EXPECT_EQ(q.tableView()->rowView(0), view);
  EXPECT_EQ(DownloadingTaskNodeData::taskOf(nodes.front()), kept);
  EXPECT_TRUE(kept->observers().size() >= 2);  // the row and the queue still listen
}

TEST_F(QueueEngineTest, AFailedAnalysisAndAFailedDownloadAreLoggedAndCounted) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  // The media of this page answers with a server error.
  testsupport::MediaResource broken;
  // Only the media answers with 500. The page itself is served, so its analysis succeeds and the
  // failure comes in the download, unlike the missing page, which fails during analysis.
  broken.status = 500;
  broken.body = "no";
  site.server().addResource("/media/broken.mp4", broken);
  const QString brokenPage = site.page("/watch/broken.html", "Broken", "/media/broken.mp4", 360);
  const QString missingPage = site.url("/watch/missing.html");
  GolobFun::reloadDownloadFailedList();
  // With the log file removed and the list loaded again, the later wait for exactly two entries
  // counts this test's failures and no earlier ones.
  QFile::remove(GolobFun::downloadFailedLogPath());
  GolobFun::reloadDownloadFailedList();
  OVHPHelper& counters = OVHPHelper::share();

  const auto reasons = [&counters](int code) {
    return counters.usageCount(OVHPUsageCount::Kind::AutoCreated, "DownloadFailedReason",
                               QString::number(code));
  };
  // The counters are shared and may already hold failures from before, so the check is relative:
  // if 5 are recorded here, 6 are expected after the missing page.
  const qint64 httpReasons = reasons(OVDownloadError::kErrHttp);

  DownloadingViewCtr& q = makeQueue();
  const OVMediaDownloadTaskPtr missing = add(missingPage);
  // State 3 is a failed analysis; the broken media further down ends in state 7, a failed
  // download.
  ASSERT_TRUE(testsupport::waitFor([&] { return missing->downloadStatus() == 3; }, 60000))
      << missing->downloadStatus();
  // The reason is counted by the error's code.
  ASSERT_EQ(missing->lastError().code, OVDownloadError::kErrHttp);
  // The queue hears of the failure through the event loop, after the task has changed.
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return reasons(OVDownloadError::kErrHttp) == httpReasons + 1; }, 10000))
      << reasons(OVDownloadError::kErrHttp);
  // A failed task stays in the queue for Retry All; its row says why.
  EXPECT_EQ(q.tasksCount(), 1);
  auto* row =
      dynamic_cast<DownloadingPlainRow*>(DownloadingViewCtr::rowOf(q.nodeOfTask(missing)).get());
  ASSERT_TRUE(row);
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return row->statusText().startsWith("Failed to download. "); }, 10000))
      << qPrintable(row->statusText());
  EXPECT_TRUE(row->retryButton()->isEnabled());
  // Retry All is checked with nothing selected, since it depends on the failed tasks in the queue
  // and not on the selection.
  q.selectRowIndexes({});
  EXPECT_TRUE(q.validateMenuItem1(DownloadingViewCtr::kMenuRetryAll));

  // A download that fails on a YouTube page, sound only.
  const OVMediaDownloadTaskPtr sound = add(brokenPage + "?from=youtube.com", {{"Contents", 4}});
  ASSERT_TRUE(testsupport::waitFor([&] { return sound->downloadStatus() == 7; }, 60000))
      << sound->downloadStatus() << " " << qPrintable(sound->lastError().message);

  // Counted when the queue hears of it, through the event loop as above.
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return analytics().contains("Download/Id_YouTube/Id_Audio_Failed"); }, 10000))
      << qPrintable(analytics().join(' '));
  const QStringList events = analytics();
  EXPECT_TRUE(events.contains("Download/DownloadSuccessRate/DownloadFailed"))
      << qPrintable(events.join(' '));
  EXPECT_TRUE(events.contains("SniffingFailed/127_0_0_1/" + missingPage))
      << qPrintable(events.join(' '));
  EXPECT_TRUE(events.contains("Download/Id_YouTube/Id_Audio_Failed"))
      << qPrintable(events.join(' '));

  // Both failures reach the failed-download log the feedback window sends.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        // The list is a loaded copy of the log, so it is read again on each attempt; otherwise
        // entries written after the first look would not show up.
        GolobFun::reloadDownloadFailedList();
        return GolobFun::downloadFailedList().size() == 2;
      },
      10000))
      << GolobFun::downloadFailedList().size();
  QStringList urls;
  for (const QVariant& entry : GolobFun::downloadFailedList()) {
    urls << entry.toMap().value("FailedURL").toString();
    EXPECT_FALSE(entry.toMap().value("core").toString().isEmpty());
  }
  // Both lists are sorted because the order in which the failures were logged is not part of the
  // check.
  urls.sort();
  QStringList expected{missingPage, brokenPage + "?from=youtube.com"};
  expected.sort();
  EXPECT_EQ(urls, expected);
}

TEST_F(QueueEngineTest, PriorityMovesWaitingRowsFirstAndTheEngineFollowsOneTurnLater) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  // Slows the server so that a is still transferring, and b and c still waiting, while the menu is
  // tried.
  site.server().setThrottle(200 * 1000);
  DownloadingViewCtr& q = makeQueue();
  oneTaskAtATime();
  const OVMediaDownloadTaskPtr a = add(site.url("/media/big.mp4"));
  const OVMediaDownloadTaskPtr b = add(site.url("/media/clip240.mp4"));
  const OVMediaDownloadTaskPtr c = add(site.url("/media/clip360.mp4"));
  // One transfer at a time: a downloads, b and c wait for their turn.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return downloading(a) && statesOf({b, c}) == (QList<int>{0, 0});
      },
      60000))
      << a->downloadStatus() << " " << b->downloadStatus() << " " << c->downloadStatus();
  ASSERT_EQ(engine()->tasks(), (QList<OVMediaDownloadTaskPtr>{a, b, c}));

  q.selectRowIndexes({0});  // a runs: it cannot go first
  EXPECT_FALSE(q.validateMenuItem1(DownloadingViewCtr::kMenuPriority));
  q.selectRowIndexes({2});
  ASSERT_TRUE(q.validateMenuItem1(DownloadingViewCtr::kMenuPriority));
  q.performMenuCommand(DownloadingViewCtr::kMenuPriority);
  // c goes from the last row to the first and the others keep their order: a, b, c becomes c, a,
  // b. The selection moves with it, from row 2 to row 0.
  EXPECT_EQ(rowAddresses(), (QStringList{c->pageUrl(), a->pageUrl(), b->pageUrl()}));
  EXPECT_EQ(q.selectedRowIndexes(), QList<int>{0});
  // The engine hears of it at the next turn of the event loop.
  EXPECT_EQ(engine()->tasks(), (QList<OVMediaDownloadTaskPtr>{a, b, c}));
  ASSERT_TRUE(testsupport::waitFor([&] { return engine()->tasks().front() == c; }, 1000));
  EXPECT_EQ(engine()->tasks(), (QList<OVMediaDownloadTaskPtr>{c, a, b}));
}

TEST_F(QueueEngineTest, TheTotalsLineCountsTransfersOnly) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(300 * 1000);
  DownloadingViewCtr& q = makeQueue();
  oneTaskAtATime();
  // A page: its analysis takes a while (a media file's address would be
  // downloading at once).
  const OVMediaDownloadTaskPtr big = add(site.url("/watch/big.html"));
  // Waiting for its analysis: nothing is transferred yet.
  EXPECT_EQ(q.downloadingContextDescription(), QString());
  // A speed is needed as well as bytes, because the totals line ends with it and the pattern below
  // expects a figure there.
  ASSERT_TRUE(
      testsupport::waitFor([&] { return downloading(big) && big->downloadSpeed() > 0; }, 60000));
  const QString line = q.downloadingContextDescription();
  // The line and the task's own figures are read without running the event loop in between, so no
  // progress report can make them differ.
  EXPECT_EQ(line, QStringLiteral("Total: %1 of %2, %3")
                      .arg(GolobFun::convertSizeToString(big->downloadedSize()),
                           GolobFun::convertSizeToString(big->mediaSize()),
                           GolobFun::speed(big->downloadSpeed())));
  EXPECT_TRUE(QRegularExpression("^Total: [0-9.]+ [KM]B of 3\\.[0-9] MB, [0-9]+ [KM]B/S$")
                  .match(line)
                  .hasMatch())
      << qPrintable(line);
  // Its row tells the same story.
  auto* row =
      dynamic_cast<DownloadingPlainRow*>(DownloadingViewCtr::rowOf(q.nodeOfTask(big)).get());
  ASSERT_TRUE(row);
  // The row is waited for separately, as its text may be refreshed later than the task's figures.
  ASSERT_TRUE(testsupport::waitFor([&] { return row->statusText().contains(" of "); }));
  EXPECT_TRUE(QRegularExpression("^[0-9.]+ [KM]B of 3\\.[0-9] MB - [0-9]+ [KM]B/S")
                  .match(row->statusText())
                  .hasMatch())
      << qPrintable(row->statusText());
  EXPECT_TRUE(row->percentText().endsWith('%')) << qPrintable(row->percentText());
  EXPECT_EQ(row->titleText(), "Big Clip");
  // Paused transfers still count; a removed one does not.
  q.pauseAll();
  // State 6 is a paused download, which keeps its bytes and so its place in the total.
  ASSERT_TRUE(testsupport::waitFor([&] { return big->downloadStatus() == 6; }));
  EXPECT_TRUE(q.downloadingContextDescription().startsWith("Total: "))
      << qPrintable(q.downloadingContextDescription());
  EXPECT_TRUE(q.isResumeAllEnabled());
  engine()->removeTasks({big});
  ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 0; }));
  EXPECT_EQ(q.downloadingContextDescription(), QString());
}

TEST_F(QueueEngineTest, UnfinishedTasksComeBackAtTheNextStart) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(150 * 1000);
  QList<qint64> sizes;
  QStringList addresses;
  {
    makeQueue();
    QList<OVMediaDownloadTaskPtr> tasks;
    // The differing query gives three distinct addresses for the same file. The fixture's limit of
    // four tasks lets all three transfer at once.
    for (int i = 1; i <= 3; ++i)
      tasks << add(site.url(QStringLiteral("/media/big.mp4?copy=%1").arg(i)));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          return std::all_of(tasks.begin(), tasks.end(),
                             [](const auto& t) { return downloading(t); });
        },
        60000));
    queue->pauseAll();
    ASSERT_TRUE(testsupport::waitFor([&] { return statesOf(tasks) == (QList<int>{6, 6, 6}); }));
    // Sizes are noted only after all three are paused, so that they can be compared exactly with
    // the restored ones.
    for (const auto& t : tasks) {
      sizes << t->downloadedSize();
      addresses << t->pageUrl();
    }
    // The old queue has to go first: makeQueue() builds the new one before its assignment destroys
    // the old, so without this two queues would be open on the same library.
    queue.reset();
  }

  const QString log = workspace->path() + "/restore.log";
  ASSERT_TRUE(IM_Logger::share().setLogFilePath(log));
  // The count is kept for the whole process and not per queue, so earlier tests may have raised
  // it. From 0, the three restored tasks give 1, 2 and 3, the numbers looked for in the log.
  const int countBefore = DownloadingViewCtr::loadedTaskCount();
  DownloadingViewCtr& q = makeQueue();
  // The result is kept and asserted only after the log path is reset, so a failed wait cannot
  // leave the logger writing into this test's folder.
  const bool shown = testsupport::waitFor([&] { return q.numberOfRows() == 3; });
  IM_Logger::share().setLogFilePath(QString());
  ASSERT_TRUE(shown);
  EXPECT_EQ(DownloadingViewCtr::loadedTaskCount(), countBefore + 3);
  EXPECT_EQ(rowAddresses(), addresses);
  QList<qint64> restored;
  for (const DownloadNodePtr& node : q.downloadTaskNodeArray()) {
    const OVMediaDownloadTaskPtr t = DownloadingTaskNodeData::taskOf(node);
    restored << t->downloadedSize();
    EXPECT_EQ(t->downloadStatus(), 6);
  }
  EXPECT_EQ(restored, sizes);
  EXPECT_TRUE(q.isResumeAllEnabled());
  // The running count of restored tasks is logged for each.
  const QString text = QString::fromUtf8(testsupport::readFile(log));
  for (int n = countBefore + 1; n <= countBefore + 3; ++n)
    EXPECT_TRUE(text.contains(QStringLiteral("OVMediaDownloadTask    count=%1").arg(n))) << n;
}

TEST_F(QueueEngineTest, AtQuitTheTransfersStopAndAreKeptForTheNextStart) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(150 * 1000);
  // Either notification must stop and keep the transfers, so the whole round is run once for each
  // name. The name is also part of the addresses, which keeps the two rounds apart.
  for (const char* name : {"AppWillQuitNotification", "ZERUDEVEVEVWillQuitNotification"}) {
    SCOPED_TRACE(name);
    QList<qint64> sizes;
    {
      DownloadingViewCtr& q = makeQueue();
      QList<OVMediaDownloadTaskPtr> tasks{
          add(site.url(QStringLiteral("/media/big.mp4?%1-a").arg(name))),
          add(site.url(QStringLiteral("/media/big.mp4?%1-b").arg(name)))};
      ASSERT_TRUE(testsupport::waitFor(
          [&] { return downloading(tasks[0]) && downloading(tasks[1]); }, 60000));
      platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(name));
      // The engine lets go of its transfers at once; the rows follow its reports.
      EXPECT_TRUE(engine()->tasks().isEmpty());
      ASSERT_TRUE(testsupport::waitFor([&] { return q.tasksCount() == 0; }));
      // No more bytes arrive.
      for (const auto& t : tasks) sizes << t->downloadedSize();
      // A condition that is never true simply runs the event loop for 300 ms, giving late data a
      // chance to arrive. The check after it tolerates one extra byte.
      testsupport::waitFor([] { return false; }, 300);
      for (int i = 0; i < tasks.size(); ++i) EXPECT_LE(tasks[i]->downloadedSize(), sizes[i] + 1);
      queue.reset();
    }
    // A new queue over the same library: both, with what they had.
    DownloadingViewCtr& again = makeQueue();
    ASSERT_TRUE(testsupport::waitFor([&] { return again.tasksCount() == 2; }));
    for (const DownloadNodePtr& node : again.downloadTaskNodeArray()) {
      const OVMediaDownloadTaskPtr t = DownloadingTaskNodeData::taskOf(node);
      EXPECT_EQ(t->downloadStatus(), 6);  // "isAutoResumeTask" is off
      EXPECT_GT(t->downloadedSize(), 0);
    }
    // An empty list removes every task, as the wait for a count of 0 shows. Without it, the second
    // round would find the first round's two tasks in the library and count four instead of two.
    again.mediaDownloadDispatcher()->removeTasks({});
    ASSERT_TRUE(testsupport::waitFor([&] { return again.tasksCount() == 0; }));
    queue.reset();
  }
}

}  // namespace
