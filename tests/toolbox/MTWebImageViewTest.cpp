/*
 * Drives an image well through real HTTP downloads from a loopback server, and through drops,
 * pastes and saves, then checks what it shows, stores and reports to its delegate. A test that
 * downloads starts a server of its own, whose handler decides the answer, and polls with waitFor
 * because replies arrive through the event loop. The downloader behind center() outlives a single
 * view, so a picture fetched by one view can be found by the next. Save tests read the written
 * file back to check its format and colour.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>

#include "ArtworkTestSupport.h"
#include "MTWebImageView.h"
#include "SimpleHUDView.h"

using artwork::DownloaderTest;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;
using testsupport::waitFor;

namespace {

// Records what the view reports: how often a picture was loaded, the name of each path note and
// the object the latest note carried. Tests detach it before returning, because it is declared
// after the view and is therefore destroyed first.
struct ViewDelegate : MTWebImageViewDelegate {
  int loaded = 0;
  QStringList pathNotes;
  QObject* noteObject = nullptr;
  void imageDidLoaded(const QImage&) override { ++loaded; }
  void imagePathDidChange(const platform::Notification& n) override {
    pathNotes << n.name;
    noteObject = n.object.value<QObject*>();
  }
};

// RGB32 has no alpha channel, so a pixel read back compares equal to the opaque colour filled in.
QImage solid(QColor color, QSize size = QSize(20, 20)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// Acts out a drop at (5, 5) with a hand-built event. The mime data lives on this stack frame, so
// the view has to take the picture before event() returns.
void drop(MTWebImageView& view, const QImage& image) {
  QMimeData mime;
  mime.setImageData(image);
  QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // Straight to the view: without a real drag the application would not
  // hand a drop on.
  static_cast<QObject&>(view).event(&event);
}

// Checks the leading bytes, so a file that merely carries the .jpg suffix does not pass, nor does
// the empty array of an empty file.
bool isJpeg(const QByteArray& bytes) { return bytes.startsWith("\xFF\xD8\xFF"); }

class MTWebImageViewTest : public DownloaderTest {
 protected:
  QImage defaultImage = solid(Qt::gray);
};

}  // namespace

TEST_F(MTWebImageViewTest, SameAddressTwiceWhileShownStartsNoSecondDownload) {
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(); });
  const QString url = server.url("/twice.png").toString();
  MTWebImageView view;
  view.resize(120, 120);
  view.setDefaultImage(defaultImage);
  ViewDelegate d;
  view.setDelegate(&d);
  view.setImagePath(url);
  ASSERT_TRUE(waitFor([&] { return !view.showsDefaultImage(); }));
  EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::red));
  view.setImagePath(url);
  // Gives an unwanted second request time to reach the server; read at once, the count would be 1
  // whether or not a download had been started.
  QTest::qWait(200);
  EXPECT_EQ(server.requestCount(), 1);
  // A one-entry list is expected for two calls of setImagePath, so a repeated address must not
  // send a second note either.
  EXPECT_EQ(d.pathNotes, QStringList{MTWebImageView::pathDidChangeNotificationName()});
  EXPECT_EQ(d.noteObject, &view);
  view.setDelegate(nullptr);
}

TEST_F(MTWebImageViewTest, CachedAddressIsShownWithoutARequest) {
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(); });
  const QString url = server.url("/cached.png").toString();
  {
    // This view just fills the cache. It is destroyed at the end of the block, so the second view
    // cannot depend on it being alive.
    MTWebImageView first;
    first.setImagePath(url);
    ASSERT_TRUE(waitFor([&] { return !first.showsDefaultImage(); }));
  }
  MTWebImageView second;
  second.setDefaultImage(defaultImage);
  second.setImagePath(url);
  // No event loop turn lies between setImagePath and this check, so a cached picture must be on
  // show by the time the call returns.
  EXPECT_FALSE(second.showsDefaultImage());
  QTest::qWait(150);
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(MTWebImageViewTest, BusyOverlayCoversTheWellWhileDownloading) {
  // The held-back answer leaves the download running long enough for the overlay to be observed.
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(400); });
  MTWebImageView view;
  view.resize(100, 80);
  view.setImagePath(server.url("/busy.png").toString());
  ASSERT_TRUE(waitFor([&] { return view.isMaskShown(); }));
  // Equality with rect() means origin (0, 0) and the full 100 by 80 size, so no edge of the well
  // stays uncovered.
  EXPECT_EQ(view.maskEffectView()->geometry(), view.rect());
  ASSERT_TRUE(waitFor([&] { return !view.showsDefaultImage(); }));
  EXPECT_FALSE(view.isMaskShown());
}

TEST_F(MTWebImageViewTest, FailedDownloadShowsTheDefaultAndSavingAnswersTheAddress) {
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpResponse r;
    r.status = 404;
    r.reason = "Not Found";
    return r;
  });
  const QString url = server.url("/none.png").toString();
  MTWebImageView view;
  view.setDefaultImage(defaultImage);
  view.setImagePath(url);
  ASSERT_TRUE(server.waitForRequests(1));
  // The request reaching the server is not the end of the download. The count drops to zero once
  // the downloader is done, and the short wait after it lets the view handle the failure.
  ASSERT_TRUE(waitFor([&] { return center().activeDownloadCount() == 0; }));
  QTest::qWait(50);
  EXPECT_TRUE(view.showsDefaultImage());
  // A failed fetch must not lose the address: saving gives back the URL, not a path to the default
  // picture.
  EXPECT_EQ(view.saveImage(), url);
  // The same address again while only the default is shown: asked again.
  view.setImagePath(url);
  EXPECT_TRUE(server.waitForRequests(2));
}

TEST_F(MTWebImageViewTest, CachedFileThatNoLongerLoadsIsFetchedAgain) {
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(); });
  const QString url = server.url("/again.png").toString();
  {
    MTWebImageView first;
    first.setImagePath(url);
    ASSERT_TRUE(waitFor([&] { return !first.showsDefaultImage(); }));
  }
  // The cache path is asked for once the first download is complete. Overwriting that file with
  // text leaves an entry that exists but cannot be decoded.
  const QString cached = center().getImageSavePathByDownloadPath(url);
  ASSERT_TRUE(testsupport::writeFile(cached, "no longer a picture"));
  MTWebImageView second;
  second.setDefaultImage(defaultImage);
  second.setImagePath(url);
  // The default is still up right after the call, so the damaged file was not taken for a picture.
  // The second request, one per view, then brings the real one.
  EXPECT_TRUE(second.showsDefaultImage());
  ASSERT_TRUE(waitFor([&] { return !second.showsDefaultImage(); }));
  EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(MTWebImageViewTest, SaveAnswersByWhatIsShown) {
  // Nothing at all: no path to store.
  MTWebImageView empty;
  // Asks for a null string, which is stricter than an empty one. Setting a default picture does
  // not change the answer, as it does not count as content.
  EXPECT_TRUE(empty.saveImage().isNull());
  empty.setDefaultImage(defaultImage);
  EXPECT_TRUE(empty.saveImage().isNull());

  // A remote address whose picture has not come yet: the address itself.
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(2000); });
  MTWebImageView waiting;
  waiting.setDefaultImage(defaultImage);
  const QString url = server.url("/later.png").toString();
  waiting.setImagePath(url);
  EXPECT_EQ(waiting.saveImage(), url);
  EXPECT_EQ(waiting.imageURL(), QUrl(url));
}

TEST_F(MTWebImageViewTest, DroppedPictureWithoutPathIsSavedAsANewCacheJpeg) {
  MTWebImageView view;
  view.setDefaultImage(defaultImage);
  ViewDelegate d;
  view.setDelegate(&d);
  drop(view, solid(Qt::green));
  // The delegate is called from within the drop itself, with no waiting in between.
  EXPECT_EQ(d.loaded, 1);
  EXPECT_FALSE(view.showsDefaultImage());
  const QString saved = view.saveImage();
  ASSERT_FALSE(saved.isEmpty());
  EXPECT_TRUE(saved.endsWith(".jpg")) << saved.toStdString();
  // A dropped picture has no address to derive a file from, so the new file must land in the
  // downloader's own image folder.
  EXPECT_EQ(QFileInfo(saved).absolutePath(), center().getTempImagePath());
  EXPECT_TRUE(isJpeg(testsupport::readFile(saved)));
  const QImage back(saved);
  ASSERT_FALSE(back.isNull());
  // JPEG is lossy, so the colour is compared within 8 steps rather than exactly.
  EXPECT_NEAR(back.pixelColor(10, 10).green(), 255, 8);
  view.setDelegate(nullptr);
}

TEST_F(MTWebImageViewTest, PastedPictureIsSavedToo) {
  MTWebImageView view;
  QApplication::clipboard()->setImage(solid(Qt::blue));
  QTest::keySequence(&view, QKeySequence::Paste);
  ASSERT_FALSE(view.showsDefaultImage());
  const QString saved = view.saveImage();
  EXPECT_TRUE(isJpeg(testsupport::readFile(saved)));
  // No default picture was set here, yet showsDefaultImage() becomes true: it tells that the view
  // holds no picture of its own, and saving then has nothing to store.
  QTest::keyClick(&view, Qt::Key_Delete);
  EXPECT_TRUE(view.showsDefaultImage());
  EXPECT_TRUE(view.saveImage().isNull());
}

// A picture the user's own file showed, replaced by a dropped one: saving
// leaves the user's file alone and writes a new file of the cache.
TEST_F(MTWebImageViewTest, SavingNeverWritesOverTheUsersFile) {
  const QString userFile = testsupport::homeDir() + "/Pictures/cover.png";
  const QByteArray original = artwork::pictureBytes(Qt::yellow);
  ASSERT_TRUE(testsupport::writeFile(userFile, original));
  // The first pass saves the user's picture as loaded, the second after a drop has replaced it.
  // Both must produce a separate JPEG in the cache and leave the original bytes alone.
  for (bool dropOther : {false, true}) {
    SCOPED_TRACE(dropOther);
    MTWebImageView view;
    view.setImagePath(userFile);
    ASSERT_FALSE(view.showsDefaultImage());
    if (dropOther) drop(view, solid(Qt::green));
    const QString saved = view.saveImage();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_NE(saved, userFile);
    EXPECT_TRUE(saved.endsWith(".jpg"));
    EXPECT_TRUE(center().isCacheFile(saved));
    EXPECT_TRUE(isJpeg(testsupport::readFile(saved)));
    EXPECT_EQ(testsupport::readFile(userFile), original);
  }
}

// A file the cache wrote itself may be brought up to date in place.
TEST_F(MTWebImageViewTest, SavingWritesOverTheCachesOwnFile) {
  MTWebImageView view;
  drop(view, solid(Qt::green));
  const QString first = view.saveImage();
  ASSERT_FALSE(first.isEmpty());
  // Makes the cache's file the view's path. The drop that follows changes the picture shown, and
  // the save must then go to that same path.
  view.setImagePath(first);
  drop(view, solid(Qt::blue));
  EXPECT_EQ(view.saveImage(), first);
  const QImage back(first);
  EXPECT_NEAR(back.pixelColor(10, 10).blue(), 255, 8);
  // The old picture was pure green, so a green value near 0 shows that the file was really
  // rewritten.
  EXPECT_NEAR(back.pixelColor(10, 10).green(), 0, 8);
}

TEST_F(MTWebImageViewTest, ViewGoneWhileItsDownloadRunsIsLeftAlone) {
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(300); });
  const QString url = server.url("/gone.png").toString();
  auto view = std::make_unique<MTWebImageView>();
  view->setImagePath(url);
  // Ensures that the view is destroyed in the middle of a download and not before the request was
  // sent.
  ASSERT_TRUE(server.waitForRequests(1));
  view.reset();
  // Keeps the event loop turning until the answer has been delivered with no view left to receive
  // it.
  ASSERT_TRUE(waitFor([&] { return center().activeDownloadCount() == 0; }));
  QTest::qWait(50);
  // The picture still reached the cache for the next view.
  EXPECT_FALSE(center().getImageSavePathByDownloadPath(url).isEmpty());
}

TEST_F(MTWebImageViewTest, LatePictureDoesNotReplaceWhatTheUserDropped) {
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(300); });
  MTWebImageView view;
  view.setImagePath(server.url("/late.png").toString());
  // Dropped before the event loop has run, so the download is still outstanding when the user's
  // picture takes its place.
  drop(view, solid(Qt::green));
  ASSERT_TRUE(waitFor([&] { return center().activeDownloadCount() == 0; }));
  QTest::qWait(50);
  EXPECT_EQ(view.image().pixelColor(1, 1), QColor(Qt::green));
}

TEST_F(MTWebImageViewTest, PathRules) {
  const QString local = testsupport::homeDir() + "/Pictures/rules.png";
  ASSERT_TRUE(testsupport::writeFile(local, artwork::pictureBytes(Qt::cyan)));
  MTWebImageView view;
  view.setDefaultImage(defaultImage);
  ViewDelegate d;
  view.setDelegate(&d);
  view.setImagePath(local);
  EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::cyan));
  EXPECT_EQ(view.imageURL(), QUrl::fromLocalFile(local));
  view.setImagePath(local);  // unchanged: no note
  view.setImagePath(QString());
  EXPECT_TRUE(view.showsDefaultImage());
  EXPECT_TRUE(view.imagePath().isNull());
  EXPECT_TRUE(view.imageURL().isEmpty());
  // Three calls, two notes: one for the local path and one for clearing it, none for the repeat.
  EXPECT_EQ(d.pathNotes.size(), 2);
  view.setDelegate(nullptr);
}
