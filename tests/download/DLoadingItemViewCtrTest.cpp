// The running-download row over the real engine: what it shows in each
// state of its task (analysing, paused, downloading with speed and time
// left, failed) and what its buttons and action strip do to the task.
#include <QRegularExpression>

#include "DLoadingItemViewCtr.h"
#include "DownloadingActionViewCtrl.h"
#include "DownloadingRowFactory.h"
#include "OVHoverButton.h"
#include "DownloadingViewCtrFixture.h"
#include "VideoSite.h"

namespace {

// Gives each test a queue whose rows are DLoadingItemViewCtr objects. A test adds a task, gets its
// row through rowOf(), waits for the state it needs and then reads texts or clicks. In the checks
// below, status 1 is analysing, 2 a paused analysis, 3 a failed analysis, 5 downloading and 6 a
// paused download.
class DLoadingItemViewCtrTest : public queuetest::QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    // Registered before makeQueue(), since rowOf() casts the row the queue makes to this very
    // type; with another kind of row the cast would give null and rowOf() would time out.
    DLoadingItemViewCtr::registerInApplication();
    platform::UserDefaults::standard().setBool(false, QStringLiteral("AlertWhenDeleteDownloading"));
    makeQueue();
  }
  void TearDown() override {
    // The queue's fixture is taken down first, while the row factory is still registered. The
    // empty factory then keeps this registration from reaching later tests of the same process.
    QueueFixture::TearDown();
    DownloadingRowFactory::registerFactory({});
  }
  // The row of the task, once the queue made it.
  DLoadingItemViewCtr* rowOf(const OVMediaDownloadTaskPtr& task) {
    // Stays null when the wait runs out, so callers assert on the result before they use it.
    DLoadingItemViewCtr* row = nullptr;
    testsupport::waitFor([&] {
      const DownloadNodePtr node = queue->nodeOfTask(task);
      if (!node) return false;
      queue->initDLoadingItemViewCtrWithDownloadNode(node);
      row = dynamic_cast<DLoadingItemViewCtr*>(node->downloadViewCtrl().get());
      return row != nullptr;
    });
    return row;
  }
  // Qt's isVisible() is true only when the parents are visible too, so a button in a hidden strip
  // does not count, nor does one that is visible but disabled.
  static bool shows(QAbstractButton* b) { return b->isVisible() && b->isEnabled(); }
};

TEST_F(DLoadingItemViewCtrTest, AnalysingPausedAndFailedTasksShowTheirStateAndButtons) {
  oneTaskAtATime();
  const OVMediaDownloadTaskPtr task =
      queue->addMediaDownloadTask(hangingPage(QStringLiteral("a")), {}, false);
  ASSERT_TRUE(task);
  DLoadingItemViewCtr* row = rowOf(task);
  ASSERT_TRUE(row);
  // The row may follow its task a little later, so the wait asks for the status and a button
  // together. With the status alone the checks could read a row that still shows its previous
  // state.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task->downloadStatus() == 1 && shows(row->stopButton()); }));
  EXPECT_EQ(row->statusText(), QStringLiteral("Analyzing..."));
  EXPECT_TRUE(shows(row->pauseButton()) && shows(row->stopButton()));
  EXPECT_FALSE(shows(row->resumeButton()) || shows(row->retryButton()));
  EXPECT_EQ(row->titleText(), task->pageUrl()) << "no title yet: the address";

  // Pause on an analysing task stops the analysis; Start then retries it.
  row->clickPause();
  ASSERT_TRUE(testsupport::waitFor([&] {
    return task->downloadStatus() == 2 && shows(row->resumeButton());
  })) << task->downloadStatus();
  EXPECT_EQ(row->statusText(), QStringLiteral("Paused"));
  EXPECT_TRUE(shows(row->resumeButton()));
  EXPECT_FALSE(shows(row->pauseButton()) || shows(row->stopButton()));
  row->resumeButton()->click();
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task->downloadStatus() == 1 && shows(row->pauseButton()); }));

  // The action strip's delete reaches the queue, which removes the task.
  row->downloadingActionChangedWithType(DownloadingActionViewCtrl::kActionDelete);
  ASSERT_TRUE(testsupport::waitFor([&] { return queue->tasksCount() == 0; }));
}

TEST_F(DLoadingItemViewCtrTest, AFailedAnalysisOffersRetryAndAClickableFailureLine) {
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  testsupport::MediaResource gone;
  gone.status = 404;
  gone.body = "no";
  site.server().addResource("/watch/gone.html", gone);
  const OVMediaDownloadTaskPtr task =
      queue->addMediaDownloadTask(site.url(QStringLiteral("/watch/gone.html")), {}, false);
  ASSERT_TRUE(task);
  DLoadingItemViewCtr* row = rowOf(task);
  ASSERT_TRUE(row);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task->downloadStatus() == 3 && shows(row->retryButton()); }, 60000));
  EXPECT_EQ(row->statusText(), QStringLiteral("Failed to download. Click to record it."));
  EXPECT_TRUE(row->isStatusClickable());
  EXPECT_TRUE(shows(row->retryButton()));
  EXPECT_FALSE(shows(row->pauseButton()) || shows(row->resumeButton()));
  int posted = 0;
  // The observer writes to a local by reference, so it is removed before the test ends; a
  // notification after that would write to a dead variable.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("GotoRecordViewNotification"),
      [&](const platform::Notification&) { ++posted; });
  row->clickStatusLine();
  EXPECT_EQ(posted, 1);
  platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(DLoadingItemViewCtrTest, TheHoverStripsButtonsNeverPartlyCoverTheRowsOwn) {
  oneTaskAtATime();
  const OVMediaDownloadTaskPtr task =
      queue->addMediaDownloadTask(hangingPage(QStringLiteral("strip")), {}, false);
  ASSERT_TRUE(task);
  DLoadingItemViewCtr* row = rowOf(task);
  ASSERT_TRUE(row);
  QWidget* view = row->view();
  view->resize(760, DLoadingItemViewCtr::kRowHeight);
  DownloadingActionViewCtrl strip;
  row->addActionView(&strip);
  ASSERT_EQ(strip.parentWidget(), view);
  // States are set on the row directly, without a task that passes through them. Rectangles that
  // merely touch are apart: one 20 wide at x 0 covers 0 to 19, and a neighbour at x 20 does not
  // intersect it.
  for (int state = 0; state <= 7; ++state) {
    SCOPED_TRACE(state);
    row->setButtonStateWithTaskState(state);
    // Every button the pointer can reach over the row, where it is drawn.
    QList<QRect> shown;
    // isVisibleTo(view) does not ask whether the view itself is on screen. mapTo() brings nested
    // buttons into the row's coordinates: one at x 10 in a strip at x 600 counts as x 610.
    for (QAbstractButton* b : view->findChildren<QAbstractButton*>())
      if (b->isVisibleTo(view)) shown << QRect(b->mapTo(view, QPoint(0, 0)), b->size());
    // With an empty list the pair loops would compare nothing and the state would pass unnoticed.
    ASSERT_FALSE(shown.isEmpty());
    // Two buttons are either one above the other exactly (the same command)
    // or apart.
    for (int i = 0; i < shown.size(); ++i)
      for (int j = i + 1; j < shown.size(); ++j)
        EXPECT_TRUE(shown[i] == shown[j] || !shown[i].intersects(shown[j]))
            << shown[i].x() << "," << shown[i].y() << " and " << shown[j].x() << ","
            << shown[j].y();
  }
  // The failed states: Retry on the row and Delete on the strip, side by side.
  row->setButtonStateWithTaskState(OVMediaDownloadTask::kStateFailed);
  EXPECT_TRUE(row->retryButton()->isVisibleTo(view));
  EXPECT_TRUE(strip.deleteButton()->isVisibleTo(view));
  // The strip lives on the stack, while a Qt parent deletes the children it still has. Detached,
  // it is destroyed by this scope alone.
  strip.setParent(nullptr);
}

TEST_F(DLoadingItemViewCtrTest, AFailedTaskShowsTheEnginesReasonBelowTheFailureLine) {
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  testsupport::MediaResource broken;
  broken.status = 500;
  broken.body = "no";
  site.server().addResource("/media/broken.mp4", broken);
  // One way to fail: the page to add, the path to silence before the retry, the state the task
  // ends in and the HTTP code its reason must contain.
  struct Case {
    QString page;
    QByteArray failingPath;  // answers silently once the task is retried
    int failedState;
    QString status;
  };
  const Case cases[] = {
      // The page is not there: the analysis fails.
      {site.url(QStringLiteral("/watch/missing.html")), "/watch/missing.html",
       OVMediaDownloadTask::kStateAnalysisFailed, QStringLiteral("404")},
      // The page is there, its video answers with an error: the download fails.
      {site.page(QStringLiteral("/watch/broken.html"), QStringLiteral("Broken"),
                 QStringLiteral("/media/broken.mp4"), 360),
       "/media/broken.mp4", OVMediaDownloadTask::kStateFailed, QStringLiteral("500")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failedState);
    const OVMediaDownloadTaskPtr task = queue->addMediaDownloadTask(c.page, {}, false);
    ASSERT_TRUE(task);
    DLoadingItemViewCtr* row = rowOf(task);
    ASSERT_TRUE(row);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return task->downloadStatus() == c.failedState && shows(row->retryButton()); },
        60000))
        << task->downloadStatus();
    const QString reason = task->lastError().message;
    // Checked first, because the comparisons below would also hold if the reason and the row's
    // texts were all empty.
    ASSERT_TRUE(reason.contains(c.status)) << reason.toStdString();
    // The line keeps its own words; the engine's reason is on the row and in
    // the line's tool tip.
    EXPECT_EQ(row->statusText(), QStringLiteral("Failed to download. Click to record it."));
    EXPECT_EQ(row->failureReasonText().toStdString(), reason.toStdString());
    EXPECT_TRUE(row->isFailureReasonShown());
    EXPECT_EQ(row->statusToolTip().toStdString(), reason.toStdString());
    // Retried, the task leaves the failure and the reason goes with it.
    testsupport::MediaResource silent;
    // If the path still answered with the error, the retried task could fail again between two
    // polls and bring the reason back, and the wait below could miss the gap.
    silent.fault = testsupport::MediaResource::Fault::SilentAccept;
    site.server().addResource(c.failingPath, silent);
    row->retryButton()->click();
    ASSERT_TRUE(testsupport::waitFor([&] {
      return task->downloadStatus() != c.failedState && !row->isFailureReasonShown();
    })) << task->downloadStatus();
    EXPECT_EQ(row->statusToolTip().toStdString(), "");
    engine()->removeTasks({task});
    ASSERT_TRUE(testsupport::waitFor([&] { return queue->tasksCount() == 0; }));
  }
}

TEST_F(DLoadingItemViewCtrTest, ADownloadShowsSizesSpeedTimeLeftAndPausesAndResumes) {
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  // The throttle keeps the transfer running long enough to be read and paused; it is set to 0
  // before the resume so that the rest arrives quickly.
  site.server().setThrottle(400 * 1000);
  const OVMediaDownloadTaskPtr task =
      queue->addMediaDownloadTask(site.url(QStringLiteral("/media/big.mp4")), {}, false);
  ASSERT_TRUE(task);
  DLoadingItemViewCtr* row = rowOf(task);
  ASSERT_TRUE(row);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task->downloadStatus() == 5 && task->downloadedSize() > 100000; }, 60000));
  ASSERT_TRUE(testsupport::waitFor([&] { return row->statusText().contains("remaining"); }));
  // Matches for example "1.2 MB of 8.0 MB - 390 KB/S, 17 seconds remaining". The total is expected
  // in MB and the speed without decimals.
  const QRegularExpression line(
      QStringLiteral("^[0-9.]+ (KB|MB) of [0-9.]+ MB - [0-9]+ (KB|MB)/S, [0-9.]+ "
                     "(seconds|minutes|second) remaining$"));
  EXPECT_TRUE(line.match(row->statusText()).hasMatch()) << row->statusText().toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]{2}%$"))
                  .match(row->percentText())
                  .hasMatch())
      << row->percentText().toStdString();
  EXPECT_GT(row->progressValue(), 0.0);
  EXPECT_LT(row->progressValue(), 100.0);

  row->pauseButton()->click();
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return task->downloadStatus() == 6 && shows(row->resumeButton()); }));
  EXPECT_TRUE(row->statusText().endsWith(QStringLiteral(" - paused")))
      << row->statusText().toStdString();
  EXPECT_TRUE(shows(row->resumeButton()));
  site.server().setThrottle(0);
  row->resumeButton()->click();
  ASSERT_TRUE(testsupport::waitFor([&] { return page.finished.contains(task); }, 60000));
  // A resume that left a gap or stored a part twice would change the bytes, so the whole file is
  // compared with what the site serves.
  EXPECT_EQ(testsupport::readFile(task->targetFileName()),
            site.bytes(QStringLiteral("/media/big.mp4")));
}

}  // namespace
