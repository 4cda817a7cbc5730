/*
 * Runs the disc watcher on fake drives and checks what a disc coming or going leads to. The same
 * fake backend stands behind the drive list and the optical monitor; a test changes the drives,
 * then waits for the delegate calls that follow. One test follows the announcements and the posted
 * notification, the other puts the auto-load controller on top, with scripted answers in place of
 * a dialog. The watcher is shared by the process, so each test takes its delegates and the fakes
 * out again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include "AutoLoadDVDCtr.h"
#include "DriveList.h"
#include "FakeOpticalMonitor.h"
#include "MediaFixtures.h"
#include "NotificationCenter.h"
#include "TestSupport.h"
#include "UIDVDRomDetect.h"
#include "UIDVDRomDetectDelegate.h"

using platform::FakeDriveBackend;
using testsupport::waitFor;

namespace {

// Both kinds of event go into one list, so their order relative to each other can be checked too.
class Listener : public UIDVDRomDetectDelegate {
 public:
  void dvdRomDetectorDidDetectNewDVD(const QString& path) override { events << "new " + path; }
  void dvdRomDetectorDidDetectDVDQuit(const QString& path) override { events << "quit " + path; }
  QStringList events;
};

// `allow` is the owner's veto, which a test flips between offers. A load is noted as path and
// module number, for example "/discs/X 2".
class Owner : public AutoLoadDVDCtrDelegate {
 public:
  bool shouldLoadDvd(AutoLoadDVDPrompt*) override { return allow; }
  void dvdAutoLoadDVDCtrAutoLoadDVDpath(const QString& path, int module) override {
    loaded << QString("%1 %2").arg(path).arg(module);
  }
  void dvdAutoLoadDVDCtrDidDetectDVDQuit(const QVariant& object) override {
    quit << object.toString();
  }
  bool allow = true;
  QStringList loaded;
  QStringList quit;
};

class DVDRomDetectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives = std::make_shared<FakeDriveBackend>();
    platform::DriveList::share().setBackend(drives);
    // The factory captures a copy of the shared pointer rather than the fixture, so the backend
    // lives as long as the factory may need it.
    auto d = drives;
    platform::OpticalDeviceMonitor::setFactory(
        [d] { return std::make_unique<platform::FakeOpticalMonitor>(d); });
    // The restart has to come after the factory is set, because the watcher may still be running
    // with a monitor from before this test.
    detect().restartMonitor();
    detect().addDVDDelegate(&listener);
  }
  // The listener is a member of the fixture and the watcher outlives it, so it is detached before
  // the fixture is destroyed.
  void TearDown() override {
    detect().removeDvdDelegate(&listener);
    detect().setDelegate(nullptr);
    platform::OpticalDeviceMonitor::setFactory(nullptr);
    platform::DriveList::share().setBackend(nullptr);
  }
  static UIDVDRomDetect& detect() { return UIDVDRomDetect::defaultDVDRomDetect(); }

  std::shared_ptr<FakeDriveBackend> drives;
  Listener listener;
};

// A folder with VIDEO_TS/VIDEO_TS.IFO is enough to pass as a DVD; the file's content is a single
// letter. The folder's own name is what the load question shows.
QString discFolder(const QString& name) {
  const QString path = testsupport::homeDir() + "/discs/" + name;
  testsupport::writeFile(path + "/VIDEO_TS/VIDEO_TS.IFO", "x");
  return path;
}

}  // namespace

TEST_F(DVDRomDetectTest, InsertAnnouncesOnceEjectLeavesAndPostsDvdIsOut) {
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  const QString iso = testsupport::fixtureDvdIso();
  ASSERT_FALSE(iso.isEmpty());
  QStringList outPaths;
  // The notification is collected apart from the delegate calls, so the test can tell that an
  // eject triggers both.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, "dvdIsOut",
      [&](const platform::Notification& n) { outPaths << n.userInfo.value("DVDPath").toString(); });

  drives->addDrive("fake0", "Razodev", "Internal", true);
  drives->addDrive("fake1", "Razodev", "USB", false);
  ASSERT_TRUE(waitFor([&] { return detect().devices().size() == 2; }));
  ASSERT_TRUE(detect().mainDevice().has_value());
  EXPECT_EQ(detect().mainDevice()->name, "fake0");

  // A drive without a disc reporting "no media" announces nothing.
  drives->setBusy("fake1", true);
  drives->setBusy("fake1", false);
  drives->insertDisc("fake1", iso);
  // Each disc change is waited for before the next one is made, which is what fixes the order of
  // the list compared below.
  ASSERT_TRUE(waitFor([&] { return listener.events.size() == 1; }));
  drives->ejectDisc("fake1");
  ASSERT_TRUE(waitFor([&] { return listener.events.size() == 2; }));
  drives->insertDisc("fake0", dvd);
  ASSERT_TRUE(waitFor([&] { return listener.events.size() == 3; }));
  // A report from the empty drive would show up here as an extra line.
  EXPECT_EQ(listener.events, (QStringList{"new " + iso, "quit " + iso, "new " + dvd}));
  EXPECT_EQ(outPaths, QStringList{iso});

  // The same disc reported present again (the drive was busy a moment): no
  // second announcement.
  drives->setBusy("fake0", true);
  drives->setBusy("fake0", false);
  ASSERT_TRUE(waitFor([&] { return !drives->isBusy("fake0"); }));
  // An event that must not come cannot be waited for. Two rounds of event processing give a queued
  // announcement its chance before the count is checked.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(detect().getDVDList(), QStringList{dvd});
  EXPECT_EQ(listener.events.size(), 3);

  // The drive is unplugged with its disc: the leave is announced, the drive stays known.
  drives->removeDrive("fake0");
  ASSERT_TRUE(waitFor([&] { return listener.events.size() == 4; }));
  EXPECT_EQ(listener.events.last(), "quit " + dvd);
  EXPECT_TRUE(detect().getDVDList().isEmpty());
  EXPECT_EQ(detect().devices().size(), 2);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(DVDRomDetectTest, AutoLoadOffersTheOnlyDvdWithItsName) {
  drives->addDrive("fake0");
  drives->addDrive("fake1");
  const QString first = discFolder("HOLIDAY 2024");
  drives->insertDisc("fake0", first);
  ASSERT_TRUE(waitFor([&] { return detect().getDVDList().size() == 1; }));

  Owner owner;
  QStringList asked;
  auto ctr = std::make_unique<AutoLoadDVDCtr>();
  ctr->setDelegate(&owner);
  // The question is replaced by a function that records the text and answers at once; 1 accepts
  // the offer.
  ctr->setQuestion([&](const QString& message, const QRect&) {
    asked << message;
    return 1;
  });
  ctr->autoLoadDVD();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], "Do you want to load the following DVD?\r\n\r\nName: HOLIDAY 2024");
  // The trailing 2 is the module number passed to the owner, not the answer given to the question.
  EXPECT_EQ(owner.loaded, QStringList{first + " 2"});

  // The owner says no: not even asked.
  owner.allow = false;
  ctr->autoLoadDVD();
  // The count staying at one shows that the owner's consent is sought before the user is bothered.
  EXPECT_EQ(asked.size(), 1);
  owner.allow = true;

  // Cancel loads nothing.
  ctr->setQuestion([&](const QString& message, const QRect&) {
    asked << message;
    return 2;
  });
  ctr->autoLoadDVD();
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(owner.loaded.size(), 1);

  // Two DVDs: no offer.
  drives->insertDisc("fake1", discFolder("SECOND"));
  ASSERT_TRUE(waitFor([&] { return detect().getDVDList().size() == 2; }));
  ctr->autoLoadDVD();
  // Still two questions, both from the rounds before; with two discs present the controller does
  // not choose between them.
  EXPECT_EQ(asked.size(), 2);

  // A disc leaving reaches the owner.
  drives->ejectDisc("fake1");
  // The controller is still attached to the watcher and passes the leave on to its owner.
  ASSERT_TRUE(waitFor([&] { return owner.quit.size() == 1; }));
  EXPECT_TRUE(owner.quit[0].endsWith("/SECOND"));

  // A disc inserted later is offered only while the main window is free;
  // without a visible main window it is not.
  drives->insertDisc("fake1", discFolder("THIRD"));
  ASSERT_TRUE(waitFor([&] { return detect().getDVDList().size() == 2; }));
  EXPECT_EQ(asked.size(), 2);
  EXPECT_FALSE(AutoLoadDVDCtr::mainWindowIsFree(nullptr));
  QWidget window;
  window.show();
  EXPECT_TRUE(AutoLoadDVDCtr::mainWindowIsFree(&window));

  // The controller that goes detaches from the watcher.
  ctr.reset();
  // The watcher lives on after the controller, so a pointer left here would refer to a destroyed
  // object.
  EXPECT_EQ(detect().delegate(), nullptr);
}
