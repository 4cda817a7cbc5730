// The queue's rows under the engine's reports: each report reaches the row
// of its own task through additions, a removal, a new order, a restart and
// Delete All, and never the row of a task that left; a row out of sight
// shows its progress once it comes into sight (or is asked); long texts end
// with "…" and keep their whole text.

#include <QRegularExpression>
#include <QScrollBar>

#include "DLoadingItemViewCtr.h"
#include "DownloadingRowFactory.h"
#include "DownloadingViewCtrFixture.h"
#include "OVUrlLabel.h"
#include "StringHumanReadable.h"
#include "VideoSite.h"

using namespace queuetest;
using testsupport::VideoSite;

namespace {

class QueueRowsReportsTest : public QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    DLoadingItemViewCtr::registerInApplication();
    auto& d = platform::UserDefaults::standard();
    d.setBool(false, QStringLiteral("AlertWhenDeleteDownloading"));
    d.setBool(false, QStringLiteral("AlertWhenDeleteAllDownloading"));
  }
  void TearDown() override {
    QueueFixture::TearDown();
    DownloadingRowFactory::registerFactory({});
  }

  OVMediaDownloadTaskPtr add(const QString& url) {
    const OVMediaDownloadTaskPtr task = queue->addMediaDownloadTask(url, {}, false);
    EXPECT_TRUE(task) << qPrintable(url);
    if (task) {
      EXPECT_TRUE(testsupport::waitFor([&] { return queue->nodeOfTask(task) != nullptr; }));
    }
    return task;
  }
  // The row of a task's node, made when the queue has not made it yet.
  DLoadingItemViewCtr* rowOf(const OVMediaDownloadTaskPtr& task) {
    const DownloadNodePtr node = queue->nodeOfTask(task);
    if (!node) return nullptr;
    queue->initDLoadingItemViewCtrWithDownloadNode(node);
    return dynamic_cast<DLoadingItemViewCtr*>(node->downloadViewCtrl().get());
  }
  QList<OVMediaDownloadTaskPtr> queuedTasks() const {
    QList<OVMediaDownloadTaskPtr> out;
    for (const DownloadNodePtr& node : queue->downloadTaskNodeArray())
      out << DownloadingTaskNodeData::taskOf(node);
    return out;
  }
  // Every task of the queue has one node, found by its task; its row shows
  // that task; the task's observers hold its own row and the queue and no
  // other row.
  void expectEachTaskFindsItsOwnRow() {
    const QList<OVMediaDownloadTaskPtr> tasks = queuedTasks();
    EXPECT_EQ(tasks.size(), engine()->tasks().size());
    QList<OVMediaDownloadTaskObserver*> rows;
    for (const OVMediaDownloadTaskPtr& t : tasks) rows << rowOf(t);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
      const OVMediaDownloadTaskPtr& t = tasks[i];
      SCOPED_TRACE(t->pageUrl().toStdString());
      const DownloadNodePtr node = queue->nodeOfTask(t);
      ASSERT_TRUE(node);
      EXPECT_EQ(DownloadingTaskNodeData::taskOf(node), t);
      ASSERT_TRUE(rows[i]);
      EXPECT_EQ(rowOf(t)->task(), t);
      const QList<OVMediaDownloadTaskObserver*> observers = t->observers();
      EXPECT_TRUE(observers.contains(rows[i]));
      EXPECT_TRUE(observers.contains(static_cast<OVMediaDownloadTaskObserver*>(queue.get())));
      for (qsizetype j = 0; j < rows.size(); ++j) {
        if (j != i) {
          EXPECT_FALSE(observers.contains(rows[j]));
        }
      }
    }
  }
  static bool downloading(const OVMediaDownloadTaskPtr& t) {
    return t->downloadStatus() == OVMediaDownloadTask::kStateDownloading && t->downloadedSize() > 0;
  }
};

const QRegularExpression kProgressLine(
    QStringLiteral("^[0-9.]+ (KB|MB) of [0-9.]+ MB - [0-9]+ (KB|MB)/S(, .* remaining)?$"));

}  // namespace

TEST_F(QueueRowsReportsTest, ReportsReachTheRowOfTheirTaskThroughEveryChangeOfTheQueue) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(100 * 1000);
  makeQueue();
  oneTaskAtATime();
  QList<OVMediaDownloadTaskPtr> t;
  for (int i = 1; i <= 5; ++i) t << add(site.url(QStringLiteral("/media/big.mp4?n=%1").arg(i)));
  // One transfer at a time: the first downloads, the others wait their turn.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return downloading(t[0]) && statesOf(t.mid(1)) == (QList<int>{0, 0, 0, 0});
      },
      60000));
  expectEachTaskFindsItsOwnRow();

  // A removal: the task's row leaves the index and hears nothing more.
  const std::shared_ptr<DownloadNode> removedNode = queue->nodeOfTask(t[2]);
  const std::shared_ptr<DownloadRowController> removedRow = removedNode->downloadViewCtrl();
  auto* removed = dynamic_cast<DLoadingItemViewCtr*>(removedRow.get());
  ASSERT_TRUE(removed);
  const QString removedStatus = removed->statusText();
  engine()->removeTasks({t[2]});
  ASSERT_TRUE(testsupport::waitFor([&] { return queue->tasksCount() == 4; }));
  EXPECT_FALSE(queue->nodeOfTask(t[2]));
  EXPECT_FALSE(t[2]->observers().contains(removed));
  EXPECT_FALSE(t[2]->observers().contains(static_cast<OVMediaDownloadTaskObserver*>(queue.get())));
  expectEachTaskFindsItsOwnRow();

  // Reports after it reach their own rows: a pause shows on its row only.
  t[1]->pause();
  ASSERT_TRUE(
      testsupport::waitFor([&] { return rowOf(t[1])->statusText().endsWith(" - paused"); }));
  EXPECT_EQ(rowOf(t[3])->statusText(), QStringLiteral("Waiting for download..."));
  EXPECT_EQ(rowOf(t[4])->statusText(), QStringLiteral("Waiting for download..."));
  EXPECT_TRUE(kProgressLine.match(rowOf(t[0])->statusText()).hasMatch())
      << rowOf(t[0])->statusText().toStdString();
  EXPECT_EQ(removed->statusText(), removedStatus);

  // A new order: the last waiting row goes first, and still hears its own task.
  queue->selectRowIndexes({3});
  ASSERT_EQ(queue->selectedNodes().front(), queue->nodeOfTask(t[4]));
  queue->performMenuCommand(DownloadingViewCtr::kMenuPriority);
  EXPECT_EQ(rowAddresses().front(), t[4]->pageUrl());
  expectEachTaskFindsItsOwnRow();
  t[4]->pause();
  ASSERT_TRUE(
      testsupport::waitFor([&] { return rowOf(t[4])->statusText().endsWith(" - paused"); }));
  EXPECT_EQ(rowOf(t[3])->statusText(), QStringLiteral("Waiting for download..."));
  t[1]->resume();
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return rowOf(t[1])->statusText() == QStringLiteral("Waiting for download..."); }));
  EXPECT_TRUE(rowOf(t[4])->statusText().endsWith(" - paused"));

  // A restart: the restored tasks are new objects, each found with its own row.
  QStringList addresses;
  for (const auto& task : queuedTasks()) addresses << task->pageUrl();
  queue.reset();
  makeQueue();
  ASSERT_TRUE(testsupport::waitFor([&] { return queue->tasksCount() == 4; }));
  EXPECT_EQ(rowAddresses(), addresses);
  expectEachTaskFindsItsOwnRow();
  const QList<OVMediaDownloadTaskPtr> restored = queuedTasks();
  for (const auto& task : t) EXPECT_FALSE(queue->nodeOfTask(task));
  queue->resumeDownloadArray({queue->nodeOfTask(restored[1])});
  ASSERT_TRUE(testsupport::waitFor([&] {
    return rowOf(restored[1])->statusText() == QStringLiteral("Waiting for download...") ||
           kProgressLine.match(rowOf(restored[1])->statusText()).hasMatch();
  }));
  for (int i : {0, 2, 3}) EXPECT_TRUE(rowOf(restored[i])->statusText().endsWith(" - paused"));

  // Delete All: no node, no row, no observer of the queue is left.
  queue->performMenuCommand(DownloadingViewCtr::kMenuDeleteAll);
  ASSERT_TRUE(testsupport::waitFor([&] { return queue->tasksCount() == 0; }));
  EXPECT_EQ(queue->numberOfRows(), 0);
  for (const auto& task : restored) {
    EXPECT_FALSE(queue->nodeOfTask(task));
    EXPECT_FALSE(
        task->observers().contains(static_cast<OVMediaDownloadTaskObserver*>(queue.get())));
  }
}

TEST_F(QueueRowsReportsTest, ARowOutOfSightShowsItsProgressOnceInSightOrAsked) {
  VideoSite site;
  ASSERT_TRUE(site.isReady());
  site.server().setThrottle(100 * 1000);
  host->resize(900, 260);
  DownloadingViewCtr& q = makeQueue();
  platform::UserDefaults::standard().setInteger(8, QStringLiteral("MaximumDownloadingTaskCount"));
  q.preferencesDidUpdate();
  QList<OVMediaDownloadTaskPtr> t;
  for (int i = 1; i <= 8; ++i) t << add(site.url(QStringLiteral("/media/big.mp4?row=%1").arg(i)));
  q.tableView()->verticalScrollBar()->setValue(0);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return std::all_of(t.begin(), t.end(), [](const auto& x) { return downloading(x); }); },
      60000));
  const auto label = [&](const OVMediaDownloadTaskPtr& task) {
    return rowOf(task)->view()->findChild<OVUrlLabel*>();
  };
  const auto inViewport = [&](const OVMediaDownloadTaskPtr& task) {
    QWidget* viewport = q.tableView()->viewport();
    const QWidget* view = rowOf(task)->view();
    return QRect(view->mapTo(viewport, QPoint()), view->size()).intersects(viewport->rect());
  };
  // Reports keep coming: the rows in sight show them; the last row, out of
  // sight, does not draw them (its line stays as it was while its task
  // goes on).
  testsupport::waitFor([] { return false; }, 300);
  ASSERT_TRUE(inViewport(t[0]));
  ASSERT_FALSE(inViewport(t[7]));
  const QString before = label(t[7])->text();
  const qint64 sizeBefore = t[7]->downloadedSize();
  const QString firstBefore = label(t[0])->text();
  testsupport::waitFor([] { return false; }, 1500);
  ASSERT_GT(t[7]->downloadedSize(), sizeBefore + 50000);
  EXPECT_EQ(label(t[7])->text(), before);
  EXPECT_TRUE(kProgressLine.match(label(t[0])->text()).hasMatch())
      << label(t[0])->text().toStdString();
  EXPECT_NE(label(t[0])->text(), firstBefore);

  // Scrolled into sight, it shows its progress when it is painted.
  q.tableView()->scrollToBottom();
  ASSERT_TRUE(inViewport(t[7]));
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return label(t[7])->text() != before && kProgressLine.match(label(t[7])->text()).hasMatch();
      },
      3000))
      << label(t[7])->text().toStdString();

  // Out of sight now, the first row answers with its latest progress.
  ASSERT_FALSE(inViewport(t[0]));
  testsupport::waitFor([] { return false; }, 500);
  const QString asked = rowOf(t[0])->statusText();
  EXPECT_TRUE(asked.startsWith(stringWithFilesize(t[0]->downloadedSize()) + " of "))
      << asked.toStdString() << " / " << t[0]->downloadedSize();
  EXPECT_EQ(label(t[0])->text(), asked);
  engine()->removeTasks({});
}

TEST_F(QueueRowsReportsTest, LongTextsEndWithAnEllipsisAndKeepTheirWholeText) {
  host->resize(520, 300);
  makeQueue();
  oneTaskAtATime();
  const QString address =
      hangingPage(QStringLiteral("a-page-whose-address-is-far-longer-than-the-row-is-wide"));
  const OVMediaDownloadTaskPtr task = add(address);
  DLoadingItemViewCtr* row = rowOf(task);
  ASSERT_TRUE(row);
  ASSERT_TRUE(testsupport::waitFor([&] { return task->downloadStatus() == 1; }));
  ASSERT_TRUE(testsupport::waitFor([&] { return row->statusText() == "Analyzing..."; }));
  QLabel* title = nullptr;
  for (QLabel* l : row->view()->findChildren<QLabel*>())
    if (l->font().bold() && l->text().startsWith("http")) title = l;
  ASSERT_TRUE(title);
  // The title (the address, as the page has none yet) is cut to the label.
  EXPECT_EQ(row->titleText(), address);
  EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
  EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
  EXPECT_TRUE(address.startsWith(title->text().chopped(1)));
  // A status line that fits is shown whole.
  EXPECT_EQ(row->view()->findChild<OVUrlLabel*>()->text(), QStringLiteral("Analyzing..."));
  // Wider, the whole address fits and is shown as it is.
  host->resize(1800, 300);
  queue->view()->setGeometry(host->rect());
  ASSERT_TRUE(testsupport::waitFor([&] { return title->text() == address; }, 3000))
      << title->text().toStdString();
}
