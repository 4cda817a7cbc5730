// The import sheet driven offscreen with real files: what each import type
// accepts and refuses, drag acceptance, the open panel, the DVD and ISO
// roads, the title filter, the failure message, the repair of damaged VOB
// files and the codec risk list.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include "IM_Logger.h"
#include "InputTargets.h"
#include "ImportTestSupport.h"
#include "LoadDVDPreferencesWndCtrl.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGProgressIndicator.h"
#include "MediaFixtures.h"
#include "OVVOBRepair.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "VuvavadorFunctions.h"

using namespace importtest;
using testsupport::waitFor;

namespace {

// The window is declared first and the sheet controller last. Members are destroyed in reverse
// order, so the controller goes before the delegate and the window it uses.
class ImportSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(640, 480);
    window_.show();
    ctr_.setDelegate(&delegate_);
    auto& defaults = platform::UserDefaults::standard();
    // With this key off, no question about main or all movies comes up; tests that want it switch
    // it on. The defaults are shared by the process, so each test sets both keys anew.
    defaults.setBool(false, KUDKeyShowLoadDVDPreferencesWindow);
    defaults.setInteger(1, KUDKeyConvertExportContent);
  }
  void TearDown() override {
    // The delegate is taken off first, so that ends arriving during the wait do not reach the
    // recorder any more.
    ctr_.setDelegate(nullptr);
    OVMediaLoader::defaultMediaLoader().waitUntilIdle(20000);
  }

  // The count runs over the whole test, not over one import. A second import must wait for 2;
  // waiting for 1 would succeed at once on the first one's end.
  bool waitEnd(int count = 1) {
    return waitFor([&] { return delegate_.endCount >= count; }, 30000);
  }

  // The visible message box the sheet hung on the window, or nullptr.
  MGMessageBox* shownBox() {
    // Both the top-level widgets and the window's children are searched, as a box may be either.
    // The visibility test skips boxes that were closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MGMessageBox*>(w); box && box->isVisible()) return box;
    for (auto* box : window_.findChildren<MGMessageBox*>())
      if (box->isVisible()) return box;
    return nullptr;
  }

  QWidget window_;
  RecordingDelegate delegate_;
  MediaLoaderCtr ctr_;
};

// EXPECT is used here because ASSERT cannot stand in a function that returns a value. A failed
// write is recorded and the path still comes back, so the test goes on and fails.
QString makeFile(const QString& path, const QByteArray& data = QByteArray("x")) {
  EXPECT_TRUE(testsupport::writeFile(path, data));
  return path;
}

QString mp4In(const QString& dir, const QString& name) {
  const QString path = dir + QStringLiteral("/") + name;
  EXPECT_TRUE(copyFile(testsupport::fixtureMp4(), path));
  return path;
}

// Builds an item without a file on disk: the record says just whether there is video, and the
// length in seconds is set afterwards. Media type 1 marks the disc titles in the filter tests.
IM_MediaItemPtr makeItem(double length, bool video, int mediaType = IM_MediaItem::kMediaTypeFile) {
  tagMediaInfo record{};
  record.nHasVideo = video ? 1 : 0;
  auto item = IM_MediaItem::initWithMediaInfo(&record, mediaType);
  item->setLength(length);
  return item;
}

}  // namespace

// ---- path classes and drag acceptance --------------------------------------------------------

TEST(MediaLoaderCtrPaths, MediaFileAndDVDFolderTests) {
  const QStringList& video = MediaLoaderCtr::videoTypeArray();
  const QStringList& joined = MediaLoaderCtr::mediaTypeArray();
  ASSERT_TRUE(video.contains(QStringLiteral("mp4")));
  ASSERT_TRUE(joined.contains(QStringLiteral("mp3")));
  EXPECT_FALSE(video.contains(QStringLiteral("mp3")));
  // The joined list must have the video types before the audio types, since file panels list their
  // patterns in this order.
  EXPECT_EQ(joined.indexOf(QStringLiteral("mp4")) < joined.indexOf(QStringLiteral("mp3")), true);

  EXPECT_TRUE(MediaLoaderCtr::isMediaFile(QStringLiteral("/x/A.MP4"), video));
  EXPECT_FALSE(MediaLoaderCtr::isMediaFile(QStringLiteral("/x/a.mp4.txt"), video));
  EXPECT_FALSE(MediaLoaderCtr::isMediaFile(QStringLiteral("/x/mp4"), video));
  EXPECT_FALSE(MediaLoaderCtr::isMediaFile(QStringLiteral("/x/a.mp3"), video));

  // VIDEO_TS.IFO with at least three entries, at the top or in VIDEO_TS.
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  EXPECT_TRUE(MediaLoaderCtr::isDVDFolder(dvd));
  EXPECT_TRUE(MediaLoaderCtr::isDVDFolder(dvd + QStringLiteral("/VIDEO_TS")));
  // Two entries are one short of the three a DVD folder needs, so both the VIDEO_TS folder and its
  // parent are refused until a third entry is added.
  const QString thin = freshDir(QStringLiteral("thin/VIDEO_TS"));
  makeFile(thin + QStringLiteral("/VIDEO_TS.IFO"));
  makeFile(thin + QStringLiteral("/VIDEO_TS.BUP"));
  EXPECT_FALSE(MediaLoaderCtr::isDVDFolder(thin));
  EXPECT_FALSE(MediaLoaderCtr::isDVDFolder(QFileInfo(thin).absolutePath()));
  makeFile(thin + QStringLiteral("/.hidden"));  // hidden entries count
  EXPECT_TRUE(MediaLoaderCtr::isDVDFolder(QFileInfo(thin).absolutePath()));
}

TEST(MediaLoaderCtrPaths, DragAcceptanceTable) {
  const QString dir = freshDir(QStringLiteral("drag"));
  const QString mp4 = makeFile(dir + QStringLiteral("/a.mp4"));
  const QString mp3 = makeFile(dir + QStringLiteral("/a.mp3"));
  const QString txt = makeFile(dir + QStringLiteral("/a.txt"));
  const QString noExt = makeFile(dir + QStringLiteral("/m"));
  const QString iso = makeFile(dir + QStringLiteral("/d.iso"));
  const QString package = makeFile(dir + QStringLiteral("/d.dvdmedia"));
  const QString empty = freshDir(QStringLiteral("drag/empty"));
  const QString withIso = freshDir(QStringLiteral("drag/withiso"));
  makeFile(withIso + QStringLiteral("/x.iso"));
  const QString withVideo = freshDir(QStringLiteral("drag/withvideo"));
  makeFile(withVideo + QStringLiteral("/x.mkv"));
  // Never created: the table shows that a drag is judged by the name "gone.mp4" without the file
  // having to exist.
  const QString missing = dir + QStringLiteral("/gone.mp4");
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());

  // One row of the table: the import type, the dragged paths, and whether the drop is to be
  // allowed.
  struct Case {
    int type;
    QStringList paths;
    bool accepted;
  };
  // The order of the paths matters in type 0: {mp4, empty} is accepted and {empty, mp4} is not.
  // Type 11 takes video, alone or inside a folder, but no audio, image or DVD; type 6 takes one
  // path; type 9 takes disc sources.
  const Case cases[] = {
      {0, {}, false},           {0, {mp4}, true},
      {0, {mp3}, true},         {11, {mp4}, true},
      {11, {mp3}, false},       {0, {noExt}, false},
      {0, {txt}, false},        {0, {iso}, true},
      {0, {package}, true},     {11, {iso}, false},
      {0, {dvd}, true},         {0, {dvd, mp4}, false},
      {11, {dvd}, false},       {0, {mp4, empty}, true},
      {0, {empty, mp4}, false}, {0, {missing, mp4}, true},
      {0, {withIso}, true},     {11, {withIso}, false},
      {11, {withVideo}, true},  {6, {mp4}, true},
      {6, {mp4, mp4}, false},   {6, {dvd}, true},
      {6, {txt}, false},        {9, {iso}, true},
      {9, {package}, true},     {9, {mp4}, false},
      {9, {dvd}, true},         {9, {empty}, false},
      {3, {mp4}, false},        {1, {mp4}, false},
  };
  for (const Case& c : cases) {
    // The type and paths are added to the message because the rows share one line of code, and a
    // failure could not be placed otherwise.
    EXPECT_EQ(MediaLoaderCtr::isShouldAcceptDragWithType(c.type, c.paths), c.accepted)
        << "type " << c.type << " paths " << c.paths.join(QStringLiteral(", ")).toStdString();
  }
}

// ---- refusals ---------------------------------------------------------------------------------

TEST_F(ImportSheetTest, RefusalsEndAtOnceWithoutResult) {
  const QString dir = freshDir(QStringLiteral("refuse"));
  const QString mp4 = makeFile(dir + QStringLiteral("/a.mp4"));
  const QString txt = makeFile(dir + QStringLiteral("/a.txt"));
  QByteArray noise(200000, '\0');
  // Fills the buffer with a fixed pattern, the same on each run. For i = 1 the product 7919 gives
  // the byte 0xEF; as the factor is odd, 256 neighbouring bytes take 256 different values.
  for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) & 0xff);
  const QString fakeIso = makeFile(dir + QStringLiteral("/fake.iso"), noise);
  const QString plain = freshDir(QStringLiteral("refuse/plain"));
  const QString dvd = testsupport::fixtureDvdFolder();
  const QString iso = testsupport::fixtureDvdIso();
  ASSERT_FALSE(dvd.isEmpty());
  ASSERT_FALSE(iso.isEmpty());

  struct Case {
    int type;
    QStringList paths;
  };
  const Case cases[] = {
      {6, {mp4, mp4}},                                               // one path only
      {6, {txt}},                                                    // not a media file
      {6, {plain}},                                                  // a folder that is no DVD
      {2, {mp4}},                                                    // not an ISO image
      {9, {mp4}},      {9, {dir + QStringLiteral("/missing.iso")}},  // no such image
      {9, {fakeIso}},                                                // named .iso, holds none
      {5, {iso}},                                                    // a disc package was asked for
      {9, {iso, iso}}, {0, {dvd, mp4}},                              // a DVD among other paths
      {0, {iso, mp4}}, {11, {mp4, iso}},  // the burn list takes no ISO image
      {11, {dvd}},                        // nor a DVD folder
  };
  int expected = 0;
  for (const Case& c : cases) {
    // Types with a chooser reach the dispatch once the user has chosen.
    if (c.type == 2 || c.type == 5)
      ctr_.loadFilesWithType(c.type, c.paths);
    else
      ctr_.runSheetForWindow(&window_, c.type, c.paths);
    ++expected;
    // The end must have been reported when the call returns, so the count is compared without
    // waiting. It grows by one per row and reaches 13 after the last.
    ASSERT_EQ(delegate_.endCount, expected)
        << "type " << c.type << " " << c.paths.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(delegate_.result.has_value());
    EXPECT_FALSE(delegate_.cancelFiles.has_value());
  }
  // No load may have begun for a refused list: the refusal comes before the loader is started.
  EXPECT_EQ(delegate_.startCount, 0);

  // Types outside the table do nothing at all.
  ctr_.runSheetForWindow(&window_, 12, {mp4});
  ctr_.runSheetForWindow(&window_, -1, {mp4});
  EXPECT_EQ(delegate_.endCount, expected);
}

// Every refusal says on the window why the paths were refused and what to
// do; the import ends without a result (nothing of the drop is added), and
// doing what the message says then works.
TEST_F(ImportSheetTest, EveryRefusalSaysWhyAndWhatToDo) {
  const QString dir = freshDir(QStringLiteral("refusal-messages"));
  const QString mp4 = mp4In(dir, QStringLiteral("clip.mp4"));
  const QString txt = makeFile(dir + QStringLiteral("/notes.txt"));
  const QString package = makeFile(dir + QStringLiteral("/Movie.dvdmedia"));
  QByteArray noise(200000, '\0');
  for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) & 0xff);
  const QString fakeIso = makeFile(dir + QStringLiteral("/fake.iso"), noise);
  const QString dvd = testsupport::fixtureDvdFolder();
  const QString iso = testsupport::fixtureDvdIso();
  ASSERT_FALSE(dvd.isEmpty());
  ASSERT_FALSE(iso.isEmpty());
  const QString dvdName = QFileInfo(QDir::cleanPath(dvd)).fileName();
  const QString isoName = QFileInfo(iso).fileName();

  // What is refused, with the two parts its message must contain. They are looked for as
  // substrings, so the wording around them is free to differ.
  struct Case {
    const char* what;
    int type;
    QStringList paths;
    QString says;  // why
    QString todo;  // what to do
  };
  const Case cases[] = {
      {"a DVD folder among other paths", 0, {mp4, dvd},
       "The DVD folder \"" + dvdName + "\" can only be loaded on its own, so nothing was added.",
       "Please add one DVD at a time, then the other files."},
      {"an ISO image among other paths", 0, {iso, mp4},
       "The ISO image \"" + isoName + "\" can only be loaded on its own, so nothing was added.",
       "Please add the ISO image alone, then the other files."},
      {"a DVD package among other paths", 0, {mp4, package},
       "The DVD package \"Movie.dvdmedia\" can only be loaded on its own, so nothing was added.",
       "Please add the DVD package alone, then the other files."},
      {"an ISO image in a burn list", 11, {mp4, iso},
       "The burn list takes video files only, and \"" + isoName + "\" is an ISO image",
       "Please add the video files without it."},
      {"a DVD folder in a burn list", 11, {dvd},
       "The burn list takes video files only, and \"" + dvdName + "\" is a DVD folder",
       "Please add the video files without it."},
      {"two paths where one is taken", 6, {mp4, mp4}, "Only one item can be loaded here at a time.",
       "Please choose a single file or DVD."},
      {"not a media file", 6, {txt}, "\"notes.txt\" is not a video or audio file that can be loaded.",
       "Please choose a video or audio file."},
      {"a file that is no DVD", 2, {mp4}, "\"clip.mp4\" is neither a DVD folder nor an ISO image.",
       "Please choose a DVD folder (VIDEO_TS) or an ISO image."},
      {"a missing ISO image", 9, {dir + QStringLiteral("/gone.iso")},
       "The ISO image \"gone.iso\" does not exist.", "Please choose an existing ISO image."},
      {"an image without a volume", 9, {fakeIso}, "\"fake.iso\" is not a DVD image",
       "Please choose another image or a DVD folder."},
      {"an ISO image where a package is asked for", 5, {iso}, "An ISO image cannot be loaded here.",
       "Please choose a DVD folder or a .dvdmedia package."},
  };
  // Counts the ends expected so far. The eleven rows give one each, and the two rows with a
  // chooser give one more for the cancelled panel, which makes 13.
  int ends = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.type == 2 || c.type == 5) {
      // A type with a chooser: its panel is on the window (cancelled here,
      // which ends that import), and the dispatch gets what it hands on.
      ctr_.runSheetForWindow(&window_, c.type, {});
      // Opening the panel first also ties the import to the window, which is where the message of
      // the following direct call has to appear.
      ASSERT_NE(ctr_.openPanel(), nullptr);
      ctr_.openPanel()->reject();
      ++ends;
      ctr_.loadFilesWithType(c.type, c.paths);
    } else {
      ctr_.runSheetForWindow(&window_, c.type, c.paths);
    }
    ++ends;
    ASSERT_EQ(delegate_.endCount, ends) << "refused at once";
    EXPECT_FALSE(delegate_.result.has_value()) << "nothing of the paths is added";
    // The end is reported at once but the message may come a little later, so the box is waited
    // for.
    ASSERT_TRUE(waitFor([&] { return shownBox() != nullptr; }, 5000)) << "no message";
    MGMessageBox* box = shownBox();
    const QString text = box->messageTextField()->text();
    EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
    EXPECT_TRUE(text.contains(c.todo)) << text.toStdString();
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &window_) << "on the window the paths came to";
    // The box is closed by its default button and must be gone before the next row, or shownBox()
    // would find the old message again.
    QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shownBox() == nullptr; }, 5000)) << "the box does not close";
  }
  EXPECT_EQ(delegate_.startCount, 0);

  // As the message says: the file alone loads.
  const int before = delegate_.endCount;
  ctr_.runSheetForWindow(&window_, 0, {mp4});
  ASSERT_TRUE(waitFor([&] { return delegate_.endCount > before; }, 30000));
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  EXPECT_EQ(delegate_.result->front()->mediaPath(), mp4);
  // A load that works leaves no message behind, which also shows that none of the earlier refusals
  // is still waiting to be shown.
  EXPECT_EQ(shownBox(), nullptr);
}

TEST_F(ImportSheetTest, PlainFolderForDVDShowsMessageHalfASecondLater) {
  const QString plain = freshDir(QStringLiteral("notdvd"));
  makeFile(plain + QStringLiteral("/a.txt"));
  QElapsedTimer clock;
  clock.start();
  ctr_.runSheetForWindow(&window_, 9, {plain});
  // The order is checked here: the end is reported inside the call, with no box on screen yet, and
  // the message follows by itself.
  ASSERT_EQ(delegate_.endCount, 1);  // refused at once
  EXPECT_FALSE(delegate_.result.has_value());
  EXPECT_EQ(shownBox(), nullptr);
  ASSERT_TRUE(waitFor([&] { return shownBox() != nullptr; }, 15000));
  // The clock was started before the call. The bound is 450 ms rather than 500, so a timer that
  // fires slightly early does not fail the test.
  EXPECT_GE(clock.elapsed(), 450);
  MGMessageBox* box = shownBox();
  EXPECT_EQ(box->messageTextField()->text(), QStringLiteral("Please select a standard DVD Folder"));
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  box->close();
}

// ---- plain files and folders ------------------------------------------------------------------

TEST_F(ImportSheetTest, FolderLoadsItsMediaFilesOneLevelDeep) {
  const QString dir = freshDir(QStringLiteral("folder one"));
  // The name holds a blank, a dollar sign, brackets and quotes. It must reach the loader
  // unchanged, as it would not if it passed through a shell without quoting.
  const QString video = mp4In(dir, QStringLiteral("clip $(x) 'q'.mp4"));
  makeFile(dir + QStringLiteral("/notes.txt"));
  freshDir(QStringLiteral("folder one/sub"));
  mp4In(dir + QStringLiteral("/sub"), QStringLiteral("nested.mp4"));

  ctr_.runSheetForWindow(&window_, 0, {dir});
  ASSERT_TRUE(waitEnd());
  // Just the clip is started: the text file is left out by its type and "nested.mp4" because it
  // lies one level deeper.
  EXPECT_EQ(delegate_.startedFiles, QStringList{video});
  EXPECT_TRUE(delegate_.sheetVisibleAtStart);
  EXPECT_TRUE(delegate_.sheetOnParentAtStart);
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  EXPECT_EQ(delegate_.result->first()->mediaPath(), video);
  EXPECT_FALSE(ctr_.window()->isVisible());  // the sheet is down again
}

namespace {

// The failure message's lines: its title first, then the named entries in
// name order.
std::string messageLines(MGMessageBox* box) {
  QStringList lines = box->messageTextField()->text().split(QStringLiteral("\r\n"));
  const QString title = lines.takeFirst();
  lines.sort();
  lines.prepend(title);
  return lines.join(QLatin1Char('\n')).toStdString();
}

std::string lines(const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); }

// Turns the result into text so that a mismatch prints readable paths. No result and an empty
// result both give an empty string; a test that needs to tell them apart checks has_value()
// itself.
std::string sourcesOf(const std::optional<IM_MediaItemList>& items, bool sortedByName = false) {
  QStringList paths;
  if (items)
    for (const IM_MediaItemPtr& item : *items) paths << item->mediaPath();
  if (sortedByName) paths.sort();
  return lines(paths);
}

QByteArray noiseBytes(int size) {
  QByteArray junk(size, '\0');
  // The unsigned factor makes the product wrap around modulo 2^32 instead of overflowing a signed
  // int. The shift then picks higher bits: i = 0 gives 0, i = 1 gives 324027, whose low byte is
  // 0xBB. The same size gives the same bytes on each run.
  for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 2654435761u) >> 13);
  return junk;
}

// Follows directly after the file name in a message line, therefore it begins with a blank and a
// dash.
const QString kNoMediaWords = QStringLiteral(
    " \u2014 not a video or audio file razodev can read: add video or audio files, DVD folders or "
    "ISO images");

}  // namespace

// Files named by the user whose type razodev does not know by their name
// (no extension, one that begins with "-", another extension) are read when
// they hold video or audio; the others are named in one message with why.
TEST_F(ImportSheetTest, NamedFilesOfNoKnownTypeAreReadOrSaidWhyNot) {
  const QString dir = freshDir(QStringLiteral("no known type"));
  const QString reverse = mp4In(dir, QStringLiteral("-reverse"));
  const QString plain = mp4In(dir, QStringLiteral("plainnoext"));
  const QString odd = mp4In(dir, QStringLiteral("holiday.clip"));
  const QString notes = makeFile(dir + QStringLiteral("/notes"), "a note, no media\n");
  const QString junk = makeFile(dir + QStringLiteral("/junk.abc"), noiseBytes(64 * 1024));
  const QString mp4 = mp4In(dir, QStringLiteral("listed.mp4"));

  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    // Taken anew in each round, so the second one waits for its own end and not for that of the
    // first.
    const int before = delegate_.endCount;
    // Type 1 reaches the dispatch once the user has chosen in its panel.
    if (type == 1)
      ctr_.loadFilesWithType(type, {reverse, notes, plain, junk, odd, mp4});
    else
      ctr_.runSheetForWindow(&window_, type, {reverse, notes, plain, junk, odd, mp4});
    ASSERT_TRUE(waitEnd(before + 1));
    // Both sides are sorted, since this test is about which files are loaded and not about their
    // order.
    QStringList expected{reverse, plain, odd, mp4};
    expected.sort();
    EXPECT_EQ(sourcesOf(delegate_.result, true), lines(expected));
    ASSERT_TRUE(waitFor([&] { return shownBox() != nullptr; }, 5000)) << "nothing said";
    MGMessageBox* box = shownBox();
    EXPECT_EQ(
        messageLines(box),
        lines(QStringList{
            QStringLiteral("Loading completed. 2 files failed to load! The failed files are:"),
            QStringLiteral("junk.abc") + kNoMediaWords, QStringLiteral("notes") + kNoMediaWords}));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &window_);
    QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shownBox() == nullptr; }, 5000));
  }

  // A file of a listed type keeps the loader's own words.
  const QString broken = makeFile(dir + QStringLiteral("/broken.mkv"), noiseBytes(64 * 1024));
  const int before = delegate_.endCount;
  ctr_.runSheetForWindow(&window_, 0, {broken, notes});
  ASSERT_TRUE(waitEnd(before + 1));
  ASSERT_TRUE(waitFor([&] { return shownBox() != nullptr; }, 5000));
  EXPECT_EQ(messageLines(shownBox()),
            lines(QStringList{
                QStringLiteral("Loading completed. 2 files failed to load! The failed files are:"),
                QStringLiteral("broken.mkv \u2014 not a media file"),
                QStringLiteral("notes") + kNoMediaWords}));
  shownBox()->close();
}

// A folder given by path loads its media files; a DVD folder, an ISO image
// or a disc package in it loads only on its own, and the message says so
// and how, instead of passing them over in silence.
TEST_F(ImportSheetTest, FolderNamesTheDVDsItDoesNotLoadAndHow) {
  const QString dir = freshDir(QStringLiteral("folder with dvds"));
  const QString clip = mp4In(dir, QStringLiteral("clip.mp4"));
  const QString song = dir + QStringLiteral("/song.mp3");
  ASSERT_TRUE(copyFile(testsupport::fixtureMp3(), song));
  const QString dvd = dir + QStringLiteral("/Holiday DVD");
  // A complete copy of the disc inside the folder: it must be recognised as a DVD and reported,
  // not searched for files to load.
  ASSERT_TRUE(copyTree(testsupport::fixtureDvdFolder(), dvd));
  const QString iso = dir + QStringLiteral("/movie.iso");
  ASSERT_TRUE(copyFile(testsupport::fixtureDvdIso(), iso));
  makeFile(dir + QStringLiteral("/Old.dvdmedia"));
  makeFile(dir + QStringLiteral("/notes.txt"));  // not media: passed over, as ever
  freshDir(QStringLiteral("folder with dvds/extras"));
  mp4In(dir + QStringLiteral("/extras"), QStringLiteral("nested.mp4"));

  ctr_.runSheetForWindow(&window_, 0, {dir});
  ASSERT_TRUE(waitEnd());
  // The order is compared as well: the clip comes before the song, and nothing from "extras" or
  // the disc is in the list.
  EXPECT_EQ(sourcesOf(delegate_.result), lines({clip, song}));
  ASSERT_TRUE(waitFor([&] { return shownBox() != nullptr; }, 5000)) << "the DVDs are not named";
  MGMessageBox* box = shownBox();
  // Of the items left out, three are named. The text file and the subfolder are passed over
  // silently. Capital letters sort before small ones, so "Old.dvdmedia" stands before "movie.iso".
  EXPECT_EQ(
      messageLines(box),
      lines(QStringList{
          QStringLiteral("Loading completed. 3 files failed to load! The failed files are:"),
          QStringLiteral("Holiday DVD \u2014 a DVD folder, loaded only on its own: add it "
                         "alone with Add Files"),
          QStringLiteral("Old.dvdmedia \u2014 a DVD package, loaded only on its own: add it "
                         "alone with Add Files"),
          QStringLiteral("movie.iso \u2014 an ISO image, loaded only on its own: add it alone "
                         "with Add Files")}));
  EXPECT_EQ(box->parentWidget(), &window_);
  QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return shownBox() == nullptr; }, 5000));

  // A folder that holds only an ISO image says that, not that it holds no media.
  const QString onlyIso = freshDir(QStringLiteral("only an image"));
  ASSERT_TRUE(copyFile(testsupport::fixtureDvdIso(), onlyIso + QStringLiteral("/disc.iso")));
  ctr_.runSheetForWindow(&window_, 0, {onlyIso});
  ASSERT_TRUE(waitEnd(2));
  // An empty text stands for both no result and an empty one; the point here is the message, which
  // has to name the image.
  EXPECT_EQ(sourcesOf(delegate_.result), "");
  ASSERT_TRUE(waitFor([&] { return shownBox() != nullptr; }, 5000));
  EXPECT_EQ(messageLines(shownBox()),
            lines(QStringList{
                QStringLiteral("Loading completed. 1 file failed to load! The failed file is:"),
                QStringLiteral("disc.iso \u2014 an ISO image, loaded only on its own: add it alone "
                               "with Add Files")}));
  shownBox()->close();

  // As the message says: the image added alone loads its titles.
  ctr_.loadFilesWithType(1, {iso});
  ASSERT_TRUE(waitEnd(3));
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_FALSE(delegate_.result->isEmpty());
  // A type other than plain file shows that the image was opened as a disc and its titles were
  // read.
  EXPECT_NE(delegate_.result->first()->mediaType(), IM_MediaItem::kMediaTypeFile);
}

// The burn list takes video files only; what else it was given is named.
TEST_F(ImportSheetTest, BurnListNamesWhatItDoesNotTake) {
  const QString dir = freshDir(QStringLiteral("burn"));
  const QString clip = mp4In(dir, QStringLiteral("clip.mp4"));
  const QString song = dir + QStringLiteral("/song.mp3");
  ASSERT_TRUE(copyFile(testsupport::fixtureMp3(), song));
  const QString package = makeFile(dir + QStringLiteral("/Old.dvdmedia"));

  // A mixed list is not refused as a whole here: the clip loads and the other two are reported. An
  // image or a DVD folder, in contrast, makes the burn list refuse at once.
  ctr_.runSheetForWindow(&window_, 11, {clip, song, package});
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(sourcesOf(delegate_.result), lines({clip}));
  ASSERT_TRUE(waitFor([&] { return shownBox() != nullptr; }, 5000)) << "nothing said";
  EXPECT_EQ(messageLines(shownBox()),
            lines(QStringList{
                QStringLiteral("Loading completed. 2 files failed to load! The failed files are:"),
                QStringLiteral("Old.dvdmedia \u2014 not a video file: the burn list takes video "
                               "files only"),
                QStringLiteral("song.mp3 \u2014 not a video file: the burn list takes video files "
                               "only")}));
  shownBox()->close();
}

// An IFO file chosen in the "Load IFO Files" panel (type 4, dispatched as 1)
// loads the titles of its DVD.
TEST_F(ImportSheetTest, ChosenIfoFileLoadsItsTitles) {
  const QString dvd = freshDir(QStringLiteral("ifo dvd"));
  ASSERT_TRUE(copyTree(testsupport::fixtureDvdFolder(), dvd));
  const QString ifo = dvd + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO");
  ASSERT_TRUE(QFileInfo::exists(ifo));
  // The dispatch is called directly with what the panel would hand on, so the test needs no panel.
  ctr_.loadFilesWithType(1, {ifo});
  ASSERT_TRUE(waitEnd());
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  EXPECT_NE(delegate_.result->first()->mediaType(), IM_MediaItem::kMediaTypeFile);
  // The fixture disc runs for four seconds. The tolerance of 0.6 accepts 3.4 to 4.6, as a disc's
  // own time need not match to the frame.
  EXPECT_NEAR(delegate_.result->first()->length(), 4.0, 0.6);
  EXPECT_EQ(shownBox(), nullptr);
}

TEST_F(ImportSheetTest, VobFilesOfOneTitleSetLoadTheirIfoOnce) {
  const QString dvd = freshDir(QStringLiteral("vobdvd"));
  ASSERT_TRUE(copyTree(testsupport::fixtureDvdFolder(), dvd));
  const QString ts = dvd + QStringLiteral("/VIDEO_TS");
  // The copy gives the title set a second part. Both files then belong to set 01, whose IFO file
  // is "VTS_01_0.IFO".
  ASSERT_TRUE(copyFile(ts + QStringLiteral("/VTS_01_1.VOB"), ts + QStringLiteral("/VTS_01_2.VOB")));

  QTemporaryFile log;
  ASSERT_TRUE(log.open());
  // The log is the only place where the number of runs of the disc tool shows. The path is set
  // back before the temporary file goes away.
  IM_Logger::share().setLogFilePath(log.fileName());
  ctr_.runSheetForWindow(
      &window_, 0, {ts + QStringLiteral("/VTS_01_1.VOB"), ts + QStringLiteral("/VTS_01_2.VOB")});
  ASSERT_TRUE(waitEnd());
  IM_Logger::share().setLogFilePath(QString());
  // Two paths were given but one file is started. Starting both would list the same titles twice.
  EXPECT_EQ(delegate_.startedFiles, QStringList{ts + QStringLiteral("/VTS_01_0.IFO")});
  // The disc tool ran once on the folder of the IFO file.
  const QByteArray text = testsupport::readFile(log.fileName());
  EXPECT_EQ(text.count("Sablemark return: "), 1) << text.constData();
  EXPECT_TRUE(text.contains("Titles: 1")) << text.constData();
}

// ---- DVD and ISO ------------------------------------------------------------------------------

TEST_F(ImportSheetTest, DVDFolderLoadsWithoutQuestionWhenTheKeyIsOff) {
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  ctr_.runSheetForWindow(&window_, 0, {dvd});
  // The question would exist right after the call if it were asked, so this check needs no
  // waiting.
  EXPECT_EQ(ctr_.loadDVDPreferencesWndCtrl(), nullptr);
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(delegate_.startedFiles, QStringList{dvd});
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  const IM_MediaItemPtr title = delegate_.result->first();
  EXPECT_NE(title->mediaType(), IM_MediaItem::kMediaTypeFile);
  EXPECT_NEAR(title->length(), 4.0, 0.6);
}

TEST_F(ImportSheetTest, QuestionDialogStoresTheChoiceAndTheDVDCopyKeepsOneItem) {
  auto& defaults = platform::UserDefaults::standard();
  // Switched on against the fixture's setting. Type 8 must ignore the key and type 9 must obey it.
  defaults.setBool(true, KUDKeyShowLoadDVDPreferencesWindow);
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());

  // A chosen DVD-copy source (type 8) is never asked about.
  ctr_.loadFilesWithType(8, {dvd});
  EXPECT_EQ(ctr_.loadDVDPreferencesWndCtrl(), nullptr);
  ASSERT_TRUE(waitEnd(1));
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  EXPECT_EQ(delegate_.result->first()->mediaPath(), dvd);
  // For a disc copy the item stands for the whole disc: its path is the folder itself, its type is
  // DVD, and its name is the folder's name.
  EXPECT_EQ(delegate_.result->first()->mediaType(), IM_MediaItem::kMediaTypeDVD);
  EXPECT_EQ(delegate_.result->first()->displayName(), QFileInfo(dvd).completeBaseName());

  // A given one (type 9) is, while the key is on.
  ctr_.runSheetForWindow(&window_, 9, {dvd});
  LoadDVDPreferencesWndCtrl* question = ctr_.loadDVDPreferencesWndCtrl();
  ASSERT_NE(question, nullptr);
  ASSERT_TRUE(waitFor([&] { return question->isVisible(); }));
  EXPECT_EQ(question->windowModality(), Qt::WindowModal);
  EXPECT_EQ(question->selectedTag(), LoadDVDPreferencesWndCtrl::kTagAllMovies);
  // Still the end of the first import: the second one waits for the answer and has not been
  // reported yet.
  EXPECT_EQ(delegate_.endCount, 1);
  QTest::mouseClick(question->mainMoviesButton(), Qt::LeftButton);
  EXPECT_EQ(question->selectedTag(), LoadDVDPreferencesWndCtrl::kTagMainMovies);
  // This choice takes effect through the Load button. Afterwards the key that shows the question
  // is off, and the stored content value is 0 for main movies where the fixture had set 1.
  QTest::mouseClick(question->dontShowAgainButton(), Qt::LeftButton);
  QTest::mouseClick(question->loadButton(), Qt::LeftButton);
  EXPECT_FALSE(question->isVisible());
  EXPECT_EQ(defaults.integerForKey(KUDKeyConvertExportContent), 0);
  EXPECT_FALSE(defaults.boolForKey(KUDKeyShowLoadDVDPreferencesWindow));
  ASSERT_TRUE(waitEnd(2));
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  EXPECT_EQ(delegate_.result->first()->mediaPath(), dvd);
}

TEST_F(ImportSheetTest, IsoForDVDCopyIsOneItemWithoutTheLoader) {
  const QString iso = testsupport::fixtureDvdIso();
  ASSERT_FALSE(iso.isEmpty());
  // A path longer than the record's field: the item keeps all of it.
  QString longDir = freshDir(QStringLiteral("long"));
  // Six folders of fifty letters, from "aaa..." to "fff...", add 306 characters with their
  // slashes, so the path exceeds 256 whatever the base folder is.
  for (int i = 0; i < 6; ++i) longDir += QStringLiteral("/") + QString(50, QLatin1Char('a' + i));
  ASSERT_TRUE(QDir().mkpath(longDir));
  const QString longIso = longDir + QStringLiteral("/Holiday Disc.iso");
  // A symbolic link gives the image its long path without copying it.
  ASSERT_TRUE(QFile::link(iso, longIso));
  ASSERT_GT(longIso.size(), 256);

  for (const QString& path : {iso, longIso}) {
    const int before = delegate_.endCount;
    ctr_.runSheetForWindow(&window_, 9, {path});
    ASSERT_EQ(delegate_.endCount, before + 1);  // at once: nothing is probed
    // The loader never starts, so the end has to be there when the call returns and no start is
    // recorded for either path.
    EXPECT_EQ(delegate_.startCount, 0);
    ASSERT_TRUE(delegate_.result.has_value());
    ASSERT_EQ(delegate_.result->size(), 1);
    const IM_MediaItemPtr item = delegate_.result->first();
    EXPECT_EQ(item->mediaPath(), path);
    EXPECT_EQ(item->dstTitle(), item->displayName());
    const tagMediaInfo* record = item->mediaInfo();
    // The record holds 256 characters with the closing zero, so 255 remain for the path. The long
    // path is cut there while mediaPath() keeps it whole; a shorter one is stored complete.
    const QString stored = WCharToString(record->szSrcPath, 256);
    EXPECT_EQ(stored, path.left(255));
    EXPECT_EQ(record->szSrcPath[255], U'\0');
    EXPECT_FALSE(delegate_.cancelFiles.has_value());
  }
}

TEST_F(ImportSheetTest, MissingDiscToolIsLoggedAndTheLoadGoesOn) {
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  // The setting is static and holds for the process, so it is set back below, before the first
  // ASSERT after the load could leave the test.
  MediaLoaderCtr::setSablemarkPath(testsupport::homeDir() + QStringLiteral("/no-such-tool"));
  QTemporaryFile log;
  ASSERT_TRUE(log.open());
  IM_Logger::share().setLogFilePath(log.fileName());
  ctr_.runSheetForWindow(&window_, 6, {dvd});
  // The result is kept in a variable, so that the log and the tool path are restored even when the
  // wait fails.
  const bool ended = waitEnd();
  IM_Logger::share().setLogFilePath(QString());
  MediaLoaderCtr::setSablemarkPath(QString());
  ASSERT_TRUE(ended);
  ASSERT_TRUE(delegate_.result.has_value());
  EXPECT_EQ(delegate_.result->size(), 1);
  // Type 6 shows no sheet.
  EXPECT_FALSE(delegate_.sheetVisibleAtStart);
  EXPECT_TRUE(testsupport::readFile(log.fileName()).contains("Sablemark is missing"));
}

// Runs the tool as a separate program. The exit status tells the cases apart: 0 for a DVD, 1 with
// a text on the error output for a folder that holds none, and 2 when no path is given.
TEST(SablemarkTool, SummarisesADVDAndRefusesOtherPaths) {
  const QString tool = testsupport::binDir() + QStringLiteral("/sablemark");
  ASSERT_TRUE(QFileInfo(tool).isExecutable());
  // The folder and the image hold the same disc, so the tool has to give the same summary for
  // both.
  for (const QString& dvd : {testsupport::fixtureDvdFolder(), testsupport::fixtureDvdIso()}) {
    ASSERT_FALSE(dvd.isEmpty());
    QByteArray out;
    ASSERT_EQ(testsupport::runProgram(tool, {dvd}, &out), 0);
    EXPECT_TRUE(out.contains("Titles: 1")) << out.constData();
    EXPECT_TRUE(out.contains("Title 1: 00:00:04, 2 chapters")) << out.constData();
  }
  QByteArray out, err;
  EXPECT_EQ(testsupport::runProgram(tool, {freshDir(QStringLiteral("sm"))}, &out, &err), 1);
  EXPECT_TRUE(out.contains("DVD: no"));
  EXPECT_FALSE(err.isEmpty());
  EXPECT_EQ(testsupport::runProgram(tool, {}), 2);
}

// ---- the open panel ---------------------------------------------------------------------------

TEST_F(ImportSheetTest, IsoPanelReadsOneKeyAndStoresTheOther) {
  auto& defaults = platform::UserDefaults::standard();
  const QString dvdStart = freshDir(QStringLiteral("dvdstart"));
  const QString chosenDir = freshDir(QStringLiteral("chosen"));
  const QString noise = makeFile(chosenDir + QStringLiteral("/fake.iso"), QByteArray(4096, 'z'));
  // The two keys are given different contents on purpose: a start folder under one and nothing
  // under the other. Afterwards it shows which key was read and which was written.
  defaults.setObject(dvdStart, QStringLiteral("DefaultOpenDVDPathKey"));
  defaults.setObject(QVariant(), QStringLiteral("DefaultOpenVideoPathKey"));

  ctr_.runSheetForWindow(&window_, 3, {});
  QFileDialog* panel = ctr_.openPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
  EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(dvdStart).canonicalPath());
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
  panel->setDirectory(chosenDir);
  panel->selectFile(noise);
  ASSERT_TRUE(waitFor([&] { return panel->selectedFiles() == QStringList{noise}; }));
  // accept() is protected in QFileDialog but public in QDialog. Being virtual, the call through
  // the base class still runs the file dialog's own version.
  static_cast<QDialog*>(panel)->accept();
  // Type 3 became 2 and loads the image as a file.
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(ctr_.importType(), 2);
  // The chosen folder is stored under the video key, while the DVD key the panel started from
  // keeps its old value.
  EXPECT_EQ(defaults.objectForKey(QStringLiteral("DefaultOpenVideoPathKey")).toString(), chosenDir);
  EXPECT_EQ(defaults.objectForKey(QStringLiteral("DefaultOpenDVDPathKey")).toString(), dvdStart);
  // The file holds no disc, only 4096 equal bytes, but it is started all the same: whether it can
  // be read is left to the load.
  EXPECT_EQ(delegate_.startedFiles, QStringList{noise});

  // Cancel ends the import without a result; a missing start folder falls
  // back to the videos folder (or home).
  defaults.setObject(testsupport::homeDir() + QStringLiteral("/gone"),
                     QStringLiteral("DefaultOpenVideoPathKey"));
  ctr_.runSheetForWindow(&window_, 1, {});
  panel = ctr_.openPanel();
  ASSERT_NE(panel, nullptr);
  // Compared as canonical paths, since one of them may contain a symbolic link while both mean the
  // same folder.
  EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(testsupport::homeDir()).canonicalPath());
  panel->reject();
  ASSERT_TRUE(waitEnd(2));
  EXPECT_FALSE(delegate_.result.has_value());
}

TEST_F(ImportSheetTest, OpenPanelsNameTheirFileTypes) {
  struct Case {
    int type;
    const char* name;
    QStringList patterns;
    QStringList more;  // the filters after the named one
  } cases[] = {
      {1,
       "Media Files",
       {"*.mp4", "*.MP4", "*.mkv", "*.MKV", "*.mp3", "*.iso", "*.ISO", "*.ifo", "*.IFO"},
       {"All Files (*)"}},
      {2, "DVD Folders and ISO Files", {"*.iso", "*.ISO"}, {}},
      {3, "ISO Files", {"*.iso", "*.ISO"}, {}},
      {4, "IFO Files", {"*.ifo", "*.IFO"}, {}},
      {10, "Video Files", {"*.mp4", "*.MP4"}, {}},
  };
  int ends = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ctr_.runSheetForWindow(&window_, c.type, {});
    QFileDialog* panel = ctr_.openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    // The named filter comes first. Type 1 adds "All Files (*)", so it has two; the other types
    // have one.
    ASSERT_EQ(panel->nameFilters().size(), 1 + c.more.size());
    EXPECT_EQ(lines(panel->nameFilters().mid(1)), lines(c.more));
    const QString filter = panel->nameFilters().first();
    EXPECT_TRUE(filter.startsWith(QString::fromLatin1(c.name) + QStringLiteral(" ("))) << filter.toStdString();
    // Takes the patterns out of the brackets. "ISO Files (*.iso *.ISO)" becomes "*.iso *.ISO)",
    // loses its last character, and is split at the blank into two patterns.
    const QStringList patterns =
        filter.section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
    for (const QString& p : c.patterns) EXPECT_TRUE(patterns.contains(p)) << p.toStdString();
    // "Files of type" shows the name.
    QComboBox* types = panel->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), QString::fromLatin1(c.name));
    panel->reject();
    // Each cancelled panel counts as an import that ended, so the expected number goes up by one
    // per round.
    ASSERT_TRUE(waitEnd(++ends));
  }
}

// The "Add Files" panel shows what the import loads by a file's name, from
// the one list the import goes by, and every other file under "All Files".
TEST_F(ImportSheetTest, AddFilesPanelShowsWhatLoads) {
  // The media types, then the DVD sources the import takes as files.
  QStringList loadable = MediaLoaderCtr::mediaTypeArray();
  loadable.append({"iso", "ifo", "dvdmedia"});

  const QString dir = freshDir(QStringLiteral("panel shows"));
  for (const char* name :
       {"clip.mp4", "song.MP3", "movie.iso", "DISC.ISO", "VTS_01_0.IFO", "notes.txt", "plainnoext"})
    makeFile(dir + QLatin1Char('/') + QLatin1String(name));
  // The panel opens in the folder stored under this key, which brings the files made above into
  // view.
  platform::UserDefaults::standard().setObject(dir, QStringLiteral("DefaultOpenVideoPathKey"));

  ctr_.runSheetForWindow(&window_, 1, {});
  QFileDialog* panel = ctr_.openPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
  QStringList patterns;
  // Each extension gives a small and a capital pattern, in that order: "mp4" becomes "*.mp4
  // *.MP4". The whole filter text is compared, so a type added to the import but not to the panel
  // fails here.
  for (const QString& ext : loadable) patterns << "*." + ext << "*." + ext.toUpper();
  ASSERT_EQ(panel->nameFilters().size(), 2);
  EXPECT_EQ(panel->nameFilters().first().toStdString(),
            QStringLiteral("Media Files (%1)").arg(patterns.join(QLatin1Char(' '))).toStdString());
  EXPECT_EQ(panel->nameFilters().at(1).toStdString(), "All Files (*)");

  // The names the panel's file list shows under the selected filter.
  QAbstractItemView* view = panel->findChild<QAbstractItemView*>(QStringLiteral("listView"));
  ASSERT_NE(view, nullptr);
  // Reads the names from the view's model below its current root. They are sorted, as the panel's
  // own order is of no interest here.
  auto shown = [&] {
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
      names << view->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
  };
  // Plain string order puts capital letters first, which is why the two names in capitals lead the
  // list.
  const QStringList media{"DISC.ISO", "VTS_01_0.IFO", "clip.mp4", "movie.iso", "song.MP3"};
  // The file model fills in the background, so the names are polled until they match instead of
  // being read once.
  EXPECT_TRUE(waitFor([&] { return shown() == media; }, 10000))
      << shown().join(QStringLiteral(", ")).toStdString();
  panel->selectNameFilter(panel->nameFilters().at(1));
  QStringList all = media;
  all << "notes.txt"
      << "plainnoext";
  all.sort();
  EXPECT_TRUE(waitFor([&] { return shown() == all; }, 10000))
      << shown().join(QStringLiteral(", ")).toStdString();
  panel->reject();
  ASSERT_TRUE(waitEnd());
}

// ---- the title filter -------------------------------------------------------------------------

TEST(MediaLoaderCtrFilter, MainMovieAndShortClips) {
  // Main movie: the longest, the earlier on a tie; nothing under 3 s or without video.
  {
    // a and b are equally long, so a wins by coming first. Below, b stands after the shorter c and
    // is still chosen, which shows that length counts before position.
    const auto a = makeItem(7200, true, 1), b = makeItem(7200, true, 1), c = makeItem(30, true, 1);
    const IM_MediaItemList kept = MediaLoaderCtr::filterItems({a, b, c}, true, 0, 0);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first(), a);
    EXPECT_EQ(MediaLoaderCtr::filterItems({c, b}, true, 9, 1), IM_MediaItemList{b});  // DVD copy
  }
  // Each of these leaves nothing: 2.5 seconds are under the limit of 3, a minute of sound has no
  // video, and an empty list stays empty.
  EXPECT_TRUE(MediaLoaderCtr::filterItems({makeItem(2.5, true, 1)}, true, 0, 0).isEmpty());
  EXPECT_TRUE(MediaLoaderCtr::filterItems({makeItem(60, false, 1)}, true, 0, 0).isEmpty());
  EXPECT_TRUE(MediaLoaderCtr::filterItems({}, true, 0, 0).isEmpty());

  // All items: too-short clips go, lengths of 0 stay.
  const auto shortFile = makeItem(0.1, true), zeroFile = makeItem(0, true),
             file = makeItem(0.3, true);
  const auto shortTitle = makeItem(2, true, 1), title = makeItem(4, true, 1),
             audio = makeItem(10, false);
  EXPECT_EQ(MediaLoaderCtr::filterItems({shortFile, zeroFile, file, shortTitle, title, audio},
                                        false, 0, 1),
            (IM_MediaItemList{zeroFile, file, title, audio}));
  // Type 11 also drops the item without video, although its 10 seconds are long enough.
  EXPECT_EQ(MediaLoaderCtr::filterItems({file, audio}, false, 11, 1), IM_MediaItemList{file});
  EXPECT_EQ(MediaLoaderCtr::filterItems({title, shortTitle}, true, 1, 1), IM_MediaItemList{title});

  // The Convert list's items start without encode parameters.
  tagEncodeParamEx param{};
  // Any value other than 0 will do, as it only has to be recognised later. Type 10 leaves it alone
  // and type 0 clears it, in that order, so the first check is not met by an already cleared
  // field.
  param.dwFourCC = 1234;
  file->setEncodeParam(&param);
  MediaLoaderCtr::filterItems({file}, false, 10, 1);
  EXPECT_EQ(file->encodeParam()->dwFourCC, 1234u);
  MediaLoaderCtr::filterItems({file}, false, 0, 1);
  EXPECT_EQ(file->encodeParam()->dwFourCC, 0u);
}

// ---- the failure message ----------------------------------------------------------------------

TEST(MediaLoaderCtrMessage, NamesCountAndBoxHeight) {
  // Stands for a lookup that knows no other name and gives the path back unchanged.
  auto same = [](const QString& p) { return p; };
  QSize size;
  // The three forms an entry can take: a map with a name, a map with a file path, or a plain path.
  // In each case the part after the last slash is shown.
  const QVariantList three = {
      QVariantMap{{QStringLiteral("name"), QStringLiteral("/a/Title 1")}},
      QVariantMap{{QStringLiteral("FileNameID"), QStringLiteral("/b/id.vob")}},
      QStringLiteral("/c/broken.mp4")};
  EXPECT_EQ(MediaLoaderCtr::failedFilesMessage(three, same, &size),
            QStringLiteral("Loading completed. 3 files failed to load! The failed files are:\r\n"
                           "Title 1\r\nid.vob\r\nbroken.mp4"));
  // Each line adds 17 to a base of 180, so three names give 231 and one gives 197.
  EXPECT_EQ(size, QSize(600, 17 * 3 + 180));

  EXPECT_EQ(
      MediaLoaderCtr::failedFilesMessage({QStringLiteral("/x/one.avi")}, same, &size),
      QStringLiteral("Loading completed. 1 file failed to load! The failed file is:\r\none.avi"));
  EXPECT_EQ(size, QSize(600, 197));

  QVariantList many;
  // With 25 entries the list stops after f0 to f19 and a row of dots. The height stops too: 537 is
  // 17 * 21 + 180, whereas 25 lines would need 605.
  for (int i = 0; i < 25; ++i) many << QStringLiteral("/m/f%1.mp4").arg(i);
  const QString text = MediaLoaderCtr::failedFilesMessage(many, same, &size);
  EXPECT_EQ(size, QSize(600, 537));
  EXPECT_TRUE(text.contains(QStringLiteral("f19.mp4\r\n\r\n......\r\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("f20.mp4")));
  EXPECT_EQ(text.count(QStringLiteral(".mp4")), 20);

  // Names come through the display-name lookup (media-browser entries).
  auto renamed = [](const QString& p) {
    return p == QStringLiteral("/c/broken.mp4") ? QStringLiteral("Beach") : p;
  };
  EXPECT_TRUE(MediaLoaderCtr::failedFilesMessage({QStringLiteral("/c/broken.mp4")}, renamed, &size)
                  .endsWith(QStringLiteral(":\r\nBeach")));
}

TEST_F(ImportSheetTest, FailedFileIsReportedOnTheWindowAndTheRestLoads) {
  const QString dir = freshDir(QStringLiteral("mixed"));
  const QString good = mp4In(dir, QStringLiteral("good.mp4"));
  QByteArray junk(64 * 1024, '\0');
  for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 2654435761u) >> 13);
  const QString bad = makeFile(dir + QStringLiteral("/broken.mp4"), junk);

  // The file that fails does not stop the other: the result has the good one, and the box is
  // already there when the end is reported.
  ctr_.runSheetForWindow(&window_, 0, {good, bad});
  ASSERT_TRUE(waitEnd());
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  EXPECT_EQ(delegate_.result->first()->mediaPath(), good);
  MGMessageBox* box = shownBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->messageTextField()->text(),
            QStringLiteral("Loading completed. 1 file failed to load! The failed file is:\r\n"
                           "broken.mp4 \u2014 not a media file"));
  EXPECT_GE(box->height(), 197);
  box->close();
}

TEST_F(ImportSheetTest, FailureMessageSaysWhyEachFileFailed) {
  const QString dir = freshDir(QStringLiteral("why"));
  const QString good = mp4In(dir, QStringLiteral("good.mp4"));
  const QString empty = makeFile(dir + QStringLiteral("/empty.mp4"), QByteArray());
  const QString loop = dir + QStringLiteral("/a.mov");
  // The link points to itself, so following it never reaches a file and the system reports a loop.
  ASSERT_EQ(::symlink("a.mov", QFile::encodeName(loop).constData()), 0);
  const QString fifo = dir + QStringLiteral("/fifo.mp4");
  // Opening a pipe for reading normally blocks until somebody writes to it. It has to be
  // recognised by its kind beforehand, or the import would hang.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  QByteArray junk(64 * 1024, '\0');
  for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 2654435761u) >> 11);
  const QString random = makeFile(dir + QStringLiteral("/random.mkv"), junk);

  ctr_.runSheetForWindow(&window_, 0, {good, empty, loop, fifo, random});
  ASSERT_TRUE(waitEnd());
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  EXPECT_EQ(delegate_.result->first()->mediaPath(), good);
  ASSERT_TRUE(waitFor([&] { return shownBox() != nullptr; }, 3000));
  MGMessageBox* box = shownBox();
  QStringList lines = box->messageTextField()->text().split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 5) << box->messageTextField()->text().toStdString();
  // takeFirst() removes the title, so that sorting touches just the four file lines. The good file
  // is not among them.
  EXPECT_EQ(lines.takeFirst(), "Loading completed. 4 files failed to load! The failed files are:");
  lines.sort();
  EXPECT_EQ(lines, (QStringList{QStringLiteral("a.mov \u2014 a loop of symbolic links"),
                                QStringLiteral("empty.mp4 \u2014 the file is empty"),
                                QStringLiteral("fifo.mp4 \u2014 not a regular file"),
                                QStringLiteral("random.mkv \u2014 not a media file")}));
  // The whole message is in view: the box grew to hold it.
  const QLabel* text = box->messageTextField();
  // The first check shows that the label is as high as its wrapped text needs, the second that the
  // visible part of the scroll area holds the label without scrolling.
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  EXPECT_LE(text->height(), box->messageScrollArea()->viewport()->height());
  box->close();
}

TEST(MediaLoaderCtrMessage, ReasonsInPlainWords) {
  // Pairs of a loader sentence and its short form. The folder called "is empty" shows that a name
  // inside the sentence must not be mistaken for the reason. An unknown sentence keeps its words,
  // with a small first letter and no full stop.
  const struct {
    const char* sentence;
    const char* words;
  } cases[] = {
      {"The file cannot be read: permission denied.", "permission denied"},
      {"The file cannot be reached: permission to open a folder on its path is denied",
       "permission denied"},
      {"The file cannot be reached: its path is a loop of symbolic links",
       "a loop of symbolic links"},
      {"The file is a symbolic link to something that does not exist",
       "a symbolic link to nothing"},
      {"The file is empty.", "the file is empty"},
      {"The path is not a regular file.", "not a regular file"},
      {"The file is not a media file or is damaged.", "not a media file"},
      {"The path is a folder, not a media file.", "a folder, not a media file"},
      {"The folder \"is empty\" holds no media files.", "the folder holds no media files"},
      {"Reading the file took too long; it may be damaged or on a slow device.",
       "reading it took too long"},
      {"Something else went wrong.", "something else went wrong"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MediaLoaderCtr::failureReasonInWords(QString::fromUtf8(c.sentence)),
              QString::fromUtf8(c.words))
        << c.sentence;
  // A path entry has no reason: its name alone.
  QSize size;
  // A null lookup is allowed and leaves the name from the path as it is.
  EXPECT_TRUE(MediaLoaderCtr::failedFilesMessage({QStringLiteral("/x/one.avi")}, nullptr, &size)
                  .endsWith(QStringLiteral(":\r\none.avi")));
}

// ---- codecs with a patent risk ----------------------------------------------------------------

TEST_F(ImportSheetTest, RiskListedFilesThisSystemDecodesAreKept) {
  // A RealMedia file (its extension is on the risk list) in codecs the
  // system's FFmpeg reads: kept, with no word of an outside player.
  const QString dir = freshDir(QStringLiteral("risky"));
  const QString rm = dir + QStringLiteral("/clip.rm");
  // The clip is made at run time with the ffmpeg program, one second long; when that program
  // fails, the test stops here instead of going on to a missing file.
  ASSERT_EQ(
      testsupport::runProgram(
          "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-f",
                     "lavfi", "-i", "sine=r=44100", "-t", "1", "-c:v", "rv20", "-c:a", "ac3", rm}),
      0);
  ctr_.runSheetForWindow(&window_, 0, {rm});
  ASSERT_TRUE(waitEnd());
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  const IM_MediaItemPtr item = delegate_.result->first();
  // Both must hold for this test to mean something: the item is on the risk list, and it is kept
  // because the system can decode it.
  EXPECT_TRUE(MediaLoaderCtr::isRiskCode(*item));
  EXPECT_TRUE(MediaLoaderCtr::systemDecodes(*item));
  // Gives a message that comes with a delay the time to appear, since its absence is what is
  // checked.
  QTest::qWait(100);
  // The text after the check is evaluated only when the check fails, which is when a box exists,
  // so the null pointer is not followed in the good case.
  EXPECT_EQ(shownBox(), nullptr) << shownBox()->messageTextField()->text().toStdString();
}

// A match needs the whole extension or the whole code, in any letter case. "m" and "a" are part of
// listed extensions and still pass, as "d" and "DVSD" do beside the listed "DV". Blanks fill a
// short code up to four characters.
TEST(MediaLoaderCtrRisk, WholeTokensOnly) {
  struct Case {
    const char* path;
    const char* fourcc;  // nullptr: no video stream
    bool risky;
  };
  const Case cases[] = {
      {"/v/a.rm", nullptr, true},  {"/v/a.RMVB", nullptr, true}, {"/v/a.ram", nullptr, true},
      {"/v/a.ra", nullptr, true},  {"/v/a.m", nullptr, false},   {"/v/noext", nullptr, false},
      {"/v/a.r", nullptr, false},  {"/v/a.a", nullptr, false},   {"/v/a.mp4", "H264", false},
      {"/v/a.mkv", "RV40", true},  {"/v/a.mkv", "rv30", true},   {"/v/a.avi", "DV  ", true},
      {"/v/a.avi", "DVSD", false}, {"/v/a.avi", "d", false},     {"/v/a.mov", "SDV ", true},
      {"/v/a.mov", "v   ", false},
  };
  for (const Case& c : cases) {
    tagMediaInfo record{};
    auto item = IM_MediaItem::initWithMediaInfo(&record);
    item->setMediaPath(QString::fromLatin1(c.path));
    if (c.fourcc) {
      auto program = std::make_shared<ProgramInfo>();
      auto video = std::make_shared<IM_VideoStreamInfo>();
      // The stream's number and the selected number set below must agree, or the item would not
      // find the stream and its code. Rows without a code leave the item without a program, so the
      // extension alone decides.
      video->setID(7);
      video->setFourCC(StringToFourCC(QString::fromLatin1(c.fourcc)));
      program->videoStreamInfos().append(video);
      item->setProgramInfo(program);
      item->setIDOfSelectedVideoStream(7);
    }
    EXPECT_EQ(MediaLoaderCtr::isRiskCode(*item), c.risky)
        << c.path << " " << (c.fourcc ? c.fourcc : "-");
  }
}

// ---- damaged VOB files ------------------------------------------------------------------------

namespace {

// A small MPEG program stream in 2048-byte packs, with damage in the middle.
QString damagedVob(const QString& path) {
  // The undamaged stream is made from a test picture of two seconds; the damage goes into a copy
  // in memory, so the fixture file itself stays as it is.
  const QString clean = testsupport::ffmpegFixture(
      QStringLiteral("import-repair.vob"),
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("testsrc=size=176x144:rate=25:duration=2"), QStringLiteral("-c:v"),
       QStringLiteral("mpeg2video"), QStringLiteral("-b:v"), QStringLiteral("2M"),
       QStringLiteral("-f"), QStringLiteral("vob")});
  if (clean.isEmpty()) return QString();
  QByteArray data = testsupport::readFile(clean);
  // At least 20 packs, 40960 bytes, are needed so that the damage below lies inside the data with
  // packs left after it.
  if (data.size() < 20 * 2048) return QString();
  // Overwrites bytes 20580 to 23579. Pack 10 starts at 20480 and keeps its first 100 bytes; pack
  // 11 starts at 22528 and loses its beginning.
  for (int i = 0; i < 3000; ++i) data[10 * 2048 + 100 + i] = char(0xA5);
  return testsupport::writeFile(path, data) ? path : QString();
}

// Hidden files are included, so that a leftover partial file would be seen whatever its name.
QStringList filesUnder(const QString& dir) {
  QStringList out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  out.sort();
  return out;
}

QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

}  // namespace

TEST_F(ImportSheetTest, DamagedVobIsRepairedOnceIntoItsCopy) {
  // Puts the variable back when the test ends; the folder made here keeps copies from earlier runs
  // from being taken.
  testsupport::EnvGuard cache("XDG_CACHE_HOME");
  const QString cacheDir = freshDir(QStringLiteral("cache-once"));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheDir));
  const QString repairDir = cacheDir + QStringLiteral("/Razodev/VOBRepair");
  const QString dir = freshDir(QStringLiteral("loose vob"));
  const QString vob = damagedVob(dir + QStringLiteral("/clip.vob"));
  ASSERT_FALSE(vob.isEmpty());
  const QString copy = MediaLoaderCtr::getRepairVOBPath(vob);
  // The full source path is hung below the repair folder: "/x/clip.vob" would go to
  // "VOBRepair/x/clip.vob". Files of the same name from different folders thus do not collide.
  EXPECT_EQ(copy, repairDir + vob);

  QTemporaryFile firstLog;
  ASSERT_TRUE(firstLog.open());
  IM_Logger::share().setLogFilePath(firstLog.fileName());
  ctr_.runSheetForWindow(&window_, 0, {vob});
  const bool firstEnded = waitEnd();
  IM_Logger::share().setLogFilePath(QString());
  ASSERT_TRUE(firstEnded);
  const QByteArray firstText = testsupport::readFile(firstLog.fileName());
  EXPECT_TRUE(firstText.contains("doRepairVOB end")) << firstText.constData();
  EXPECT_TRUE(firstText.contains("end sheet VOB"));
  EXPECT_FALSE(ctr_.isVobRepairing());
  EXPECT_EQ(delegate_.startedFiles, QStringList{copy});
  ASSERT_TRUE(QFileInfo(copy).isFile());
  EXPECT_LT(QFileInfo(copy).size(), QFileInfo(vob).size());  // the damaged pack is gone
  ASSERT_TRUE(delegate_.result.has_value());
  ASSERT_EQ(delegate_.result->size(), 1);
  // The item refers to the copy and not to the damaged file, so whatever uses it later reads the
  // repaired stream.
  EXPECT_EQ(delegate_.result->first()->mediaPath(), copy);

  // The second import takes the copy as it is.
  const QDateTime made = QFileInfo(copy).lastModified();
  // A second log file keeps the two imports apart; the word searched for below is certain to be in
  // the first one.
  QTemporaryFile log;
  ASSERT_TRUE(log.open());
  IM_Logger::share().setLogFilePath(log.fileName());
  ctr_.runSheetForWindow(&window_, 0, {vob});
  const bool ended = waitEnd(2);
  IM_Logger::share().setLogFilePath(QString());
  ASSERT_TRUE(ended);
  EXPECT_EQ(delegate_.startedFiles, QStringList{copy});
  // An unchanged time shows that the copy was not written again, and the log confirms that no
  // repair was run.
  EXPECT_EQ(QFileInfo(copy).lastModified(), made);
  EXPECT_FALSE(testsupport::readFile(log.fileName()).contains("doRepairVOB"));
  // Exactly two files are left: the copy and the mark that belongs to it.
  EXPECT_EQ(filesUnder(repairDir), sorted({copy, MediaLoaderCtr::repairMarkPath(copy)}));
}

// Repaired copies are the user's own: a private folder in the user's cache,
// never a path in a shared folder that another user could have prepared.
// A file at the copy's path is taken only when a completed repair of that
// source marked it; a newer time alone proves nothing.
TEST_F(ImportSheetTest, RepairCopiesAreKeptPrivateAndAStrangeCopyIsRepairedOver) {
  testsupport::EnvGuard cache("XDG_CACHE_HOME");
  testsupport::EnvGuard tmp("TMPDIR");
  const QString cacheDir = freshDir(QStringLiteral("cache-private"));
  const QString tmpDir = freshDir(QStringLiteral("tmp-shared"));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheDir));
  // With both variables pointing to fresh folders, the test can see that the copy goes into the
  // cache and that nothing is made in the temporary folder.
  qputenv("TMPDIR", QFile::encodeName(tmpDir));
  const QString repairDir = cacheDir + QStringLiteral("/Razodev/VOBRepair");
  const QString dir = freshDir(QStringLiteral("private vob"));
  const QString vob = damagedVob(dir + QStringLiteral("/title.vob"));
  ASSERT_FALSE(vob.isEmpty());

  // Left open to others, holding a file at the copy's path that is newer
  // than the source but no repair made.
  const QString copy = repairDir + vob;
  ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
  // chmod is used because it ignores the process's umask, so the folder is certain to be open to
  // all before the call that must close it.
  ASSERT_EQ(::chmod(QFile::encodeName(repairDir).constData(), 0777), 0);
  ASSERT_TRUE(testsupport::writeFile(copy, "planted, not a repair"));
  {
    QFile planted(copy);
    ASSERT_TRUE(planted.open(QIODevice::ReadWrite));
    // A day ahead, so a check that only compares times would take this file for a finished repair.
    ASSERT_TRUE(planted.setFileTime(QDateTime::currentDateTime().addDays(1),
                                    QFileDevice::FileModificationTime));
  }

  EXPECT_EQ(MediaLoaderCtr::getRepairVOBPath(vob), copy);
  struct stat st;
  // lstat looks at the folder itself and would not follow a link put in its place. The mask keeps
  // the permission bits, and 0700 leaves access to the owner alone.
  ASSERT_EQ(::lstat(QFile::encodeName(repairDir).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(MediaLoaderCtr::isCompletedRepairCopy(vob, copy));

  ctr_.runSheetForWindow(&window_, 0, {vob});
  ASSERT_TRUE(waitEnd());
  EXPECT_EQ(delegate_.startedFiles, QStringList{copy});
  EXPECT_NE(testsupport::readFile(copy), QByteArray("planted, not a repair"));
  // More than 40960 bytes shows that a real stream was written over the short text.
  EXPECT_GT(QFileInfo(copy).size(), 20 * 2048);
  EXPECT_TRUE(MediaLoaderCtr::isCompletedRepairCopy(vob, copy));
  EXPECT_FALSE(QFileInfo::exists(tmpDir + QStringLiteral("/VOBRepair")));

  // A changed source makes its mark stale.
  {
    QFile source(vob);
    ASSERT_TRUE(source.open(QIODevice::Append));
    // 2048 added bytes are one more pack: the source is no longer the file that the mark was made
    // for, although the copy itself has not changed.
    ASSERT_EQ(source.write(QByteArray(2048, '\0')), 2048);
  }
  EXPECT_FALSE(MediaLoaderCtr::isCompletedRepairCopy(vob, copy));
}

// Cancel, or Escape as Cancel, while the repair runs.
TEST_F(ImportSheetTest, CancelledRepairKeepsWhatWasRepairedAndLeavesNoPartialCopy) {
  testsupport::EnvGuard cache("XDG_CACHE_HOME");
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    const QString way = escape ? QStringLiteral("escape") : QStringLiteral("cancel");
    // Each round gets its own cache folder. With a shared one, the second round would find the
    // finished copy of the first.
    const QString cacheDir = freshDir(QStringLiteral("cache-") + way);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheDir));
    const QString dir = freshDir(QStringLiteral("three vobs ") + way);
    const QString first = damagedVob(dir + QStringLiteral("/a.vob"));
    ASSERT_FALSE(first.isEmpty());
    // The second one is long: its damaged tail (sparse zeros) takes the
    // repair a while, time enough to cancel it.
    const QString second = dir + QStringLiteral("/b.vob");
    ASSERT_TRUE(copyFile(first, second));
    {
      QFile f(second);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      // Adds 768 MiB, or 805306368 bytes, as a hole that takes hardly any disk space but still has
      // to be read through.
      ASSERT_TRUE(f.resize(f.size() + (qint64(768) << 20)));
    }
    const QString third = dir + QStringLiteral("/c.vob");
    ASSERT_TRUE(copyFile(first, third));
    const QString firstCopy = MediaLoaderCtr::getRepairVOBPath(first);

    bool clicked = false;
    QTimer watch;
    // Checks each millisecond until the first file's mark exists while a repair is still running,
    // then cancels once. Cancelling earlier would leave no finished copy to check. The timer fires
    // only because the repair lets events run.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!clicked && ctr_.isVobRepairing() &&
          QFileInfo(MediaLoaderCtr::repairMarkPath(firstCopy)).isFile()) {
        clicked = true;
        if (escape) {
          EXPECT_TRUE(testsupport::keyClickIntoWindow(ctr_.window(), Qt::Key_Escape));
        } else {
          QTest::mouseClick(ctr_.closeBtn(), Qt::LeftButton);
        }
      }
    });
    watch.start(1);
    // The controller and its recorder serve both rounds, so the count before the import is kept
    // and one more end is awaited.
    const int ends = delegate_.endCount;
    ctr_.runSheetForWindow(&window_, 0, {first, second, third});
    ASSERT_TRUE(waitEnd(ends + 1));
    watch.stop();
    // If the repair had finished before the timer saw it, nothing was cancelled, and the checks
    // below would test the wrong thing.
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(ctr_.isVobRepairCanceled());
    // The first copy stays and is loaded; the stopped and the unstarted
    // files load from their own paths.
    EXPECT_EQ(delegate_.startedFiles, (QStringList{firstCopy, second, third}));
    // The stopped second file leaves nothing behind, neither a partial copy nor a mark, so a later
    // import would repair it from the start.
    EXPECT_EQ(filesUnder(cacheDir + QStringLiteral("/Razodev/VOBRepair")),
              sorted({firstCopy, MediaLoaderCtr::repairMarkPath(firstCopy)}));
    ASSERT_TRUE(delegate_.result.has_value());
  }
}
