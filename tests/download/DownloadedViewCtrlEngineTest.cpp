// A page of a loopback video site downloaded by the real engine, handed to
// the finished list as the Download page does, recorded in Library.db and
// converted after download.
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include "DownloadedListFixture.h"
#include "Vevedorud.h"
#include "VideoSite.h"

using namespace finishedtest;

namespace {

// The Download page's part of the road: a finished task goes to the list.
class Page : public OVMediaDownloadTaskDispatcherDelegate {
 public:
  DownloadedViewCtrl* list = nullptr;
  QList<OVMediaDownloadTaskPtr> finished;
  void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) override {
    finished << task;
    list->addNodeByMediaDownloadTask(task);
  }
};

TEST_F(FinishedListTest, ADownloadedPageIsRecordedAndConvertedIntoAnMp3) {
  // The site's server sends files with sendfile(), which raises SIGPIPE
  // when a client (yt-dlp probing the media) hangs up early: it must end
  // that connection, not this process.
  std::signal(SIGPIPE, SIG_IGN);
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  catalogue();
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(true, QStringLiteral("DownAndConvertOneMode"));
  defaults.setObject(oneStepRecord(kTitledMp3, QStringLiteral("MP3")),
                     QStringLiteral("OneModeConvertSetingParam"));

  Page page;
  page.list = &list();
  const OVMediaDownloadTaskDispatcherPtr engine =
      Vevedorud::createMediaDownloadTaskDispatcherWithPreference(
          {{QStringLiteral("download-directory"), downloads_}});
  ASSERT_TRUE(engine);
  engine->setDelegate(&page);
  // The engine keeps its queue in the same library file.
  ASSERT_TRUE(engine->loadMediaDownloadTasksCompatibleDatabase(libraryPath()));
  const OVMediaDownloadTaskPtr task = engine->addMediaDownloadTask(
      site.url(QStringLiteral("/watch/clip.html")),
      {{QStringLiteral("Contents"), 2}, {QStringLiteral("Quality"), 360}});
  ASSERT_TRUE(task);

  const bool done = testsupport::waitFor([&] { return !page.finished.isEmpty(); }, 120000);
  engine->setDelegate(nullptr);
  ASSERT_TRUE(done) << task->downloadStatus() << " " << task->lastError().message.toStdString();
  const QString downloaded = task->targetFileName();
  EXPECT_EQ(testsupport::readFile(downloaded), site.bytes(QStringLiteral("/media/clip360.mp4")));

  // Read, recorded at the top, then converted.
  ASSERT_TRUE(testsupport::waitFor([&] { return list().downloadedNodeArr().size() == 1; }, 60000));
  const DownloadedItemPtr item = list().downloadedNodeArr().front()->downloadItem();
  EXPECT_EQ(item->pageURL(), task->pageUrl());
  EXPECT_EQ(item->resolution(), 360);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return item->taskStatus() >= DownloadedItem::kTaskConverted; }, 120000));
  ASSERT_EQ(item->taskStatus(), DownloadedItem::kTaskConverted);
  EXPECT_EQ(item->status(), DownloadedItem::kStatusConverted);

  // The MP3 took the download's name and place.
  const QFileInfo source(downloaded);
  const QString mp3 =
      source.absolutePath() + QLatin1Char('/') + source.completeBaseName() + QStringLiteral(".mp3");
  EXPECT_EQ(item->filePath(), mp3);
  EXPECT_FALSE(source.exists());
  QByteArray out;
  ASSERT_EQ(
      testsupport::runProgram(QStringLiteral("ffprobe"),
                              {"-v", "error", "-print_format", "json", "-show_format", mp3}, &out),
      0);
  const QJsonObject format = QJsonDocument::fromJson(out).object().value("format").toObject();
  EXPECT_EQ(format.value("format_name").toString(), QStringLiteral("mp3"));
  EXPECT_NEAR(format.value("duration").toString().toDouble(), 2.0, 0.3);

  const QList<QVariantMap> rows = LibraryFile(libraryPath()).downloaded();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("FilePath").toString(), mp3);
  EXPECT_EQ(rows.first().value("PageURL").toString(), task->pageUrl());
  EXPECT_EQ(rows.first().value("Status").toLongLong(), 5);
  EXPECT_EQ(rows.first().value("Size").toLongLong(), QFileInfo(mp3).size());
  EXPECT_TRUE(
      LibraryFile(libraryPath()).rows(QStringLiteral("SELECT * FROM Downloading")).isEmpty());

  defaults.removeObjectForKey(QStringLiteral("DownAndConvertOneMode"));
  defaults.removeObjectForKey(QStringLiteral("OneModeConvertSetingParam"));
}

}  // namespace
