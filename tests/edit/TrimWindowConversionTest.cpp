// The road of one trim: the conversion list opens the real trim window on a
// row, the user cuts the clip at two points, deletes the middle, trims an
// edge, moves the last part to the front and saves with or without "Merge
// All Segments"; the conversion then writes what was kept. The clip's
// pictures carry their time, so each output's pictures are checked too.
#include <QTemporaryDir>

#include "../convert/MergeFixture.h"
#include "EditModuleWindows.h"
#include "MediaItemViewCtr.h"
#include "TrimWindowTestSupport.h"
#include "UserDefaultsKeys.h"

using trimtest::pictureTime;
using trimtest::sectionsMs;
using trimtest::TrimDriver;

namespace {

using Ranges = std::vector<std::pair<qint64, qint64>>;

class TrimWindowConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mergetest::shippedCatalogue();
    ASSERT_TRUE(out_.isValid());
    outDir = out_.path();
    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setObject(outDir, KUDKeyConvertedPath);
    d.setBool(false, KUDKeyConvertSameAsSource);
    d.setBool(false, KUDKeyConvertRemoveSrcFileItem);
    d.setBool(false, KUDKeyGeneralAlertSound);
    list = std::make_unique<ConvertingViewCtrl>();
    list->setDelegate(&page_);
    EditModuleWindows::registerInApplication();
  }
  void TearDown() override {
    EditingWindows::registerWindows(nullptr);
    if (list) {
      list->cancelConverterAll();
      list->taskManager()->waitUntilIdle(20000);
      list->setDelegate(nullptr);
      list.reset();
    }
  }

  // A row of the ramp clip, with the list's own output format.
  IM_MediaItemPtr addRampRow() {
    const QString src = testsupport::homeDir() + "/src";
    QDir().mkpath(src);
    const QString path = src + "/ramp.mp4";
    QFile::remove(path);
    if (!QFile::copy(trimtest::rampClip(), path)) return nullptr;
    IM_MediaItemPtr item = mergetest::itemForFile(path);
    if (!item) return nullptr;
    list->addMediaFiles({item});
    return item;
  }

  MediaItemViewCtr* row(int i) { return list->getMediaNodeArray().at(i).get(); }

  bool waitForRunEnd() {
    return testsupport::waitFor(
        [&] { return !list->isConvertingOrBurn() && !list->taskManager()->isRunning(); }, 90000);
  }

  // The output of a row: the file of the out folder named after the row.
  QString outputOf(MediaItemViewCtr* r) const {
    for (const QString& f : mergetest::filesIn(outDir))
      if (QFileInfo(f).completeBaseName() == r->displayName()) return outDir + "/" + f;
    return {};
  }

  QTemporaryDir out_;
  QString outDir;
  mergetest::RecordingPage page_;
  std::unique_ptr<ConvertingViewCtrl> list;

  // Opens the row's trim window through the list and edits as the user
  // would; answers the kept sections (ms) and the window's code.
  Ranges editRow(bool merge, int* code) {
    Ranges kept;
    *code = -1;
    bool done = false;
    trimtest::whenTrimWindowRuns([&](TrimWindowController* w) {
      TrimDriver d(w);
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
      *code = w->iReturn();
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
  IM_MediaItemPtr item = addRampRow();
  ASSERT_TRUE(item);
  int code = -1;
  const Ranges kept = editRow(true, &code);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(list->getMediaNodeArray().size(), 1);
  EXPECT_TRUE(row(0)->hasEdited());

  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  ASSERT_EQ(mergetest::filesIn(outDir).size(), 1)
      << qPrintable(mergetest::filesIn(outDir).join(' '));
  const QString out = outputOf(row(0));
  const auto probed = convtest::ffprobe(out);
  ASSERT_TRUE(probed.ok);
  const double sum = (kept[0].second + kept[1].second) / 1000.0;
  EXPECT_NEAR(probed.duration, sum, 0.041);  // one frame
  // The first part shows the source from 2.8 s, the second from 0 s.
  const double first = kept[0].second / 1000.0;
  EXPECT_NEAR(pictureTime(out, 0.0), kept[0].first / 1000.0, 0.06);
  EXPECT_NEAR(pictureTime(out, first - 0.1), kept[0].first / 1000.0 + first - 0.1, 0.06);
  EXPECT_NEAR(pictureTime(out, first + 0.1), kept[1].first / 1000.0 + 0.1, 0.06);
}

// Apart: one output per kept part, each as long as its part and starting
// with its first picture.
TEST_F(TrimWindowConversionTest, SectionsKeptApartBecomeOneOutputEach) {
  IM_MediaItemPtr item = addRampRow();
  ASSERT_TRUE(item);
  int code = -1;
  const Ranges kept = editRow(false, &code);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(mergetest::filesIn(outDir).size(), 0);
  ASSERT_EQ(list->getMediaNodeArray().size(), 2);

  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row(i)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
    const QString out = outputOf(row(i));
    const auto probed = convtest::ffprobe(out);
    ASSERT_TRUE(probed.ok) << qPrintable(out);
    EXPECT_NEAR(probed.duration, kept[i].second / 1000.0, 0.041);
    EXPECT_NEAR(pictureTime(out, 0.0), kept[i].first / 1000.0, 0.06);
  }
}

// Three parts kept apart while the clip's own name is taken in the output
// folder: each part's counter follows its place on the timeline, and each
// output shows its own part.
TEST_F(TrimWindowConversionTest, PartsKeptApartAreNumberedInTimelineOrder) {
  IM_MediaItemPtr item = addRampRow();
  ASSERT_TRUE(item);
  // An earlier conversion's output, which nothing may replace.
  const QString ext = QFileInfo(item->dstName()).suffix();
  ASSERT_FALSE(ext.isEmpty());
  const QString earlier = outDir + "/ramp." + ext;
  ASSERT_TRUE(testsupport::writeFile(earlier, "an earlier output"));
  bool done = false;
  Ranges kept;
  trimtest::whenTrimWindowRuns([&](TrimWindowController* w) {
    TrimDriver d(w);
    ASSERT_TRUE(d.waitReady());
    ASSERT_TRUE(d.cutAt(1000, 0));
    ASSERT_TRUE(d.cutAt(2500, 1));
    kept = sectionsMs(w->mediaItem());
    d.setMerge(false);
    d.save();
    EXPECT_EQ(w->iReturn(), 2);
    done = true;
  });
  list->mediaItemwillEdit(row(0), 0);
  ASSERT_TRUE(done);
  ASSERT_EQ(list->getMediaNodeArray().size(), 3);
  // Three parts one after the other, the cuts near 1 s and 2.5 s.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].first, 0);
  EXPECT_NEAR(kept[1].first, 1000, 40);
  EXPECT_NEAR(kept[2].first, 2500, 40);

  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row(i)->displayName(), QStringLiteral("ramp(%1)").arg(i + 1));
    EXPECT_EQ(row(i)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
    const QString out = outDir + QStringLiteral("/ramp(%1).").arg(i + 1) + ext;
    const auto probed = convtest::ffprobe(out);
    ASSERT_TRUE(probed.ok) << qPrintable(mergetest::filesIn(outDir).join(' '));
    EXPECT_NEAR(probed.duration, kept[i].second / 1000.0, 0.041);
    EXPECT_NEAR(pictureTime(out, 0.0), kept[i].first / 1000.0, 0.06);
  }
  EXPECT_EQ(testsupport::readFile(earlier), "an earlier output");
}

// Opened and saved without a change: nothing for the list to do.
TEST_F(TrimWindowConversionTest, SavingAnUnchangedClipLeavesTheRowAsItWas) {
  platform::UserDefaults::standard().setInteger(0, KUDKeyTrimMergeCheckBtnState);
  IM_MediaItemPtr item = addRampRow();
  ASSERT_TRUE(item);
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
