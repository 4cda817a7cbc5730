/*
 * Drives the disk listener, its camcorder filter and the video searches with fake disks and tiny
 * files under the test's home folder. A disk travels from the fake monitor to the listener, which
 * calls its delegates on a thread of its own; the filter is one of them and passes on camcorder
 * volumes only. The searches report to their delegates on the main thread instead. That is why the
 * recorders on the listener side use a mutex or atomics, while the search delegate gets by with
 * plain counters.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <thread>

#include "AVCHDDiskFilter.h"
#include "AVCHDFolder.h"
#include "AVCHDFolderDelegate.h"
#include "DeviceVideoSearch.h"
#include "DiskFilter.h"
#include "DiskItem.h"
#include "DiskItemDelegate.h"
#include "DiskListener.h"
#include "DiskListenerDelegate.h"
#include "FakeDisks.h"
#include "TestSupport.h"

using platform::DiskDescription;
using platform::FakeDisks;
using testsupport::waitFor;

namespace {

// Records the events it hears and the thread they came on.
class Recorder : public DiskListenerDelegate {
 public:
  // The thread pointer is kept only to be compared with the listener's thread.
  struct Event {
    QString what;
    QString name;
    QThread* thread;
  };
  void didAddDisk(const std::shared_ptr<DiskItem>& item) override { note("add", item); }
  void didRemoveDisk(const std::shared_ptr<DiskItem>& item) override { note("remove", item); }
  void didUpdateDisk(const std::shared_ptr<DiskItem>& item) override { note("update", item); }
  // Returns a copy made under the lock, so the caller can walk through it while the listener
  // thread goes on appending.
  QList<Event> events() const {
    QMutexLocker lock(&mutex_);
    return events_;
  }
  QStringList lines() const {
    QStringList out;
    // Goes through events() and takes no lock here: a QMutex is not recursive by default, so
    // locking it twice on one thread would hang.
    for (const Event& e : events()) out << e.what + " " + e.name;
    return out;
  }

 private:
  // Runs on whichever thread makes the delegate call, so currentThread() is the delivering thread.
  void note(const QString& what, const std::shared_ptr<DiskItem>& item) {
    QMutexLocker lock(&mutex_);
    events_.append({what, item->bsdName(), QThread::currentThread()});
  }
  mutable QMutex mutex_;
  QList<Event> events_;
};

// EXPECT is used because ASSERT returns without a value and so only works in void functions.
QString makeFile(const QString& path) {
  EXPECT_TRUE(testsupport::writeFile(path, "x"));
  return path;
}

// A camcorder volume: AVCHD clips and DCIM movies, plus things that are no videos.
QString makeCamcorder(const QString& root) {
  // Of everything laid out here, three files count as videos: the two clips, whatever the case of
  // their extension, and the MOV. The index, the picture, the file without an extension and the
  // folder named like a movie must all be left out.
  makeFile(root + "/AVCHD/BDMV/STREAM/00001.MTS");
  makeFile(root + "/AVCHD/BDMV/STREAM/00002.mts");
  makeFile(root + "/AVCHD/BDMV/INDEX.BDM");
  makeFile(root + "/DCIM/100CANON/MVI_0001.MOV");
  makeFile(root + "/DCIM/100CANON/IMG_0001.JPG");
  makeFile(root + "/DCIM/100CANON/README");
  QDir().mkpath(root + "/DCIM/folder.mp4");
  return root;
}

class DiskListenerTest : public ::testing::Test {
 protected:
  // Disks left from an earlier test would be announced as soon as a listener starts. The factory
  // has to be in place before that start as well.
  void SetUp() override {
    FakeDisks::share().removeAll();
    platform::DiskMonitor::setFactory(FakeDisks::fakeMonitorFactory());
  }
  void TearDown() override {
    platform::DiskMonitor::setFactory(nullptr);
    FakeDisks::share().removeAll();
  }
};

}  // namespace

TEST_F(DiskListenerTest, CamcorderFilterFollowsPlugMountAndUnplug) {
  const QString home = testsupport::homeDir();
  const QString cam = makeCamcorder(home + "/cam one");
  const QString stick = home + "/stick";
  makeFile(stick + "/notes.txt");
  const QString privateCam = home + "/private";
  // There are folders but no clips: the filter judges a volume by its folder layout, not by the
  // videos in it.
  QDir().mkpath(privateCam + "/PRIVATE/AVCHD/BDMV");

  // One disk is there before the listener starts.
  FakeDisks::share().addDisk(FakeDisks::volumeDisk("sdb1", cam, "Canon", "HF100"));

  DiskListener listener;
  Recorder all;
  Recorder cams;
  listener.addDelegate(&all);
  listener.addDelegate(&all);  // no object twice
  // Creating the filter also registers it with the listener, so the two delegates counted below
  // are `all`, once, and the filter. The two failed attempts must not add any.
  auto filter = AVCHDDiskFilter::initWithDiskListener(&listener, &cams);
  ASSERT_TRUE(filter);
  EXPECT_FALSE(AVCHDDiskFilter::initWithDiskListener(&listener, nullptr));
  EXPECT_FALSE(AVCHDDiskFilter::initWithDiskListener(nullptr, &cams));
  ASSERT_EQ(listener.delegates().size(), 2u);

  listener.startListener();
  // A second start that did anything could announce sdb1 again, which the single-line lists below
  // would show.
  listener.startListener();  // does nothing
  ASSERT_TRUE(listener.isStarted());
  ASSERT_TRUE(waitFor([&] { return cams.events().size() == 1; }));
  EXPECT_EQ(cams.lines(), QStringList{"add sdb1"});
  EXPECT_EQ(all.lines(), QStringList{"add sdb1"});
  // The filter passes the disk on directly, on the listener's thread, without a switch to the main
  // thread.
  EXPECT_EQ(cams.events()[0].thread, listener.listenThread());

  // A stick without camcorder folders reaches the listener, not the filter.
  FakeDisks::share().addDisk(FakeDisks::volumeDisk("sdc1", stick));
  // A card whose volume is not mounted yet.
  DiskDescription card = FakeDisks::volumeDisk("mmcblk0p1", QString());
  FakeDisks::share().addDisk(card);
  ASSERT_TRUE(waitFor([&] { return all.events().size() == 3; }));
  EXPECT_EQ(cams.lines(), QStringList{"add sdb1"});

  // Only its label changes: ignored.
  card.volumeName = "CARD";
  // This change leaves no line at all: of the two updates sent here, only the one that brings the
  // mount path appears in the list below.
  FakeDisks::share().updateDisk(card);
  // Mounted: now it is a camcorder (PRIVATE/AVCHD/BDMV) and is added.
  card.volumePath = privateCam;
  FakeDisks::share().updateDisk(card);
  ASSERT_TRUE(waitFor([&] { return cams.events().size() == 2; }));
  EXPECT_EQ(cams.lines(), (QStringList{"add sdb1", "add mmcblk0p1"}));
  EXPECT_EQ(all.lines(),
            (QStringList{"add sdb1", "add sdc1", "add mmcblk0p1", "update mmcblk0p1"}));
  EXPECT_EQ(filter->filteredItems().size(), 2);

  // Unmounted: no longer valid, so removed from the filter.
  card.volumePath.clear();
  // The disk is still plugged in, so the listener reports an update where the filter, which no
  // longer accepts the volume, reports a removal.
  FakeDisks::share().updateDisk(card);
  FakeDisks::share().removeDisk("sdb1");
  FakeDisks::share().removeDisk("sdc1");
  // Four events so far plus one update and two removals make seven. The filter adds only two,
  // because it never let sdc1 through.
  ASSERT_TRUE(waitFor([&] { return all.events().size() == 7; }));
  ASSERT_TRUE(waitFor([&] { return cams.events().size() == 4; }));
  EXPECT_EQ(cams.lines(),
            (QStringList{"add sdb1", "add mmcblk0p1", "remove mmcblk0p1", "remove sdb1"}));
  EXPECT_TRUE(filter->filteredItems().isEmpty());
  for (const Recorder::Event& e : all.events()) EXPECT_EQ(e.thread, listener.listenThread());
  // Losing its volume does not take the card off the listener's list; only a removal would.
  EXPECT_EQ(listener.diskItems().size(), 1);  // the card

  // A filter that goes leaves the listener's delegates.
  filter.reset();
  EXPECT_EQ(listener.delegates().size(), 1u);
  listener.stopListener();
  listener.stopListener();
  EXPECT_FALSE(listener.isStarted());
}

TEST_F(DiskListenerTest, ChangeBeforeAppearanceAddsAndNamesDecideIdentity) {
  DiskListener listener;
  Recorder all;
  listener.addDelegate(&all);
  listener.startListener();
  const QString cam = makeCamcorder(testsupport::homeDir() + "/c");
  // The listener has never seen this disk, so the change is treated as its appearance and reported
  // as "add" rather than "update".
  FakeDisks::share().updateDisk(FakeDisks::volumeDisk("sdd1", cam));
  ASSERT_TRUE(waitFor([&] { return all.events().size() == 1; }));
  EXPECT_EQ(all.lines(), QStringList{"add sdd1"});

  // Disks without a name never become items.
  listener.diskAdded(DiskDescription{});
  EXPECT_EQ(listener.diskItems().size(), 1);

  const auto a = DiskItem::diskWithDiskRef(FakeDisks::volumeDisk("disk1", cam));
  const auto b = DiskItem::diskWithDiskRef(FakeDisks::volumeDisk("disk10s1", cam));
  // Same device name as the first item but no volume: the two are equal, because only the name
  // decides. "disk10s1" merely begins with "disk1" and is a different disk.
  const auto a2 = DiskItem::diskWithDiskRef(FakeDisks::volumeDisk("disk1", QString()));
  ASSERT_TRUE(a && b && a2);
  EXPECT_FALSE(DiskItem::diskWithDiskRef(DiskDescription{}));
  EXPECT_TRUE(a->isEqual(*a2));
  EXPECT_FALSE(a->isEqual(*b));
  EXPECT_TRUE(a->description().endsWith(" disk1>"));
  // The serial number is the mount path, so an item without a volume has an empty one.
  EXPECT_EQ(a->serialNumber(), cam);
  EXPECT_TRUE(a2->serialNumber().isEmpty());
  EXPECT_TRUE(a2->volumeURL().isEmpty());
  listener.removeDelegate(&all);
  listener.stopListener();
}

TEST(DiskItem, NamesComeFromUsbThenFromTheDevice) {
  DiskDescription d = FakeDisks::volumeDisk("sdb1", "/x");
  // With the USB names cleared, the item has to fall back on the vendor and model of the device.
  d.usbVendorName.clear();
  d.usbProductName.clear();
  d.deviceVendor = "ATA";
  d.deviceModel = "Disk";
  auto item = DiskItem::diskWithDiskRef(d);
  EXPECT_EQ(item->vendorName(), "ATA");
  EXPECT_EQ(item->productName(), "Disk");
  d.usbVendorName = "Sony";
  d.usbProductName = "HDR-CX";
  // The item exists already, so new names take two steps: hand over the description, then have the
  // device info worked out from it. The USB names now win over the device's own, which are still
  // set.
  item->setDiskDescription(d);
  item->updateDeviceInfo();
  EXPECT_EQ(item->vendorName(), "Sony");
  EXPECT_EQ(item->productName(), "HDR-CX");
}

namespace {
// Serves both kinds of search and checks on each call that it arrives on the main thread. The
// folder pointer is only compared, never followed.
class SearchDelegate : public DiskItemDelegate, public AVCHDFolderDelegate {
 public:
  void requestLoadDiveceVideo(const std::shared_ptr<DiskItem>& item) override {
    EXPECT_TRUE(QThread::currentThread() == qApp->thread());
    diskCalls++;
    lastItem = item;
  }
  void searchLoadDiveceVideo(AVCHDFolder* folder) override {
    EXPECT_TRUE(QThread::currentThread() == qApp->thread());
    folderCalls++;
    lastFolder = folder;
  }
  int diskCalls = 0;
  int folderCalls = 0;
  std::shared_ptr<DiskItem> lastItem;
  AVCHDFolder* lastFolder = nullptr;
};
}  // namespace

TEST(DiskItem, VolumeSearchListsAvchdThenDcimOnce) {
  const QString cam = makeCamcorder(testsupport::homeDir() + "/vol");
  // A link loop inside a camcorder folder does not stop the search.
  ASSERT_TRUE(QFile::link(cam + "/AVCHD", cam + "/AVCHD/BDMV/loop"));
  auto item = DiskItem::diskWithDiskRef(FakeDisks::volumeDisk("sdb1", cam));
  SearchDelegate delegate;
  item->searchDiskVideoforDelegate(&delegate);
  // The list is complete when the search call returns; only the delegate call comes later, through
  // the event loop.
  const QStringList videos = item->videoPathArr();
  ASSERT_EQ(videos.size(), 3) << videos.join("\n").toStdString();
  // The order of the two clips within STREAM is left open, so only their common beginning is
  // checked. That AVCHD comes before DCIM is fixed.
  EXPECT_TRUE(videos[0].startsWith(cam + "/AVCHD/BDMV/STREAM/0000"));
  EXPECT_TRUE(videos[1].startsWith(cam + "/AVCHD/BDMV/STREAM/0000"));
  EXPECT_EQ(videos[2], cam + "/DCIM/100CANON/MVI_0001.MOV");
  ASSERT_TRUE(waitFor([&] { return delegate.diskCalls == 1; }));
  EXPECT_EQ(delegate.lastItem, item);

  // A delegate that detaches before the hand-over is not called.
  SearchDelegate gone;
  item->searchDiskVideoforDelegate(&gone);
  // The hand-over is still queued at this point, so the delegate can be withdrawn before the event
  // loop gets to it.
  item->setDelegate(nullptr);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(gone.diskCalls, 0);

  // No camcorder folders: nothing found, no call.
  const QString plain = testsupport::homeDir() + "/plain";
  // A movie at the top of the volume does not count, as only the camcorder folders are searched.
  makeFile(plain + "/movie.mp4");
  auto stick =
      DiskItem::diskWithDiskRef(FakeDisks::volumeDisk("sdc1", plain, "Kingston", "DataTraveler"));
  SearchDelegate none;
  stick->searchDiskVideoforDelegate(&none);
  EXPECT_TRUE(stick->videoPathArr().isEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(none.diskCalls, 0);
}

// A root inside another one would have its videos listed twice, so only the outermost folders may
// remain.
TEST(DeviceVideoSearch, RootsAreNeitherRepeatedNorNested) {
  const QString h = testsupport::homeDir();
  QDir().mkpath(h + "/a/b/c");
  QDir().mkpath(h + "/x");
  ASSERT_TRUE(QFile::link(h + "/a", h + "/alink"));
  struct Case {
    QStringList in;
    QStringList out;
  };
  // In the third case /a arrives last, contains /a/b and takes its place at the front, giving /a,
  // /x. In the fifth, alink/b is really /a/b, so links have to be resolved before paths are
  // compared.
  const QList<Case> cases = {
      {{h + "/a", h + "/a"}, {h + "/a"}},
      {{h + "/a", h + "/a/b"}, {h + "/a"}},
      {{h + "/a/b", h + "/x", h + "/a"}, {h + "/a", h + "/x"}},
      {{h + "/a/b", h + "/a/b/c", h + "/a"}, {h + "/a"}},
      {{h + "/a", h + "/alink/b"}, {h + "/a"}},
      {{h + "/ab", h + "/a"}, {h + "/ab", h + "/a"}},  // a name prefix is no nesting
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeviceVideoSearch::withoutNestedRoots(c.in), c.out) << c.in.join(",").toStdString();

  // The extension must be passed in lower case, since "MTS" is refused. The pieces "m" and "mt"
  // show that the whole extension has to match, not just its beginning.
  for (const auto& [ext, video] : std::vector<std::pair<QString, bool>>{{"mts", true},
                                                                        {"dv-avi", true},
                                                                        {"mp4", true},
                                                                        {"", false},
                                                                        {"m", false},
                                                                        {"mt", false},
                                                                        {"MTS", false}})
    EXPECT_EQ(DeviceVideoSearch::isVideoExtension(ext), video) << ext.toStdString();
}

TEST(AVCHDFolder, FolderSearchFindsEachVideoOnceOnTheMainThread) {
  const QString h = testsupport::homeDir();
  // The path holds both "AVCHD" and "DCIM": it is a root twice, and its own
  // DCIM folder lies inside it.
  const QString folder = h + "/AVCHD_DCIM copy";
  makeFile(folder + "/BDMV/STREAM/00001.MTS");
  makeFile(folder + "/DCIM/MOV_1.mp4");
  AVCHDFolder f(folder);
  EXPECT_EQ(f.folderName(), "AVCHD_DCIM copy");
  EXPECT_EQ(f.serialNumber(), folder);
  SearchDelegate delegate;
  f.searchAVCHDVideoforDelegate(&delegate);
  // This search runs in the background, so unlike the volume search its list is read only after
  // the delegate has been called.
  ASSERT_TRUE(waitFor([&] { return delegate.folderCalls == 1; }));
  EXPECT_EQ(delegate.lastFolder, &f);
  QStringList videos = f.videoPathArr();
  videos.sort();
  EXPECT_EQ(videos, (QStringList{folder + "/BDMV/STREAM/00001.MTS", folder + "/DCIM/MOV_1.mp4"}));

  // "avchd" in lower case is no match: the sub-folders are searched instead.
  const QString lower = h + "/my avchd";
  makeFile(lower + "/PRIVATE/AVCHD/BDMV/STREAM/1.MTS");
  // A video beside the camcorder folders, which must not appear in the result.
  makeFile(lower + "/stray.mp4");
  AVCHDFolder g(lower);
  SearchDelegate d2;
  g.searchAVCHDVideoforDelegate(&d2);
  ASSERT_TRUE(waitFor([&] { return d2.folderCalls == 1; }));
  EXPECT_EQ(g.videoPathArr(), QStringList{lower + "/PRIVATE/AVCHD/BDMV/STREAM/1.MTS"});

  // Nothing found: no call. A folder destroyed mid-search is not called.
  AVCHDFolder empty(h + "/nothing");
  SearchDelegate d3;
  empty.searchAVCHDVideoforDelegate(&d3);
  // With nothing found there is no call to wait for, so the end of the search itself is awaited.
  ASSERT_TRUE(waitFor([&] { return !empty.isSearching(); }));
  EXPECT_EQ(d3.folderCalls, 0);
  SearchDelegate d4;
  {
    // The folder is destroyed at the end of this block, possibly in the middle of its search,
    // while the delegate lives on to show whether a call still came.
    AVCHDFolder shortLived(folder);
    shortLived.searchAVCHDVideoforDelegate(&d4);
  }
  // Waiting for the pool first means that whatever the search still posts is already queued when
  // the events are processed, so a late call would be counted.
  QThreadPool::globalInstance()->waitForDone(20000);
  QCoreApplication::processEvents();
  EXPECT_EQ(d4.folderCalls, 0);
}

namespace {
// Holds the listener thread inside didAddDisk until released.
class Blocking : public DiskListenerDelegate {
 public:
  // `entered` tells the test that a delivery is under way, and `finished` is set only after the
  // release, as the last step. Both are atomic because the test reads them from another thread.
  void didAddDisk(const std::shared_ptr<DiskItem>&) override {
    ++calls;
    entered = true;
    while (!release) QThread::msleep(2);
    finished = true;
  }
  std::atomic<int> calls{0};
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
};
}  // namespace

TEST_F(DiskListenerTest, RemovedDelegateIsNotCalledAgainOnceRemoveReturns) {
  DiskListener listener;
  auto blocking = std::make_unique<Blocking>();
  listener.addDelegate(blocking.get());
  listener.startListener();
  FakeDisks::share().addDisk(FakeDisks::volumeDisk("sde1", testsupport::homeDir()));
  // The removal must fall into a running delivery, so the test goes on only once the listener
  // thread is inside the call.
  ASSERT_TRUE(waitFor([&] { return blocking->entered.load(); }));

  // The release has to come from a third thread: this one is about to block in removeDelegate, and
  // the listener thread is held in the callback.
  std::thread releaser([&] {
    QThread::msleep(100);
    blocking->release = true;
  });
  // Waits for the delivery in progress on the listener thread.
  listener.removeDelegate(blocking.get());
  // Had the removal returned at once, the callback would still be held by the releaser's 100 ms
  // pause and this would be false.
  EXPECT_TRUE(blocking->finished);
  releaser.join();

  Recorder after;
  listener.addDelegate(&after);
  FakeDisks::share().addDisk(FakeDisks::volumeDisk("sdf1", testsupport::homeDir()));
  ASSERT_TRUE(waitFor([&] { return after.events().size() == 1; }));
  // The second disk reached the new delegate, so it was delivered, and the removed one still
  // counts only its first call.
  EXPECT_EQ(blocking->calls, 1);
  blocking.reset();  // safe: no longer known to the listener
  listener.stopListener();
}
