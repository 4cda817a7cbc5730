/*
 * Checks the static helpers of MediaDVDCommon: sizes of DVD folders, rectangle conversion, telling
 * discs from folders and images, facts about drives, and where tools are found. The helpers take
 * no drive object; they see the fake drives that a FakeDrives object holds, by index in the order
 * in which they were added. The tests of sources and drives therefore set up their drives first
 * and then compare whole tables of expected answers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "BurnhollowTestSupport.h"
#include "MediaDVDCommon.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

using burnhollowtest::FakeDrives;

namespace {

// A file of that many bytes that takes no room (sparse).
void sparseFile(const QString& path, qint64 size) {
  // QFile::open does not create missing folders, so the file's folder has to exist first.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Growing the file by resize writes no data, which lets the test below have 9000 MB of files on
  // a small disk.
  ASSERT_TRUE(f.resize(size));
}

}  // namespace

TEST(MediaDVDCommon, DiscSize) {
  const QString home = testsupport::homeDir();
  const qint64 mb = 1048576;
  // VIDEO_TS beneath the path, capped at 7885 MB.
  for (int i = 0; i < 9; ++i)
    sparseFile(home + QStringLiteral("/big/VIDEO_TS/VTS_01_%1.VOB").arg(i + 1), 1000 * mb);
  // Nine files of 1000 MB come to 9000 MB, so this result can only be the cap.
  EXPECT_FLOAT_EQ(MediaDVDCommon::getDiscSize(home + QStringLiteral("/big")), 7885.0f);
  // A path holding VIDEO_TS.IFO is summed itself, without its subfolders'
  // content; the path beside it sums its VIDEO_TS.
  sparseFile(home + QStringLiteral("/small/VIDEO_TS/VIDEO_TS.IFO"), 10 * mb);
  // 10 MB and 20 MB make the 30 expected below; if the 500 MB file in the subfolder were counted,
  // the result would be over 530.
  sparseFile(home + QStringLiteral("/small/VIDEO_TS/VTS_01_1.VOB"), 20 * mb);
  sparseFile(home + QStringLiteral("/small/VIDEO_TS/deeper/x.VOB"), 500 * mb);
  const float small = MediaDVDCommon::getDiscSize(home + QStringLiteral("/small"));
  // Both spellings must sum the same folder, so the values are compared exactly, not within a
  // tolerance.
  EXPECT_EQ(small, MediaDVDCommon::getDiscSize(home + QStringLiteral("/small/VIDEO_TS")));
  EXPECT_GE(small, 30.0f);  // the two files and the folders' own entries
  EXPECT_LT(small, 30.1f);
  EXPECT_EQ(MediaDVDCommon::getDiscSize(home + QStringLiteral("/missing")), 0.0f);
}

TEST(MediaDVDCommon, RectangleFromBottomLeftToTopLeft) {
  struct Case {
    QRectF rect;
    int height;
    tagRECT expected;
  };
  // The input's y counts up from the bottom, the result's down from the top: top = height - y - h
  // and bottom = height - y, so the first row gives 480 - 20 - 50 = 410 and 460. Fractions are
  // dropped only after the sums: in the last row 100 - 10.5 - 4.25 = 85.25 gives 85, while cutting
  // the inputs first would give 86.
  const Case cases[] = {
      {QRectF(10.7, 20, 100, 50), 480, {10, 410, 110, 460}},
      {QRectF(0, 0, 720, 480), 480, {0, 0, 720, 480}},
      {QRectF(-3.9, 10.5, 2.5, 4.25), 100, {-3, 85, -1, 89}},  // toward zero
  };
  for (const Case& c : cases) {
    const tagRECT r = MediaDVDCommon::nsRectToRECT(c.rect, c.height);
    EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
              std::tie(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom));
  }
  const QImage empty = MediaDVDCommon::createEmptyImg(QSize(64, 48));
  EXPECT_EQ(empty.size(), QSize(64, 48));
  // An alpha of 0 means the new image is fully transparent and not filled with a colour.
  EXPECT_EQ(qAlpha(empty.pixel(10, 10)), 0);
}

// A disc is a path that is a drive's mount point (by the same folder or
// file, however written); other paths are folders or, ending in ".iso" in
// any case and not being a folder, images.
TEST(MediaDVDCommon, SourceKinds) {
  FakeDrives fake;
  const QString dvd = testsupport::fixtureDvdFolder();
  const QString iso = testsupport::fixtureDvdIso();
  ASSERT_FALSE(dvd.isEmpty());
  ASSERT_FALSE(iso.isEmpty());
  fake.drives->addDrive(QStringLiteral("fake0"));
  fake.drives->addDrive(QStringLiteral("fake1"));
  fake.drives->addDrive(QStringLiteral("fake2"));
  // The originals become mounted discs here, one a folder and one an image; the copies made below
  // have the same content but are no drive's mount point, so they must count as plain images.
  ASSERT_TRUE(fake.drives->insertDisc(QStringLiteral("fake1"), dvd));
  ASSERT_TRUE(fake.drives->insertDisc(QStringLiteral("fake2"), iso));
  const QString home = testsupport::homeDir();
  ASSERT_TRUE(QFile::link(dvd, home + QStringLiteral("/link to disc")));
  const QString isoCopy = home + QStringLiteral("/copy.iso");
  ASSERT_TRUE(QFile::copy(iso, isoCopy));
  ASSERT_TRUE(QFile::copy(iso, home + QStringLiteral("/COPY.ISO")));
  ASSERT_TRUE(QFile::copy(iso, home + QStringLiteral("/Copy.Iso")));
  // A folder whose name ends like an image's: being a folder must win over the ending.
  ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Folder.iso/VIDEO_TS")));
  struct Case {
    QString path;
    int kind;
    int index;
  };
  // The index starts as 7, a value no drive here has, to show who writes it: an empty path leaves
  // it alone, a disc sets its drive's index, and a folder or image sets 0. An index of 0 therefore
  // means the first drive only if the kind is a disc.
  const Case cases[] = {
      {QString(), MediaDVDCommon::kSourceNone, 7},
      {dvd, MediaDVDCommon::kSourceDisc, 1},
      {dvd + QStringLiteral("/"), MediaDVDCommon::kSourceDisc, 1},
      {home + QStringLiteral("/link to disc"), MediaDVDCommon::kSourceDisc, 1},
      {iso, MediaDVDCommon::kSourceDisc, 2},
      {isoCopy, MediaDVDCommon::kSourceISO, 0},
      {home + QStringLiteral("/COPY.ISO"), MediaDVDCommon::kSourceISO, 0},
      {home + QStringLiteral("/Copy.Iso"), MediaDVDCommon::kSourceISO, 0},
      {home + QStringLiteral("/Folder.iso"), MediaDVDCommon::kSourceFolder, 0},
      {home, MediaDVDCommon::kSourceFolder, 0},
  };
  for (const Case& c : cases) {
    int index = 7;
    EXPECT_EQ(MediaDVDCommon::digMediaTypeWithSourcePath(c.path, &index), c.kind)
        << c.path.toStdString();
    EXPECT_EQ(index, c.index) << c.path.toStdString();
  }
}

// Drives, their discs and their free room as the drive layer sees them.
TEST(MediaDVDCommon, DriveFacts) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"), QStringLiteral("Razodev"),
                        QStringLiteral("Writer A"));
  fake.drives->addDrive(QStringLiteral("fake1"), QStringLiteral("Razodev"),
                        QStringLiteral("Writer B"));
  // Added without names, this drive gets the default ones, seen below as "Razodev Virtual Drive".
  fake.drives->addDrive(QStringLiteral("fake2"));
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_TRUE(fake.drives->insertBlankDisc(
      QStringLiteral("fake0"), testsupport::homeDir() + QStringLiteral("/blank.iso"), 2293760));
  ASSERT_TRUE(fake.drives->insertDisc(QStringLiteral("fake1"), dvd));
  EXPECT_EQ(MediaDVDCommon::drDeviceNames(),
            (QStringList{"Razodev Writer A", "Razodev Writer B", "Razodev Virtual Drive"}));
  // Only the blank disc has free room, and only the written one has a path. Index 3 is just past
  // the last drive and -1 is below the first; both must answer like an empty drive.
  const std::tuple<int, int, double, QString> cases[] = {
      {0, MediaDVDCommon::kDiskStateBlank, 2293760.0 * 2048, QString()},  // not mounted
      {1, MediaDVDCommon::kDiskStateNotBlank, 0, QFileInfo(dvd).absoluteFilePath()},
      {2, MediaDVDCommon::kDiskStateNone, 0, QString()},
      {3, MediaDVDCommon::kDiskStateNone, 0, QString()},
      {-1, MediaDVDCommon::kDiskStateNone, 0, QString()},
  };
  for (const auto& [index, state, free, mount] : cases) {
    EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(index), state) << index;
    EXPECT_EQ(MediaDVDCommon::getFreeSpaceOfDevice(index), free) << index;
    EXPECT_EQ(MediaDVDCommon::getDVDPath(index), mount) << index;
  }
  // 2293760 blocks of 2048 bytes are 4697620480 bytes; divided by 1024 three times that is 4.375,
  // so this size is in GiB while the one above is in bytes.
  EXPECT_FLOAT_EQ(MediaDVDCommon::getDiscFreeSizeWithDevice(0), 4.375f);
  EXPECT_TRUE(MediaDVDCommon::getDVDStatusByPath(QStringLiteral("fake1")));
  EXPECT_FALSE(MediaDVDCommon::getDVDStatusByPath(QStringLiteral("fake9")));
  // A busy drive must still report the disc it holds and not look empty.
  fake.drives->setBusy(QStringLiteral("fake1"), true);
  EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(1), MediaDVDCommon::kDiskStateNotBlank);
}

// Our tools: the private tool folder first, then beside the program.
TEST(MediaDVDCommon, ToolLocations) {
  // The expected path is cleaned because the result is compared as text and holds no "..".
  EXPECT_EQ(MediaDVDCommon::bundleResourcePath(QStringLiteral("mkisofs")),
            QDir::cleanPath(testsupport::binDir() + QStringLiteral("/../lib/razodev/mkisofs")));
  EXPECT_EQ(MediaDVDCommon::bundleResourcePath(QStringLiteral("sablemark")),
            testsupport::binDir() + QStringLiteral("/sablemark"));
  // A tool found in neither place gives an empty string, so a caller can test for that before
  // starting it.
  EXPECT_EQ(MediaDVDCommon::bundleResourcePath(QStringLiteral("no-such-tool")), QString());
  EXPECT_GT(MediaDVDCommon::getLocalSize(testsupport::homeDir()), 0.0f);
  // A missing path counts as size 0, the same answer getDiscSize gives for one.
  EXPECT_EQ(MediaDVDCommon::getLocalSize(testsupport::homeDir() + QStringLiteral("/missing")),
            0.0f);
}
