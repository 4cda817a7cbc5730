/*
 * Runs MediaDVDBurner against fake drives and records the notifications it posts: for discs that
 * come and go, and for burns that finish, fail, are refused or are stopped. A burn test readies
 * the drive, selects it with initCDRom, creates its Recorder and only then calls beginBurn,
 * because the outcome arrives later as a notification. The helpers at the top read error texts and
 * progress values out of the recorded list. A waitFor whose condition never holds is a plain
 * pause, giving a surplus notification time to show up before the counts are checked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "BurnhollowConstants.h"
#include "BurnhollowTestSupport.h"
#include "MediaDVDBurner.h"
#include "MediaDVDCommon.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

using burnhollowtest::FakeDrives;
using burnhollowtest::Recorder;
using Media = platform::OpticalDeviceStatus::MediaState;

namespace {

const QStringList kBurnNames{DVDCopyBurnProgressNotification, DVDCopyBurnDidFinishNotification,
                             DVDCopyBurnDidFaildNotification};
const QStringList kMediaNames{DRDeviceCDRomDidInNotification, DRDeviceCDRomDidOutNotification};

// The text sits two maps deep, in the status map inside the notification's own; a missing key at
// either level gives an empty string, not a failure.
QString errorText(const platform::Notification& n) {
  return n.userInfo.value(DRErrorStatusKey).toMap().value(DRErrorStatusErrorStringKey).toString();
}

// Keeps the order of arrival, which rising() and the checks on the first and last value depend on.
QList<double> progresses(const Recorder& r) {
  QList<double> list;
  for (const auto& n : r.seen)
    if (n.name == DVDCopyBurnProgressNotification)
      list << n.userInfo.value(QStringLiteral("progress")).toDouble();
  return list;
}

// Equal neighbours pass, so a repeated value is no error. An empty or one-element list passes too,
// which is why callers check the size as well.
bool rising(const QList<double>& values) {
  for (qsizetype i = 1; i < values.size(); ++i)
    if (values.at(i) < values.at(i - 1)) return false;
  return true;
}

}  // namespace

TEST(MediaDVDBurner, SpeedLevels) {
  const double x1 = platform::DiscRecorder::kBurnSpeedDVD1x;
  struct Case {
    double maximum;
    int level;
    double expected;
  };
  // The rows fit a fixed speed for levels 1, 2 and 3 (8x, 4x, 2x), capped at the drive's maximum:
  // a 6x drive at level 1 gives min(8x, 6x) = 6x, not half of 6x. Level 0 and the unknown level 7
  // take the maximum itself.
  const Case cases[] = {
      {16 * x1, 0, 16 * x1},
      {16 * x1, 1, 8 * x1},
      {16 * x1, 2, 4 * x1},
      {16 * x1, 3, 2 * x1},
      {16 * x1, 7, 16 * x1},
      {2 * x1, 2, 2 * x1},
      {2 * x1, 3, 2 * x1},
      {6 * x1, 1, 6 * x1},
      // A drive that does not tell its maximum: the level's own speed, or its choice.
      {0, 2, 4 * x1},
      {0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(MediaDVDBurner::speedForLevel(c.maximum, c.level), float(c.expected))
        << c.maximum << " level " << c.level;

  // The maximum comes from the drive's medium.
  FakeDrives fake;
  // The 16x is given with the blank disc, not with the drive; level 2 must then come out as 4x, as
  // in the table above.
  fake.drives->addDrive(QStringLiteral("fake0"));
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"),
                                           testsupport::homeDir() + QStringLiteral("/blank.iso"),
                                           platform::FakeDiscDrives::kDVD5Blocks, 16 * x1));
  EXPECT_FLOAT_EQ(MediaDVDBurner::burnSpeedLevel(*MediaDVDBurner::deviceAtIndex(0), 2),
                  float(4 * x1));
}

// Insertions at every idle change with media present, one removal per
// medium seen; nothing while busy; with listening off the mark still follows.
TEST(MediaDVDBurner, MediaChangesPostWhileListening) {
  auto status = [](Media media, bool busy = false) {
    platform::OpticalDeviceStatus s;
    s.mediaState = media;
    s.busy = busy;
    return s;
  };
  MediaDVDBurner burner;
  Recorder r(kMediaNames);
  burner.setIsListenCDROM(true);
  // The first two calls each post an insertion, the third posts the removal, and the fourth posts
  // nothing because the mark was already back at its begin value.
  for (Media m : {Media::Present, Media::Present, Media::None, Media::None})
    burner.currentDeviceNotification(status(m));
  EXPECT_EQ(r.names(), (QStringList{DRDeviceCDRomDidInNotification, DRDeviceCDRomDidInNotification,
                                    DRDeviceCDRomDidOutNotification}));
  r.seen.clear();
  // A busy status neither posts nor moves the mark: it still has the value that the last idle
  // removal gave it, although media was reported present in between.
  burner.currentDeviceNotification(status(Media::Present, true));
  burner.currentDeviceNotification(status(Media::None, true));
  EXPECT_TRUE(r.seen.empty());
  EXPECT_EQ(burner.mediaMark(), kDRDeviceMediaStateBegin);

  // Without listening the mark must keep up all the same; otherwise turning listening on later
  // would start from a stale state and could miss or invent a removal.
  burner.setIsListenCDROM(false);
  burner.currentDeviceNotification(status(Media::Present));
  EXPECT_EQ(burner.mediaMark(), kDRDeviceMediaStateEnd);
  burner.currentDeviceNotification(status(Media::None));
  EXPECT_EQ(burner.mediaMark(), kDRDeviceMediaStateBegin);
  EXPECT_TRUE(r.seen.empty());
}

// The selected drive's discs are reported, another drive's are not.
TEST(MediaDVDBurner, WatchesTheSelectedDrive) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  fake.drives->addDrive(QStringLiteral("fake1"));
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  MediaDVDBurner burner;
  // Index 1 is fake1, the second drive added. fake0 gets its disc first and loses it first, so a
  // report from the wrong drive would show up as an extra entry.
  burner.initCDRom(1);
  burner.setIsListenCDROM(true);
  Recorder r(kMediaNames);
  fake.drives->insertDisc(QStringLiteral("fake0"), dvd);
  fake.drives->insertDisc(QStringLiteral("fake1"), dvd);
  ASSERT_TRUE(testsupport::waitFor([&] { return r.count(DRDeviceCDRomDidInNotification) == 1; }));
  fake.drives->ejectDisc(QStringLiteral("fake0"));
  fake.drives->ejectDisc(QStringLiteral("fake1"));
  ASSERT_TRUE(testsupport::waitFor([&] { return r.count(DRDeviceCDRomDidOutNotification) == 1; }));
  // The waits above end as soon as the count is 1; this pause lets a late second report arrive
  // before the whole list is compared.
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(r.names(),
            (QStringList{DRDeviceCDRomDidInNotification, DRDeviceCDRomDidOutNotification}));
}

// The real xorriso writes the image to its file pseudo-drive; the result
// reads back as the DVD.
TEST(MediaDVDBurner, BurnsToAPseudoDriveWithXorriso) {
  // The DVD with 24 MB more on it: xorriso's file drive writes in 16 MB
  // steps at the requested speed, so this reports a step on the way.
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  const QString folder = testsupport::homeDir() + QStringLiteral("/big");
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("cp"), {QStringLiteral("-r"), dvd, folder}), 0);
  ASSERT_TRUE(
      testsupport::writeFile(folder + QStringLiteral("/padding"), QByteArray(24 << 20, '\0')));
  const QString iso = testsupport::homeDir() + QStringLiteral("/big.iso");
  // The label BIG is part of the image. The burn below is given another name, TESTDVD, and the
  // disc must still read as BIG, since the image is written as it is.
  ASSERT_EQ(testsupport::runProgram(
                QStringLiteral("genisoimage"),
                {QStringLiteral("-quiet"), QStringLiteral("-dvd-video"), QStringLiteral("-V"),
                 QStringLiteral("BIG"), QStringLiteral("-o"), iso, folder}),
            0);
  FakeDrives fake;
  const QString out = testsupport::homeDir() + QStringLiteral("/pseudo disc.iso");
  // A drive of DVD 4x at most: the 26 MB take some seconds.
  ASSERT_TRUE(fake.drives->addPseudoDrive(QStringLiteral("fake0"), out,
                                          4 * platform::DiscRecorder::kBurnSpeedDVD1x));
  EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(0), MediaDVDCommon::kDiskStateBlank);
  MediaDVDBurner burner;
  burner.initCDRom(0);
  Recorder r(kBurnNames);
  ASSERT_TRUE(burner.beginBurn(iso, QStringLiteral("TESTDVD"), 0));
  // Level 0 asks for the drive's maximum, here 4x.
  EXPECT_DOUBLE_EQ(fake.drives->lastBurnSpeed(QStringLiteral("fake0")),
                   4 * platform::DiscRecorder::kBurnSpeedDVD1x);
  // Waits for either outcome, so that a failed burn ends the wait at once instead of using up the
  // 60 seconds; the checks after it tell which one came.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return r.count(DVDCopyBurnDidFinishNotification) +
                   r.count(DVDCopyBurnDidFaildNotification) >
               0;
      },
      60000));
  EXPECT_EQ(r.count(DVDCopyBurnDidFaildNotification), 0);
  EXPECT_EQ(r.names().last(), DVDCopyBurnDidFinishNotification);
  const QList<double> p = progresses(r);
  // Two reports are the least that can show a step on the way and the end: the first must lie
  // strictly between 0 and 1, the last must be exactly 1.
  ASSERT_GE(p.size(), 2);
  EXPECT_TRUE(rising(p)) << p.size();
  EXPECT_GT(p.at(0), 0.0);
  EXPECT_LT(p.at(0), 1.0);
  EXPECT_DOUBLE_EQ(p.last(), 1.0);
  EXPECT_FALSE(burner.isBurning());

  const QByteArray image = testsupport::readFile(iso);
  // Compares only the beginning, so the disc file may be longer than the image.
  EXPECT_TRUE(testsupport::readFile(out).startsWith(image));
  QByteArray lsdvd;
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("lsdvd"), {out}, &lsdvd), 0);
  EXPECT_TRUE(lsdvd.contains("Disc Title: BIG")) << lsdvd.constData();
  EXPECT_TRUE(lsdvd.contains("Title: 01, Length: 00:00:04")) << lsdvd.constData();
  EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(0), MediaDVDCommon::kDiskStateNone);  // ejected
}

// A fake burn at a set rate: it fails at the chosen percent with the
// drive's words, or ends with the image on the disc, which then reads as one.
TEST(MediaDVDBurner, FakeBurnFailsOrFinishes) {
  const QString iso = testsupport::fixtureDvdIso();
  ASSERT_FALSE(iso.isEmpty());
  const qint64 size = QFileInfo(iso).size();
  // 40 makes the burn fail at 40 percent; -1 sets no failure, so the same steps run through to the
  // end.
  for (const int failAt : {40, -1}) {
    SCOPED_TRACE(failAt);
    FakeDrives fake;
    const QString disc = testsupport::homeDir() + QStringLiteral("/disc%1.iso").arg(failAt);
    fake.drives->addDrive(QStringLiteral("fake0"));
    ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"), disc));
    fake.drives->setBurnRate(QStringLiteral("fake0"), size * 2);  // half a second
    fake.drives->setBurnFailure(QStringLiteral("fake0"), failAt,
                                QStringLiteral("Write error at sector 1234."));
    // The disc has to stay in the drive, because its state and path are read after the burn.
    fake.drives->setEjectAfterBurn(QStringLiteral("fake0"), false);
    MediaDVDBurner burner;
    burner.initCDRom(0);
    Recorder r(kBurnNames);
    ASSERT_TRUE(burner.beginBurn(iso, QString(), 0));
    ASSERT_TRUE(testsupport::waitFor([&] {
      return r.count(DVDCopyBurnDidFinishNotification) + r.count(DVDCopyBurnDidFaildNotification) >
             0;
    }));
    // Gives a second final notification time to arrive; the counts below must be exactly one of
    // one kind and none of the other.
    testsupport::waitFor([] { return false; }, 100);
    const QList<double> p = progresses(r);
    ASSERT_FALSE(p.isEmpty());
    EXPECT_TRUE(rising(p));
    // The hidden ".burning" file beside the disc file must be gone after a failure as well as
    // after a success.
    EXPECT_FALSE(QFileInfo::exists(testsupport::homeDir() +
                                   QStringLiteral("/.disc%1.iso.burning").arg(failAt)));
    if (failAt >= 0) {
      ASSERT_EQ(r.count(DVDCopyBurnDidFaildNotification), 1);
      EXPECT_EQ(r.count(DVDCopyBurnDidFinishNotification), 0);
      EXPECT_EQ(errorText(r.seen.back()), QStringLiteral("Write error at sector 1234."));
      // Reports come in steps, so the last one may lie a little past the failure point of 0.4, but
      // it must not reach 0.5.
      EXPECT_GE(p.last(), 0.4);
      EXPECT_LT(p.last(), 0.5);
      // A failed burn leaves no data in the disc file, yet the disc no longer counts as blank: it
      // is used up and must not be offered for another burn.
      EXPECT_EQ(QFileInfo(disc).size(), 0);
      EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(0), MediaDVDCommon::kDiskStateNotBlank);
    } else {
      ASSERT_EQ(r.count(DVDCopyBurnDidFinishNotification), 1);
      EXPECT_EQ(r.count(DVDCopyBurnDidFaildNotification), 0);
      EXPECT_EQ(testsupport::readFile(disc), testsupport::readFile(iso));
      // Once burned, the disc is mounted, and its path is that of the file it was burned into.
      EXPECT_EQ(MediaDVDCommon::getDVDPath(0), QFileInfo(disc).absoluteFilePath());
      EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(0), MediaDVDCommon::kDiskStateNotBlank);
    }
  }
}

// A missing file, a file that is no disc image, or no blank disc: refused,
// and nothing is posted.
TEST(MediaDVDBurner, RefusedBurnPostsNothing) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  const QString notImage = testsupport::homeDir() + QStringLiteral("/notes.iso");
  // The file exists and reaches well past byte 32768, where an ISO 9660 image has its first volume
  // descriptor, so its content is what makes it no image, not its length.
  testsupport::writeFile(notImage, QByteArray(100000, 'x'));
  MediaDVDBurner burner;
  burner.initCDRom(0);
  Recorder r(kBurnNames);
  EXPECT_FALSE(
      burner.beginBurn(testsupport::homeDir() + QStringLiteral("/missing.iso"), QString(), 0));
  EXPECT_FALSE(burner.beginBurn(notImage, QString(), 0));
  EXPECT_FALSE(
      burner.beginBurn(testsupport::fixtureDvdIso(), QString(), 0));  // no disc in the drive
  // beginBurn has already returned false by now; the pause is for a notification that might still
  // follow the refusal.
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_TRUE(r.seen.empty());
  EXPECT_FALSE(burner.isBurning());
}

// Stopping a running burn ends it with one failure report.
TEST(MediaDVDBurner, CancelBurnReportsOnce) {
  const QString iso = testsupport::fixtureDvdIso();
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"),
                                           testsupport::homeDir() + QStringLiteral("/blank.iso")));
  fake.drives->setBurnRate(QStringLiteral("fake0"), QFileInfo(iso).size() / 20);  // 20 s
  MediaDVDBurner burner;
  burner.initCDRom(0);
  Recorder r(kBurnNames);
  ASSERT_TRUE(burner.beginBurn(iso, QString(), 0));
  // Cancels only after the first progress report, so that a burn under way is stopped and not one
  // still starting.
  ASSERT_TRUE(testsupport::waitFor([&] { return r.count(DVDCopyBurnProgressNotification) > 0; }));
  burner.cancelBurn();
  // A second stop must be harmless: it may not add another failure report.
  burner.cancelBurn();
  // Five seconds is far less than the 20 the whole burn would take, so ending in time shows that
  // the stop worked.
  ASSERT_TRUE(testsupport::waitFor([&] { return !burner.isBurning(); }, 5000));
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_EQ(r.count(DVDCopyBurnDidFaildNotification), 1);
  EXPECT_EQ(r.count(DVDCopyBurnDidFinishNotification), 0);
  // A stop is reported as a failure; its text is what tells it apart from a write error.
  EXPECT_EQ(errorText(r.seen.back()), QStringLiteral("The burn was stopped."));
}
