// The camcorder manager over fake disks: volumes plugged in and out, folder
// cameras, and the folder test.

#include <gtest/gtest.h>

#include <QDir>
#include <QTimeZone>

#include "CameraDeviceManager.h"
#include "CameraFixtures.h"
#include "TestSupport.h"
#include "DateTimeZones.h"

using testsupport::waitFor;

namespace {

// The limit handed to the waits, in milliseconds. It is generous because a load searches a volume
// of real clips and its thumbnails come later still.
constexpr int kWaitMs = 20000;

// Writes the manager's calls down as text in the order they arrive, so that a test can check an
// event's presence as well as its place. The pointers in `added` are kept because tests read a
// camera's name and clips after the manager has dropped it.
struct Listener : CameraDeviceManagerListener {
  QStringList events;
  QList<cameraMediaItemPtr> added;
  int thumbnails = 0;
  void notifyMediaVideoAddItem(const cameraMediaItemPtr& camera) override {
    events << "add " + camera->productName();
    added << camera;
  }
  void notifyMediaVideoDeleteItem(const cameraMediaItemPtr& camera) override {
    events << "delete " + camera->productName();
  }
  void notifyUpdataThumbnail(const cameraMediaItemPtr&, const IM_MediaItemPtr& item) override {
    if (!item->image().isNull()) ++thumbnails;
  }
};

// Counts the three stages separately: a load that runs through raises started and shown, while one
// broken off raises cancelled.
struct Status : CameraDeviceManagerShowInfoDelegate {
  int started = 0, shown = 0, cancelled = 0;
  void notifyStartCameraLoader() override { ++started; }
  void notifyShowCameraInfomation(const cameraMediaItemPtr&) override { ++shown; }
  void notifyCancelCameraLoader() override { ++cancelled; }
};

// The manager belongs to the process and outlives each test, whereas the listener and status die
// with the fixture. Hence the reset at both ends and the detaching in between.
class CameraDeviceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(camerafixtures::resetFakeCameras());
    manager().addDelegate(&listener);
    // If this second registration counted, each camera would be recorded twice, and a wait for two
    // added cameras would end after the first one.
    manager().addDelegate(&listener);  // once only
    manager().setShowInfoDelegate(&status);
  }
  // Detaching comes before the reset, so the deletes that the reset causes do not reach this
  // test's listener.
  void TearDown() override {
    manager().deleteDelegate(&listener);
    manager().setShowInfoDelegate(nullptr);
    EXPECT_TRUE(camerafixtures::resetFakeCameras());
  }
  static CameraDeviceManager& manager() { return camerafixtures::fakeCameraManager(); }
  Listener listener;
  Status status;
};

TEST_F(CameraDeviceManagerTest, PluggedCamcordersLoadOneAfterTheOther) {
  const QString avchd = camerafixtures::newFolder("HANDYCAM");
  const QString dcim = camerafixtures::newFolder("ACTIONCAM");
  ASSERT_EQ(camerafixtures::makeAvchdCamera(avchd, 2).size(), 2);
  // Three recording times a day apart give three differently named source clips, as the fixture
  // puts the time into the clip's name.
  const QDateTime day(QDate(2022, 1, 3), QTime(8, 0), kUtcZone);
  ASSERT_EQ(camerafixtures::makeDcimCamera(dcim, {day, day.addDays(1), day.addDays(2)}).size(), 3);
  // A stick without camcorder folders is not a camera.
  const QString stick = camerafixtures::newFolder("STICK");
  ASSERT_TRUE(testsupport::writeFile(stick + "/holiday.mp4", QByteArray(100, 'x')));

  camerafixtures::plugCamera("sdx1", avchd, "Sany", "HDR-CX1");
  // The vendor is left empty here; the product name alone identifies this camera in the checks
  // below.
  camerafixtures::plugCamera("sdy1", dcim, QString(), "GoCam");
  camerafixtures::plugCamera("sdz1", stick, "Stick Co", "Flash");

  ASSERT_TRUE(waitFor([&] { return listener.added.size() == 2; }, kWaitMs))
      << qPrintable(listener.events.join(", "));
  EXPECT_EQ(status.started, 2);
  EXPECT_EQ(status.shown, 2);
  // The test does not fix which camera finishes first, so the names are sorted before they are
  // compared.
  QStringList names;
  for (const auto& camera : listener.added) names << camera->productName();
  names.sort();
  EXPECT_EQ(names, QStringList({"GoCam", "HDR-CX1"}));
  for (const auto& camera : listener.added) {
    EXPECT_EQ(camera->loadstart(), cameraMediaItem::kLoaded);
    if (camera->productName() == "HDR-CX1") {
      EXPECT_EQ(camera->vendorName(), "Sany");
      // The serial number is the path where the volume is mounted, not something read from the
      // device.
      EXPECT_EQ(camera->serialNumberID(), avchd);
      EXPECT_EQ(camera->videoItemCount(), 2);
      EXPECT_TRUE(
          camera->videoItemAtIndex(0)->mediaPath().startsWith(avchd + "/AVCHD/BDMV/STREAM/"));
    } else {
      EXPECT_EQ(camera->videoItemCount(), 3);
    }
  }
  EXPECT_EQ(manager().cameraMediaItemCount(), 2);
  // Pictures arrive after a camera has been announced, so they need a wait of their own. One clip
  // with a null image is enough to keep it going.
  ASSERT_TRUE(waitFor(
      [&] {
        for (const auto& camera : listener.added)
          for (int i = 0; i < camera->videoItemCount(); ++i)
            if (camera->videoItemAtIndex(i)->image().isNull()) return false;
        return true;
      },
      kWaitMs));

  camerafixtures::unplugCamera("sdx1");
  ASSERT_TRUE(waitFor([&] { return listener.events.contains("delete HDR-CX1"); }, kWaitMs));
  EXPECT_EQ(manager().cameraMediaItemCount(), 1);
  EXPECT_EQ(manager().cameraMediaItemAtIndex(0)->productName(), "GoCam");

  // Back again: loaded afresh.
  camerafixtures::plugCamera("sdx1", avchd, "Sany", "HDR-CX1");
  // `added` still holds the two earlier cameras, so the returning one is the third entry even
  // though the manager lists only two.
  ASSERT_TRUE(waitFor([&] { return listener.added.size() == 3; }, kWaitMs));
  EXPECT_EQ(listener.added.last()->productName(), "HDR-CX1");
  EXPECT_EQ(listener.added.last()->videoItemCount(), 2);
}

TEST_F(CameraDeviceManagerTest, UnpluggingTheLoadingCameraLetsTheWaitingOneLoad) {
  const QString first = camerafixtures::newFolder("FIRST");
  const QString second = camerafixtures::newFolder("SECOND");
  // Six clips against one make the first load the longer one, which gives the second camera time
  // to queue up behind it.
  ASSERT_FALSE(camerafixtures::makeAvchdCamera(first, 6).isEmpty());
  ASSERT_FALSE(camerafixtures::makeAvchdCamera(second, 1).isEmpty());
  CameraDataSource* source = manager().dataSource();

  // Each camera is seen waiting or, on a machine that ran the loads through
  // between two looks, already loaded: a wait for the waiting state alone
  // could miss it for good.
  camerafixtures::plugCamera("sdv1", first, QString(), "First");
  ASSERT_TRUE(waitFor(
      [&] {
        return source->waitingCameras().size() == 1 || listener.events.contains("add First");
      },
      kWaitMs));
  camerafixtures::plugCamera("sdw1", second, QString(), "Second");
  ASSERT_TRUE(waitFor(
      [&] {
        // Both cameras count as waiting at this point, the first included. If the first is already
        // through, the list may not reach two, and the second half of the condition ends the wait.
        return source->waitingCameras().size() == 2 || listener.events.contains("add Second");
      },
      kWaitMs))
      << qPrintable(listener.events.join(", "));

  // The unplug reaches the manager through the disk watcher, so on a loaded
  // machine the first camera's load may have ended by then. Either way the
  // end is whole: a camera announced as loaded was not cancelled, one never
  // announced was cancelled once, and the first is gone.
  camerafixtures::unplugCamera("sdv1");
  ASSERT_TRUE(waitFor(
      [&] {
        // Both events are required because nothing here fixes their order.
        return listener.events.contains("add Second") &&
               listener.events.contains("delete First");
      },
      kWaitMs))
      << qPrintable(listener.events.join(", "));
  // For example, "delete First, add Second" must come with one cancel, and "add First, delete
  // First, add Second" with none.
  EXPECT_EQ(status.cancelled, listener.events.contains("add First") ? 0 : 1)
      << qPrintable(listener.events.join(", "));
  EXPECT_EQ(manager().cameraMediaItemCount(), 1);
  EXPECT_EQ(manager().cameraMediaItemAtIndex(0)->productName(), "Second");
}

TEST_F(CameraDeviceManagerTest, FolderCamerasAreSearchedQueuedAndReannounced) {
  const QString root = camerafixtures::newFolder("card copy");
  // The AVCHD tree sits one level down, in PRIVATE, so the search has to descend from the folder
  // that was added.
  ASSERT_FALSE(camerafixtures::makeAvchdCamera(root + "/PRIVATE", 2).isEmpty());
  manager().addAVCHDFolder(root);
  ASSERT_TRUE(waitFor([&] { return listener.added.size() == 1; }, kWaitMs));
  const cameraMediaItemPtr camera = listener.added[0];
  // A folder camera is named after its folder and has no vendor. The name is taken from the path
  // because the fixture appends a random part to "card copy".
  EXPECT_EQ(camera->productName(), QDir(root).dirName());
  EXPECT_TRUE(camera->vendorName().isEmpty());
  EXPECT_EQ(camera->videoItemCount(), 2);

  manager().addAVCHDFolder(root);
  ASSERT_TRUE(waitFor([&] { return listener.added.size() == 2; }, kWaitMs));
  // Adding a known folder again announces the same object once more: two entries in `added`, one
  // camera in the manager.
  EXPECT_EQ(listener.added[1], camera);
  EXPECT_EQ(manager().cameraMediaItemCount(), 1);

  // A folder without videos queues nothing.
  const QString empty = camerafixtures::newFolder("empty");
  // DCIM exists but is empty, so there is a place to look and nothing to find.
  QDir().mkpath(empty + "/DCIM");
  manager().addAVCHDFolder(empty);

  // The delete is reported before this call returns, which is why the checks below need no wait.
  manager().deleteAVCHDFolder(camera->serialNumberID());
  EXPECT_EQ(listener.events.last(), "delete " + camera->productName());
  EXPECT_EQ(manager().cameraMediaItemCount(), 0);
  // The condition never holds, so this simply gives a late announcement of the empty folder 300 ms
  // to show up before the count is checked.
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_EQ(listener.added.size(), 2);
}

// The test calls a static function on plain folders, so it needs neither the manager nor fake
// disks.
TEST(CameraDeviceManagerFolderTest, RecognisesAvchdFoldersUpToTwoLevelsDown) {
  const QString base = camerafixtures::newFolder("folders");
  QDir().mkpath(base + "/own/AVCHD");
  // Upper and lower case do not matter: "avchd" here and "Avchd" below both count.
  QDir().mkpath(base + "/one/avchd");
  QDir().mkpath(base + "/two/PRIVATE/Avchd");
  // AVCHD lies three levels below "three", one too deep, while in "two" it lies two levels down
  // and is still found.
  QDir().mkpath(base + "/three/a/b/AVCHD");
  QDir().mkpath(base + "/none/DCIM");
  testsupport::writeFile(base + "/file/AVCHD", "not a folder but named so");
  testsupport::writeFile(base + "/plain.txt", "x");
  QDir().mkpath(base + "/loop");
  // The link leads back to its own parent, so the search has to come to an end here and answer
  // false.
  QFile::link(base + "/loop", base + "/loop/self");
  const struct {
    QString path;
    bool expected;
  } cases[] = {
      {base + "/own/AVCHD", true},  {base + "/one", true},      {base + "/two", true},
      {base + "/three", false},     {base + "/none", false},    {base + "/file", true},
      {base + "/plain.txt", false}, {base + "/missing", false}, {QString(), false},
      {base + "/loop", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CameraDeviceManager::isAVCHDFolder(c.path), c.expected) << qPrintable(c.path);
}

}  // namespace
