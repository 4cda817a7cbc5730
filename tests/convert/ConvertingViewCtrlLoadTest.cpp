// Loading media into the conversion list: real files through the import
// sheet, file and disc-title thumbnails, thumbnails that arrive before their
// rows, and the pictures of trimmed rows.
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QWindow>
#include <cmath>

#include "ApplicationMainWindow.h"
#include "ConvertingViewCtrl.h"
#include "ConvertingViewCtrlCoreFixture.h"
#include "EditingWindows.h"
#include "MediaLoaderCtr.h"
#include "ThumbnailCenter.h"
#include "TrimSection.h"
#include "UserDefaultsKeys.h"

namespace {

using coretest::ListFixture;
using testsupport::waitFor;

// Fixture for tests that load into the real list. Pictures and rows arrive later than the call
// that asks for them, so a test starts a load, waits with waitFor or waitForRowThumbnails, and
// only then reads rows by index. A check made without a wait states that the result must be there
// as soon as the call returns.
class ConvertingViewCtrlLoadTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    // The defaults are shared by the whole process, so the value is set here, before a test loads
    // anything, and does not depend on what ran earlier.
    platform::UserDefaults::standard().setBool(false, KUDKeyShowLoadDVDPreferencesWindow);
    list_->view()->show();
  }

  // Waits until every row shows a picture taken for it.
  bool waitForRowThumbnails(int rows) {
    // The count must match exactly: one row too many keeps the condition false until the time runs
    // out, just as a missing row does.
    return waitFor(
        [&] {
          // Checked before the loop, because an empty list would pass the loop at once and end the
          // wait before a row exists.
          if (list_->getMediaNodeArray().size() != rows) return false;
          for (const MediaItemViewCtrPtr& row : list_->getMediaNodeArray())
            if (row->thunmbnailPath().isEmpty()) return false;
          return true;
        },
        20000);
  }
};

TEST_F(ConvertingViewCtrlLoadTest, DroppedFilesBecomeRowsWithTheirThumbnails) {
  const QStringList files{testsupport::fixtureMp4(), testsupport::fixtureMkv()};
  list_->loaderDragFiles(files);
  ASSERT_TRUE(list_->mediaLoader());
  // A drop has import type 0; the choosers tested below give 1, 2, 4 and 10.
  EXPECT_EQ(list_->mediaLoader()->importType(), 0);
  ASSERT_TRUE(waitForRowThumbnails(2));
  for (int i = 0; i < 2; ++i) {
    MediaItemViewCtr* r = row(i);
    EXPECT_EQ(r->mediaItem()->mediaPath(), files.at(i));
    // The picture file exists, is of the list's size and is what the row shows.
    const QImage picture(r->thunmbnailPath());
    // Must stop the test here: a null image has size 0 x 0 and would pass both upper bounds that
    // follow.
    ASSERT_FALSE(picture.isNull()) << r->thunmbnailPath().toStdString();
    // Only upper bounds, since a source of another shape than 240 x 135 fills one side and stays
    // smaller on the other.
    EXPECT_LE(picture.width(), 240);
    EXPECT_LE(picture.height(), 135);
    EXPECT_EQ(r->thunmbnailImage().size(), picture.size());
    // The path is held in three places: the row, its media item and the list's dictionary, which
    // is keyed by the source path. All three have to agree.
    EXPECT_EQ(r->mediaItem()->thumbnailPath(), r->thunmbnailPath());
    EXPECT_EQ(list_->thumbnailDic().value(files.at(i)), r->thunmbnailPath());
  }
}

TEST_F(ConvertingViewCtrlLoadTest, ChoosersRunWithTheirTypeOverTheMainWindow) {
  struct Provider : MainWindowProvider {
    QWidget* window = nullptr;
    QWidget* mainWindow() const override { return window; }
  } provider;
  QWidget mainWindow;
  mainWindow.resize(800, 600);
  mainWindow.show();
  provider.window = &mainWindow;
  // The same loaderFiles() call gives type 1 in a convert list and 10 in a burn list, so the list
  // type decides there. LoaderDVDWithType() hands its argument through: 2 gives 2 and 4 gives 4.
  struct Case {
    int listType;
    std::function<void(ConvertingViewCtrl&)> load;
    int type;
    bool withMainWindow;
  } cases[] = {
      {ConvertingViewCtrl::kListConvert, [](ConvertingViewCtrl& l) { l.loaderFiles(); }, 1, true},
      {ConvertingViewCtrl::kListBurn, [](ConvertingViewCtrl& l) { l.loaderFiles(); }, 10, true},
      {ConvertingViewCtrl::kListConvert, [](ConvertingViewCtrl& l) { l.LoaderDVDWithType(2); }, 2,
       true},
      {ConvertingViewCtrl::kListConvert, [](ConvertingViewCtrl& l) { l.LoaderDVDWithType(4); }, 4,
       true},
      // Without a main window the sheet hangs on the list's own window.
      {ConvertingViewCtrl::kListConvert, [](ConvertingViewCtrl& l) { l.loaderFiles(); }, 1, false},
  };
  // A window without widgets: while it has the focus, no widget window is
  // the active one.
  QWindow bareWindow;
  MediaLoaderCtr* previous = nullptr;
  for (const Case& c : cases) {
    setMainWindowProvider(c.withMainWindow ? &provider : nullptr);
    if (!c.withMainWindow) {
      bareWindow.show();
      bareWindow.requestActivate();
      // Activation is granted by the window system some time after requestActivate(), so both
      // facts are waited for. An active widget window left over from an earlier case could
      // otherwise become the sheet's parent and hide what this case is about.
      ASSERT_TRUE(waitFor([&] {
        return QGuiApplication::focusWindow() == &bareWindow && !QApplication::activeWindow();
      }));
    }
    // Has to come before the load, which picks its import type from the list type.
    list_->setMedialistType(c.listType);
    c.load(*list_);
    MediaLoaderCtr* loader = list_->mediaLoader();
    ASSERT_TRUE(loader);
    EXPECT_NE(loader, previous) << "a new sheet for every load";
    previous = loader;
    EXPECT_EQ(loader->importType(), c.type);
    EXPECT_EQ(loader->delegate(), list_.get());
    EXPECT_EQ(loader->parentWindow(), c.withMainWindow ? &mainWindow : list_->view()->window());
    QFileDialog* panel = loader->openPanel();
    ASSERT_TRUE(panel);
    // The panel opens after the load call has returned. It is rejected only once it is visible,
    // and the wait below for it to close keeps one case's panel from overlapping the next.
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }, 15000));
    panel->reject();
    ASSERT_TRUE(waitFor([&] { return !panel->isVisible(); }, 15000));
  }
  setMainWindowProvider(nullptr);
  // Rejecting a panel must add nothing, so after five loads the list is still empty.
  EXPECT_TRUE(list_->getMediaNodeArray().isEmpty());
}

TEST_F(ConvertingViewCtrlLoadTest, ARowWithoutAThumbnailYetShowsThePlaceholder) {
  addTitles({"fresh"});
  // No picture was asked for this row: it shows the placeholder, not nothing.
  EXPECT_TRUE(row(0)->thunmbnailPath().isEmpty());
  // An empty path with a non-null image is the state "no picture yet". waitForRowThumbnails relies
  // on it: it looks at the path, because the image is there from the start.
  EXPECT_FALSE(row(0)->thunmbnailImage().isNull());
}

TEST_F(ConvertingViewCtrlLoadTest, FilesOfADroppedFolderGetThumbnailsToo) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/dropped-folder");
  QDir().mkpath(dir);
  const QString copy = dir + QStringLiteral("/inside.mp4");
  // QFile::copy does not overwrite, so a copy left by an earlier run would make the next assertion
  // fail.
  QFile::remove(copy);
  ASSERT_TRUE(QFile::copy(testsupport::fixtureMp4(), copy));
  list_->loaderDragFiles({dir});
  ASSERT_TRUE(waitForRowThumbnails(1));
  // The row stands for the file found inside the folder, not for the folder that was dropped.
  EXPECT_EQ(row(0)->mediaItem()->mediaPath(), copy);
  EXPECT_TRUE(QFileInfo::exists(row(0)->thunmbnailPath()));
}

TEST_F(ConvertingViewCtrlLoadTest, DiscSourcesAskNoFileThumbnail) {
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  const QString videoTs = dvd + QStringLiteral("/VIDEO_TS");
  // A folder counts as a disc when it is VIDEO_TS or holds it. The extensions ISO, IFO, BUP and
  // dvdmedia are enough by themselves, in upper or lower case. VOB is not: the same kind of file
  // is a disc source inside VIDEO_TS and an ordinary one outside it.
  struct Case {
    QString path;
    bool disc;
  } cases[] = {
      {dvd, true},                                        // the disc root above VIDEO_TS
      {videoTs, true},                                    // VIDEO_TS itself
      {videoTs + QStringLiteral("/VTS_01_1.VOB"), true},  // a VOB inside it
      {videoTs + QStringLiteral("/VTS_01_0.IFO"), true},
      {QStringLiteral("/somewhere/disc.ISO"), true},
      {QStringLiteral("/somewhere/VTS_01_0.bup"), true},
      {QStringLiteral("/somewhere/Disc.dvdmedia"), true},
      {testsupport::fixtureMp4(), false},
      {testsupport::homeDir(), false},                  // an ordinary folder
      {QStringLiteral("/somewhere/loose.vob"), false},  // a VOB outside a disc
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertingViewCtrl::isDVDSourcePath(c.path), c.disc) << c.path.toStdString();
}

TEST_F(ConvertingViewCtrlLoadTest, ADroppedDiscGetsItsTitlePictures) {
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  list_->loaderDragFiles({dvd});
  // One dropped disc folder gives exactly one row here, the row of its title.
  ASSERT_TRUE(waitForRowThumbnails(1));
  const IM_MediaItemPtr title = row(0)->mediaItem();
  // The time function checked next is meant for disc titles, so a row made as a plain file would
  // make that check worthless.
  ASSERT_NE(title->mediaType(), IM_MediaItem::kMediaTypeFile);
  // The fixture's title lasts 4 s: its picture is taken at its start.
  EXPECT_EQ(ConvertingViewCtrl::dvdTitleThumbnailTime(*title), title->begin());
  EXPECT_TRUE(QFileInfo::exists(row(0)->thunmbnailPath()));
  // Nothing was kept for the disc folder itself.
  EXPECT_FALSE(list_->thumbnailDic().contains(dvd));
}

TEST(ConvertingViewCtrlLoadTimes, DiscTitlePictureTimes) {
  // The offset into the title is 10 s when it is longer than 10 s, 5 s when it is longer than 5 s,
  // and otherwise 0. It is added to the begin and the sum is cut to whole seconds. Begin 3.7 with
  // length 6 gives 3.7 + 5 = 8.7, so 8; begin 2.5 with length 3 gives 2. The limits themselves
  // belong to the shorter class: length 10 gives 5 and length 5 gives 0.
  struct Case {
    double begin, length, time;
  } cases[] = {
      {0, 30, 10}, {0, 10.5, 10}, {0, 10, 5},   {0, 7, 5},   {0, 5.5, 5},
      {0, 5, 0},   {0, 4, 0},     {12, 40, 22}, {3.7, 6, 8}, {2.5, 3, 2},
  };
  for (const Case& c : cases) {
    IM_MediaItem item;
    item.setMediaType(IM_MediaItem::kMediaTypeDVD);
    item.setBegin(c.begin);
    item.setLength(c.length);
    EXPECT_EQ(ConvertingViewCtrl::dvdTitleThumbnailTime(item), c.time)
        << "begin " << c.begin << " length " << c.length;
  }
}

TEST(ConvertingViewCtrlLoadVob, RepairedCopiesMatchTheirOriginalByTheEndOfThePath) {
  // A match needs the source to end with the whole original path and the file to be a VOB or VRO.
  // The mp4 pair ends alike and still fails because of its extension. The empty path has its own
  // case, since any string ends with an empty one.
  struct Case {
    const char* path;
    const char* source;
    bool match;
  } cases[] = {
      {"/media/d/VIDEO_TS/VTS_01_1.VOB", "/tmp/repair/media/d/VIDEO_TS/VTS_01_1.VOB", true},
      {"/media/d/VIDEO_TS/VTS_01_1.vob", "/tmp/repair/media/d/VIDEO_TS/VTS_01_1.vob", true},
      {"/media/d/DVD_RTAV/VR_MOVIE.VRO", "/tmp/repair/media/d/DVD_RTAV/VR_MOVIE.VRO", true},
      {"/media/d/VIDEO_TS/VTS_01_1.VOB", "/tmp/repair/media/d/VIDEO_TS/VTS_01_2.VOB", false},
      {"/media/d/clip.mp4", "/tmp/repair/media/d/clip.mp4", false},
      {"", "/tmp/any.vob", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertingViewCtrl::containVobFilePath(c.path, c.source), c.match) << c.path;
}

TEST_F(ConvertingViewCtrlLoadTest, AThumbnailBeforeItsRowIsUsedWhenTheRowIsMade) {
  const QString mp4 = testsupport::fixtureMp4();
  // Calls the loader's delegate method directly, with no loader. This asks for the file's picture
  // while the list has no row to give it to, so the dictionary is the only place it can go.
  list_->mediaLoaderDidStartLoad(nullptr, {mp4});
  ASSERT_TRUE(waitFor([&] { return list_->thumbnailDic().contains(mp4); }, 20000));
  const QString kept = list_->thumbnailDic().value(mp4);
  EXPECT_TRUE(QFileInfo::exists(kept));
  // The dictionary is keyed by media path, so the title "late" plays no part in finding the
  // picture.
  addTitles({"late"});
  // No wait here: the row must have the kept picture from the moment it is made.
  EXPECT_EQ(row(0)->thunmbnailPath(), kept);
  EXPECT_EQ(row(0)->mediaItem()->thumbnailPath(), kept);
  EXPECT_EQ(row(0)->thunmbnailImage().size(), QImage(kept).size());
}

TEST_F(ConvertingViewCtrlLoadTest, ATrimmedRowTakesOnlyThePictureOfItsStart) {
  const QString source = coretest::longClip();
  ASSERT_FALSE(source.isEmpty());
  IM_MediaItemPtr whole = coretest::itemOf(source, "whole");
  IM_MediaItemPtr cut = coretest::itemOf(source, "cut");
  ASSERT_TRUE(whole && cut);
  // The arguments are start and length, so this keeps 12 s to 15 s. Both items share one source
  // path, and this section is all that sets them apart when pictures are handed out.
  cut->addTrimSection(TrimSection::initWithStart(12.0, 3.0));
  list_->addMediaFiles({whole, cut});
  // The source's own picture (taken early in the file) serves the whole row only.
  list_->mediaLoaderDidStartLoad(nullptr, {source});
  ASSERT_TRUE(waitFor([&] { return !row(0)->thunmbnailPath().isEmpty(); }, 20000));
  // Means something only after the wait above: the source's picture has been delivered by now, and
  // the trimmed row was passed over.
  EXPECT_TRUE(row(1)->thunmbnailPath().isEmpty());
  list_->requestTrimThumbnails({list_->getMediaNodeArray().at(1)});
  ASSERT_TRUE(waitFor([&] { return !row(1)->thunmbnailPath().isEmpty(); }, 20000));
  // Looks up the picture kept for this source at second 12. The row must hold that same path, not
  // merely some picture.
  const QString at12 =
      ThumbnailCenter::defaultThumbnailCenter().pickThumbnailWithMediaPath(source, 12, -1);
  EXPECT_EQ(row(1)->thunmbnailPath(), at12);
  EXPECT_NE(row(1)->thunmbnailPath(), row(0)->thunmbnailPath());
}

TEST_F(ConvertingViewCtrlLoadTest, ARowTrimmedInTheTrimWindowShowsItsNewStart) {
  // A trim window that keeps 12 s to 15 s of the source.
  struct TrimWindow : EditingWindows {
    // Clears the old sections first, so that the item ends up with exactly one however often it is
    // edited.
    int runTrimWindow(const IM_MediaItemPtr& item, const QRect&, bool) override {
      item->removeAllTrimSections();
      item->addTrimSection(TrimSection::initWithStart(12.0, 3.0));
      return 1;
    }
    IM_MediaItemList runEffectWindow(int, const IM_MediaItemList&, const IM_MediaItemPtr&,
                                     const QRect&, bool) override {
      return {};
    }
  } window;
  const QString source = coretest::longClip();
  ASSERT_FALSE(source.isEmpty());
  list_->loadItemsWithThumbmail({coretest::itemOf(source, "trimmed")});
  ASSERT_TRUE(waitForRowThumbnails(1));
  const QString before = row(0)->thunmbnailPath();
  EditingWindows::registerWindows(&window);
  // The trim window runs inside this call, which is why the registration can be withdrawn on the
  // next line. Only the new picture comes later.
  list_->mediaItemwillEdit(row(0), 0);
  EditingWindows::registerWindows(nullptr);
  // The row already has a picture, so the wait is for a different path; waiting for a non-empty
  // one would end at once.
  ASSERT_TRUE(waitFor([&] { return row(0)->thunmbnailPath() != before; }, 20000));
  EXPECT_EQ(row(0)->thunmbnailPath(),
            ThumbnailCenter::defaultThumbnailCenter().pickThumbnailWithMediaPath(source, 12, -1));
}

TEST_F(ConvertingViewCtrlLoadTest, RowsCutFromATrimGetThePicturesOfTheirSections) {
  const QString source = coretest::longClip();
  ASSERT_FALSE(source.isEmpty());
  IM_MediaItemPtr item = coretest::itemOf(source, "sections");
  ASSERT_TRUE(item);
  item->addTrimSection(TrimSection::initWithStart(0.0, 2.0));
  item->addTrimSection(TrimSection::initWithStart(8.0, 2.0));
  item->addTrimSection(TrimSection::initWithStart(15.0, 2.0));
  list_->addMediaFiles({item});
  // The three sections become three rows in the order they were added, so rows 0, 1 and 2 start at
  // 0 s, 8 s and 15 s.
  list_->cutTrimsMediaItem(row(0), {});
  ASSERT_EQ(list_->getMediaNodeArray().size(), 3);
  // Only the rows that start later in the source are waited for and compared, as theirs are the
  // pictures that must differ from one another.
  ASSERT_TRUE(waitFor(
      [&] { return !row(1)->thunmbnailPath().isEmpty() && !row(2)->thunmbnailPath().isEmpty(); },
      20000));
  const ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  EXPECT_EQ(row(1)->thunmbnailPath(), center.pickThumbnailWithMediaPath(source, 8, -1));
  EXPECT_EQ(row(2)->thunmbnailPath(), center.pickThumbnailWithMediaPath(source, 15, -1));
  EXPECT_NE(row(1)->thunmbnailPath(), row(2)->thunmbnailPath());
}

namespace {

// 10 s at 25 fps whose every picture shows its own number: eight bars from
// left to right, bit 0 first, white for 1 and black for 0. Key frames every
// 2 s, so a picture taken at the key frame before a time shows another number.
constexpr int kNumberedRate = 25;
// Picture N has bar b white when bit b of N is set; picture 5, binary 101, has bars 0 and 2 white.
// The 10 s hold 250 pictures, numbered 0 to 249, so eight bars are enough and no number occurs
// twice. A key frame every 50 pictures is one every 2 s.
QString numberedClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("load-numbered-25fps.mp4"),
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("nullsrc=size=320x180:rate=25:duration=10,format=gray,"
                      "geq=lum='255*mod(floor(N/pow(2\\,floor(X*8/W)))\\,2)'"),
       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
       QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
       QStringLiteral("-g"), QStringLiteral("50")});
}

// The number a picture of numberedClip() shows; -1 for a picture that is not one.
int pictureNumber(const QImage& picture) {
  // With fewer than 8 columns the bars could not each have a column of their own.
  if (picture.width() < 8 || picture.height() < 2) return -1;
  int number = 0;
  for (int bit = 0; bit < 8; ++bit) {
    // Reads the middle of each bar, away from edges blurred by scaling. In a picture 240 wide the
    // bars are 30 wide and the columns read are 15, 45 and so on up to 225.
    const QColor c = picture.pixelColor((2 * bit + 1) * picture.width() / 16, picture.height() / 2);
    // The clip is grey, so a clear difference between the colour channels means another picture.
    // The margin of 40 leaves room for compression.
    if (qAbs(c.red() - c.green()) > 40 || qAbs(c.green() - c.blue()) > 40) return -1;
    if (c.lightness() > 160)
      number |= 1 << bit;
    else if (c.lightness() > 95)
      return -1;  // neither white nor black
  }
  return number;
}

}  // namespace

// A trimmed row shows the very first picture of its kept part, whatever its
// start (not the key frame or the whole second before it); kept from the
// start again, it shows its source's own picture. A copy of the file added
// afterwards shows the file's own picture, never the trimmed row's.
TEST_F(ConvertingViewCtrlLoadTest, ATrimmedRowShowsTheFirstPictureOfItsKeptPart) {
  struct TrimWindow : EditingWindows {
    // Set by the test before each edit. The kept part runs from here to the end of the 10 s clip,
    // so 9.4 keeps the last 0.6 s.
    double start = 0;
    int runTrimWindow(const IM_MediaItemPtr& item, const QRect&, bool) override {
      item->removeAllTrimSections();
      item->addTrimSection(TrimSection::initWithStart(start, 10.0 - start));
      return 1;
    }
    IM_MediaItemList runEffectWindow(int, const IM_MediaItemList&, const IM_MediaItemPtr&,
                                     const QRect&, bool) override {
      return {};
    }
  } window;
  const QString source = numberedClip();
  ASSERT_FALSE(source.isEmpty());
  list_->loaderDragFiles({source});
  ASSERT_TRUE(waitForRowThumbnails(1));
  const QString own = row(0)->thunmbnailPath();
  // Read from the picture instead of being written down, so the test does not depend on which
  // moment the source's own picture is taken at.
  const int ownNumber = pictureNumber(row(0)->thunmbnailImage());
  // An unreadable picture gives -1, and later comparisons of -1 with -1 would pass without proving
  // anything.
  ASSERT_GE(ownNumber, 0) << "the source's own picture is not one of its numbered pictures";

  EditingWindows::registerWindows(&window);
  // Neighbouring starts differ, so the path has to change at each step. The expected numbers are
  // 235, 138 and 9. For 5.52 s the key frame before it is picture 100 and the whole second before
  // it is picture 125, so either mistake shows. The last start, 0.0, must bring back the source's
  // own picture.
  for (const double start : {9.4, 5.52, 0.36, 0.0}) {
    SCOPED_TRACE(start);
    // Rounded, not cut: a product such as 9.4 * 25 may fall just below 235 in floating point, and
    // cutting it would give 234.
    const int expected = start > 0 ? int(std::lround(start * kNumberedRate)) : ownNumber;
    const QString before = row(0)->thunmbnailPath();
    // Must be set before the edit, because the trim window reads it during that call.
    window.start = start;
    list_->mediaItemwillEdit(row(0), 0);
    EXPECT_TRUE(waitFor([&] { return row(0)->thunmbnailPath() != before; }, 20000));
    EXPECT_EQ(pictureNumber(row(0)->thunmbnailImage()), expected);
    // The image in the row and the file behind its path are checked apart, since one could be
    // renewed without the other.
    EXPECT_EQ(pictureNumber(QImage(row(0)->thunmbnailPath())), expected);
    EXPECT_EQ(row(0)->mediaItem()->thumbnailPath().toStdString(),
              row(0)->thunmbnailPath().toStdString());
    // Pictures of trimmed parts must stay out of the dictionary entry for the source, as rows
    // added later take their picture from it.
    EXPECT_EQ(list_->thumbnailDic().value(source).toStdString(), own.toStdString())
        << "the source's picture was replaced";
  }
  EXPECT_EQ(row(0)->thunmbnailPath().toStdString(), own.toStdString());

  // Trimmed again, then a copy of the file joins the list.
  window.start = 9.4;
  list_->mediaItemwillEdit(row(0), 0);
  EditingWindows::registerWindows(nullptr);
  ASSERT_TRUE(waitFor([&] { return row(0)->thunmbnailPath() != own; }, 20000));
  // The same path is loaded a second time and gets a row of its own; the list does not fold
  // duplicates together.
  list_->loaderDragFiles({source});
  ASSERT_TRUE(waitForRowThumbnails(2));
  // The first row keeps picture 235 although a picture for the same source path has just been
  // handed out again.
  EXPECT_EQ(pictureNumber(row(0)->thunmbnailImage()), int(std::lround(9.4 * kNumberedRate)));
  EXPECT_EQ(pictureNumber(row(1)->thunmbnailImage()), ownNumber);
  EXPECT_EQ(row(1)->thunmbnailPath().toStdString(), own.toStdString());
  EXPECT_EQ(row(1)->mediaItem()->thumbnailPath().toStdString(), own.toStdString());
}

TEST_F(ConvertingViewCtrlLoadTest, GivenItemsJoinTheListWithPictures) {
  IM_MediaItemPtr item = coretest::clip("given");
  ASSERT_TRUE(item);
  list_->loadItemsWithThumbmail({item});
  // The row is there when the call returns; only its picture has to be waited for.
  ASSERT_EQ(list_->getMediaNodeArray().size(), 1);
  ASSERT_TRUE(waitForRowThumbnails(1));
  EXPECT_TRUE(QFileInfo::exists(row(0)->thunmbnailPath()));
}

}  // namespace
