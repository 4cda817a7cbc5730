/*
 * Checks the disk and optical drive monitors against prepared surroundings instead of the
 * machine's real devices. The Linux monitors read a folder tree made to look like sysfs, with
 * mount tables and udev records as plain files; the test edits these and asks for a rescan. The
 * UDisks2 monitors listen on a private D-Bus to a helper process that publishes objects on
 * command. In both kinds of test a collector turns the monitor's signals into short text lines, so
 * that the order, the number and the content of the events can be compared. The watcher of the
 * mount table is tested on a real table, in a mount namespace of its own.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <map>

#include "DiskDescription.h"
#include "DriveList.h"
#include "LinuxDiskMonitor.h"
#include "LinuxOpticalMonitor.h"
#include "MountInfoWatcher.h"
#include "PrivateBus.h"
#include "TestSupport.h"
#include "UDisks2DiskMonitor.h"
#include "UDisks2OpticalMonitor.h"

using platform::DiskDescription;
using platform::OpticalDeviceInfo;
using platform::OpticalDeviceStatus;
using testsupport::waitFor;
using testsupport::writeFile;

namespace {

// Collects a disk monitor's events.
struct DiskEvents {
  // Must be built before the monitor's start(), or the events for the devices already there are
  // lost. The lambdas keep this object's address, so it must not be moved or copied while the
  // monitor emits.
  explicit DiskEvents(platform::DiskMonitor* m) {
    QObject::connect(m, &platform::DiskMonitor::diskAppeared, [this](const DiskDescription& d) {
      lines << "add " + d.bsdName;
      disks[d.bsdName] = d;
    });
    QObject::connect(m, &platform::DiskMonitor::diskDescriptionChanged,
                     [this](const DiskDescription& d, const QStringList& keys) {
                       // Gives for example "change sdb1 VolumePath"; several changed keys would be
                       // separated by commas.
                       lines << "change " + d.bsdName + " " + keys.join(",");
                       disks[d.bsdName] = d;
                     });
    QObject::connect(m, &platform::DiskMonitor::diskDisappeared, [this](const DiskDescription& d) {
      lines << "remove " + d.bsdName;
      disks.erase(d.bsdName);
    });
  }
  // The events in order of arrival; the tests compare this list whole or by its tail.
  QStringList lines;
  // The latest description of a disk by its name; an entry goes away when the disk disappears.
  // Reading a missing name with [] adds an empty description.
  std::map<QString, DiskDescription> disks;
};

// The same for an optical monitor, but with room for one device: info and status hold what was
// told last, whichever drive it came from.
struct OpticalEvents {
  explicit OpticalEvents(platform::OpticalDeviceMonitor* m) {
    using M = platform::OpticalDeviceMonitor;
    QObject::connect(m, &M::deviceAppeared, [this](const OpticalDeviceInfo& d) {
      lines << "add " + d.name;
      info = d;
    });
    QObject::connect(m, &M::deviceStatusChanged,
                     [this](const OpticalDeviceInfo&, const OpticalDeviceStatus& s) {
                       // The state's number is the index here, so the names must follow the order
                       // of the enum: None, InTransition, Present. Without a mount path the line
                       // ends in a space, as in "status none ".
                       static const char* names[] = {"none", "transition", "present"};
                       lines << QString("status %1 %2").arg(names[int(s.mediaState)], s.mountPath);
                       status = s;
                     });
    QObject::connect(m, &M::deviceDisappeared,
                     [this](const OpticalDeviceInfo& d) { lines << "remove " + d.name; });
  }
  QStringList lines;
  OpticalDeviceInfo info;
  OpticalDeviceStatus status;
};

// A block device in a sysfs-like tree: its folder under devices, the
// class/block link to it, and its attributes.
void addBlock(const QString& sys, const QString& deviceDir, const QString& name,
              const QString& number, bool partition) {
  // The folder's place in the tree matters as much as its files: a partition lies inside the
  // folder of its disk, as sdb/sdb1 does, and that nesting is what links the two.
  const QString dir = sys + "/devices/" + deviceDir;
  writeFile(dir + "/dev", number.toUtf8() + "\n");
  writeFile(dir + "/size", "2048\n");
  // The file's presence marks a partition; a whole disk has none.
  if (partition) writeFile(dir + "/partition", "1\n");
  QDir().mkpath(sys + "/class/block");
  // The link is what makes the device visible under class/block. Removing it later is enough to
  // play an unplugging, though the device's folder stays.
  QFile::link(dir, sys + "/class/block/" + name);
}

}  // namespace

TEST(LinuxDiskMonitor, WholeDiskAndUsbNamesComeFromSysfs) {
  const QString root = testsupport::homeDir() + "/linuxdisks";
  const QString sys = root + "/sys";
  // A USB stick: the USB device carries the names, the SCSI device vendor/model.
  const QString usb = "pci0000:00/0000:00:14.0/usb1/1-1";
  // These files lie several levels above the block device, so the monitor has to climb from sdb up
  // to the USB device to find the names.
  writeFile(sys + "/devices/" + usb + "/idVendor", "0781\n");
  writeFile(sys + "/devices/" + usb + "/manufacturer", "SanDisk\n");
  writeFile(sys + "/devices/" + usb + "/product", "Cruzer Blade\n");
  const QString scsi = usb + "/1-1:1.0/host6/target6:0:0/6:0:0:0";
  // The trailing space is there on purpose: the description below must hold "SanDisk" without it.
  writeFile(sys + "/devices/" + scsi + "/vendor", "SanDisk \n");
  writeFile(sys + "/devices/" + scsi + "/model", "Cruzer\n");
  addBlock(sys, scsi + "/block/sdb", "sdb", "8:16", false);
  QFile::link(sys + "/devices/" + scsi, sys + "/devices/" + scsi + "/block/sdb/device");
  addBlock(sys, scsi + "/block/sdb/sdb1", "sdb1", "8:17", true);
  // A second partition whose number has two digits: its disk must come out as sdb, not as sdb1.
  addBlock(sys, scsi + "/block/sdb/sdb10", "sdb10", "8:26", true);
  // An NVMe disk and an SD card: their names are not cut to find the parent.
  addBlock(sys, "pci0000:00/nvme/nvme0/nvme0n1", "nvme0n1", "259:0", false);
  addBlock(sys, "pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p1", "nvme0n1p1", "259:1", true);
  addBlock(sys, "platform/mmc/mmcblk0", "mmcblk0", "179:0", false);
  addBlock(sys, "platform/mmc/mmcblk0/mmcblk0p1", "mmcblk0p1", "179:1", true);
  addBlock(sys, "virtual/block/loop0", "loop0", "7:0", false);
  // Replaces the 2048 that addBlock() wrote. A loop device of size 0 has nothing attached, and
  // loop0 is missing from the expected events.
  writeFile(sys + "/devices/virtual/block/loop0/size", "0\n");

  QDir().mkpath(root + "/by-label");
  // The link's name carries the label with its space written as \x20, and its target ends in the
  // device name. No file of that name is made at the target, so the label has to come from the
  // link itself.
  QFile::link("../../sdb1", root + "/by-label/CAM\\x20ONE");
  // The table starts with the root file system alone, so no disk of the tree is mounted at first.
  writeFile(root + "/mountinfo", "27 1 254:0 / / rw - ext4 /dev/vda rw\n");

  platform::LinuxDiskMonitor monitor(sys, root + "/mountinfo", root + "/by-label", false);
  DiskEvents events(&monitor);
  ASSERT_TRUE(monitor.start());
  // The disks come sorted by name, with a disk ahead of its partitions, whatever the order in
  // which the tree was built.
  EXPECT_EQ(events.lines, (QStringList{"add mmcblk0", "add mmcblk0p1", "add nvme0n1",
                                       "add nvme0n1p1", "add sdb", "add sdb1", "add sdb10"}));
  // A whole disk names itself as its whole disk. Cutting trailing digits would turn nvme0n1 into
  // nvme0n and mmcblk0 into mmcblk.
  const std::map<QString, QString> parents = {{"sdb1", "sdb"},          {"sdb10", "sdb"},
                                              {"sdb", "sdb"},           {"nvme0n1p1", "nvme0n1"},
                                              {"mmcblk0p1", "mmcblk0"}, {"nvme0n1", "nvme0n1"}};
  for (const auto& [name, parent] : parents)
    EXPECT_EQ(events.disks[name].wholeDiskName, parent) << name.toStdString();
  const DiskDescription stick = events.disks["sdb1"];
  EXPECT_EQ(stick.usbVendorName, "SanDisk");
  EXPECT_EQ(stick.usbProductName, "Cruzer Blade");
  EXPECT_EQ(stick.deviceVendor, "SanDisk");
  EXPECT_EQ(stick.deviceModel, "Cruzer");
  EXPECT_EQ(stick.volumeName, "CAM ONE");
  EXPECT_EQ(stick.devicePath, "/dev/sdb1");
  EXPECT_TRUE(stick.volumePath.isEmpty());
  // The names of the USB device must not leak to a disk that has no such device above it.
  EXPECT_TRUE(events.disks["nvme0n1p1"].usbVendorName.isEmpty());

  // Mounted (found by its device number), then unplugged.
  writeFile(root + "/mountinfo",
            "27 1 254:0 / / rw - ext4 /dev/vda rw\n40 27 8:17 / /media/u/CAM\\040ONE rw - vfat "
            "/dev/sdb1 rw\n");
  monitor.rescan();
  // The mount entry carries 8:17, the number written for sdb1. Its path has the space as \040,
  // which must be decoded for the volume path.
  EXPECT_EQ(events.lines.last(), "change sdb1 VolumePath");
  EXPECT_EQ(events.disks["sdb1"].volumePath, "/media/u/CAM ONE");
  monitor.rescan();  // nothing changed, nothing told
  // Seven disks appeared and one changed, so 8 lines; a repeated event from the second rescan
  // would make it 9.
  EXPECT_EQ(events.lines.size(), 8);
  QFile::remove(sys + "/class/block/sdb1");
  monitor.rescan();
  EXPECT_EQ(events.lines.last(), "remove sdb1");
}

TEST(MountInfoWatcher, WakesWhenTheMountTableChanges) {
  // A process in a mount namespace of its own, whose table the test changes:
  // the machine's mounts stay untouched.
  QProcess holder;
  // The private propagation keeps mounts made in the namespace from spreading to the machine's
  // table.
  holder.start("unshare", {"--mount", "--propagation", "private", "sleep", "120"});
  if (!holder.waitForStarted(5000)) GTEST_SKIP() << "unshare is not available";
  const QString table = QString("/proc/%1/mountinfo").arg(holder.processId());
  // Until unshare has made the namespace, the table under /proc is still the one of the test's own
  // namespace. The program is replaced by sleep only after that, under the same process number, so
  // the new name shows that the namespace is ready. If unshare fails, the process ends and the
  // wait stops too.
  ASSERT_TRUE(waitFor([&] {
    return holder.state() != QProcess::Running ||
           QFile::symLinkTarget(QString("/proc/%1/exe").arg(holder.processId())).endsWith("sleep");
  }));
  if (holder.state() != QProcess::Running)
    GTEST_SKIP() << "no mount namespace: " << holder.readAllStandardError().toStdString();

  platform::MountInfoWatcher watcher(table);
  ASSERT_TRUE(watcher.isWatching());
  int changes = 0;
  QObject::connect(&watcher, &platform::MountInfoWatcher::mountTableChanged, [&] { ++changes; });
  // The folder must exist before the mount. It is shared with the namespace, since only the mount
  // table is separate, not the files.
  const QString point = testsupport::homeDir() + "/mnt point";
  QDir().mkpath(point);
  const QString pid = QString::number(holder.processId());
  // Mounting needs rights the test may lack, so a failure skips the test instead of failing it.
  // The holder has to be ended first, or it would sleep on while the QProcess is destroyed.
  if (testsupport::runProgram(
          "nsenter", {"-t", pid, "-m", "mount", "-t", "tmpfs", "razodevtest", point}) != 0) {
    holder.kill();
    holder.waitForFinished();
    GTEST_SKIP() << "cannot mount in the namespace";
  }
  // One mount may wake the watcher more than once, so the test asks for at least one signal and
  // not for an exact count.
  EXPECT_TRUE(waitFor([&] { return changes >= 1; }, 20000));
  EXPECT_TRUE(watcher.contents().contains("razodevtest"));
  // Taken after the mount was seen, so that only a later signal can satisfy the wait for the
  // unmount.
  const int before = changes;
  ASSERT_EQ(testsupport::runProgram("nsenter", {"-t", pid, "-m", "umount", point}), 0);
  EXPECT_TRUE(waitFor([&] { return changes > before; }, 20000));
  EXPECT_FALSE(watcher.contents().contains("razodevtest"));
  holder.kill();
  holder.waitForFinished();
}

TEST(LinuxOpticalMonitor, MediaStateFromTheDriveAndMountTable) {
  const QString root = testsupport::homeDir() + "/optical";
  writeFile(root + "/sys/block/sr0/device/vendor", "HL-DT-ST\n");
  writeFile(root + "/sys/block/sr0/device/model", "DVDRAM\n");
  writeFile(root + "/sys/block/sr0/dev", "11:0\n");
  // The record is named after the device number: "b" for a block device and the 11:0 from the dev
  // file. It holds a long and a short serial, and the short one, K1234, is expected.
  writeFile(root + "/udev/b11:0",
            "S:cdrom\nE:ID_SERIAL=HL-DT-ST_DVDRAM_K1234\nE:ID_SERIAL_SHORT=K1234\n");
  writeFile(root + "/mountinfo", "27 1 254:0 / / rw - ext4 /dev/vda rw\n");
  auto backend = std::make_shared<platform::SystemDriveBackend>(root + "/sys", root + "/mountinfo",
                                                                root + "/none", root + "/udev");
  platform::LinuxOpticalMonitor monitor(backend, false);
  auto state = OpticalDeviceStatus::MediaState::None;
  // Stands in for asking a real drive. The lambda reads state by reference, so the test changes
  // the drive's answer by assigning the variable before the next recheck().
  monitor.setMediaProbe([&](const QString& path) {
    EXPECT_EQ(path, "/dev/sr0");
    return state;
  });
  OpticalEvents events(&monitor);
  ASSERT_TRUE(monitor.start());
  // A drive is announced together with its status, even when it is empty.
  EXPECT_EQ(events.lines, (QStringList{"add sr0", "status none "}));
  EXPECT_EQ(events.info.serialNumber, "K1234");
  EXPECT_TRUE(events.info.internal);

  // Five rechecks follow, through transition, present, mounted, unchanged and empty. The second
  // one after the mount must tell nothing, so only four lines are added.
  state = OpticalDeviceStatus::MediaState::InTransition;
  monitor.recheck();
  state = OpticalDeviceStatus::MediaState::Present;
  monitor.recheck();
  writeFile(
      root + "/mountinfo",
      "27 1 254:0 / / rw - ext4 /dev/vda rw\n50 27 11:0 / /media/u/MOVIE ro - udf /dev/sr0 ro\n");
  monitor.recheck();
  monitor.recheck();
  state = OpticalDeviceStatus::MediaState::None;
  monitor.recheck();
  // The mount table still lists the disc at the last step, yet the line is "status none " without
  // a path: with no disc in the drive the mount entry does not count.
  EXPECT_EQ(events.lines,
            (QStringList{"add sr0", "status none ", "status transition ", "status present ",
                         "status present /media/u/MOVIE", "status none "}));
  QDir(root + "/sys/block/sr0").removeRecursively();
  monitor.recheck();
  EXPECT_EQ(events.lines.last(), "remove sr0");
}

namespace {

// The stand-in udisks2 service, driven by JSON lines.
class FakeUDisks2 {
 public:
  // The service prints "ready" once it can take commands. Any other line, an early exit or a
  // timeout makes this false, and errors() then holds what it wrote to standard error.
  bool start(const QString& address) {
    process_.start("/usr/bin/python3",
                   {testsupport::sourceDir() + "/tests/platform/fake_udisks2.py", address});
    if (!process_.waitForStarted(10000)) return false;
    return readLine() == "ready";
  }
  // Closing the input lets the service end by itself. After 5 seconds it is killed, and the last
  // wait makes sure the process is gone before QProcess is destroyed.
  ~FakeUDisks2() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished();
  }
  // One command is one line of JSON, and the next may go out only after its "ok". The answer says
  // that the service has carried it out, not that a monitor has heard of it, so the tests still
  // wait for the events.
  bool send(const QJsonObject& command) {
    process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n");
    return readLine() == "ok";
  }
  QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

 private:
  QString readLine() {
    // Also stops when the service has ended, so a crash costs no 20 seconds. A line that was
    // written before the end is still read; without one the result is empty and matches neither
    // "ready" nor "ok".
    if (!waitFor([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
                 20000))
      return QString();
    return QString::fromUtf8(process_.readLine()).trimmed();
  }
  QProcess process_;
};

// JSON cannot tell D-Bus types apart, so a value travels with its signature: "s" is a string, "b"
// a boolean, "o" an object path, "ay" bytes and "aay" a list of byte strings.
QJsonArray prop(const QString& sig, const QJsonValue& v) { return QJsonArray{sig, v}; }

const QString kBlockPath = "/org/freedesktop/UDisks2/block_devices/";
const QString kDrivePath = "/org/freedesktop/UDisks2/drives/";

// For a path that exists already this adds further interfaces to it, which the test uses when the
// disc in sr0 gets a file system.
QJsonObject add(const QString& path, const QJsonObject& interfaces) {
  return {{"op", "add"}, {"path", path}, {"interfaces", interfaces}};
}
QJsonObject set(const QString& path, const QString& iface, const QJsonObject& props) {
  return {{"op", "set"}, {"path", path}, {"interface", iface}, {"properties", props}};
}
QJsonObject removeIfaces(const QString& path, const QJsonArray& ifaces) {
  return {{"op", "remove"}, {"path", path}, {"interfaces", ifaces}};
}

// The properties of a block device. An empty drive becomes "/", because an object path on D-Bus
// cannot be empty.
QJsonObject block(const QString& name, const QString& drive, const QString& label = QString()) {
  return {{"Device", prop("ay", "/dev/" + name)},
          {"PreferredDevice", prop("ay", "/dev/" + name)},
          {"IdLabel", prop("s", label)},
          {"Drive", prop("o", drive.isEmpty() ? "/" : kDrivePath + drive)}};
}

}  // namespace

TEST(UDisks2Monitors, FollowTheServiceObjectsOnAPrivateBus) {
  // The imports are tried in a process of their own, so that a missing module skips the test and
  // does not show up as a failed start of the service.
  if (!QFile::exists("/usr/bin/python3") ||
      testsupport::runProgram("/usr/bin/python3", {"-c", "import dbus, gi"}) != 0)
    GTEST_SKIP() << "python3-dbus or python3-gi is missing";
  testsupport::PrivateBus bus;
  QString error;
  ASSERT_TRUE(bus.start(&error)) << error.toStdString();
  FakeUDisks2 service;
  ASSERT_TRUE(service.start(bus.address())) << service.errors().toStdString();

  const QString B = "org.freedesktop.UDisks2.Block";
  const QString D = "org.freedesktop.UDisks2.Drive";
  const QString F = "org.freedesktop.UDisks2.Filesystem";
  const QString P = "org.freedesktop.UDisks2.Partition";
  // A USB camcorder with one partition, not yet mounted; an internal DVD drive without a disc.
  ASSERT_TRUE(service.send(
      add(kDrivePath + "Sony_HDR", {{D, QJsonObject{{"Vendor", prop("s", "Sony")},
                                                    {"Model", prop("s", "HDR-CX")},
                                                    {"Serial", prop("s", "C123")},
                                                    {"ConnectionBus", prop("s", "usb")},
                                                    {"Removable", prop("b", true)},
                                                    {"MediaRemovable", prop("b", false)},
                                                    {"MediaAvailable", prop("b", true)},
                                                    {"Optical", prop("b", false)}}}})));
  // The objects are published before the monitors exist, so start() has to find them by asking for
  // what is there, not by signals.
  ASSERT_TRUE(service.send(add(kBlockPath + "sdb", {{B, block("sdb", "Sony_HDR")}})));
  // Table leads from the partition to its disk, which gives wholeDiskName "sdb". The file system
  // has no mount points yet, so the volume path starts empty.
  ASSERT_TRUE(service.send(
      add(kBlockPath + "sdb1", {{B, block("sdb1", "Sony_HDR", "CAM")},
                                {P, QJsonObject{{"Table", prop("o", kBlockPath + "sdb")}}},
                                {F, QJsonObject{{"MountPoints", prop("aay", QJsonArray{})}}}})));
  // Without a disc Optical is false, so the drive can be known as an optical one only by its
  // MediaCompatibility. The empty ConnectionBus goes with the expected internal flag.
  ASSERT_TRUE(service.send(add(
      kDrivePath + "DVD",
      {{D, QJsonObject{{"Vendor", prop("s", "HL-DT-ST")},
                       {"Model", prop("s", "DVDRAM")},
                       {"Serial", prop("s", "K1234")},
                       {"ConnectionBus", prop("s", "")},
                       {"MediaCompatibility", prop("as", QJsonArray{"optical_cd", "optical_dvd"})},
                       {"MediaAvailable", prop("b", false)},
                       {"Optical", prop("b", false)}}}})));
  ASSERT_TRUE(service.send(add(kBlockPath + "sr0", {{B, block("sr0", "DVD")}})));

  QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "udisks-test");
  ASSERT_TRUE(connection.isConnected());
  EXPECT_TRUE(platform::UDisks2Objects::serviceRuns(connection));
  {
    // Both monitors share one connection and live in an inner scope, so they are gone before the
    // connection is dropped.
    platform::UDisks2DiskMonitor disks(connection);
    platform::UDisks2OpticalMonitor optical(connection);
    DiskEvents d(&disks);
    OpticalEvents o(&optical);
    ASSERT_TRUE(disks.start());
    ASSERT_TRUE(optical.start());
    // The optical drive's block device counts as a disk as well, so sr0 shows up in both monitors.
    EXPECT_EQ(d.lines, (QStringList{"add sdb", "add sdb1", "add sr0"}));
    const DiskDescription cam = d.disks["sdb1"];
    EXPECT_EQ(cam.wholeDiskName, "sdb");
    EXPECT_EQ(cam.volumeName, "CAM");
    EXPECT_EQ(cam.usbVendorName, "Sony");
    EXPECT_EQ(cam.usbProductName, "HDR-CX");
    EXPECT_TRUE(cam.volumePath.isEmpty());
    EXPECT_EQ(o.lines, (QStringList{"add sr0", "status none "}));
    EXPECT_EQ(o.info.serialNumber, "K1234");
    EXPECT_TRUE(o.info.internal);

    // Mounted: a description change of the volume path.
    ASSERT_TRUE(service.send(
        set(kBlockPath + "sdb1", F, {{"MountPoints", prop("aay", QJsonArray{"/media/u/CAM"})}})));
    // Three disks were announced, so the fourth line is the mount. The count is awaited because
    // the change comes over the bus some time after send() has returned.
    ASSERT_TRUE(waitFor([&] { return d.lines.size() == 4; }));
    EXPECT_EQ(d.lines.last(), "change sdb1 VolumePath");
    EXPECT_EQ(d.disks["sdb1"].volumePath, "/media/u/CAM");

    // A disc: media available, then its file system mounted.
    ASSERT_TRUE(
        service.send(set(kDrivePath + "DVD", D,
                         {{"MediaAvailable", prop("b", true)}, {"Optical", prop("b", true)}})));
    // Waits for the disc alone before the mount is sent; otherwise the two changes could arrive
    // together and give a single event.
    ASSERT_TRUE(waitFor([&] { return o.lines.size() == 3; }));
    ASSERT_TRUE(service.send(
        add(kBlockPath + "sr0",
            {{F, QJsonObject{{"MountPoints", prop("aay", QJsonArray{"/media/u/MOVIE"})}}}})));
    ASSERT_TRUE(waitFor([&] { return o.lines.size() == 4; }));
    EXPECT_EQ(o.lines.mid(2), (QStringList{"status present ", "status present /media/u/MOVIE"}));
    // Ejected.
    ASSERT_TRUE(service.send(removeIfaces(kBlockPath + "sr0", {F})));
    ASSERT_TRUE(service.send(set(kDrivePath + "DVD", D, {{"MediaAvailable", prop("b", false)}})));
    // The unmount and the missing disc are two changes, and a line for the first may come in
    // between. Only the final state is awaited, not the number of lines.
    ASSERT_TRUE(waitFor([&] { return o.lines.last() == "status none "; }));

    // Unplugged.
    ASSERT_TRUE(service.send(removeIfaces(kBlockPath + "sdb1", {B, P, F})));
    ASSERT_TRUE(service.send(removeIfaces(kBlockPath + "sdb", {B})));
    // sdb was removed last, so once it is gone the removal of sdb1 has been told too.
    ASSERT_TRUE(waitFor([&] { return d.disks.count("sdb") == 0; }))
        << d.lines.join("|").toStdString();
    // The disc's block reported its mount and unmount meanwhile.
    EXPECT_EQ(d.lines.mid(4), (QStringList{"change sr0 VolumePath", "change sr0 VolumePath",
                                           "remove sdb1", "remove sdb"}));
  }
  // The connection stays registered under its name until this call, even after the variable is
  // gone.
  QDBusConnection::disconnectFromBus("udisks-test");
}
