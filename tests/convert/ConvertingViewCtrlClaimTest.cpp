// An output's name is decided when its task starts and never takes a file
// that is there (a user's file, the source) or one another list's task is
// writing: re-runs after Cancel All, VR suffixes, the Convert and Edit pages
// side by side. Real files, the real engine.
#include "ConvertingViewCtrlRunFixture.h"
#include "MediaItemExtended.h"

using namespace runtest;
using convtest::ffprobe;
using convtest::folderEntries;

namespace {

// The files a run must leave exactly as they were.
struct Kept {
  QString path;
  QByteArray bytes;
};

Kept keep(const QString& path, const QByteArray& bytes) {
  EXPECT_TRUE(testsupport::writeFile(path, bytes)) << qPrintable(path);
  return {path, bytes};
}

}  // namespace

class ConvertingViewCtrlClaimTest : public RunFixture {
 protected:
  void SetUp() override { RunFixture::SetUp(); }

  // A finished task's file: there, read by ffprobe, and not one of `kept`.
  static void expectOutput(const IM_ConvertTaskPtr& task, const QList<Kept>& kept) {
    ASSERT_TRUE(task);
    const QString file = task->outputFile();
    EXPECT_TRUE(ffprobe(file).ok) << qPrintable(file);
    for (const Kept& k : kept) EXPECT_NE(QFileInfo(file), QFileInfo(k.path)) << qPrintable(file);
  }
  static void expectKept(const QList<Kept>& kept) {
    for (const Kept& k : kept)
      EXPECT_EQ(testsupport::readFile(k.path), k.bytes) << qPrintable(k.path);
  }
};

TEST_F(ConvertingViewCtrlClaimTest, ConvertAllAfterCancelAllTakesNeitherAUsersFileNorTheSource) {
  // "Same as source": the first run is canceled, its end takes "_converted"
  // back from the title, and the next Convert All must claim a free name
  // again instead of writing "clip.mkv" (the user's) or "clip.mp4" (the
  // source itself).
  const struct {
    const char* name;
    Target target;
    int format;
  } cases[] = {{"mkv", mkvTarget(), kFormatMkv},
               {"mp4", convtest::mp4Target(320, 180), kFormatMp4}};
  platform::UserDefaults::standard().setString(QStringLiteral("YES"), KUDKeyConvertSameAsSource);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString src = testsupport::homeDir() + "/again-" + c.name;
    const QString clip = copyInto(smallClip("again"), src, "clip.mp4");
    ASSERT_FALSE(clip.isEmpty());
    QList<Kept> kept{{clip, testsupport::readFile(clip)},
                     keep(src + "/clip.mkv", "the user's own clip.mkv")};
    list = std::make_unique<ConvertingViewCtrl>();
    list->setDelegate(&page);
    page.finished.clear();
    addItems({itemFor(clip, c.target, c.format)});
    // The list gives a new row its own format; this one is to be converted
    // as the case says.
    IM_MediaItem& item = *row(0)->mediaItem();
    item.setEncodeParam(convtest::makeRecord(c.target).get());
    item.setFormatId(c.format);
    item.setDstName(item.dstTitle() + QString::fromLatin1(c.target.extension));

    list->startConverterAll();
    list->cancelConverterAll();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_NE(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
    EXPECT_EQ(row(0)->displayName(), "clip");

    list->startConverterAll();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
    ASSERT_EQ(page.finished.size(), 1);
    expectOutput(page.finished.first(), kept);
    EXPECT_EQ(QFileInfo(page.finished.first()->outputFile()).fileName(),
              QStringLiteral("clip_converted.") + c.name);
    expectKept(kept);
  }
}

TEST_F(ConvertingViewCtrlClaimTest, VrSuffixIsPartOfTheNameThatIsChecked) {
  const QString src = testsupport::homeDir() + "/vr";
  IM_MediaItemPtr item =
      itemFor(copyInto(smallClip("vr"), src, "clip.mp4"), convtest::mp4Target(320, 180), kFormatVr);
  ASSERT_TRUE(item);
  const QList<Kept> kept{keep(outDir + "/clip_360.mp4", "an earlier clip_360.mp4")};
  addItems({item});
  row(0)->mediaItem()->setFormatId(kFormatVr);
  setVRMode(*row(0)->mediaItem(), 1);  // 2D 360: "_360"
  ASSERT_EQ(dstVRTitle(*row(0)->mediaItem()), "clip_360");

  list->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusSucceeded);
  ASSERT_EQ(page.finished.size(), 1);
  expectOutput(page.finished.first(), kept);
  EXPECT_EQ(QFileInfo(page.finished.first()->outputFile()).fileName(), "clip(1)_360.mp4");
  expectKept(kept);
  // The run's end gives the row its title without the suffix again.
  EXPECT_EQ(row(0)->displayName(), "clip(1)");

  // A single row's start claims the same way.
  ASSERT_TRUE(list->deleteConvertTaskWithItem(row(0)));
  row(0)->setConverterStatus(MediaItemViewCtr::kStatusReady);
  row(0)->setDisplayName("clip");
  page.finished.clear();
  list->mediaItemStartConverter(row(0));
  ASSERT_TRUE(waitForRunEnd());
  ASSERT_EQ(page.finished.size(), 1);
  EXPECT_EQ(QFileInfo(page.finished.first()->outputFile()).fileName(), "clip(2)_360.mp4");
  expectKept(kept);
}

TEST_F(ConvertingViewCtrlClaimTest, ConvertAndEditPagesWritingBesideOneSourceGiveTwoFiles) {
  const QString src = testsupport::homeDir() + "/both";
  const QString clip = copyInto(smallClip("both"), src, "clip.mp4");
  ASSERT_FALSE(clip.isEmpty());
  const QList<Kept> kept{{clip, testsupport::readFile(clip)}};
  auto& d = platform::UserDefaults::standard();
  d.setString(QStringLiteral("YES"), KUDKeyConvertSameAsSource);
  d.setString(QStringLiteral("YES"), KUDKeyConvertEditedSameAsSource);

  Page editPage;
  auto edit = std::make_unique<ConvertingViewCtrl>();
  edit->setMedialistType(ConvertingViewCtrl::kListEdit);
  edit->setDelegate(&editPage);
  edit->addMediaFiles({itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4)});
  ASSERT_EQ(edit->getMediaNodeArray().size(), 1);
  edit->getMediaNodeArray().first()->setHasEdited();
  addItems({itemFor(clip, convtest::mp4Target(320, 180), kFormatMp4)});

  list->startConverterAll();
  edit->startConverterAll();
  ASSERT_TRUE(waitForRunEnd());
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return !edit->isConvertingOrBurn() && !edit->taskManager()->isRunning(); }, 60000));
  ASSERT_EQ(page.finished.size(), 1);
  ASSERT_EQ(editPage.finished.size(), 1);
  expectOutput(page.finished.first(), kept);
  expectOutput(editPage.finished.first(), kept);
  EXPECT_NE(page.finished.first()->outputFile(), editPage.finished.first()->outputFile());
  expectKept(kept);
  EXPECT_EQ(folderEntries(src),
            (QStringList{"clip.mp4", "clip_converted(1).mp4", "clip_converted.mp4"}));
  edit->setDelegate(nullptr);
}
