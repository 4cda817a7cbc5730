// The "Load Camcorder Files" sheet driven offscreen over fake camcorders:
// day sections, ticks, Select All, camera switching and unplugging, Load,
// and the preview.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTimeZone>

#include "CameraDeviceManager.h"
#include "CameraFixtures.h"
#include "CustomPopUpButton.h"
#include "HoverButton.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MTMediaBrowserItemView.h"
#include "MTMediaBrowserView.h"
#include "MTMediaBrowserViewController.h"
#include "MTPlayerView.h"
#include "MTPlayerViewController.h"
#include "MTVIdeoBrowserWindowContentView.h"
#include "MTVideoBrowserWindowController.h"
#include "NotificationCenter.h"
#include "TestSupport.h"
#include "DateTimeZones.h"

using testsupport::waitFor;

namespace {

// An upper limit, not a fixed delay: waitFor() returns as soon as its condition holds, so only a
// failing test spends the whole 20 seconds.
constexpr int kWaitMs = 20000;

// Takes the place of the code that opened the sheet. Each hand-over is kept as its own list, so
// one load of two videos can be told from two loads of one, and closed shows whether the end was
// reported exactly once.
struct Receiver : MTVideoBrowserWindowControllerProtocal {
  QList<IM_MediaItemList> loads;
  int closed = 0;
  void loadItemsWithThumbmail(const IM_MediaItemList& items) override { loads << items; }
  void windowDidClose() override { ++closed; }
};

// Notes the product name of each camera the device manager reports. plugAndLoad() waits for this
// list to grow, so the listener has to be registered before a camera is plugged in.
struct Loaded : CameraDeviceManagerListener {
  QStringList names;
  void notifyMediaVideoAddItem(const cameraMediaItemPtr& camera) override {
    names << camera->productName();
  }
};

// A QDateTime made without a zone is local time, so 10:00 and 15:00 of one date stay on that date
// whatever zone the machine runs in.
QDateTime at(int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// Videos of camera "Cam A": two recorded (last changed) on 2021-07-02, one
// on 2020-05-01; the files are copies, so their birth time is today.
QStringList makeCameraA(const QString& root) {
  const QDateTime rec(QDate(2019, 1, 1), QTime(12, 0), kUtcZone);
  const QStringList clips =
      camerafixtures::makeDcimCamera(root, {rec, rec.addSecs(60), rec.addSecs(120)});
  if (clips.size() != 3) return {};
  // The recording times passed above all lie in 2019, these modification times in 2020 and 2021.
  // The day keys the test expects come from these. Clips 0 and 2 share the newer day, clip 1 is
  // alone on the older one.
  const QDateTime times[] = {at(2021, 7, 2, 10), at(2020, 5, 1, 9), at(2021, 7, 2, 15)};
  for (int i = 0; i < 3; ++i) {
    QFile f(clips[i]);
    // setFileTime() needs an open file. A failure returns an empty list, which the caller's check
    // for three clips turns into a failed test instead of a puzzling set of days.
    if (!f.open(QIODevice::ReadWrite) ||
        !f.setFileTime(times[i], QFileDevice::FileModificationTime))
      return {};
  }
  return clips;
}

// Looks the cell up afresh on each call. The result is nullptr while the grid has no item view at
// that place, since dynamic_cast passes a null pointer through, so callers wait for a cell before
// they first use it.
MTMediaBrowserItemView* cellAt(MTVideoBrowserWindowController& ctrl, int section, int row) {
  MTMediaBrowserView* grid = ctrl.mediaBrowserViewController()->mediaBrowserView();
  return dynamic_cast<MTMediaBrowserItemView*>(
      grid->viewAtIndexPath(MTIndexPath::indexPathForItem(section, row)));
}

class MTVideoBrowserWindowControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(camerafixtures::resetFakeCameras());
    // TearDown() takes this listener off again before the member is destroyed; otherwise the
    // manager would be left with a pointer to a dead object.
    manager().addDelegate(&loaded);
    host.resize(900, 700);
    host.show();
  }
  void TearDown() override {
    manager().deleteDelegate(&loaded);
    EXPECT_TRUE(camerafixtures::resetFakeCameras());
  }
  static CameraDeviceManager& manager() { return camerafixtures::fakeCameraManager(); }
  // The count is taken before plugging, so a report that arrives while plugCamera() is still
  // running is not missed. Returns false when no camera is reported within the time limit.
  bool plugAndLoad(const QString& bsd, const QString& root, const QString& product) {
    const int before = int(loaded.names.size());
    camerafixtures::plugCamera(bsd, root, "Acme", product);
    return waitFor([&] { return loaded.names.size() > before; }, kWaitMs);
  }
  Loaded loaded;
  QWidget host;
};

TEST_F(MTVideoBrowserWindowControllerTest, ShowsDaysNewestFirstAndKeepsTicksPerCamera) {
  const QString a = camerafixtures::newFolder("CAMA");
  const QStringList clips = makeCameraA(a);
  ASSERT_EQ(clips.size(), 3);
  ASSERT_TRUE(plugAndLoad("sdm1", a, "Cam A"));

  MTVideoBrowserWindowController ctrl;
  Receiver receiver;
  ctrl.setDelegate(&receiver);
  ctrl.showCustomDialog(&host);
  QDialog* sheet = ctrl.window();
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->windowTitle(), "Load Camcorder Files");
  EXPECT_EQ(ctrl.checkBox()->title(), "Select All");
  EXPECT_EQ(ctrl.loadButton()->title(), "Load");
  EXPECT_EQ(ctrl.cameraListPopUpButton()->count(), 1);
  EXPECT_EQ(ctrl.cameraListPopUpButton()->currentText(), "Acme Cam A");

  MTMediaBrowserViewController* grid = ctrl.mediaBrowserViewController();
  EXPECT_EQ(grid->getSortedKeys(), QStringList({"2021-07-02", "2020-05-01"}));
  const MTVideoDayMapPtr map = grid->getDict();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->value("2021-07-02").size(), 2);
  EXPECT_EQ(map->value("2020-05-01").size(), 1);
  EXPECT_EQ(map->value("2020-05-01").at(0)->mediaItem()->mediaPath(), clips[1]);
  // Videos start out ticked: all three are selected and "Select All" stands at 1 before anything
  // is clicked.
  EXPECT_EQ(ctrl.checkBox()->state(), 1);
  EXPECT_EQ(grid->getSelectedItems().size(), 3);

  // Untick the older day's video in its cell: "Select All" goes off.
  ASSERT_TRUE(waitFor([&] { return cellAt(ctrl, 1, 0) != nullptr; }, kWaitMs));
  QCheckBox* box = cellAt(ctrl, 1, 0)->checkBox();
  EXPECT_TRUE(box->isChecked());
  box->click();
  EXPECT_FALSE(map->value("2020-05-01").at(0)->checked());
  EXPECT_EQ(ctrl.checkBox()->state(), 0);
  box->click();
  EXPECT_TRUE(map->value("2020-05-01").at(0)->checked());
  EXPECT_EQ(ctrl.checkBox()->state(), 1);

  // "Select All" off unticks every cell; on ticks them again.
  QTest::mouseClick(ctrl.checkBox(), Qt::LeftButton);
  EXPECT_EQ(ctrl.checkBox()->state(), 0);
  EXPECT_TRUE(grid->getSelectedItems().isEmpty());
  // The cells may follow the click a little later, so their state is polled. Each try looks the
  // cell up again, because a pointer kept from before would dangle if the grid had rebuilt its
  // cells.
  ASSERT_TRUE(
      waitFor([&] { return cellAt(ctrl, 0, 1) && !cellAt(ctrl, 0, 1)->checkBox()->isChecked(); }));
  QTest::mouseClick(ctrl.checkBox(), Qt::LeftButton);
  EXPECT_EQ(grid->getSelectedItems().size(), 3);
  ASSERT_TRUE(
      waitFor([&] { return cellAt(ctrl, 0, 1) && cellAt(ctrl, 0, 1)->checkBox()->isChecked(); }));

  // A second camera arrives and is shown; back on the first, its ticks stay.
  cellAt(ctrl, 0, 0)->checkBox()->click();
  const QString b = camerafixtures::newFolder("CAMB");
  ASSERT_FALSE(camerafixtures::makeAvchdCamera(b, 1).isEmpty());
  ASSERT_TRUE(plugAndLoad("sdn1", b, "Cam B"));
  ASSERT_TRUE(waitFor([&] { return ctrl.cameraListPopUpButton()->count() == 2; }));
  // The newly plugged camera becomes the selected one without a click. Its one video comes ticked,
  // so "Select All" is on although a video of the first camera was just unticked.
  EXPECT_EQ(ctrl.selectedItem()->productName(), "Cam B");
  EXPECT_EQ(ctrl.checkBox()->state(), 1);
  EXPECT_EQ(grid->getSelectedItems().size(), 1);
  const int indexA = ctrl.cameraListPopUpButton()->findText("Acme Cam A");
  ctrl.cameraListPopUpButton()->setCurrentIndex(indexA);
  ctrl.cameraItemChanged(indexA);
  EXPECT_EQ(ctrl.selectedItem()->productName(), "Cam A");
  // Comparing the pointers and not the contents shows that the first camera's day map was kept,
  // not built again. It still holds the tick removed above, hence two of three selected and
  // "Select All" off.
  EXPECT_EQ(grid->getDict(), map);
  EXPECT_EQ(grid->getSelectedItems().size(), 2);
  EXPECT_EQ(ctrl.checkBox()->state(), 0);

  // Load hands over copies of the ticked videos, newest day first.
  int posted = 0;
  // The callback writes to a local variable, so the observer is removed right after the click;
  // this serves as the key for the removal.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, LoadAVCHDToConverterNotification, [&](const platform::Notification&) { ++posted; });
  QTest::mouseClick(ctrl.loadButton(), Qt::LeftButton);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_EQ(posted, 1);
  ASSERT_EQ(receiver.loads.size(), 1);
  const IM_MediaItemList handed = receiver.loads[0];
  ASSERT_EQ(handed.size(), 2);
  const QList<MTMediaItemPtr> ticked = grid->getSelectedItems();
  // Each handed item has the path of its ticked video but is another object. The title set below
  // therefore must not show up in the sheet's own item.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(handed[i], ticked[i]->mediaItem());
    EXPECT_EQ(handed[i]->mediaPath(), ticked[i]->mediaItem()->mediaPath());
  }
  // Cell (0, 0) was unticked, so one video of 2021-07-02 remains and comes first; the only video
  // of 2020-05-01 follows it.
  EXPECT_EQ(handed[1]->mediaPath(), clips[1]);
  handed[0]->setDstTitle("changed by the list");
  EXPECT_NE(ticked[0]->mediaItem()->dstTitle(), "changed by the list");
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(ctrl.returnCode(), MTVideoBrowserWindowController::kLoad);
  EXPECT_EQ(receiver.closed, 1);
}

TEST_F(MTVideoBrowserWindowControllerTest, UnpluggingCamerasMovesTheSelectionThenClosesTheSheet) {
  const QString a = camerafixtures::newFolder("CAMC");
  const QString b = camerafixtures::newFolder("CAMD");
  ASSERT_FALSE(camerafixtures::makeAvchdCamera(a, 1).isEmpty());
  ASSERT_FALSE(camerafixtures::makeAvchdCamera(b, 2).isEmpty());
  ASSERT_TRUE(plugAndLoad("sdp1", a, "Cam C"));
  ASSERT_TRUE(plugAndLoad("sdq1", b, "Cam D"));

  MTVideoBrowserWindowController ctrl;
  Receiver receiver;
  ctrl.setDelegate(&receiver);
  ctrl.showCustomDialog(&host);
  EXPECT_EQ(ctrl.selectedItem()->productName(), "Cam D");  // the last listed

  camerafixtures::unplugCamera("sdq1");
  ASSERT_TRUE(waitFor([&] { return ctrl.cameraListPopUpButton()->count() == 1; }, kWaitMs));
  ASSERT_TRUE(ctrl.selectedItem());
  EXPECT_EQ(ctrl.selectedItem()->productName(), "Cam C");
  // "Cam C" was built with one clip and "Cam D" with two, so a count of 1 shows that the grid
  // changed along with the pop-up.
  EXPECT_EQ(ctrl.mediaBrowserViewController()->getSelectedItems().size(), 1);
  // The day map of an unplugged camera is dropped, while the sheet stays open as long as another
  // camera is left.
  EXPECT_FALSE(ctrl.dayMapForCamera(b));
  EXPECT_TRUE(ctrl.window()->isVisible());

  camerafixtures::unplugCamera("sdp1");
  ASSERT_TRUE(waitFor([&] { return !ctrl.window()->isVisible(); }, kWaitMs));
  EXPECT_EQ(ctrl.returnCode(), MTVideoBrowserWindowController::kCancel);
  EXPECT_EQ(receiver.closed, 1);
  EXPECT_TRUE(receiver.loads.isEmpty());
}

TEST_F(MTVideoBrowserWindowControllerTest,
       WithoutCamerasTheSheetClosesAndLoadWithNothingTickedHandsNothing) {
  {
    // The block destroys this first controller before a camera is plugged in, so the second half
    // starts with a new one. With no camera to show, the sheet is already closed when
    // showCustomDialog() returns, and the delegate has been told.
    MTVideoBrowserWindowController ctrl;
    Receiver receiver;
    ctrl.setDelegate(&receiver);
    ctrl.showCustomDialog(&host);
    EXPECT_FALSE(ctrl.window()->isVisible());
    EXPECT_EQ(receiver.closed, 1);
  }
  const QString a = camerafixtures::newFolder("CAME");
  ASSERT_FALSE(camerafixtures::makeAvchdCamera(a, 1).isEmpty());
  ASSERT_TRUE(plugAndLoad("sdr1", a, "Cam E"));
  MTVideoBrowserWindowController ctrl;
  Receiver receiver;
  ctrl.setDelegate(&receiver);
  ctrl.showCustomDialog(&host);
  QTest::mouseClick(ctrl.checkBox(), Qt::LeftButton);
  ASSERT_TRUE(ctrl.mediaBrowserViewController()->getSelectedItems().isEmpty());
  QTest::mouseClick(ctrl.loadButton(), Qt::LeftButton);
  EXPECT_TRUE(receiver.loads.isEmpty());
  // The return code tells which button ended the sheet, not whether anything was handed over: it
  // is kLoad here although the delegate received no list.
  EXPECT_EQ(ctrl.returnCode(), MTVideoBrowserWindowController::kLoad);
}

TEST_F(MTVideoBrowserWindowControllerTest, PreviewOpensOverTheGridAndHandsBackWhenClosed) {
  const QString a = camerafixtures::newFolder("CAMF");
  ASSERT_FALSE(camerafixtures::makeAvchdCamera(a, 2).isEmpty());
  ASSERT_TRUE(plugAndLoad("sds1", a, "Cam F"));
  MTVideoBrowserWindowController ctrl;
  ctrl.showCustomDialog(&host);
  ASSERT_TRUE(waitFor([&] { return cellAt(ctrl, 0, 1) != nullptr; }, kWaitMs));

  // The sheet's own background shows around the grid; the cell shows a picture.
  const QImage shot = ctrl.window()->grab().toImage();
  // The mask drops the alpha byte, so just red, green and blue are compared.
  EXPECT_EQ(QColor(shot.pixel(6, 30)).rgb() & 0xffffff,
            MTVIdeoBrowserWindowContentView::fillColor().rgb() & 0xffffff);

  // A thumbnail that arrives for a shown video redraws its cell only.
  QWidget* other = cellAt(ctrl, 0, 0);
  const IM_MediaItemPtr second =
      ctrl.mediaBrowserViewController()->getDict()->first().at(1)->mediaItem();
  QImage red(160, 90, QImage::Format_RGB32);
  red.fill(Qt::red);
  second->setImage(red);
  // Called directly in place of a real thumbnail job. The image has to be set on the item first,
  // as the cell is expected to show it at once.
  ctrl.notifyUpdataThumbnail(ctrl.selectedItem(), second);
  ASSERT_TRUE(cellAt(ctrl, 0, 1));
  EXPECT_EQ(cellAt(ctrl, 0, 1)->image().pixel(10, 10), red.pixel(10, 10));
  // The same widget is still at (0, 0), so the neighbouring cell was neither replaced nor rebuilt.
  EXPECT_EQ(cellAt(ctrl, 0, 0), other);

  MTMediaBrowserItemView* cell = cellAt(ctrl, 0, 1);
  const IM_MediaItemPtr item =
      ctrl.mediaBrowserViewController()->getDict()->first().at(1)->mediaItem();
  cell->playButton()->click();
  ASSERT_TRUE(ctrl.isPreviewShown());
  MTPlayerViewController* player = ctrl.playerViewController();
  EXPECT_EQ(player->currentMediaItem(), item);
  // The player gets both videos of the camera and starts at the one whose play button was clicked.
  EXPECT_EQ(player->mediaItems().size(), 2);
  player->close();
  EXPECT_FALSE(ctrl.isPreviewShown());
  EXPECT_TRUE(ctrl.window()->isVisible());
}

}  // namespace

// Escape ends the sheet as its Cancel button does: nothing handed over, the
// delegate told once that the window closed.
TEST_F(MTVideoBrowserWindowControllerTest, EscapeIsCancel) {
  const QString a = camerafixtures::newFolder("CAMF");
  ASSERT_FALSE(camerafixtures::makeAvchdCamera(a, 1).isEmpty());
  ASSERT_TRUE(plugAndLoad("sds1", a, "Cam F"));
  // Each round builds its own controller and receiver, so closed starts from 0 again and a count
  // of 1 belongs to that round alone.
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    MTVideoBrowserWindowController ctrl;
    Receiver receiver;
    ctrl.setDelegate(&receiver);
    ctrl.showCustomDialog(&host);
    // The Escape key is sent to the native window handle, which has to be on screen before it can
    // take the event.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl.window()));
    // Something must be ticked here, or the empty list of loads at the end would prove nothing
    // about cancelling.
    ASSERT_FALSE(ctrl.mediaBrowserViewController()->getSelectedItems().isEmpty());
    if (escape)
      QTest::keyClick(ctrl.window()->windowHandle(), Qt::Key_Escape);
    else
      QTest::mouseClick(ctrl.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(ctrl.window()->isVisible());
    EXPECT_EQ(ctrl.returnCode(), MTVideoBrowserWindowController::kCancel);
    EXPECT_EQ(receiver.closed, 1);
    EXPECT_TRUE(receiver.loads.isEmpty());
  }
}
