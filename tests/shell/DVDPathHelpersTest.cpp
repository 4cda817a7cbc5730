/*
 * Tests helpers for file sizes, size texts, bundle images, path relations, the system version and
 * optical discs, using real files below the test home directory and a fake drive backend. Several
 * tests change state that the whole process shares: environment variables with the main bundle,
 * the log file path and the drive list's backend. Each of them undoes its change at the end, so
 * that later tests do not depend on the order in which they run.
 */
#include "Bundle.h"
#include "DVDPathHelpers.h"
#include "IM_Logger.h"
#include "SystemInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdlib>

namespace {
// A bundle resources folder of our own, with a French localisation, for
// the duration of one test.
class DVDPathHelpersBundle : public ::testing::Test {
 protected:
  // The order matters: write the resources, save the old environment, overwrite it, then reload
  // the bundle so that it takes up the new folder and language.
  void SetUp() override {
    resources_ = testsupport::homeDir() + "/bundle-resources";
    ASSERT_TRUE(QDir().mkpath(resources_ + "/fr.lproj"));
    ASSERT_TRUE(testsupport::writeFile(resources_ + "/Info.plist",
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                                       "<string>test.bundle</string></dict></plist>\n"));
    // "0 MB" has an entry of its own besides the units, because a size of zero is expected as one
    // translated text.
    ASSERT_TRUE(testsupport::writeFile(resources_ + "/fr.lproj/Localizable.strings",
                                       "\"KB\" = \"Ko\";\n\"MB\" = \"Mo\";\n\"GB\" = \"Go\";\n\"0 MB\" = \"0 Mo\";\n"));
    // Has to come before the setenv calls, or the test's own values would be saved and later put
    // back as if they were the old ones.
    saveEnv("RAZODEV_RESOURCES");
    saveEnv("LANGUAGE");
    ::setenv("RAZODEV_RESOURCES", resources_.toUtf8().constData(), 1);
    ::setenv("LANGUAGE", "en", 1);
    platform::Bundle::main().reload();
  }
  // Runs even when an assertion in SetUp() fails. If that happens before anything was saved,
  // saved_ is empty and the environment stays as it was.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name, value->c_str(), 1);
      else ::unsetenv(name);
    }
    platform::Bundle::main().reload();
  }
  // Saves nothing, as SetUp() has already kept the original LANGUAGE.
  void useFrench() {
    ::setenv("LANGUAGE", "fr", 1);
    platform::Bundle::main().reload();
  }
  void saveEnv(const char* name) {
    const char* v = std::getenv(name);
    // The value is copied into a std::string because a later setenv may invalidate the pointer
    // from getenv. The name is kept as a bare pointer, so callers must pass a literal.
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }

  QString resources_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};
}  // namespace

// An empty file, a missing file and a null path all give 0, so the result alone does not tell a
// caller whether the file exists.
TEST(DVDPathHelpers, FileSize) {
  const QString file = testsupport::homeDir() + "/sized.bin";
  ASSERT_TRUE(testsupport::writeFile(file, QByteArray(1234, 'x')));
  EXPECT_EQ(getFileSize(file), 1234u);
  ASSERT_TRUE(testsupport::writeFile(file, QByteArray()));
  EXPECT_EQ(getFileSize(file), 0u);
  EXPECT_EQ(getFileSize(testsupport::homeDir() + "/missing.bin"), 0u);
  EXPECT_EQ(getFileSize(QString()), 0u);
}

// Units are steps of 1000, and the next one is used only when the value in it is above 1: 1000000
// bytes stay "1000.0 KB", 1000001 become "1.0 MB". Below that everything is in KB, so 999 bytes
// round to "1.0 KB" and 1 byte to "0.0 KB". GB is the largest unit, however long the number gets.
TEST_F(DVDPathHelpersBundle, ConvertSizeToStringUsesThousandsAndLocalisedUnits) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 MB"},
      {999, "1.0 KB"},
      {1, "0.0 KB"},
      {1500000, "1.5 MB"},
      {1000000, "1000.0 KB"},  // exactly 1 MB is not "above 1"
      {1000001, "1.0 MB"},
      {2500000000ULL, "2.5 GB"},
      {1000000001ULL, "1.0 GB"},
      {123456789012345ULL, "123456.8 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(convertSizeToString(c.bytes), c.text) << c.bytes;

  // Only the unit is translated; the decimal point stays a point in French as well.
  useFrench();
  EXPECT_EQ(convertSizeToString(0), "0 Mo");
  EXPECT_EQ(convertSizeToString(1500000), "1.5 Mo");
  EXPECT_EQ(convertSizeToString(999), "1.0 Ko");
  EXPECT_EQ(convertSizeToString(2500000000ULL), "2.5 Go");
}

// The name has two dots on purpose: only the part after the last one is the extension. Each
// failure, whether the file is missing, damaged or unnamed, gives a null image.
TEST_F(DVDPathHelpersBundle, CreateImageWithNameReadsBundleResources) {
  QImage picture(6, 4, QImage::Format_ARGB32);
  picture.fill(QColor(10, 200, 30));
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  ASSERT_TRUE(testsupport::writeFile(resources_ + "/Effect.Preview.png", png));
  ASSERT_TRUE(testsupport::writeFile(resources_ + "/broken.png", "not an image"));

  const QImage image = createImageWithName("Effect.Preview.png");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(6, 4));
  // PNG is lossless, so the colour must come back exactly; this shows that the pixels were decoded
  // and not just the size.
  EXPECT_EQ(image.pixelColor(3, 2), QColor(10, 200, 30));

  EXPECT_TRUE(createImageWithName("missing.png").isNull());
  EXPECT_TRUE(createImageWithName("Effect.Preview.jpg").isNull());  // the extension is the type
  EXPECT_TRUE(createImageWithName("broken.png").isNull());
  EXPECT_TRUE(createImageWithName("").isNull());
}

// Whole components are compared, not text prefixes. A path counts as lying below itself, and a
// trailing slash on either side makes no difference.
TEST(DVDPathHelpers, IsSubPath) {
  const struct {
    const char* parent;
    const char* path;
    bool sub;
  } cases[] = {
      {"/Volumes/DISC", "/Volumes/DISC/VIDEO_TS/VTS_01_1.VOB", true},
      {"/Volumes/DISC2", "/Volumes/DISC/VIDEO_TS/VTS_01_1.VOB", false},
      {"/Volumes/DISC", "/Volumes/DISC2/VIDEO_TS", false},  // a longer sibling name is no child
      {"/Volumes/DISC", "/Volumes/DISC", true},
      {"/Volumes/DISC/", "/Volumes/DISC/VIDEO_TS", true},
      {"/Volumes/DISC", "/Volumes/DISC/VIDEO_TS/", true},
      {"/", "/media/cdrom/VIDEO_TS", true},
      {"/media/cdrom/VIDEO_TS", "/media/cdrom", false},  // the parent lies below
      {"relative", "relative/sub/file", true},
      {"", "/a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSubPath(c.parent, c.path), c.sub) << c.parent << " | " << c.path;
  EXPECT_FALSE(isSubPath(QString(), "/a"));
  EXPECT_FALSE(isSubPath("/a", QString()));

  // At most 20 components are taken off.
  QString deep = "/r";
  // Gives "/r" followed by twenty "/d", so 19 removals lead to "/r/d" and 20 to "/r".
  for (int i = 0; i < 20; ++i) deep += "/d";
  EXPECT_TRUE(isSubPath("/r/d", deep));
  EXPECT_TRUE(isSubPath("/r", deep));          // 20 steps up
  EXPECT_FALSE(isSubPath("/r", deep + "/d"));  // 21 steps up: too far
}

TEST(DVDPathHelpers, SystemAnswers) {
  // The answer comes from the system's version as the system states it.
  const auto running = platform::SystemInfo::osVersion();
  ASSERT_TRUE(running.known);
  EXPECT_TRUE(isOSOfLion());

  const QString log = testsupport::homeDir() + "/system-answers.log";
  ASSERT_TRUE(IM_Logger::share().setLogFilePath(log));
  const struct {
    const char* name;
    QByteArray osRelease;
    QString kernel;
    bool answer;
  } cases[] = {
      {"os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "6.1.0-18-amd64", true},
      {"kernel only", "NAME=Arch\n", "6.7.4-arch1-1", true},
      {"nothing readable", "", "", false},
      {"no numbers", "VERSION_ID=rolling\n", "unknown", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The kernel release serves as a fallback: without a VERSION_ID, "6.7.4-arch1-1" is still
    // enough for a known version.
    const auto version = platform::SystemInfo::osVersionFrom(c.osRelease, c.kernel);
    // The log keeps growing from case to case, so the lines are counted before and after, and only
    // the difference is checked.
    const qsizetype before = testsupport::readFile(log).count("osVersion Error");
    EXPECT_EQ(isOSOfLion(version), c.answer);
    // A version that cannot be read is logged.
    EXPECT_EQ(testsupport::readFile(log).count("osVersion Error"), before + (c.answer ? 0 : 1));
  }
  IM_Logger::share().setLogFilePath(QString());

  EXPECT_FALSE(isFolderAvailableAsOutputFolder());
}

namespace {
// A destructor does the reset because a failed ASSERT leaves the test early and would skip a plain
// call at its end.
struct SystemDrivesAgain {
  ~SystemDrivesAgain() { platform::DriveList::share().setBackend(nullptr); }
};
}  // namespace

TEST(DVDPathHelpers, DiscPathsOfOpticalDrives) {
  SystemDrivesAgain restore;
  // The test keeps its own shared pointer so that it can insert and eject discs while the drive
  // list uses the same backend.
  auto fake = std::make_shared<platform::FakeDriveBackend>();
  fake->addDrive("fake0");
  fake->addDrive("fake1");
  platform::DriveList::share().setBackend(fake);

  const QString disc = testsupport::homeDir() + "/MY_DVD";
  ASSERT_TRUE(QDir().mkpath(disc + "/VIDEO_TS"));
  ASSERT_TRUE(testsupport::writeFile(disc + "/VIDEO_TS/VTS_01_1.VOB", "x"));
  // The folder name begins with the disc's own name, so a plain prefix comparison would wrongly
  // take it for a path on the disc.
  const QString elsewhere = testsupport::homeDir() + "/MY_DVD_COPY/VIDEO_TS";
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  const QString link = testsupport::homeDir() + "/link-to-vob";
  // Creating the link fails if one of that name already exists, so the home directory must not
  // hold one from an earlier run.
  ASSERT_TRUE(QFile::link(disc + "/VIDEO_TS/VTS_01_1.VOB", link));

  const platform::OpticalDrive drive0{"fake0", "/dev/fake0", "Razodev", "Virtual Drive", {}};
  EXPECT_TRUE(getDVDDevicePath(drive0).isNull());  // empty drive
  EXPECT_FALSE(IsDVDDiscPath(disc + "/VIDEO_TS/VTS_01_1.VOB"));

  ASSERT_TRUE(fake->insertDisc("fake0", disc));
  EXPECT_EQ(getDVDDevicePath(drive0), disc);
  // This drive exists in the backend but holds no disc; the default one in the next check names no
  // drive at all.
  EXPECT_TRUE(getDVDDevicePath(platform::OpticalDrive{"fake1", "/dev/fake1", "", "", {}}).isNull());
  EXPECT_TRUE(getDVDDevicePath(platform::OpticalDrive{}).isNull());

  EXPECT_TRUE(IsDVDDiscPath(disc));
  EXPECT_TRUE(IsDVDDiscPath(disc + "/VIDEO_TS/VTS_01_1.VOB"));
  EXPECT_TRUE(IsDVDDiscPath(link));  // symbolic links are resolved first
  EXPECT_FALSE(IsDVDDiscPath(elsewhere));
  EXPECT_FALSE(IsDVDDiscPath(testsupport::homeDir()));
  EXPECT_FALSE(IsDVDDiscPath(QString()));

  fake->ejectDisc("fake0");
  EXPECT_TRUE(getDVDDevicePath(drive0).isNull());
  // The folder still exists at this point, so the answer depends on the drive's current disc and
  // not on what is found on the file system.
  EXPECT_FALSE(IsDVDDiscPath(disc + "/VIDEO_TS"));
}
