// The whole road of a download through the application's parts: a page
// address of a loopback video site given to the queue with a chosen quality,
// the real engine analysing and downloading it, the finished task handed by
// the page to the finished list, its row in Library.db, and the conversion
// after download into an MP3.
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "DownloadedListFixture.h"
#include "DownloadingViewCtrFixture.h"
#include "VideoSite.h"

namespace {

class DownloadRoadTest : public queuetest::QueueFixture {};

TEST_F(DownloadRoadTest, APageAddressEndsAsARecordedDownloadAndAConvertedMp3) {
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  finishedtest::catalogue();
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(true, QStringLiteral("DownAndConvertOneMode"));
  defaults.setObject(finishedtest::oneStepRecord(finishedtest::kTitledMp3, QStringLiteral("MP3")),
                     QStringLiteral("OneModeConvertSetingParam"));

  DownloadedViewCtrl list;
  finishedtest::HandOverPage road;
  road.list = &list;
  DownloadingViewCtr& q = makeQueue();
  q.setDelegate(&road);
  q.setDownloadedViewCtrl(&road);

  // The user picked 360 lines of the two qualities the page offers.
  const QString address = site.url(QStringLiteral("/watch/clip.html"));
  const OVMediaDownloadTaskPtr task =
      q.addMediaDownloadTask(address, {{QStringLiteral("Quality"), 360}}, true);
  ASSERT_TRUE(task);
  ASSERT_TRUE(testsupport::waitFor([&] { return !road.finished.isEmpty(); }, 120000))
      << task->downloadStatus() << " " << task->lastError().message.toStdString();
  EXPECT_EQ(q.tasksCount(), 0) << "the finished task left the queue";
  const QString downloaded = task->targetFileName();
  EXPECT_EQ(QFileInfo(downloaded).absolutePath(), downloadsDir);
  EXPECT_EQ(testsupport::readFile(downloaded), site.bytes(QStringLiteral("/media/clip360.mp4")));

  // Its row in the library, read back by a checking tool.
  ASSERT_TRUE(testsupport::waitFor([&] { return list.downloadedNodeArr().size() == 1; }, 60000));
  const DownloadedItemPtr item = list.downloadedNodeArr().front()->downloadItem();
  {
    const QList<QVariantMap> rows =
        finishedtest::LibraryFile(DataBaseManager::defaultManager().libraryPath()).downloaded();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("PageURL").toString(), address);
    EXPECT_EQ(rows.first().value("Resolution").toLongLong(), 360);
    EXPECT_EQ(rows.first().value("DownloadID").toLongLong(), item->downloadID());
  }

  // Converted after download: the MP3 took the download's place.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return item->taskStatus() >= DownloadedItem::kTaskConverted; }, 120000));
  ASSERT_EQ(item->taskStatus(), DownloadedItem::kTaskConverted);
  const QString mp3 = item->filePath();
  EXPECT_EQ(QFileInfo(mp3).suffix(), QStringLiteral("mp3"));
  QByteArray out;
  ASSERT_EQ(
      testsupport::runProgram(
          QStringLiteral("ffprobe"),
          {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", mp3}, &out),
      0);
  const QJsonObject probe = QJsonDocument::fromJson(out).object();
  EXPECT_EQ(probe.value("format").toObject().value("format_name").toString(),
            QStringLiteral("mp3"));
  EXPECT_GT(probe.value("format").toObject().value("duration").toString().toDouble(), 1.0);
  const QList<QVariantMap> rows =
      finishedtest::LibraryFile(DataBaseManager::defaultManager().libraryPath()).downloaded();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("FilePath").toString(), mp3);
  EXPECT_EQ(rows.first().value("Status").toLongLong(), 5);
}

}  // namespace
