// The road of one trim: the conversion list opens the real trim window on a
// row, the user cuts the clip at two points, deletes the middle, trims an
// edge, moves the last part to the front and saves with or without "Merge
// All Segments"; the conversion then writes what was kept. The clip's
// pictures carry their time, so each output's pictures are checked too.
#include "../convert/ConvertingViewCtrlRunFixture.h"
#include "EditModuleWindows.h"
#include "TrimWindowTestSupport.h"

using namespace runtest;
using trimtest::pictureTime;
using trimtest::sectionsMs;
using trimtest::TrimDriver;

namespace {

using Ranges = std::vector<std::pair<qint64, qint64>>;

class TrimWindowConversionTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    EditModuleWindows::registerInApplication();
  }
  void TearDown() override {
    EditingWindows::registerWindows(nullptr);
    RunFixture::TearDown();
  }

  // Opens the row's trim window through the list and edits as the user
  // would; answers the kept sections (ms) and the window's code.
  Ranges editRow(bool merge, int* code) {
    Ranges kept;
    *code = -1;
    bool done = false;
    trimtest::whenTrimWindowRuns([&](TrimWindowController* w) {
      TrimDriver d(w);
      *code = -2;
      ASSERT_TRUE(d.waitReady());
      // Cut at 1.2 s and 2.8 s, delete the middle: 0-1.2 and 2.8-4.0.
      ASSERT_TRUE(d.cutAt(1200, 0));
      ASSERT_TRUE(d.cutAt(2800, 1));
      ASSERT_TRUE(d.deleteClip(1));
      EXPECT_EQ(sectionsMs(w->mediaItem()), (Ranges{{0, 1200}, {2800, 1200}}));
      // Trim the first part's right edge to the left.
      const int px = d.clips().at(0)->width() / 4;
      ASSERT_TRUE(d.dragRightEdge(0, -px));
      const Ranges trimmed = sectionsMs(w->mediaItem());
      EXPECT_EQ(trimmed.size(), 2u);
      EXPECT_EQ(trimmed[0].first, 0);
      EXPECT_LT(trimmed[0].second, 1200 - 100);
      EXPECT_GT(trimmed[0].second, 400);
      EXPECT_EQ(trimmed[1], (std::pair<qint64, qint64>{2800, 1200}));
      // Move the last part in front of the first.
      ASSERT_TRUE(d.dragBody(1, -d.clips().at(1)->x() - 30));
      kept = sectionsMs(w->mediaItem());
      EXPECT_EQ(kept, (Ranges{trimmed[1], trimmed[0]}));
      d.setMerge(merge);
      d.save();
      done = true;
    });
    list->mediaItemwillEdit(row(0), 0);
    EXPECT_TRUE(done);
    return kept;
  }
};

// Merged: one output as long as the kept parts, showing them in the new
// order.
TEST_F(TrimWindowConversionTest, MergedSectionsBecomeOneOutputOfTheKeptPictures) {
  const QString src = testsupport::homeDir() + "/src";
  IM_MediaItemPtr item = itemFor(copyInto(trimtest::rampClip(), src, "ramp.mp4"),
                                 convtest::mp4Target(160, 120), kFormatMp4);
  ASSERT_TRUE(item);
  addItems({item});
  int code = -1;
  const Ranges kept = editRow(true, &code);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(list->getMediaNodeArray().size(), 1);
  EXPECT_TRUE(row(0)->hasEdited());

  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  const QString out = outDir + "/ramp.mp4";
  const auto probed = convtest::ffprobe(out);
  ASSERT_TRUE(probed.ok);
  const double sum = (kept[0].second + kept[1].second) / 1000.0;
  EXPECT_NEAR(probed.duration, sum, 0.04 + 0.03);  // one frame, and the sound's last packet
  // The first part shows the source from 2.8 s, the second from 0 s.
  const double first = kept[0].second / 1000.0;
  EXPECT_NEAR(pictureTime(out, 0.0), kept[0].first / 1000.0, 0.06);
  EXPECT_NEAR(pictureTime(out, first - 0.1), kept[0].first / 1000.0 + first - 0.1, 0.06);
  EXPECT_NEAR(pictureTime(out, first + 0.1), kept[1].first / 1000.0 + 0.1, 0.06);
}

// Apart: one output per kept part, each as long as its part and starting
// with its first picture.
TEST_F(TrimWindowConversionTest, SectionsKeptApartBecomeOneOutputEach) {
  const QString src = testsupport::homeDir() + "/src";
  IM_MediaItemPtr item = itemFor(copyInto(trimtest::rampClip(), src, "ramp.mp4"),
                                 convtest::mp4Target(160, 120), kFormatMp4);
  ASSERT_TRUE(item);
  addItems({item});
  int code = -1;
  const Ranges kept = editRow(false, &code);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(code, 2);
  ASSERT_EQ(list->getMediaNodeArray().size(), 2);

  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row(i)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
    const QString out = outDir + "/" + row(i)->displayName() + ".mp4";
    const auto probed = convtest::ffprobe(out);
    ASSERT_TRUE(probed.ok) << qPrintable(out);
    EXPECT_NEAR(probed.duration, kept[i].second / 1000.0, 0.04 + 0.03);
    EXPECT_NEAR(pictureTime(out, 0.0), kept[i].first / 1000.0, 0.06);
  }
}

// Opened and saved without a change: nothing for the list to do.
TEST_F(TrimWindowConversionTest, SavingAnUnchangedClipLeavesTheRowAsItWas) {
  platform::UserDefaults::standard().setInteger(0, KUDKeyTrimMergeCheckBtnState);
  IM_MediaItemPtr item =
      itemFor(copyInto(trimtest::rampClip(), testsupport::homeDir() + "/src", "ramp.mp4"),
              convtest::mp4Target(160, 120), kFormatMp4);
  ASSERT_TRUE(item);
  addItems({item});
  bool ran = false;
  trimtest::whenTrimWindowRuns([&](TrimWindowController* w) {
    TrimDriver d(w);
    ASSERT_TRUE(d.waitReady());
    ran = true;
    d.save();
  });
  list->mediaItemwillEdit(row(0), 0);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(row(0)->hasEdited());
  EXPECT_EQ(sectionsMs(item), (Ranges{{0, 4000}}));
}

}  // namespace
