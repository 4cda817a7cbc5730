// The small views and services of the download pages: the thumbnail
// request queue, the thumbnail quality filter, the menu-like pop-up, the
// introduction and the list's stop at quit.
#include <QImage>
#include <QLabel>
#include <QTest>

#include "DownloadedListFixture.h"
#include "IntroduceViewCtrl.h"
#include "MTIntelligentScreenshot.h"
#include "SuggestionWindow.h"
#include "ThumbnailServerWraper.h"

using namespace finishedtest;

namespace {

// Keeps the thumbnail path and the id of each delivery in order of arrival, so that a test can
// tell which request was answered.
struct ThumbLog : ThumbnailServerWraperDelegate {
  QList<QPair<QString, int>> got;
  void getThumbnailPath(const QString& thumb, const QString&, int id, int) override {
    got << qMakePair(thumb, id);
  }
};

TEST(ThumbnailServerWraper, QueuesRetriesAndDeliversToTheAskingList) {
  ThumbnailServerWraper* w = ThumbnailServerWraper::share();
  ASSERT_EQ(w, ThumbnailServerWraper::share());
  ThumbLog downloaded, downloading;
  w->setDownloadedDelegate(&downloaded);
  w->setDownloadingDelegate(&downloading);
  const QString a = testsupport::fixtureMp4(), b = testsupport::fixtureMkv();
  w->DownloadedFileForThumbnail(QStringLiteral("/no/such/file.mp4"), 9, false);
  EXPECT_FALSE(w->isBusy()) << "a missing file is not queued";
  w->DownloadedFileForThumbnail(a, 1, false);
  EXPECT_TRUE(w->isBusy());
  w->DownloadingFileForThumbnail(b, 2, false);
  w->DownloadedFileForThumbnail(b, 3, true);  // priority: to the front
  // Three requests were accepted, but request 1 is already running and no longer counts as
  // waiting; the queue holds request 3 in front of request 2.
  ASSERT_EQ(w->requestQueue().size(), 2);
  // The file b waits twice, under the ids 3 and 2, and the lookup gives the one in front. A file
  // that is running but not waiting, as a is here, gives -1.
  EXPECT_EQ(w->videoPathForID(b), 3);
  EXPECT_EQ(w->videoPathForTypeID(b), 1);
  EXPECT_EQ(w->videoPathForID(a), -1);
  // A time-out tries the same request again, at most three times.
  w->doThumbnailtimeOut();
  EXPECT_TRUE(w->isBusy()) << "the retry runs at once";
  EXPECT_EQ(w->currentRequest().value(ThumbnailServerWraper::kKeyVideoTime).toInt(), 2);
  // A result goes to the list of the request's type; the next one starts.
  w->thumbnailDidCapturedTo(b, a);
  QCoreApplication::processEvents();
  ASSERT_EQ(downloaded.got.size(), 1);
  EXPECT_EQ(downloaded.got.first().second, 1);
  EXPECT_EQ(w->currentRequest().value(ThumbnailServerWraper::kKeyVideoID).toInt(), 3);
  w->thumbnailDidCapturedTo(QString(), b);  // no picture: a retry, nothing delivered
  QCoreApplication::processEvents();
  EXPECT_EQ(downloaded.got.size(), 1);
  w->thumbnailDidCapturedTo(a, b);
  QCoreApplication::processEvents();
  // The call before answered request 3, so this result belongs to request 2 and goes to
  // downloading, while downloaded stays at two entries.
  w->thumbnailDidCapturedTo(a, b);
  QCoreApplication::processEvents();
  EXPECT_EQ(downloaded.got.size(), 2);
  ASSERT_EQ(downloading.got.size(), 1);
  EXPECT_EQ(downloading.got.first().second, 2);
  // The logs live on this stack but the shared object outlives the test, so it must let go of both
  // pointers before they die.
  w->detachDelegate(&downloaded);
  w->detachDelegate(&downloading);
  w->stopThumbnailTimer();
  w->stopProcess();
}

TEST(MTIntelligentScreenshot, RejectsDarkBrightAndFlatPictures) {
  const QString dir = testsupport::homeDir();
  // Paints each pixel from the given function and stores a PNG, which is lossless, so the colours
  // judged are exactly those painted. The save is checked with EXPECT because the ASSERT macros
  // cannot be used in a lambda that returns a value.
  const auto save = [&](const QString& name, const std::function<QColor(int, int)>& colour) {
    QImage image(64, 36, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, colour(x, y));
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path));
    return path;
  };
  const QString gradient = save("gradient", [](int x, int y) { return QColor(x * 4, y * 7, 128); });
  const QString black = save("black", [](int, int) { return QColor(10, 10, 10); });
  const QString white = save("white", [](int, int) { return QColor(240, 240, 240); });
  // Neither dark nor bright, so only its single colour can get it rejected.
  const QString flat = save("flat", [](int, int) { return QColor(90, 120, 60); });
  // Mostly dark with a bright band: fewer than the limit of dark samples.
  const QString band =
      save("band", [](int, int y) { return y < 12 ? QColor(200, 90, 30) : Qt::black; });
  EXPECT_TRUE(MTIntelligentScreenshot::ScreenshotRecognitionWithImagePath(gradient));
  EXPECT_GT(MTIntelligentScreenshot::ScoreScreenshotRecognitionWithImagePath(gradient), 0.0);
  // Rows 0 to 11 of 36 are bright, which leaves two thirds of the picture black, and it still
  // passes.
  EXPECT_TRUE(MTIntelligentScreenshot::ScreenshotRecognitionWithImagePath(band));
  // The file none.png is never written: a picture that cannot be read is refused and scores 0.0
  // like the others.
  for (const QString& bad : {black, white, flat, dir + QStringLiteral("/none.png")}) {
    EXPECT_FALSE(MTIntelligentScreenshot::ScreenshotRecognitionWithImagePath(bad))
        << bad.toStdString();
    EXPECT_EQ(MTIntelligentScreenshot::ScoreScreenshotRecognitionWithImagePath(bad), 0.0);
  }
}

TEST(SuggestionWindow, APressElsewhereClosesItAndIsSwallowed) {
  QWidget other;
  other.resize(200, 100);
  other.show();
  int presses = 0;
  // Counts the presses that get as far as the widget and returns false to let them go on. An
  // application-wide filter runs before an object's own, so a press swallowed there is not
  // counted.
  struct Counter : QObject {
    int* n;
    explicit Counter(int* c) : n(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++*n;
      return false;
    }
  } counter(&presses);
  other.installEventFilter(&counter);
  auto* pop = new SuggestionWindow(QRect(10, 10, 120, 60));
  // Closing now deletes the pop-up as well, which turns the QPointer null; that is how the test
  // sees that it has gone.
  pop->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<SuggestionWindow> alive(pop);
  pop->beginFakeMenu();
  ASSERT_TRUE(pop->isVisible());
  QTest::mouseClick(pop, Qt::LeftButton);  // its own clicks pass
  ASSERT_TRUE(alive && alive->isInFakeMenu());
  QTest::mouseClick(&other, Qt::LeftButton);
  EXPECT_EQ(presses, 0);
  ASSERT_TRUE(testsupport::waitFor([&] { return !alive; }, 2000));
  // The same click counts now, which shows both that the counter works and that the swallowing
  // ended with the pop-up.
  QTest::mouseClick(&other, Qt::LeftButton);
  EXPECT_EQ(presses, 1);
}

TEST(IntroduceViewCtrl, CentresItsPictureAndTellsHowToStart) {
  QWidget page;
  page.resize(800, 500);
  auto* intro = new IntroduceViewCtrl(&page);
  intro->view()->setGeometry(page.rect());
  intro->view()->show();
  page.show();
  EXPECT_EQ(intro->lblText1()->text(),
            "Copy Video URL then click Paste URL button to start downloading");
  EXPECT_EQ(intro->img1()->size(), QSize(302, 200));
  EXPECT_EQ(intro->img1()->x(), (800 - 302) / 2);
  QPointer<IntroduceViewCtrl> alive(intro);
  delete intro->view();
  EXPECT_FALSE(alive) << "the controller lives as long as its view";
}

TEST_F(FinishedListTest, QuittingRecordsWaitingFilesOnceEvenWhenToldTwice) {
  const QString path = download(testsupport::fixtureMp4(), QStringLiteral("late.mp4"));
  list().addNodeByFinishedTask(finished(path));
  ASSERT_EQ(list().waitingItems().size(), 1);
  // The checks follow without a turn of the event loop, so the work must be done inside
  // postNotificationName. The first post moves the waiting file to the downloaded list; the second
  // finds none waiting and adds nothing.
  auto& center = platform::NotificationCenter::defaultCenter();
  center.postNotificationName(QStringLiteral("AppWillQuitNotification"));
  center.postNotificationName(QStringLiteral("AppWillQuitNotification"));
  EXPECT_TRUE(list().waitingItems().isEmpty());
  ASSERT_EQ(list().downloadedNodeArr().size(), 1u);
  // Opens the library from its path again, so the record must have reached the file and not just
  // the list in memory.
  EXPECT_EQ(LibraryFile(libraryPath()).downloaded().size(), 1);
  // Nothing is read any more after the quit.
  QTest::qWait(300);
  EXPECT_FALSE(list().isNetWorkLoader());
}

}  // namespace
