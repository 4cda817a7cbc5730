// The camera queue over the real media loader: one camera loads at a time,
// removal while waiting or loading, folder cameras named again, thumbnails.

#include <gtest/gtest.h>

#include <QDir>
#include <QTimeZone>
#include <functional>
#include <utility>

#include "CameraDataSource.h"
#include "CameraFixtures.h"
#include "MainThread.h"
#include "OVMediaLoader.h"
#include "TestSupport.h"
#include "ThumbnailCenter.h"
#include "DateTimeZones.h"

using testsupport::waitFor;

namespace {

constexpr int kWaitMs = 20000;

struct Recorder : CameraDataSourceDelegate {
  QStringList events;  // "add <id>", "delete <id>", "cancel"
  QList<cameraMediaItemPtr> added;
  int thumbnails = 0;
  void cameraDataSourceAddItem(const cameraMediaItemPtr& camera) override {
    events << "add " + camera->serialNumberID();
    added << camera;
  }
  void cameraDataSourceDeleteItem(const cameraMediaItemPtr& camera) override {
    events << "delete " + camera->serialNumberID();
  }
  void notifyUpdataThumbnail(const cameraMediaItemPtr&, const IM_MediaItemPtr& item) override {
    if (item && !item->image().isNull()) ++thumbnails;
  }
  void notifyCancelCameraLoading() override { events << "cancel"; }
};

cameraMediaItemPtr folderCamera(const QString& root, const QStringList& videos) {
  return std::make_shared<cameraMediaItem>(QString(), QDir(root).dirName(), QString(), root,
                                           videos);
}

class CameraDataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
    source.setDelegate(&recorder);
  }
  void TearDown() override {
    source.setDelegate(nullptr);
    EXPECT_TRUE(OVMediaLoader::defaultMediaLoader().waitUntilIdle(kWaitMs));
    // Pictures still being written when the process ends would outlive the
    // image plug-ins.
    EXPECT_TRUE(ThumbnailCenter::defaultThumbnailCenter().waitUntilIdle(kWaitMs));
  }
  Recorder recorder;
  CameraDataSource source;
};

TEST_F(CameraDataSourceTest, LoadsOneCameraAtATimeInArrivalOrder) {
  const QString a = camerafixtures::newFolder("avchd");
  const QString b = camerafixtures::newFolder("dcim");
  const QStringList aClips = camerafixtures::makeAvchdCamera(a, 3);
  const QDateTime older(QDate(2020, 5, 1), QTime(9, 0), kUtcZone);
  const QDateTime newer(QDate(2021, 7, 2), QTime(18, 30), kUtcZone);
  // Written newest first: the camera must still list the oldest first.
  const QStringList bClips = camerafixtures::makeDcimCamera(b, {newer, older});
  ASSERT_EQ(aClips.size(), 3);
  ASSERT_EQ(bClips.size(), 2);

  source.addCameraNotification(folderCamera(a, aClips));
  source.addCameraNotification(folderCamera(b, bClips));
  ASSERT_EQ(source.waitingCameras().size(), 2);
  EXPECT_EQ(source.waitingCameras().at(0)->loadstart(), cameraMediaItem::kLoading);
  EXPECT_EQ(source.waitingCameras().at(1)->loadstart(), cameraMediaItem::kWaiting);
  // The camera index: loaded ones first, then the waiting ones.
  EXPECT_EQ(source.cameraMediaItemCount(), 2);
  EXPECT_EQ(source.cameraMediaItemAtIndex(1)->serialNumberID(), b);
  EXPECT_EQ(source.cameraMediaItemAtIndex(2), nullptr);
  EXPECT_EQ(source.cameraMediaItemAtIndex(-1), nullptr);

  ASSERT_TRUE(waitFor([&] { return recorder.added.size() == 1; }, kWaitMs));
  EXPECT_EQ(recorder.added[0]->serialNumberID(), a);
  EXPECT_EQ(recorder.added[0]->loadstart(), cameraMediaItem::kLoaded);
  EXPECT_EQ(recorder.added[0]->videoItemCount(), 3);
  // The second camera starts as soon as the first has ended.
  ASSERT_TRUE(waitFor([&] { return recorder.added.size() == 2; }, kWaitMs));
  const cameraMediaItemPtr cam = recorder.added[1];
  EXPECT_EQ(cam->serialNumberID(), b);
  ASSERT_EQ(cam->videoItemCount(), 2);
  EXPECT_EQ(cam->videoItemAtIndex(0)->mediaPath(), bClips[1]);
  EXPECT_EQ(cam->videoItemAtIndex(1)->mediaPath(), bClips[0]);
  EXPECT_EQ(cam->videoItemAtIndex(2), nullptr);
  EXPECT_TRUE(source.waitingCameras().isEmpty());
  ASSERT_EQ(source.loadedCameras().size(), 2);
  EXPECT_EQ(source.cameraMediaItemAtIndex(0)->serialNumberID(), a);
  EXPECT_EQ(recorder.events, QStringList({"add " + a, "add " + b}));

  // Every video gets its picture: picked at the load's end or sent after it.
  ASSERT_TRUE(waitFor(
      [&] {
        for (const auto& c : source.loadedCameras())
          for (int i = 0; i < c->videoItemCount(); ++i)
            if (c->videoItemAtIndex(i)->image().isNull()) return false;
        return true;
      },
      kWaitMs));
  const IM_MediaItemPtr first = cam->videoItemAtIndex(0);
  EXPECT_TRUE(QFileInfo(first->thumbnailPath()).isFile());
  EXPECT_LE(first->image().width(), cameraMediaItem::kThumbnailWidth);
  EXPECT_LE(first->image().height(), cameraMediaItem::kThumbnailHeight);
}

TEST_F(CameraDataSourceTest, RemovingTheLoadingCameraStartsTheNextOnceTheLoaderLetsGo) {
  const QString a = camerafixtures::newFolder("first");
  const QString b = camerafixtures::newFolder("second");
  const QStringList aClips = camerafixtures::makeAvchdCamera(a, 4);
  const QStringList bClips = camerafixtures::makeAvchdCamera(b, 1);
  ASSERT_FALSE(aClips.isEmpty());
  ASSERT_FALSE(bClips.isEmpty());

  source.addCameraNotification(folderCamera(a, aClips));
  source.addCameraNotification(folderCamera(b, bClips));
  const cameraMediaItemPtr loading = source.waitingCameras().at(0);
  ASSERT_EQ(loading->loadstart(), cameraMediaItem::kLoading);

  source.removeDiskNotification(a);
  EXPECT_EQ(loading->loadstart(), cameraMediaItem::kCancelled);
  EXPECT_EQ(recorder.events, QStringList({"cancel", "delete " + a}));
  ASSERT_EQ(source.waitingCameras().size(), 1);
  EXPECT_EQ(source.cameraMediaItemCount(), 1);

  // No other camera arrives, yet the waiting one loads.
  ASSERT_TRUE(waitFor([&] { return recorder.added.size() == 1; }, kWaitMs));
  EXPECT_EQ(recorder.added[0]->serialNumberID(), b);
  EXPECT_EQ(recorder.added[0]->videoItemCount(), 1);
  EXPECT_EQ(source.pendingCancelCount(), 0);
  // The cancelled camera never turns up as loaded.
  EXPECT_EQ(loading->videoItemCount(), 0);
  ASSERT_EQ(source.loadedCameras().size(), 1);
}

// A data source whose loading camera is removed right after its load has
// ended, before the turn that moves it to the loaded ones: the removal is
// queued on the main thread first, as an unplug the disk watcher passed on
// while the loader's end was being delivered.
class RemovedAsItsLoadEnds : public CameraDataSource {
 public:
  QString identity;
  std::function<void(CameraDataSource&, const QString&)> remove;
  void notifyLoadVideoEnd(cameraMediaItem* camera) override {
    if (remove && camera->serialNumberID() == identity)
      platform::MainThread::post([this, r = std::exchange(remove, {})] { r(*this, identity); });
    CameraDataSource::notifyLoadVideoEnd(camera);
  }
};

TEST_F(CameraDataSourceTest, ACameraRemovedBetweenItsLoadsEndAndItsAnnouncementLetsTheNextLoad) {
  const struct {
    const char* name;
    void (CameraDataSource::*remove)(const QString&);
  } cases[] = {
      {"volume unplugged", &CameraDataSource::removeDiskNotification},
      {"folder taken away", &CameraDataSource::deleteAVCHDNotification},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString a = camerafixtures::newFolder("ending");
    const QString b = camerafixtures::newFolder("next");
    const QStringList aClips = camerafixtures::makeAvchdCamera(a, 2);
    const QStringList bClips = camerafixtures::makeAvchdCamera(b, 1);
    ASSERT_FALSE(aClips.isEmpty());
    ASSERT_FALSE(bClips.isEmpty());
    Recorder seen;
    RemovedAsItsLoadEnds racing;
    racing.setDelegate(&seen);
    racing.identity = a;
    racing.remove = [m = c.remove](CameraDataSource& s, const QString& id) { (s.*m)(id); };

    racing.addCameraNotification(folderCamera(a, aClips));
    racing.addCameraNotification(folderCamera(b, bClips));
    const cameraMediaItemPtr ending = racing.waitingCameras().at(0);
    ASSERT_EQ(ending->loadstart(), cameraMediaItem::kLoading);

    // Never announced, so it goes as a loading camera does; the loader is
    // already free, so the waiting camera loads.
    ASSERT_TRUE(waitFor([&] { return seen.added.size() == 1; }, kWaitMs))
        << qPrintable(seen.events.join(", "));
    EXPECT_EQ(seen.events, QStringList({"cancel", "delete " + a, "add " + b}));
    EXPECT_EQ(ending->loadstart(), cameraMediaItem::kCancelled);
    EXPECT_TRUE(racing.waitingCameras().isEmpty());
    ASSERT_EQ(racing.loadedCameras().size(), 1);
    EXPECT_EQ(racing.loadedCameras().at(0)->serialNumberID(), b);
    EXPECT_EQ(racing.pendingCancelCount(), 0);
    racing.setDelegate(nullptr);
  }
}

TEST_F(CameraDataSourceTest, RemovalWhileWaitingIsSilentAndUnknownIdentitiesAreIgnored) {
  const QString a = camerafixtures::newFolder("one");
  const QString b = camerafixtures::newFolder("two");
  const QStringList aClips = camerafixtures::makeAvchdCamera(a, 1);
  const QStringList bClips = camerafixtures::makeAvchdCamera(b, 1);
  ASSERT_FALSE(aClips.isEmpty());
  source.addCameraNotification(folderCamera(a, aClips));
  source.addCameraNotification(folderCamera(b, bClips));
  const cameraMediaItemPtr waiting = source.waitingCameras().at(1);

  source.removeDiskNotification(b);
  source.removeDiskNotification(QStringLiteral("/no/such/camera"));
  source.removeDiskNotification(QString());
  EXPECT_EQ(waiting->loadstart(), cameraMediaItem::kCancelled);
  EXPECT_TRUE(recorder.events.isEmpty());
  ASSERT_TRUE(waitFor([&] { return recorder.added.size() == 1; }, kWaitMs));
  EXPECT_EQ(recorder.events, QStringList({"add " + a}));
  EXPECT_EQ(source.cameraMediaItemCount(), 1);

  // A loaded camera's volume going away is reported.
  source.removeDiskNotification(a);
  EXPECT_EQ(recorder.events, QStringList({"add " + a, "delete " + a}));
  EXPECT_EQ(source.cameraMediaItemCount(), 0);
}

TEST_F(CameraDataSourceTest, SameCameraTwiceQueuesOnceAndAFolderNamedAgainIsReannounced) {
  const QString a = camerafixtures::newFolder("again");
  const QStringList clips = camerafixtures::makeAvchdCamera(a, 1);
  ASSERT_FALSE(clips.isEmpty());
  source.addCameraNotification(folderCamera(a, clips));
  source.addCameraNotification(folderCamera(a, clips));
  EXPECT_EQ(source.waitingCameras().size(), 1);
  ASSERT_TRUE(waitFor([&] { return recorder.added.size() == 1; }, kWaitMs));
  const cameraMediaItemPtr loaded = recorder.added[0];

  source.addFolderCameraNotification(folderCamera(a, clips));
  ASSERT_EQ(recorder.added.size(), 2);
  EXPECT_EQ(recorder.added[1], loaded);  // the same camera, no new load
  EXPECT_TRUE(source.waitingCameras().isEmpty());

  // A folder taken away, then named again, loads again.
  source.deleteAVCHDNotification(a);
  EXPECT_EQ(source.cameraMediaItemCount(), 0);
  source.addFolderCameraNotification(folderCamera(a, clips));
  ASSERT_TRUE(waitFor([&] { return recorder.added.size() == 3; }, kWaitMs));
  EXPECT_NE(recorder.added[2], loaded);
  EXPECT_EQ(recorder.added[2]->videoItemCount(), 1);
}

TEST_F(CameraDataSourceTest, ACameraWithoutReadableVideosEndsEmptyAndTheNextStarts) {
  const QString a = camerafixtures::newFolder("broken");
  const QString b = camerafixtures::newFolder("fine");
  QDir().mkpath(a + "/DCIM");
  const QString junk = a + "/DCIM/BROKEN.MP4";
  ASSERT_TRUE(testsupport::writeFile(junk, QByteArray(4096, 'x')));
  const QString empty = a + "/DCIM/EMPTY.MTS";
  ASSERT_TRUE(testsupport::writeFile(empty, QByteArray()));
  const QStringList bClips = camerafixtures::makeAvchdCamera(b, 1);
  ASSERT_FALSE(bClips.isEmpty());

  source.addCameraNotification(folderCamera(a, {junk, empty, a + "/DCIM/GONE.MP4"}));
  source.addCameraNotification(folderCamera(b, bClips));
  ASSERT_TRUE(waitFor([&] { return recorder.added.size() == 2; }, kWaitMs));
  EXPECT_EQ(recorder.added[0]->serialNumberID(), a);
  EXPECT_EQ(recorder.added[0]->videoItemCount(), 0);
  EXPECT_EQ(recorder.added[1]->videoItemCount(), 1);
}

TEST_F(CameraDataSourceTest, ACameraWaitsForABusyLoaderWithoutNestingTheEventLoop) {
  // Another client keeps the shared loader busy with a camera's worth of files.
  const QString other = camerafixtures::newFolder("busy");
  const QStringList busyClips = camerafixtures::makeAvchdCamera(other, 12);
  const QString a = camerafixtures::newFolder("patient");
  const QStringList clips = camerafixtures::makeAvchdCamera(a, 1);
  ASSERT_FALSE(busyClips.isEmpty());
  struct Quiet : OVMediaLoaderDelegate {
    bool ended = false;
    void mediaLoaderDidEndLoad(const platform::Notification&) override { ended = true; }
  } quiet;
  OVMediaLoader& loader = OVMediaLoader::defaultMediaLoader();
  loader.loadFiles(busyClips, 0, &quiet);
  ASSERT_EQ(loader.mediaLoadState(), 1);

  source.addCameraNotification(folderCamera(a, clips));
  const cameraMediaItemPtr cam = source.waitingCameras().at(0);
  EXPECT_EQ(cam->loadstart(), cameraMediaItem::kLoading);
  // The call returned at once; the camera's files are not queued behind the
  // other load (whose cancel would drop them) while that load runs.
  if (!quiet.ended) {
    EXPECT_FALSE(cam->isLoadRunning());
  }
  ASSERT_TRUE(waitFor([&] { return recorder.added.size() == 1; }, kWaitMs));
  EXPECT_TRUE(quiet.ended);
  EXPECT_EQ(recorder.added[0]->videoItemCount(), 1);
  loader.detachDelegate(&quiet);
}

}  // namespace
