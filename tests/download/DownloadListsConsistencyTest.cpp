// The two download lists stay consistent while fifty loopback downloads run,
// are paused, resumed and deleted, and finish, all at once: at the end the
// queue's rows, the finished list, the library's Downloading and Downloaded
// tables and the files on disk tell the same story.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <random>

#include "DLoadingItemViewCtr.h"
#include "DownloadedListFixture.h"
#include "DownloadingRowFactory.h"
#include "DownloadingViewCtrFixture.h"
#include "Trash.h"
#include "VideoSite.h"

namespace {

class DownloadListsConsistencyTest : public queuetest::QueueFixture {
 protected:
  void TearDown() override {
    QueueFixture::TearDown();
    DownloadingRowFactory::registerFactory({});
  }
};

TEST_F(DownloadListsConsistencyTest, FiftyDownloadsWithPausesResumesAndDeletesEndConsistent) {
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  DLoadingItemViewCtr::registerInApplication();
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(false, QStringLiteral("AlertWhenDeleteDownloading"));
  defaults.setInteger(6, QStringLiteral("MaximumDownloadingTaskCount"));

  const unsigned seed = std::random_device{}();
  std::printf("[ seed     ] %u\n", seed);
  std::mt19937 random(seed);

  // Fifty media files, slowed down so that pauses and deletes land mid-transfer.
  const QByteArray media = site.bytes(QStringLiteral("/media/clip240.mp4"));
  ASSERT_GT(media.size(), 10000);
  QStringList addresses;
  for (int i = 0; i < 50; ++i) {
    testsupport::MediaResource r;
    r.body = media;
    r.contentType = "video/mp4";
    r.throttle = media.size() / 2;  // about two seconds each
    const QByteArray path = QByteArray("/d/clip") + QByteArray::number(i) + ".mp4";
    site.server().addResource(path, r);
    addresses << site.url(QString::fromLatin1(path));
  }

  DownloadedViewCtrl list;
  finishedtest::HandOverPage road;
  road.list = &list;
  DownloadingViewCtr& q = makeQueue();
  q.setDelegate(&road);
  q.setDownloadedViewCtrl(&road);
  engine()->setObject(6, QStringLiteral("download-max-tasks"));

  QList<OVMediaDownloadTaskPtr> tasks;
  for (const QString& a : addresses) {
    const OVMediaDownloadTaskPtr t = q.addMediaDownloadTask(a, {}, false);
    ASSERT_TRUE(t) << a.toStdString();
    tasks << t;
  }

  QSet<OVMediaDownloadTask*> deletedRunning;
  QSet<QString> trashedFinished;  // file paths of finished downloads deleted
  int pauses = 0, resumes = 0;
  auto rowOf = [&](const OVMediaDownloadTaskPtr& t) -> DLoadingItemViewCtr* {
    const DownloadNodePtr node = q.nodeOfTask(t);
    if (!node) return nullptr;
    q.initDLoadingItemViewCtrWithDownloadNode(node);
    return dynamic_cast<DLoadingItemViewCtr*>(node->downloadViewCtrl().get());
  };
  auto pick = [&](auto pred) -> OVMediaDownloadTaskPtr {
    QList<OVMediaDownloadTaskPtr> fit;
    for (const auto& t : tasks)
      if (!deletedRunning.contains(t.get()) && pred(t)) fit << t;
    if (fit.isEmpty()) return nullptr;
    return fit.at(int(random() % unsigned(fit.size())));
  };

  // Random operations while the queue works, then let the rest finish.
  for (int step = 0; step < 220; ++step) {
    QTest::qWait(60);
    switch (random() % 6) {
      case 0:
      case 1:  // pause a transfer under way
        if (auto t = pick([](auto& t) { return t->downloadStatus() == 5; }))
          if (auto* row = rowOf(t); row && row->pauseButton()->isEnabled()) {
            row->pauseButton()->click();
            ++pauses;
          }
        break;
      case 2:
      case 3:  // resume a paused one
        if (auto t = pick([](auto& t) { return t->downloadStatus() == 6; }))
          if (auto* row = rowOf(t); row && row->resumeButton()->isEnabled()) {
            row->resumeButton()->click();
            ++resumes;
          }
        break;
      case 4:  // delete a running or paused one
        if (deletedRunning.size() < 8)
          if (auto t = pick([](auto& t) {
                const int s = t->downloadStatus();
                return s == 5 || s == 6 || s == 0;
              })) {
            if (auto* row = rowOf(t)) {
              deletedRunning.insert(t.get());
              row->downloadingActionChangedWithType(DownloadingActionViewCtrl::kActionDelete);
            }
          }
        break;
      case 5: {  // delete a finished one: out of the library, its file to the Trash
        if (trashedFinished.size() >= 5) break;
        for (const DownloadNodePtr& node : list.downloadedNodeArr()) {
          const DownloadedItemPtr item = node->downloadItem();
          if (!item || item->downloadID() <= 0 || trashedFinished.contains(item->filePath()))
            continue;
          if (!DataBaseManager::defaultManager().deleteDownloadedItem(*item)) continue;
          list.taskItemWillDelete(node);
          ASSERT_TRUE(platform::Trash::moveToTrash(item->filePath()));
          trashedFinished.insert(item->filePath());
          break;
        }
        break;
      }
    }
  }
  // Everything still paused goes on, and the queue drains.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (const auto& t : tasks)
          if (!deletedRunning.contains(t.get()) && t->downloadStatus() == 6) t->resume();
        return q.tasksCount() == 0;
      },
      45000))
      << q.tasksCount() << " tasks left";
  std::printf("[ ops      ] %d pauses, %d resumes, %lld running and %lld finished deleted\n",
              pauses, resumes, qlonglong(deletedRunning.size()), qlonglong(trashedFinished.size()));

  // Nothing lost, nothing twice: every task either finished once or was deleted.
  QSet<OVMediaDownloadTask*> finishedSet;
  for (const auto& t : road.finished) {
    EXPECT_FALSE(finishedSet.contains(t.get())) << "finished twice: " << t->pageUrl().toStdString();
    finishedSet.insert(t.get());
  }
  for (const auto& t : tasks) {
    const bool done = finishedSet.contains(t.get());
    EXPECT_TRUE(done || deletedRunning.contains(t.get())) << "lost: " << t->pageUrl().toStdString();
  }
  EXPECT_TRUE(q.displayNodeArray().empty());

  // The finished list and the Downloaded table agree.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return int(list.downloadedNodeArr().size()) == finishedSet.size(); }, 30000));
  const QString db = DataBaseManager::defaultManager().libraryPath();
  QList<QVariantMap> rows;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        rows = finishedtest::LibraryFile(db).downloaded();
        return rows.size() + trashedFinished.size() == qsizetype(list.downloadedNodeArr().size());
      },
      30000))
      << rows.size() << " rows, " << list.downloadedNodeArr().size() << " nodes";
  EXPECT_TRUE(finishedtest::LibraryFile(db)
                  .rows(QStringLiteral("SELECT DownloadID FROM Downloading"))
                  .isEmpty())
      << "the Downloading table keeps no finished or deleted task";
  QSet<QString> rowFiles;
  for (const QVariantMap& row : rows) {
    const QString file = row.value("FilePath").toString();
    EXPECT_FALSE(rowFiles.contains(file)) << "two rows, one file: " << file.toStdString();
    rowFiles.insert(file);
    EXPECT_FALSE(trashedFinished.contains(file));
    EXPECT_EQ(testsupport::readFile(file), media) << file.toStdString();
  }
  for (const DownloadNodePtr& node : list.downloadedNodeArr()) {
    const QString file = node->downloadItem()->filePath();
    EXPECT_TRUE(rowFiles.contains(file) != trashedFinished.contains(file)) << file.toStdString();
  }

  // On disk: the finished files and nothing else; the deleted ones in the Trash.
  QStringList left;
  QDirIterator it(downloadsDir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  while (it.hasNext()) left << it.next();
  left.sort();
  QStringList expected(rowFiles.begin(), rowFiles.end());
  expected.sort();
  EXPECT_EQ(left, expected) << "no partial or hidden files of deleted tasks remain";
  const QDir trash(platform::Trash::homeTrash() + QStringLiteral("/files"));
  EXPECT_EQ(trash.entryList(QDir::Files).size(), trashedFinished.size());
  for (const QString& name : trash.entryList(QDir::Files))
    EXPECT_EQ(testsupport::readFile(trash.filePath(name)), media) << name.toStdString();
}

}  // namespace
