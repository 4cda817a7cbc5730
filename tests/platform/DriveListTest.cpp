/*
 * Exercises DriveList as a parser of mount tables and label names, and as a front for two back
 * ends: SystemDriveBackend, pointed at a made-up directory tree and then left on the real system,
 * and FakeDriveBackend, whose discs are folders and image files. A back end is handed over with
 * setBackend, and the answers about drives, volumes and mount points then come from that one.
 * Tests that need files write them under testsupport::homeDir() first and query afterwards.
 */
#include "DriveList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using platform::DriveList;
using platform::FakeDriveBackend;
using platform::MountedVolume;
using platform::OpticalDrive;
using platform::SystemDriveBackend;

namespace {

// A file that starts like an ISO 9660 image with the given volume name.
QString writeIsoImage(const QString& path, const QByteArray& volumeName) {
  // ISO 9660 leaves sixteen sectors of 2048 bytes before the first volume descriptor, so 17
  // sectors are the fewest that hold one: it fills bytes 32768 to 34815.
  QByteArray data(17 * 2048, '\0');
  QByteArray pvd(2048, '\0');
  pvd[0] = 1;
  pvd.replace(1, 5, "CD001");
  pvd[6] = 1;
  // The name field is 32 bytes from offset 40, padded with spaces, so "MY_DVD" is followed by 26
  // of them. A name must fit in 32 bytes: leftJustified does not cut a longer one, and the
  // descriptor would grow.
  pvd.replace(40, 32, volumeName.leftJustified(32, ' '));
  data.replace(16 * 2048, 2048, pvd);
  testsupport::writeFile(path, data);
  return path;
}

}  // namespace

TEST(DriveList, ParsesMountInfoWithEscapesAndOptionalFields) {
  // The optional fields before the lone "-" number one, two, none and none in the first four
  // lines, so the file system type cannot be taken from a fixed column; the separator has to be
  // found.
  const QByteArray text =
      "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "40 27 11:0 / /media/user/My\\040Disc rw,nosuid shared:5 master:2 - udf /dev/sr0 ro,utf8\n"
      "41 27 0:45 /sub /mnt/tab\\011and\\134slash\\012nl rw - fuse.sshfs host:/x\\040y rw\n"
      "42 27 0:46 / /mnt/caf\\303\\251 rw - tmpfs tmpfs rw\n"
      "garbage line\n"
      "43 27 0:47 / /mnt/nosep rw shared:1 tmpfs tmpfs rw\n"
      "\n";
  const QList<MountedVolume> v = DriveList::parseMountInfo(text);
  // The last three lines add no entry: one has too few fields, one lacks the "-" separator and one
  // is empty.
  ASSERT_EQ(v.size(), 4);
  EXPECT_EQ(v[0].mountPoint, "/");
  EXPECT_EQ(v[0].devicePath, "/dev/vda");
  EXPECT_EQ(v[0].fileSystemType, "ext4");
  EXPECT_EQ(v[0].deviceNumber, "254:0");
  EXPECT_EQ(v[1].mountPoint, "/media/user/My Disc");
  EXPECT_EQ(v[1].devicePath, "/dev/sr0");
  EXPECT_EQ(v[1].fileSystemType, "udf");
  EXPECT_EQ(v[1].deviceNumber, "11:0");
  EXPECT_EQ(v[2].mountPoint, "/mnt/tab\tand\\slash\nnl");
  EXPECT_EQ(v[2].devicePath, "host:/x y");
  EXPECT_EQ(v[2].fileSystemType, "fuse.sshfs");
  // Octal 303 and 251 are the bytes C3 and A9, which form one character in UTF-8. The escapes must
  // become bytes before the text is decoded, or two characters would come out.
  EXPECT_EQ(v[3].mountPoint, QString::fromUtf8("/mnt/caf\xc3\xa9"));

  // A backslash that starts no octal escape stays as it is.
  EXPECT_EQ(DriveList::unescapeMountField("a\\09b\\"), "a\\09b\\");
  // Labels use hexadecimal escapes, unlike the octal ones of the mount table. An escape can stand
  // for a slash, which a link's file name could not hold itself.
  EXPECT_EQ(DriveList::decodeLabelName("My\\x20Disc\\x2fA"), "My Disc/A");
  EXPECT_EQ(DriveList::decodeLabelName("caf\\xc3\\xa9\\xZZ"), QString::fromUtf8("caf\xc3\xa9\\xZZ"));
}

TEST(DriveList, SystemBackendReadsSysfsMountInfoAndLabels) {
  const QString root = testsupport::homeDir() + "/drives";
  testsupport::writeFile(root + "/sys/block/sr0/device/vendor", "HL-DT-ST\n");
  testsupport::writeFile(root + "/sys/block/sr0/device/model", "DVDRAM GH24NSD1 \n");
  testsupport::writeFile(root + "/sys/block/sr10/device/model", "Second\n");
  // Text order would put sr10 before sr2; the expected order below goes by the number.
  testsupport::writeFile(root + "/sys/block/sr2/device/model", "Third\n");
  testsupport::writeFile(root + "/sys/block/sda/device/model", "Disk\n");
  testsupport::writeFile(root + "/dev/sr0", "");
  QDir().mkpath(root + "/by-label");
  // The volume's label comes from the name of the link that leads to its device, with \x20 decoded
  // to a space.
  ASSERT_TRUE(QFile::link(root + "/dev/sr0", root + "/by-label/My\\x20Movie"));
  const QString mountPoint = root + "/media/My Movie";
  testsupport::writeFile(root + "/mountinfo",
                         "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                         "40 27 11:0 / " + (root + "/media/My\\040Movie").toUtf8() +
                             " ro - udf " + (root + "/dev/sr0").toUtf8() + " ro\n");

  DriveList list;
  list.setBackend(std::make_shared<SystemDriveBackend>(root + "/sys", root + "/mountinfo", root + "/by-label"));
  const QList<OpticalDrive> drives = list.opticalDrives();
  ASSERT_EQ(drives.size(), 3);
  EXPECT_EQ(drives[0].name, "sr0");
  // The drive's path is made from its name and does not carry the test's root, while the volume
  // lookups below use the rooted path written in the mount table.
  EXPECT_EQ(drives[0].devicePath, "/dev/sr0");
  EXPECT_EQ(drives[0].vendor, "HL-DT-ST");
  EXPECT_EQ(drives[0].model, "DVDRAM GH24NSD1");
  EXPECT_EQ(drives[1].name, "sr2");
  EXPECT_EQ(drives[2].name, "sr10");

  const auto volume = list.volumeForDevice(root + "/dev/sr0");
  ASSERT_TRUE(volume.has_value());
  EXPECT_EQ(volume->mountPoint, mountPoint);
  EXPECT_EQ(volume->label, "My Movie");
  EXPECT_EQ(volume->fileSystemType, "udf");
  // Found through a link to the device as well.
  EXPECT_EQ(list.mountPointForDevice(root + "/by-label/My\\x20Movie"), mountPoint);
  EXPECT_TRUE(list.mountPointForDevice(root + "/dev/sr1").isEmpty());
  EXPECT_TRUE(list.mountPointForDevice("").isEmpty());

  list.setBackend(std::make_shared<SystemDriveBackend>(root + "/none", root + "/none", root + "/none"));
  EXPECT_TRUE(list.opticalDrives().isEmpty());
  EXPECT_TRUE(list.mountedVolumes().isEmpty());
}

TEST(DriveList, SystemVolumesMatchFindmnt) {
  DriveList list;  // the system back end
  const QList<MountedVolume> volumes = list.mountedVolumes();
  QSet<QString> ours;
  // A set on both sides makes the order of the tables and repeated mounts of one type at one place
  // irrelevant.
  for (const MountedVolume& v : volumes) ours.insert(v.mountPoint + "|" + v.fileSystemType);
  EXPECT_TRUE(ours.contains("/proc|proc"));

  QByteArray json;
  // GTEST_SKIP leaves the test here, so without findmnt the device check at the end does not run
  // either.
  if (testsupport::runProgram("findmnt", {"-J", "-l", "-o", "TARGET,FSTYPE"}, &json) != 0)
    GTEST_SKIP() << "findmnt is not available";
  QSet<QString> theirs;
  for (const QJsonValue& fs : QJsonDocument::fromJson(json).object().value("filesystems").toArray())
    theirs.insert(fs["target"].toString() + "|" + fs["fstype"].toString());
  EXPECT_EQ(ours, theirs);

  // The device of a mounted block file system leads back to its mount point.
  for (const MountedVolume& v : volumes) {
    // A root whose source is not an existing path under /dev, such as an overlay, passes by
    // without a check.
    if (v.mountPoint == "/" && v.devicePath.startsWith("/dev/") && QFile::exists(v.devicePath)) {
      EXPECT_EQ(list.mountPointForDevice(v.devicePath), "/");
    }
  }
}

TEST(DriveList, FakeDrivesHoldFoldersAndImagesAsDiscs) {
  const QString folder = testsupport::homeDir() + "/discs/HOLIDAY";
  testsupport::writeFile(folder + "/VIDEO_TS/VIDEO_TS.IFO", "x");
  const QString iso = writeIsoImage(testsupport::homeDir() + "/discs/movie.iso", "MY_DVD");
  const QString notIso = testsupport::homeDir() + "/discs/plain.iso";
  testsupport::writeFile(notIso, "not an image");

  auto fake = std::make_shared<FakeDriveBackend>();
  // Added in reverse, so that the sorted order expected below cannot come from the order of
  // insertion.
  fake->addDrive("fake1");
  fake->addDrive("fake0", "Vendor", "Model");
  DriveList list;
  list.setBackend(fake);

  const QList<OpticalDrive> drives = list.opticalDrives();
  ASSERT_EQ(drives.size(), 2);
  EXPECT_EQ(drives[0].name, "fake0");
  EXPECT_EQ(drives[0].devicePath, "/dev/fake0");
  EXPECT_EQ(drives[0].vendor, "Vendor");
  EXPECT_TRUE(list.mountedVolumes().isEmpty());  // no discs yet

  EXPECT_FALSE(fake->insertDisc("nodrive", folder));
  EXPECT_FALSE(fake->insertDisc("fake0", folder + "/missing"));
  ASSERT_TRUE(fake->insertDisc("fake0", folder));
  ASSERT_TRUE(fake->insertDisc("fake1", iso));

  auto v0 = list.volumeForDevice("/dev/fake0");
  ASSERT_TRUE(v0.has_value());
  EXPECT_EQ(v0->mountPoint, folder);
  EXPECT_EQ(v0->label, "HOLIDAY");
  auto v1 = list.volumeForDevice("/dev/fake1");
  ASSERT_TRUE(v1.has_value());
  // An image is not unpacked: the image file itself serves as the mount point.
  EXPECT_EQ(v1->mountPoint, iso);
  EXPECT_EQ(v1->label, "MY_DVD");
  EXPECT_EQ(v1->fileSystemType, "iso9660");

  // The drive still holds a disc, which the new one replaces. This file has no volume name, so the
  // label falls back to the file name without its extension.
  ASSERT_TRUE(fake->insertDisc("fake1", notIso));
  EXPECT_EQ(list.volumeForDevice("/dev/fake1")->label, "plain");

  // Ejecting takes away the volume but leaves the drive in the list.
  fake->ejectDisc("fake0");
  EXPECT_TRUE(list.mountPointForDevice("/dev/fake0").isEmpty());
  EXPECT_EQ(list.opticalDrives().size(), 2);

  EXPECT_EQ(DriveList::isoVolumeName(iso), "MY_DVD");
  EXPECT_TRUE(DriveList::isoVolumeName(notIso).isEmpty());
  EXPECT_TRUE(DriveList::isoVolumeName(folder).isEmpty());
}
