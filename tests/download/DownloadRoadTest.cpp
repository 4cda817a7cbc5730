// The whole road of a download through the application's parts: a page
// address of a loopback video site given to the queue with a chosen quality,
// the real engine analysing and downloading it, the finished task handed by
// the page to the finished list, its row in Library.db, and the conversion
// after download into an MP3.
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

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

TEST_F(DownloadRoadTest, AFileRenamedJustBeforeAKillIsListedOnceAtTheNextStart) {
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  const QString library = DataBaseManager::defaultManager().libraryPath();
  // The file is kept as it came (no conversion after the download).
  platform::UserDefaults::standard().setBool(false, QStringLiteral("DownAndConvertOneMode"));
  {
    // The engine in a program of its own, stopped (SIGKILL) once the finished
    // file has its name and before the engine or the list wrote anything else.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEVEDORUD_TEST_KILL_AT"), QStringLiteral("final-rename"));
    p.setProcessEnvironment(env);
    p.start(testsupport::binDir() + QStringLiteral("/vevedorud-testtool"),
            {QStringLiteral("download"), library, downloadsDir,
             site.url(QStringLiteral("/watch/clip.html"))});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForFinished(60000)) << "the program was not stopped after the rename";
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
  }
  const QString file = downloadsDir + QStringLiteral("/Test Clip.mp4");
  ASSERT_EQ(testsupport::readFile(file), site.bytes(QStringLiteral("/media/clip360.mp4")));

  // The next start of the application: the queue over the same library.
  site.server().clearLog();
  DownloadedViewCtrl list;
  finishedtest::HandOverPage road;
  road.list = &list;
  DownloadingViewCtr& q = makeQueue();
  q.setDelegate(&road);
  q.setDownloadedViewCtrl(&road);
  ASSERT_TRUE(testsupport::waitFor([&] { return list.downloadedNodeArr().size() == 1; }, 60000))
      << road.finished.size();
  EXPECT_EQ(road.finished.size(), 1);
  EXPECT_EQ(list.downloadedNodeArr().front()->downloadItem()->filePath(), file);
  EXPECT_EQ(q.tasksCount(), 0);
  const QList<QVariantMap> rows = finishedtest::LibraryFile(library).downloaded();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("FilePath").toString(), file);
  EXPECT_EQ(rows.first().value("PageURL").toString(), site.url(QStringLiteral("/watch/clip.html")));
  // Nothing fetched twice, nothing left in the folder but the one file.
  testsupport::waitFor([] { return false; }, 500);
  EXPECT_TRUE(site.server().requestsFor("/media/clip360.mp4").isEmpty());
  EXPECT_EQ(QDir(downloadsDir).entryList(QDir::Files | QDir::Hidden),
            QStringList({QStringLiteral("Test Clip.mp4")}));
}

}  // namespace
