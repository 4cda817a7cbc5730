/*
 * Checks two path helpers against tables of cases: one finds the information file on disk for a
 * DVD video file, the other splits a trailing title number off a DVD path. The first depends on
 * what exists, so a fixture builds an upper-case tree, a lower-case tree and a directory posing as
 * an information file before the lookups run. The second is given paths the test never creates, so
 * only the text of the path decides the result.
 */
#include "DVDFunctions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

class DVDFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    upper_ = tmp_.filePath("DISC/VIDEO_TS");
    lower_ = tmp_.filePath("disc2/video_ts");
    // A single byte of content is enough because only the names count. Title set 2 gets a VOB and
    // a BUP but no VTS_02_0.IFO, which sets up the cases below that expect an empty answer.
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO",
                             "VTS_01_0.BUP", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB",
                             "VTS_02_1.VOB", "VTS_02_0.BUP"})
      ASSERT_TRUE(testsupport::writeFile(upper_ + "/" + name, "x"));
    for (const char* name : {"vts_03_0.ifo", "vts_03_1.vob", "video_ts.ifo"})
      ASSERT_TRUE(testsupport::writeFile(lower_ + "/" + name, "x"));
    // A folder named like an information file is not one.
    ASSERT_TRUE(QDir().mkpath(tmp_.filePath("odd/VTS_04_0.IFO")));
    ASSERT_TRUE(testsupport::writeFile(tmp_.filePath("odd/VTS_04_1.VOB"), "x"));
  }

  // Deletes the tree when the fixture object goes, so the files do not outlive the test.
  QTemporaryDir tmp_;
  QString upper_, lower_;
};

TEST_F(DVDFunctionsTest, VideoFilesNameTheirInformationFile) {
  struct Case {
    QString in;
    QString out;  // "" none
  };
  const QString vts1 = upper_ + "/VTS_01_0.IFO";
  const Case cases[] = {
      // Two VOBs of one title set share one IFO; so do its menu VOB and backup.
      {upper_ + "/VTS_01_1.VOB", vts1},
      {upper_ + "/VTS_01_2.VOB", vts1},
      {upper_ + "/VTS_01_0.VOB", vts1},
      {upper_ + "/VTS_01_0.BUP", vts1},
      {upper_ + "/vts_01_2.vob", vts1},  // the name asked for need not exist in that case
      {upper_ + "/VIDEO_TS.VOB", upper_ + "/VIDEO_TS.IFO"},
      {upper_ + "/VIDEO_TS.BUP", upper_ + "/VIDEO_TS.IFO"},
      // Title set 2 has no information file.
      {upper_ + "/VTS_02_1.VOB", ""},
      {upper_ + "/VTS_02_0.BUP", ""},
      // Lower-case folders answer the real (lower-case) name.
      {lower_ + "/vts_03_1.vob", lower_ + "/vts_03_0.ifo"},
      {lower_ + "/VTS_03_1.VOB", lower_ + "/vts_03_0.ifo"},
      {lower_ + "/Video_TS.vob", lower_ + "/video_ts.ifo"},
      // Not DVD video files.
      {upper_ + "/VTS_01_1.BUP", ""},
      {upper_ + "/VTS_00_1.VOB", ""},
      {upper_ + "/movie.vob", ""},
      {upper_ + "/VTS_1_1.VOB", ""},
      {tmp_.filePath("odd/VTS_04_1.VOB"), ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetCorrespondingIfoFile(c.in), c.out) << c.in.toStdString();
}

TEST(DVDTitlePath, SplitsTheTitleSuffix) {
  struct Case {
    QString in;
    bool ok;
    QString dvd;
    int title;
  };
  // The last colon counts: "/odd:name/DISC:7" gives "/odd:name/DISC" and 7. One to three digits
  // with a value above zero are accepted, so ":1234" and ":0" are refused, as is ":3" with no path
  // before it.
  const Case cases[] = {
      {"/media/DISC:3", true, "/media/DISC", 3},
      {"/x/disc.iso:12", true, "/x/disc.iso", 12},
      {"/x/disc:123", true, "/x/disc", 123},
      {"/odd:name/DISC:7", true, "/odd:name/DISC", 7},
      {"/x/disc:1234", false, "", 0},
      {"/x/disc:0", false, "", 0},
      {"/x/disc:", false, "", 0},
      {"/x/disc:3a", false, "", 0},
      {"/x/disc", false, "", 0},
      {":3", false, "", 0},
  };
  for (const Case& c : cases) {
    // No case expects these start values, so finding them again shows that a refused path leaves
    // both outputs untouched.
    QString dvd = "unchanged";
    int title = -5;
    EXPECT_EQ(SplitDVDTitlePath(c.in, &dvd, &title), c.ok) << c.in.toStdString();
    if (c.ok) {
      EXPECT_EQ(dvd, c.dvd) << c.in.toStdString();
      EXPECT_EQ(title, c.title) << c.in.toStdString();
    } else {
      EXPECT_EQ(dvd, "unchanged") << c.in.toStdString();
      EXPECT_EQ(title, -5) << c.in.toStdString();
    }
  }
  // Both outputs are optional, so a caller can ask only whether the path ends in a title number.
  EXPECT_TRUE(SplitDVDTitlePath("/a:2", nullptr, nullptr));
}

}  // namespace
