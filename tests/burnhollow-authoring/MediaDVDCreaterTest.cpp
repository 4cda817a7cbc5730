// The authoring engine's rules: the encode records, the 15-second rule of
// the preview movies, the progress formula, the order of the queued tasks
// and the menu background pictures.

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>

#include "AuthoringTestSupport.h"
#include "IM_ConvertTask.h"
#include "MediaDVDCreater.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"

using namespace authoringtest;

namespace {

// Goes through the engine's own StringToFourCC, so the expected codes have the same byte order as
// the records. The text must be four characters long, which is why shorter names below are padded
// with a blank, as in "MOV " and "AAC ".
uint32_t cc(const char* text) { return StringToFourCC(QString::fromLatin1(text)); }

// An item of `seconds` that is never converted (no file behind it).
IM_MediaItemPtr plainItem(const QString& name, double seconds) {
  // Value-initialised, so each field not set below reads as zero instead of stack garbage.
  tagMediaInfo info{};
  StringToWChar(QStringLiteral("/nowhere/") + name, info.szSrcPath);
  info.dDuration = seconds;
  info.nHasVideo = 1;
  return IM_MediaItem::initWithMediaInfo(&info);
}

// Each frame gets a distinct token counted up from firstToken. To keep tokens unique over several
// pages, the caller starts the next page where the last one ended: pageWithFrames(2, 1) uses 1 and
// 2, so its neighbour is pageWithFrames(1, 3).
MenuPagePtr pageWithFrames(int frames, int firstToken) {
  auto page = MenuPage::initWithTemplateName(QStringLiteral("grid"), 0);
  for (int i = 0; i < frames; ++i)
    page->addFrameWithItem(QVariant::fromValue(static_cast<quintptr>(firstToken + i)));
  return page;
}

}  // namespace

// ---- encode records ---------------------------------------------------------------

TEST(MediaDVDCreaterTest, InitFillsTheTitleRecord) {
  MediaDVDCreater engine;
  const tagEncodeParamEx p = engine.encodeParam();
  EXPECT_EQ(p.dwFourCC, cc("mpg2"));
  EXPECT_EQ(p.video.dwFourCC, cc("MP2V"));
  EXPECT_EQ(p.video.nWidth, 720);
  EXPECT_EQ(p.video.nHeight, 480);
  EXPECT_DOUBLE_EQ(p.video.dFrameRate, 30000.0 / 1001.0);
  EXPECT_EQ(p.video.dwNorm, 2u);
  EXPECT_EQ(p.video.dwFormat, 8u);
  EXPECT_EQ(p.video.dwAspect, 1u);
  EXPECT_EQ(p.video.nBitrate, 5000000);
  EXPECT_EQ(p.video.bIsVBR, 0);
  EXPECT_EQ(p.video.nMaxBitrate, 6000000);
  EXPECT_EQ(p.video.nBitsDepth, 12);
  EXPECT_EQ(p.video.dwCompression, cc("YV12"));
  EXPECT_EQ(p.video.nInterpolation, 2);
  EXPECT_EQ(p.video.nResizeStyle, 0);
  EXPECT_EQ(p.audio.dwFourCC, cc("MP2A"));
  EXPECT_EQ(p.audio.nSampleRate, 48000);
  EXPECT_EQ(p.audio.nChannels, 2);
  EXPECT_EQ(p.audio.nBitsPerSample, 16);
  EXPECT_EQ(p.audio.nBitrate, 320000);
  EXPECT_EQ(p.bVideoDisable, 0);
  EXPECT_EQ(p.bAudioDisable, 0);
  // Everything else is zero: clear the fields above and look at every byte.
  tagEncodeParamEx rest = p;
  // Only the fields expected to be non-zero are cleared. Those expected to be 0 above, such as
  // bIsVBR, nResizeStyle and the two disable flags, are left as they came, so the byte scan covers
  // them as well.
  rest.dwFourCC = 0;
  rest.video.dwFourCC = rest.video.dwCompression = rest.audio.dwFourCC = 0;
  rest.video.nWidth = rest.video.nHeight = 0;
  rest.video.dFrameRate = 0;
  rest.video.dwNorm = rest.video.dwFormat = rest.video.dwAspect = 0;
  rest.video.nBitrate = rest.video.nMaxBitrate = rest.video.nBitsDepth = 0;
  rest.video.nInterpolation = 0;
  rest.audio.nSampleRate = rest.audio.nChannels = rest.audio.nBitsPerSample = 0;
  rest.audio.nBitrate = 0;
  // Scanning raw bytes also catches fields that no expectation names. A new non-zero default in
  // the record therefore needs both an expectation above and a clearing line here, or the count is
  // no longer 0.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&rest);
  size_t nonZero = 0;
  for (size_t i = 0; i < sizeof rest; ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0u);
}

TEST(MediaDVDCreaterTest, SetupByTvTypeQualityAndRatio) {
  struct Case {
    QVariantMap options;
    int width, height;
    double rate;
    unsigned norm;
    int bitrate, maxBitrate, resizeStyle;
  };
  const double ntsc = 30000.0 / 1001.0;
  // The expected maximum is 1.2 times the bit rate, held to 9800000: 4000000 gives 4800000, while
  // 9000000 would give 10800000 and is cut to 9800000. At 12000000 the rate itself is cut to the
  // same limit.
  const Case cases[] = {
      {{}, 720, 480, ntsc, 2, 4000000, 4800000, 2},  // missing options read as 0
      {{{"tvType", 1}, {"qualityType", 0}, {"ratioType", 1}},
       720,
       576,
       25.0,
       1,
       4000000,
       4800000,
       3},
      {{{"tvType", 0}, {"qualityType", 1}, {"ratioType", 0}},
       720,
       480,
       ntsc,
       2,
       6000000,
       7200000,
       2},
      {{{"tvType", 1}, {"qualityType", 2}}, 720, 576, 25.0, 1, 8000000, 9600000, 2},
      // A quality outside 0..2 is a bit rate; the maximum is capped.
      {{{"qualityType", 9000000}}, 720, 480, ntsc, 2, 9000000, 9800000, 2},
      // Both capped.
      {{{"qualityType", 12000000}}, 720, 480, ntsc, 2, 9800000, 9800000, 2},
      // Unknown TV and ratio types leave size, rate, norm and fitting alone.
      {{{"tvType", 7}, {"ratioType", 5}}, 720, 480, ntsc, 2, 4000000, 4800000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QVariant(c.options).toString().toStdString() + " " +
                 QString::number(c.options.size()).toStdString());
    // A fresh engine for each case matters for the unknown types: the 720 x 480, NTSC rate and
    // norm 2 expected there are the values left from construction, not leftovers of an earlier
    // case.
    MediaDVDCreater engine;
    engine.setupFolderWithMediaItems({plainItem("a.mp4", 5)}, c.options);
    const tagEncodeParamEx p = engine.encodeParam();
    EXPECT_EQ(p.video.nWidth, c.width);
    EXPECT_EQ(p.video.nHeight, c.height);
    EXPECT_DOUBLE_EQ(p.video.dFrameRate, c.rate);
    EXPECT_EQ(p.video.dwNorm, c.norm);
    EXPECT_EQ(p.video.nBitrate, c.bitrate);
    EXPECT_EQ(p.video.nMaxBitrate, c.maxBitrate);
    EXPECT_EQ(p.video.nResizeStyle, c.resizeStyle);
    // No menu pages were set on this engine, so setup settles on the blank menu whatever the
    // options say.
    EXPECT_EQ(engine.menuType(), MediaDVDCreater::kMenuTypeBlank);
  }
}

TEST(MediaDVDCreaterTest, PreviewRecordIsASilentSmallMovie) {
  // A static call: the preview record needs no engine and does not depend on the TV type or
  // quality chosen for the titles.
  const tagEncodeParamEx p = MediaDVDCreater::menuFrameEncodeParam();
  EXPECT_EQ(p.dwFourCC, cc("MOV "));
  EXPECT_EQ(p.video.dwFourCC, cc("H264"));
  EXPECT_EQ(p.video.nWidth, 140);
  EXPECT_EQ(p.video.nHeight, 80);
  EXPECT_DOUBLE_EQ(p.video.dFrameRate, 24.0);
  EXPECT_EQ(p.video.nBitrate, 1500000);
  EXPECT_EQ(p.video.nMaxBitrate, 6000000);
  EXPECT_EQ(p.video.nResizeStyle, 1);
  EXPECT_EQ(p.video.nInterpolation, 0);
  EXPECT_EQ(p.audio.dwFourCC, cc("AAC "));
  EXPECT_EQ(p.audio.nSampleRate, 22050);
  EXPECT_EQ(p.bVideoDisable, 0);
  // Sound is switched off by this flag alone. The audio part of the record is still filled in, so
  // its format fields must not be taken as a sign that the movie has sound.
  EXPECT_EQ(p.bAudioDisable, 1);
}

// ---- the 15-second rule -------------------------------------------------------------

TEST(MediaDVDCreaterTest, PreviewSectionsAddUpToAtMostFifteenSeconds) {
  struct Case {
    const char* name;
    QList<std::pair<double, double>> given;     // start, length
    QList<std::pair<double, double>> expected;  // start, length
  };
  // Sections are added up until the sum passes 14.9 s; the one that passes it is set to whatever
  // fills 15 s, and later ones are dropped. With 5, 5, 10 and 3 s the third would reach 20 s, so
  // it becomes 15 - 10 = 5 s and the fourth goes. With 10 and 4.95 s the sum is 14.95 s, so the
  // last one is lengthened to 5 s.
  const Case cases[] = {
      {"no sections: the first 15 s", {}, {{0, 15}}},
      {"a first section longer than 14.9 s: its start", {{100, 40}}, {{100, 15}}},
      {"short sections are all kept", {{0, 4}, {10, 5}}, {{0, 4}, {10, 5}}},
      {"the section that passes 14.9 s is cut",
       {{0, 5}, {10, 5}, {20, 10}, {40, 3}},
       {{0, 5}, {10, 5}, {20, 5}}},
      {"just over 14.9 s makes exactly 15", {{0, 10}, {20, 4.95}}, {{0, 10}, {20, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<TrimSectionPtr> given;
    for (const auto& [start, length] : c.given)
      given << TrimSection::trimSectionStart(start, length);
    const QList<TrimSectionPtr> got = MediaDVDCreater::previewTrimSections(given);
    // Has to be an ASSERT, because the loop below uses the indexes of the result to read the
    // expected list.
    ASSERT_EQ(got.size(), c.expected.size());
    for (int i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i]->start(), c.expected[i].first) << i;
      // Lengths may come out of a subtraction from 15, so they get a small tolerance; the starts
      // are taken over unchanged and are compared more strictly.
      EXPECT_NEAR(got[i]->length(), c.expected[i].second, 1e-9) << i;
    }
    // The title's own sections are left alone.
    for (int i = 0; i < given.size(); ++i) EXPECT_DOUBLE_EQ(given[i]->length(), c.given[i].second);
  }
}

// ---- progress -----------------------------------------------------------------------

namespace {

// An engine whose queue holds tasks for the given items without running
// them; `at(i)` makes task i the one the queue reports as started.
struct ProgressBench {
  // The engine is driven by hand: percent() tells it which task has started and then asks for the
  // figure, so no conversion runs and each case is exact.
  MediaDVDCreater engine;
  QList<IM_ConvertTaskPtr> tasks;
  ProgressBench(const IM_MediaItemList& titles, const MenuPageList& pages, int taskCount) {
    // The total length depends on both pages and titles, so both are in place before a test asks
    // for it.
    engine.setMenuPages(pages);
    engine.setupFolderWithMediaItems(titles, {});
    for (int i = 0; i < taskCount; ++i) {
      // Every task is built from the first title, whatever it stands for in the test. The expected
      // figures still use the length of the second title for its task, so progress must follow the
      // position in the queue and not the item inside the task. The title list must not be empty.
      tasks << Vododeveda::createConvertTask(titles.first(), QStringLiteral("/nowhere/t%1").arg(i),
                                             nullptr);
      engine.convertTaskManager()->addTask(tasks.last());
    }
  }
  int percent(int taskIndex, int convert, int menu) {
    // Calls the engine's own start callback in place of the queue. It must come before the
    // calculation, since the percentages passed next apply to the task that was reported last.
    engine.mediaConvertMgrStartTask(engine.convertTaskManager().get(), tasks[taskIndex].get());
    return engine.caculatePercentWithConvertPercentQTExportPercent(convert, menu);
  }
};

}  // namespace

TEST(MediaDVDCreaterTest, ProgressWithMenuPages) {
  // Two titles of 10 s and 20 s, two pages of one frame each:
  // total = 2 x 3 + 30 + 2 x 90 = 216 units.
  const IM_MediaItemList titles{plainItem("a.mp4", 10), plainItem("b.mp4", 20)};
  // Six tasks stand for two previews, two titles and two page menus, in that order, so indexes
  // 0-1, 2-3 and 4-5 belong together.
  ProgressBench bench(titles, {pageWithFrames(1, 1), pageWithFrames(1, 2)}, 6);
  EXPECT_DOUBLE_EQ(bench.engine.totalLength(), 216.0);
  // One task for each page plus two for each title, its preview and its conversion.
  EXPECT_EQ(bench.engine.expectedTaskCount(), 2 + 2 * 2);
  // A page's 90 units split into 15 for its conversion and 75 for composing it. The result is
  // truncated, not rounded: 3600 / 216 is 16.67 and gives 16, and 11100 / 216 is 51.39 and gives
  // 51.
  const struct {
    int task, convert, menu, percent;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 50, 0, int((3 + 1.5) * 100 / 216)},                // second preview half done
      {2, 50, 0, int((6 + 5) * 100 / 216)},                  // first title half done
      {3, 100, 0, int((6 + 10 + 20) * 100 / 216)},           // last title done, pages outstanding
      {3, 100, 100, int((6 + 30 + 75) * 100 / 216)},         // ...and the first page composed
      {5, 40, 0, int((6 + 30 + 15 + 0.4 * 15) * 100 / 216)}  // second menu task
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task);
    EXPECT_EQ(bench.percent(c.task, c.convert, c.menu), c.percent);
  }
  // 100 % of the last title with both pages still to compose is far from done.
  EXPECT_LT(bench.percent(3, 100, 0), 100);
}

TEST(MediaDVDCreaterTest, ProgressWithTheEmptyMenu) {
  // Without pages the previews still count in the total (3 units a title):
  // 2 x 3 + 30 + 90 = 126.
  const IM_MediaItemList titles{plainItem("a.mp4", 10), plainItem("b.mp4", 20)};
  ProgressBench bench(titles, {}, 3);
  EXPECT_DOUBLE_EQ(bench.engine.totalLength(), 126.0);
  // Two titles plus one task for the blank menu; no preview is made without pages.
  EXPECT_EQ(bench.engine.expectedTaskCount(), 3);
  EXPECT_EQ(bench.percent(0, 100, 0), int(10 * 100 / 126.0));
  EXPECT_EQ(bench.percent(1, 50, 0), int((10 + 10) * 100 / 126.0));
  // The 6 preview units are in the total but no task earns them, so the last task at 100 and 100
  // stands at 120 of 126 units, which truncates to 95.
  EXPECT_EQ(bench.percent(2, 100, 100), int((30 + 15 + 75) * 100 / 126.0));
}

// ---- the queue ----------------------------------------------------------------------

namespace {

// Gives the names in queue order. The folder is stripped because it is a temporary one that
// differs from run to run.
QStringList outputsOf(const MediaDVDCreater& engine) {
  QStringList names;
  for (const IM_ConvertTaskPtr& t : engine.convertTaskManager()->tasks())
    names << QFileInfo(t->outputFile()).fileName();
  return names;
}

}  // namespace

TEST(MediaDVDCreaterTest, PreviewsAreQueuedBeforeTheTitles) {
  const QString a = clip("authoring-a-2s.mp4", 2), b = clip("authoring-b-2s.mp4", 2),
                c = clip("authoring-c-2s.mp4", 2);
  ASSERT_FALSE(a.isEmpty() || b.isEmpty() || c.isEmpty());
  const IM_MediaItemList items = loadItems({a, b, c});
  ASSERT_EQ(items.size(), 3);
  QTemporaryDir work;
  struct Case {
    MenuPageList pages;
    QStringList queued;
    int expected;
  };
  // The second number in a preview's name runs on over the pages, so the only frame of the second
  // page is menu1_2 and not menu1_0. That running number is also the index of the title it shows.
  const Case cases[] = {
      {{pageWithFrames(2, 1), pageWithFrames(1, 3)},
       {"menu0_0.mov", "menu0_1.mov", "menu1_2.mov", "slide0.mpg", "slide1.mpg", "slide2.mpg"},
       2 + 2 * 3},
      {{}, {"slide0.mpg", "slide1.mpg", "slide2.mpg"}, 3 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages.size());
    // Declared before the engine so that it is destroyed after it; the engine has been given its
    // address.
    CreaterRecorder recorder;
    MediaDVDCreater engine;
    engine.setDeleate(&recorder);
    engine.setDvdTempPath(work.path());
    engine.setMenuPages(c.pages);
    engine.setupFolderWithMediaItems(items, {{"tvType", 1}});
    EXPECT_EQ(engine.menuType(), c.pages.isEmpty() ? MediaDVDCreater::kMenuTypeBlank
                                                   : MediaDVDCreater::kMenuTypePages);
    engine.prepareDVDVideos();
    EXPECT_EQ(outputsOf(engine), c.queued);
    // The expected count is higher than the queue at this point: 8 against 6 with two pages, 4
    // against 3 without. The difference is the menu tasks, which are not queued yet.
    EXPECT_EQ(engine.expectedTaskCount(), c.expected);
    // Every title got the DVD record; previews their own.
    for (const IM_MediaItemPtr& item : items) EXPECT_EQ(item->encodeParam()->video.nHeight, 576);
    const auto tasks = engine.convertTaskManager()->tasks();
    if (!c.pages.isEmpty()) {
      // The titles carry the 576-line record at the same time, so a preview must have a media item
      // of its own. Sharing the title's item would let one record overwrite the other.
      EXPECT_EQ(tasks.first()->mediaItem()->encodeParam()->video.nWidth, 140);
      EXPECT_EQ(tasks.first()->mediaItem()->encodeParam()->bAudioDisable, 1);
      EXPECT_EQ(tasks.first()->mediaItem()->trimSections().size(), 1);
      // The section is 15 s long although the clip was asked for with 2 s: the rule does not
      // shorten it to the length of the source.
      EXPECT_DOUBLE_EQ(tasks.first()->mediaItem()->trimSections().first()->length(), 15.0);
    }
    // Stopping counts as neither a failure nor a finish, so the recorder must still show zero for
    // both.
    engine.stopEncoding();
    EXPECT_EQ(recorder.failed, 0);
    EXPECT_EQ(recorder.finished, 0);
  }
}

TEST(MediaDVDCreaterTest, FramesThatDoNotMatchTheTitlesAreRefused) {
  // Frame k shows title k: two titles on pages of three frames would make a
  // preview of a title that is not there.
  const IM_MediaItemList titles{plainItem("a.mp4", 3), plainItem("b.mp4", 3)};
  QTemporaryDir work;
  CreaterRecorder recorder;
  MediaDVDCreater engine;
  engine.setDeleate(&recorder);
  engine.setDvdTempPath(work.path());
  engine.setMenuPages({pageWithFrames(3, 1)});
  engine.setupFolderWithMediaItems(titles, {});
  engine.prepareDVDVideos();
  EXPECT_EQ(recorder.failed, 1);
  EXPECT_TRUE(engine.lastError().contains(QStringLiteral("3 title frames for 2 titles")))
      << engine.lastError().toStdString();
  // The mismatch is found before anything is queued, so no preview or title task is left behind.
  EXPECT_EQ(engine.convertTaskManager()->count(), 0);
}

// ---- background pictures ------------------------------------------------------------

namespace {

// Returns an empty string if the picture could not be saved.
QString solid(const QString& path, const QSize& size, const QColor& colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image.save(path) ? path : QString();
}

// The background and both button colours each have at least one channel far below 200, so they
// never count as bright. What passes is the light title text; its darker smoothed edges are left
// out.
bool bright(const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }

// The bounding box of the bright pixels inside `area`.
QRect brightBox(const QImage& image, const QRect& area) {
  // Starts as a null rectangle. Uniting with a null rectangle gives the other one, so the first
  // bright pixel sets the box, and an area without bright pixels returns an empty box that callers
  // test for.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (bright(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

TEST(MediaDVDCreaterTest, BackgroundPictureHasButtonsAndCentredTitles) {
  QTemporaryDir work;
  const QString bg = solid(work.filePath("bg.png"), QSize(300, 200), QColor(20, 40, 160));
  const QString red = solid(work.filePath("red.png"), QSize(50, 50), QColor(220, 20, 20));
  const QString green = solid(work.filePath("green.png"), QSize(10, 10), QColor(20, 220, 20));
  for (int tvType : {0, 1}) {
    SCOPED_TRACE(tvType);
    const int height = tvType == 0 ? 480 : 576;
    auto page = MenuPage::initWithTemplateName(QStringLiteral("grid"), 0);
    page->setBkgImagePath(bg);
    page->setMenuPageType(MenuPage::kPageMiddle);
    // This is a copy of the button's map, so the picture reaches the page only through setBtnPlay
    // below. The next button is handled the same way.
    QVariantMap play = page->btnPlay();
    play.insert(kMenuButtonImageKey, red);
    page->setBtnPlay(play);
    QVariantMap next = *page->btnNext();
    next.insert(kMenuButtonImageKey, green);  // scaled up to 50 x 50
    page->setBtnNext(next);
    // Only the text is passed in. The returned map also holds the rectangle chosen for it, which
    // the check of the centred text reads further down.
    const QVariantMap title = page->addTitle({{kMenuTitleKey, QStringLiteral("Summer")}});
    // A second title wider than its rectangle: only the middle of it shows.
    page->addTitle({{kMenuTitleKey, QStringLiteral("A much longer caption")},
                    {kMenuTitleRectKey, QRectF(100, 150, 60, 40)}});

    MediaDVDCreater engine;
    engine.setDvdTempPath(work.path());
    engine.setMenuPages({page});
    engine.setupFolderWithMediaItems({plainItem("a.mp4", 3)}, {{"tvType", tvType}});
    ASSERT_TRUE(engine.drawBackImgWithPageNum(0)) << engine.lastError().toStdString();
    QImage image(work.filePath("imgBack0.bmp"), "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(720, height));

    // Page coordinates have their origin at the lower left.
    auto at = [&](double x, double y) { return image.pixelColor(int(x), height - 1 - int(y)); };
    EXPECT_EQ(at(5, 5), QColor(20, 40, 160));  // background, scaled to the whole canvas
    EXPECT_EQ(at(715, 470), QColor(20, 40, 160));
    EXPECT_EQ(at(475, 85), QColor(220, 20, 20));  // play button in (450, 60, 50, 50)
    EXPECT_EQ(at(452, 62), QColor(220, 20, 20));
    EXPECT_EQ(at(445, 85), QColor(20, 40, 160));  // just left of it
    EXPECT_EQ(at(595, 85), QColor(20, 220, 20));  // next button (570, 60, 50, 50)
    EXPECT_EQ(at(535, 85), QColor(20, 40, 160));  // previous button: no picture, nothing drawn

    // The first title's text lies inside its rectangle, centred on (450, 325).
    const QRectF r = title.value(kMenuTitleRectKey).toRectF();
    // The upper edge of a page rectangle is y plus height, so its first image row is height - (y +
    // height of the rectangle). The 20 pixels added on each side let text that spills over enlarge
    // the box instead of going unnoticed.
    const QRect canvasRect(int(r.x()) - 20, height - int(r.y() + r.height()) - 20,
                           int(r.width()) + 40, int(r.height()) + 40);
    const QRect ink = brightBox(image, canvasRect);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 450, 4);
    EXPECT_NEAR(ink.center().y(), height - 325, 10);  // glyph ink sits a little off the line box
    // The chosen rectangle fits the text closely, so the ink must fill more than 70 % of its
    // width. A few small specks in the right place would not pass.
    EXPECT_GT(ink.width(), r.width() * 0.7);

    // The second one is cut to its rectangle (100..160 x 150..190).
    const QRect around(60, height - 230, 140, 120);
    const QRect cut = brightBox(image, around);
    ASSERT_FALSE(cut.isEmpty());
    EXPECT_GE(cut.left(), 100);
    EXPECT_LE(cut.right(), 160);
    EXPECT_GE(cut.top(), height - 190);
    EXPECT_LE(cut.bottom(), height - 150);
  }
}

TEST(MediaDVDCreaterTest, AnUnreadableBackgroundIsReportedWithItsPage) {
  QTemporaryDir work;
  const QString broken = work.filePath("broken.png");
  // The name ends in .png but the content is plain text, so the file exists and fails only when it
  // is decoded.
  ASSERT_TRUE(testsupport::writeFile(broken, "not a picture"));
  auto page = MenuPage::initWithTemplateName(QStringLiteral("grid"), 0);
  page->setBkgImagePath(broken);
  CreaterRecorder recorder;
  MediaDVDCreater engine;
  engine.setDeleate(&recorder);
  engine.setDvdTempPath(work.path());
  engine.setMenuPages({page});
  engine.setupFolderWithMediaItems({plainItem("a.mp4", 3)}, {});
  EXPECT_FALSE(engine.drawBackImgWithPageNum(0));
  EXPECT_EQ(recorder.failed, 1);
  // Messages count pages from 1, while drawBackImgWithPageNum and the file name imgBack0.bmp count
  // from 0.
  EXPECT_TRUE(engine.lastError().contains(QStringLiteral("menu page 1")));
  EXPECT_TRUE(engine.lastError().contains(QStringLiteral("broken.png")));
  // A failed page leaves no picture behind that a later step could take for a finished one.
  EXPECT_FALSE(QFileInfo::exists(work.filePath("imgBack0.bmp")));
}

TEST(MediaDVDCreaterTest, RectExchangeKeepsTheRectangle) {
  const QRectF r(12.5, 30, 100, 76);
  // The two sizes differ in both width and height, so any scaling between them would change the
  // rectangle; it must come back as it went in.
  EXPECT_EQ(MediaDVDCreater::rectExchangeWithSrcRect(r, QSizeF(720, 480), QSizeF(140, 80)), r);
}
