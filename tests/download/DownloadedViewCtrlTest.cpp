// The finished-downloads list: its nodes, the reading of finished files into
// the library, thumbnails and screen recordings.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QWidget>

#include "ApplicationMainWindow.h"
#include "DownloadedListFixture.h"
#include "LibraryFileMove.h"
#include "OVMediaLoader.h"
#include "ThumbnailCenter.h"

using namespace finishedtest;

namespace {

// Follows two files through the queue: handed over, read in turn, shown, recorded in the library
// and loaded again by a new list. The checks before waitIdle() describe the state right after the
// hand-over, when no read has been answered yet.
TEST_F(FinishedListTest, TwoFinishedDownloadsAreReadOneAfterTheOtherAndRecordedOnce) {
  const QString first = download(testsupport::fixtureMp4(), QStringLiteral("first.mp4"));
  const QString second = download(testsupport::fixtureMkv(), QStringLiteral("second clip.mkv"));
  DownloadedViewCtrl::FinishedTask a = finished(first);
  a.mediaSubtitle = downloads_ + QStringLiteral("/first.en.srt");
  a.mediaIcon = workspace_ + QStringLiteral("/Favicon/127.0.0.1.png");
  // The fixture is 240 lines high, so asking for 720 lets the resolution check below tell the
  // measured value from the requested one.
  a.expectMediaQuality = 720;
  list().addNodeByFinishedTask(a);
  list().addNodeByFinishedTask(finished(second));
  // The second waits while the first is read; the same file reported again
  // is not taken twice.
  list().addNodeByFinishedTask(finished(second));
  EXPECT_TRUE(list().isNetWorkLoader());
  // The file being read counts as waiting until its read is done, so the two files make two
  // entries, and the repeated hand-over of the second adds none.
  ASSERT_EQ(list().waitingItems().size(), 2);
  EXPECT_TRUE(list().downloadedNodeArr().empty());

  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(list().downloadedNodeArr().size(), 2u);
  // The first row appeared while the second was still waiting, not read.
  ASSERT_FALSE(delegate_.calls.isEmpty());
  // The recorded delegate calls are searched for one moment: one node in the list, one file
  // waiting and no read running. It exists if the list reports the first row before it starts on
  // the second file.
  bool sawFirstAlone = false;
  for (const RecordingDelegate::Call& c : delegate_.calls)
    if (c.nodes == 1) sawFirstAlone = sawFirstAlone || (c.waiting == 1 && !c.reading);
  EXPECT_TRUE(sawFirstAlone);

  // Newest at the top; the facts come from the files themselves.
  const DownloadedItemPtr top = list().downloadedNodeArr().at(0)->downloadItem();
  // The list puts the newest file first, so index 1 is the file that was handed over first.
  const DownloadedItemPtr below = list().downloadedNodeArr().at(1)->downloadItem();
  EXPECT_EQ(top->filePath(), second);
  EXPECT_EQ(below->filePath(), first);
  EXPECT_EQ(below->resolution(), 240) << "the source's height, not the quality asked for";
  EXPECT_EQ(top->resolution(), 360);
  EXPECT_NEAR(below->time(), 2.0, 0.2);
  EXPECT_NEAR(top->time(), 3.0, 0.2);
  EXPECT_EQ(below->videoSize(), QFileInfo(first).size());
  EXPECT_EQ(below->storedSubtitlePath(), a.mediaSubtitle);
  EXPECT_EQ(below->webIconPath(), a.mediaIcon);
  EXPECT_EQ(below->videoPaths(), QStringList{first});
  EXPECT_GT(below->downloadID(), 0);
  // IDs grow in the order of recording, opposite to the order in the list.
  EXPECT_GT(top->downloadID(), below->downloadID());
  // The scheduler hears of each read, the last one just after it.
  EXPECT_TRUE(testsupport::waitFor([&] { return scheduledTaskPosts_ >= 2; }, 5000));
  EXPECT_EQ(list().displayItemCount(), 2);

  const LibraryFile library(libraryPath());
  // Table rows come oldest first, so row 0 is the first file although the list shows it at the
  // bottom.
  const QList<QVariantMap> rows = library.downloaded();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows.at(0).value("FilePath").toString(), first);
  EXPECT_EQ(rows.at(1).value("FilePath").toString(), second);
  EXPECT_EQ(rows.at(0).value("PageURL").toString(), a.pageUrl);
  // The library keeps whole seconds, so this is an exact 2, where the item's own time needed a
  // tolerance.
  EXPECT_EQ(rows.at(0).value("Time").toLongLong(), 2);
  EXPECT_EQ(rows.at(0).value("Size").toLongLong(), QFileInfo(first).size());
  EXPECT_EQ(rows.at(0).value("Resolution").toLongLong(), 240);
  EXPECT_EQ(rows.at(0).value("SubtitlePath").toString(), a.mediaSubtitle);
  EXPECT_EQ(rows.at(0).value("WebIconPath").toString(), a.mediaIcon);
  EXPECT_FALSE(rows.at(0).value("AddDate").toString().isEmpty());

  // The next start shows both from the library, in table order.
  list_.reset();
  // The old list is gone and list() now gives a new one filled from the library. It takes the
  // table's order, so the first file is on top this time, the reverse of the check above.
  ASSERT_EQ(list().downloadedNodeArr().size(), 2u);
  EXPECT_EQ(list().downloadedNodeArr().at(0)->downloadItem()->filePath(), first);
  EXPECT_EQ(list().downloadedNodeArr().at(1)->downloadItem()->filePath(), second);
}

TEST_F(FinishedListTest, AnUnreadableFileIsDroppedWithoutARowAndTheNextIsRead) {
  const QString broken = downloads_ + QStringLiteral("/broken.mp4");
  QByteArray noise(64 * 1024, '\0');
  // A fixed pattern instead of random bytes, so a failure repeats exactly. The first bytes are 13
  // and 252, and the largest product, 65535 * 7919, still fits an int.
  for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) & 0xff);
  ASSERT_TRUE(testsupport::writeFile(broken, noise));
  const QString good = download(testsupport::fixtureMp4(), QStringLiteral("good.mp4"));

  // The broken file goes first, so the good one can only be read if the queue moves on after a
  // failure.
  list().addNodeByFinishedTask(finished(broken));
  list().addNodeByFinishedTask(finished(good));
  ASSERT_TRUE(waitIdle());

  ASSERT_EQ(list().downloadedNodeArr().size(), 1u);
  EXPECT_EQ(list().downloadedNodeArr().front()->downloadItem()->filePath(), good);
  EXPECT_TRUE(QFileInfo::exists(broken)) << "the file itself stays";
  const QList<QVariantMap> rows = LibraryFile(libraryPath()).downloaded();
  // A handed-over file is written to the library before it is read, as a later test shows. The
  // broken file's row therefore has to be gone again once its read has failed.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("FilePath").toString(), good);
  EXPECT_TRUE(testsupport::waitFor([&] { return scheduledTaskPosts_ >= 2; }, 5000))
      << "after the dropped file and after the read one";
}

TEST_F(FinishedListTest, AReadCancelledByAnotherClientIsAskedAgain) {
  const QString file = download(testsupport::fixtureMp4(), QStringLiteral("cancelled.mp4"));
  list().addNodeByFinishedTask(finished(file));
  // The read must be in flight here, or the cancellation would have nothing to hit and the test
  // would pass without proving anything.
  ASSERT_TRUE(list().isNetWorkLoader());
  // Another page stops the shared loader's work, the list's read with it.
  OVMediaLoader::defaultMediaLoader().cancelLoads();
  // A cancelled read must be told apart from an unreadable file: the first is asked for again, the
  // second is dropped. Treating both alike would leave the list empty here.
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(list().downloadedNodeArr().size(), 1u);
  EXPECT_EQ(LibraryFile(libraryPath()).downloaded().size(), 1);
}

TEST_F(FinishedListTest, AMissingFileIsRecordedAtOnceWithTheTasksFields) {
  struct Case {
    const char* what;
    qint64 quality;
    qint32 resolution;
  };
  // With no read to measure the picture, the quality asked for is taken as the resolution.
  // kNoQuality must not leak into the record, so it ends as 0, just as a zero quality does.
  const Case cases[] = {{"asked quality", 720, 720},
                        {"none asked", DownloadedViewCtrl::kNoQuality, 0},
                        {"zero", 0, 0}};
  // Also numbers the files: gone-0.mp4, gone-1.mp4 and gone-2.mp4, none of which is ever created.
  int expectedRows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DownloadedViewCtrl::FinishedTask task =
        finished(downloads_ + QStringLiteral("/gone-%1.mp4").arg(expectedRows));
    task.expectMediaQuality = c.quality;
    task.mediaThumbnail = workspace_ + QStringLiteral("/Thumbnail/t.jpg");
    // Two clock readings enclose the call, and the item's date has to lie between them. secsTo()
    // drops fractions: with the clock at 10.7 s and a date stored as 10.0 s the difference counts
    // as 0, so a date cut to the second still passes.
    const QDateTime before = QDateTime::currentDateTime();
    list().addNodeByFinishedTask(task);
    const QDateTime after = QDateTime::currentDateTime();
    ++expectedRows;
    // Not read: recorded and shown at the top straight away.
    EXPECT_FALSE(list().isNetWorkLoader());
    ASSERT_EQ(list().downloadedNodeArr().size(), size_t(expectedRows));
    const DownloadedItemPtr item = list().downloadedNodeArr().front()->downloadItem();
    EXPECT_EQ(item->filePath(), task.targetFileName);
    EXPECT_EQ(item->resolution(), c.resolution);
    EXPECT_EQ(item->thumbnailPath(), task.mediaThumbnail);
    // Dated as it was added (to the second).
    EXPECT_LE(item->addDate().secsTo(before), 0);
    EXPECT_LE(after.secsTo(item->addDate()), 0);
    const QList<QVariantMap> rows = LibraryFile(libraryPath()).downloaded();
    ASSERT_EQ(rows.size(), expectedRows);
    // The newest row is the last in the table, while the newest node is at the front of the list.
    EXPECT_EQ(rows.last().value("FilePath").toString(), task.targetFileName);
    EXPECT_EQ(rows.last().value("Resolution").toLongLong(), c.resolution);
    EXPECT_EQ(rows.last().value("ThumbnailPath").toString(), task.mediaThumbnail);
  }
}

TEST_F(FinishedListTest, PlaylistFilesAreFiledUnderTheirPlaylistInPlaylistOrder) {
  // The parts arrive out of order on purpose, so the order 1, 2, 3 checked below must come from
  // indexInPlaylist. The files do not exist, which is why they are recorded at once and no wait is
  // needed.
  for (int index : {3, 1, 2}) {
    DownloadedViewCtrl::FinishedTask task =
        finished(downloads_ + QStringLiteral("/part%1.mp4").arg(index));
    task.playlistName = QStringLiteral("Trip");
    task.playlistUUID = QStringLiteral("pl-1");
    task.indexInPlaylist = index;
    list().addNodeByFinishedTask(task);
  }
  // Without playlist fields this file must stay outside the group; the playlist array keeps its
  // single entry.
  DownloadedViewCtrl::FinishedTask single = finished(downloads_ + QStringLiteral("/single.mp4"));
  list().addNodeByFinishedTask(single);

  EXPECT_EQ(list().getPlaylistCountByID(QStringLiteral("pl-1")), 3);
  EXPECT_EQ(list().getPlaylistCountByID(QStringLiteral("other")), 0);
  ASSERT_EQ(list().playlistNodeArray().size(), 1u);
  const DownloadNodePtr playlist = list().playlistNodeArray().front();
  EXPECT_EQ(playlist->playlistName(), QStringLiteral("Trip"));
  QList<int> order;
  // The link has to hold in both directions: the playlist lists the child, and the child names the
  // playlist as its parent.
  for (const DownloadNodePtr& child : playlist->childrenNode()) {
    order << child->downloadItem()->playlistIndex();
    EXPECT_EQ(child->parentNode(), playlist);
  }
  EXPECT_EQ(order, (QList<int>{1, 2, 3}));

  // Collapsed: the group row and the single file; four files counted.
  EXPECT_EQ(list().displayNodeArr().size(), 2u);
  // The count is of files, 3 parts and 1 single, and the group row does not add to it. The rows
  // shown are 2, so the two numbers must not be used for each other.
  EXPECT_EQ(list().displayItemCount(), 4);
  // The flag is set on the node, then the table is refreshed; after both steps the rows shown go
  // from 2 to 4.
  playlist->setIsExtend(true);
  list().refreshDownloadedTableView();
  EXPECT_EQ(list().displayNodeArr().size(), 4u);

  // The library keeps the membership: the next start files them again.
  list_.reset();
  // Neither the playlist node nor its children survive the reset, so this count can only come from
  // what the library stored.
  EXPECT_EQ(list().getPlaylistCountByID(QStringLiteral("pl-1")), 3);
  EXPECT_EQ(list().downloadedNodeArr().size(), 4u);
}

TEST_F(FinishedListTest, FilesNotYetReadAreRecordedWhenTheWindowCloses) {
  const QString a = download(testsupport::fixtureMp4(), QStringLiteral("a.mp4"));
  const QString b = download(testsupport::fixtureMp4(), QStringLiteral("b.mp4"));
  list().addNodeByFinishedTask(finished(a));
  list().addNodeByFinishedTask(finished(b));
  // Both files must still be pending, otherwise the test would be looking at rows written by a
  // finished read.
  ASSERT_EQ(list().waitingItems().size(), 2);
  list_.reset();  // the application quits before the loader has answered
  // Lets events that were already queued run after the list is gone; an answer arriving now must
  // find nothing to call.
  QCoreApplication::processEvents();
  QStringList recorded;
  for (const QVariantMap& row : LibraryFile(libraryPath()).downloaded())
    recorded << row.value("FilePath").toString();
  // Which of the two was recorded first does not matter here, so the names are sorted before they
  // are compared.
  recorded.sort();
  EXPECT_EQ(recorded, (QStringList{a, b}));
}

TEST_F(FinishedListTest, AHandedOverDownloadIsInTheLibraryBeforeItIsRead) {
  // A kill while the loader reads the file must not lose the download: the
  // engine forgets its task right after the hand-over.
  const QString a = download(testsupport::fixtureMp4(), QStringLiteral("early.mp4"));
  list().addNodeByFinishedTask(finished(a));
  // A read still running proves that the row found next was written at the hand-over and not by
  // the read's result.
  ASSERT_TRUE(list().isNetWorkLoader());
  QList<QVariantMap> rows = LibraryFile(libraryPath()).downloaded();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("FilePath").toString(), a);

  // The read fills the row in; the engine handing the same file over again
  // at the next start (it had not yet forgotten it) adds no second row.
  ASSERT_TRUE(waitIdle());
  list_.reset();
  // A new list knows the file from the library alone, so the repeated hand-over has to be matched
  // against the stored row.
  list().addNodeByFinishedTask(finished(a));
  ASSERT_TRUE(waitIdle());
  rows = LibraryFile(libraryPath()).downloaded();
  ASSERT_EQ(rows.size(), 1);
  // The early row could not know these values; finding them in the one remaining row shows that
  // the read updated it in place.
  EXPECT_EQ(rows.first().value("Resolution").toLongLong(), 240);
  EXPECT_EQ(rows.first().value("Time").toLongLong(), 2);
  EXPECT_EQ(list().downloadedNodeArr().size(), 1u);
}

// ---- thumbnails ------------------------------------------------------------------------------

class PictureWaiter : public ThumbnailTarget {
 public:
  // Counts answers without telling success from failure, so a test using it must still check that
  // a picture was really stored.
  int answers = 0;
  void onThumbnailEnd(const QString&, double, int) override { ++answers; }
};

TEST_F(FinishedListTest, AReadFileGetsAThumbnailInTheLibrarysFolder) {
  const QString file = download(testsupport::fixtureMp4(), QStringLiteral("pictured.mp4"));
  list().addNodeByFinishedTask(finished(file));
  ASSERT_TRUE(waitIdle());
  const DownloadedItemPtr item = list().downloadedNodeArr().front()->downloadItem();
  // Being idle covers the reading of files; the thumbnail may come later, so it is waited for on
  // its own.
  ASSERT_TRUE(testsupport::waitFor([&] { return !item->thumbnailPath().isEmpty(); }, 30000));
  const QString thumbnail = item->thumbnailPath();
  EXPECT_EQ(QFileInfo(thumbnail).absolutePath(),
            QFileInfo(DataBaseManager::defaultManager().thumbnailDir()).absoluteFilePath());
  const QImage picture(thumbnail);
  ASSERT_FALSE(picture.isNull());
  // The limits are a box to fit into, not an exact size: a picture may be smaller in either
  // direction.
  EXPECT_LE(picture.width(), DownloadedViewCtrl::kThumbnailWidth);
  EXPECT_LE(picture.height(), DownloadedViewCtrl::kThumbnailHeight);
  EXPECT_EQ(LibraryFile(libraryPath()).downloaded().first().value("ThumbnailPath").toString(),
            thumbnail);
}

TEST_F(FinishedListTest, AThumbnailNeverReplacesAFileInTheFolder) {
  // The picture of a file that is not in the list yet: kept for it.
  const QString file = download(testsupport::fixtureMp4(), QStringLiteral("later.mp4"));
  ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  PictureWaiter waiter;
  // The centre is given a plain pointer, so the waiter has to live until the answer has come,
  // which the next wait sees to.
  center.thumbnailWithMediaPath(file, &waiter, QSize(240, 135));
  ASSERT_TRUE(testsupport::waitFor([&] { return waiter.answers == 1; }, 30000));
  const QString cached = center.pickThumbnailWithMediaPath(file, -1, -1);
  ASSERT_FALSE(cached.isEmpty());
  // The library's folder holds a file of that very name already.
  const QString folder = DataBaseManager::defaultManager().thumbnailDir();
  // The folder may not exist yet, and the file planted below needs it.
  QDir().mkpath(folder);
  const QString taken = folder + QLatin1Char('/') + QFileInfo(cached).fileName();
  ASSERT_TRUE(testsupport::writeFile(taken, "the user's own"));

  // Calls the list's own callback directly, as the centre would. No item has this path yet, so the
  // picture has to be filed under the media path and found again through keptThumbnailFor().
  list().onThumbnailEnd(file, -1, -1);
  const QString kept = list().keptThumbnailFor(file);
  ASSERT_FALSE(kept.isEmpty());
  // The picture must land in the same folder under another name, and the file that already had the
  // name keeps its contents.
  EXPECT_NE(kept, taken);
  EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(taken).absolutePath());
  EXPECT_FALSE(QImage(kept).isNull());
  EXPECT_EQ(testsupport::readFile(taken), QByteArray("the user's own"));
  EXPECT_FALSE(QFileInfo::exists(cached)) << "moved, not copied";

  // The file is recorded later: it takes the kept picture.
  list().addNodeByFinishedTask(finished(file));
  ASSERT_TRUE(waitIdle());
  // The kept picture is used as it is; a newly made thumbnail would have another path and fail
  // here.
  EXPECT_EQ(list().downloadedNodeArr().front()->downloadItem()->thumbnailPath(), kept);
}

TEST(LibraryFileMove, ClaimsAFreeNameAndMovesAcrossFileSystems) {
  const QString home = testsupport::homeDir() + QStringLiteral("/move");
  // Files left by an earlier run would shift the numbers expected below, so the folders start out
  // empty.
  QDir(home).removeRecursively();
  QDir().mkpath(home + QStringLiteral("/from"));
  QDir().mkpath(home + QStringLiteral("/to"));
  ASSERT_TRUE(testsupport::writeFile(home + QStringLiteral("/to/p.jpg"), "old"));
  ASSERT_TRUE(testsupport::writeFile(home + QStringLiteral("/to/p(1).jpg"), "older"));
  ASSERT_TRUE(testsupport::writeFile(home + QStringLiteral("/from/p.jpg"), "new"));
  QString why;
  // p.jpg and p(1).jpg are taken, so the first free name is p(2).jpg. The contents are compared as
  // well, since a right name alone would not show that the others were left alone.
  const QString moved = moveFileIntoFolderWithoutReplacing(home + QStringLiteral("/from/p.jpg"),
                                                           home + QStringLiteral("/to"), &why);
  EXPECT_EQ(moved, home + QStringLiteral("/to/p(2).jpg")) << why.toStdString();
  EXPECT_EQ(testsupport::readFile(moved), QByteArray("new"));
  EXPECT_EQ(testsupport::readFile(home + QStringLiteral("/to/p.jpg")), QByteArray("old"));
  EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/from/p.jpg")));
  // A source that does not exist yields an empty path, which is how a caller recognises a failed
  // move.
  EXPECT_TRUE(moveFileIntoFolderWithoutReplacing(home + QStringLiteral("/from/none.jpg"),
                                                 home + QStringLiteral("/to"), &why)
                  .isEmpty());

  // From another file system, when the machine has one at hand.
  struct stat shm {
  }, here{};
  // Differing st_dev values mean two file systems. A plain rename cannot cross that border, so
  // this is the case that needs a copy. The device numbers are compared last because they mean
  // something only once both stat calls have succeeded.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(home).constData(), &here) != 0 ||
      shm.st_dev == here.st_dev)
    GTEST_SKIP() << "no second file system";
  // The folder is shared by the whole machine; the process ID keeps test runs at the same time
  // from using one name.
  const QString outside =
      QStringLiteral("/dev/shm/razodev-move-%1.jpg").arg(QCoreApplication::applicationPid());
  ASSERT_TRUE(testsupport::writeFile(outside, "across"));
  const QString across =
      moveFileIntoFolderWithoutReplacing(outside, home + QStringLiteral("/to"), &why);
  QFile::remove(outside);
  ASSERT_FALSE(across.isEmpty()) << why.toStdString();
  EXPECT_EQ(testsupport::readFile(across), QByteArray("across"));
  EXPECT_FALSE(QFileInfo::exists(outside));
  // Four files: p.jpg, p(1).jpg, the moved p(2).jpg and the one from outside. Hidden files are
  // counted, so a dot-named temporary copy would make five.
  EXPECT_EQ(QDir(home + QStringLiteral("/to")).entryList(QDir::Hidden | QDir::Files).size(), 4)
      << "no temporary copy left behind";
}

// ---- screen recordings ------------------------------------------------------------------------

class TestMainWindow : public MainWindowProvider {
 public:
  QWidget window;
  // The method is const, which makes the member const inside it, while the interface hands out a
  // pointer through which the window can be changed.
  QWidget* mainWindow() const override { return const_cast<QWidget*>(&window); }
};

TEST_F(FinishedListTest, AScreenRecordingIsImportedOnceThroughTheSheetWithItsOwnSize) {
  TestMainWindow main;
  main.window.resize(800, 600);
  main.window.show();
  // The provider is an object on this test's stack, so it has to be taken out again before the
  // test returns.
  setMainWindowProvider(&main);
  // A screen of 1440x900: no standard height, and nearest to two of them.
  const QString screen = testsupport::ffmpegFixture(
      QStringLiteral("screen-1440x900.mp4"),
      {"-f", "lavfi", "-i", "testsrc=size=1440x900:rate=10:duration=1", "-c:v", "libx264",
       "-pix_fmt", "yuv420p", "-f", "mp4"});
  ASSERT_FALSE(screen.isEmpty());
  const QString recording = download(screen, QStringLiteral("Recording.mp4"));
  list().loadScreenRecordMediaFile(recording);
  // The result is kept and asserted later: a failing ASSERT returns at once, and the provider
  // would still point at the window that is about to vanish.
  const bool imported =
      testsupport::waitFor([&] { return list().downloadedNodeArr().size() == 1; }, 60000);
  list().loadScreenRecordMediaFile(recording);  // the same file again
  // The condition is never true, so this simply runs for 1.5 s and gives a wrong second import
  // time to appear. Its result is dropped on purpose.
  testsupport::waitFor([] { return false; }, 1500);
  setMainWindowProvider(nullptr);
  ASSERT_TRUE(imported);
  EXPECT_EQ(list().downloadedNodeArr().size(), 1u);
  const DownloadedItemPtr item = list().downloadedNodeArr().front()->downloadItem();
  EXPECT_EQ(item->filePath(), recording);
  // The recording's own picture size, not the standard height nearest it.
  EXPECT_EQ(item->resolution(), 900);
  // 720 and 1080 both lie 180 lines from 900, so rounding to a standard height would spoil the
  // resolution; width and height must be the real ones too.
  EXPECT_EQ(item->videoWidth(), 1440);
  EXPECT_EQ(item->videoHeight(), 900);
  EXPECT_EQ(item->videoSize(), QFileInfo(recording).size());
  const QList<QVariantMap> rows = LibraryFile(libraryPath()).downloaded();
  // The repeated import must leave no trace in the library either, not just in the list.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("FilePath").toString(), recording);
}

}  // namespace
