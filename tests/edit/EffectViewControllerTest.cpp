// The Effect tab: the preset file and its list, the shipped presets and
// thumbnails, the browser's cells and tool tips, and the tab over the real
// preview engine (selection from the record, sliders, deinterlace, presets,
// Reset, Apply to All, putting the record back).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "../spoolview/IM_PlayerTestKit.h"
#include "../views/ViewsLogCapture.h"
#include "CMMenu.h"
#include "CustomSlider.h"
#include "EffectViewController.h"
#include "FFmpegCommand.h"
#include "HostileXml.h"
#include "IM_EffectPlayer.h"
#include "ImageBrowserBackgroundLayer.h"
#include "ImageBrowserCell.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "ModalWatch.h"
#include "PlayerViewController.h"
#include "VuvavadorFunctions.h"

using playertest::colourSequenceMp4;
using playertest::fileItem;

namespace {

// The parameterised test counts this text in the captured log: one line for a missing path or a
// folder, none for the other cases. If the loader's wording changes, this text has to change with
// it.
const char kFileError[] = "loadVideoEffectElement File not exists or is a path:";

// The arguments go in unescaped, so a caption holding & or < would make the whole document
// unparsable. An empty argument still leaves its element in place, which is a different case from
// a missing child element.
QString plugInfo(const QString& caption, const QString& guid, const QString& thumb) {
  return QStringLiteral(
             "<PlugInfo><Caption>%1</Caption><GUID>%2</GUID><ThumbFileName>%3</ThumbFileName></"
             "PlugInfo>")
      .arg(caption, guid, thumb);
}

// Opening with WriteOnly truncates, so a second call replaces the old content. An empty text
// writes 0 bytes and still counts as success, hence >= 0.
bool writeText(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// The length handed over is the number of elements in the array, not its size in bytes.
QString recordGuid(const tagEffectData& data) {
  return WCharToString(data.szEffectGUID, std::size(data.szEffectGUID));
}

// A browser of `count` plain cells.
struct PlainCells : ImageBrowserDataSource {
  struct Cell : ImageBrowserItem {
    QString uid;
    QString imageRepresentation() const override { return {}; }
    QString imageUID() const override { return uid; }
    QString imageTitle() const override { return uid; }
  };
  QList<Cell> cells;
  explicit PlainCells(int count) {
    for (int i = 0; i < count; ++i) {
      cells.append(Cell());
      cells.last().uid = QString::number(i);
    }
  }
  int numberOfItemsInImageBrowser(ImageBrowserView*) override { return int(cells.size()); }
  // The pointer leads into the list itself, so it holds only while `cells` lives and is not
  // changed.
  const ImageBrowserItem* imageBrowserItemAtIndex(ImageBrowserView*, int index) override {
    return &cells[index];
  }
};

// The whole of cell `index` with its title lies in the browser's view.
bool cellInView(ImageBrowserView* browser, int index, const QFont& titleFont = QFont()) {
  const QRect frame = browser->itemFrameAtIndex(index);
  const QRect visible = browser->visibleRect();
  // The title lies directly below the cell's frame, as tall as the font's line plus 3. A line of
  // 16 gives the 19 that ImageBrowserCell::titleFrame returns in the cell test.
  const int title = QFontMetrics(titleFont).height() + 3;
  // QRect's bottom is the last row inside: a frame at top 0 with height 56 ends at 55, and a 19
  // high title then needs a visible bottom of at least 74.
  return frame.top() >= visible.top() && frame.bottom() + title <= visible.bottom();
}

// ---------------------------------------------------------------------------
// The preset file

struct ParseCase {
  // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  // How the path is made: 0 a file with `body`, 1 nothing there, 2 a folder.
  int kind;
  // Written only when kind is 0; the other kinds leave it empty.
  QString body;
  bool ok;
  QStringList captions;  // after "None"
  bool logsFileError;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as
// ParseCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class PresetFileTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PresetFileTest, ReadsOnlyCompleteEntriesAfterNone) {
  const ParseCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("VideoEffect.xml"));
  if (c.kind == 0) {
    ASSERT_TRUE(writeText(path, c.body));
  }
  if (c.kind == 2) {
    // Makes a folder named VideoEffect.xml, so something exists at the path but it can't be read
    // as a file.
    ASSERT_TRUE(QDir().mkpath(path));
  }
  const QString images = dir.filePath(QStringLiteral("NewEffectImage"));

  // Has to exist before the load, or the loader's line would not be captured.
  ViewsLogCapture log;
  const NewEffectLoadResult result = neweffect::loadVideoEffectElement(path, images);
  EXPECT_EQ(result.ok, c.ok);
  EXPECT_EQ(log.count(kFileError), c.logsFileError ? 1 : 0);
  // A failed load has to hand back no entries at all, not even "None". Returning here also keeps
  // the checks below from indexing an empty list.
  if (!c.ok) {
    EXPECT_TRUE(result.presets.isEmpty());
    return;
  }
  // One more than the captions because "None" comes first. This is an ASSERT since the lines below
  // index the list: the first case lists Warm and Cool, so it needs 3 entries.
  ASSERT_EQ(result.presets.size(), c.captions.size() + 1);
  EXPECT_EQ(result.presets[0]->caption(), QStringLiteral("None"));
  EXPECT_TRUE(result.presets[0]->guid().isEmpty());
  // The image folder is never created in this test, so the path of the "None" picture is expected
  // whether or not the picture exists.
  EXPECT_EQ(result.presets[0]->imageName(), images + QStringLiteral("/None.png"));
  for (int i = 0; i < c.captions.size(); ++i)
    EXPECT_EQ(result.presets[i + 1]->caption(), c.captions[i]);
}

const QString kGuidA = QStringLiteral("{A}");
// In the first case this GUID also stands in two entries that are left out. Cool, which comes
// after them with the same GUID, has to be kept, so a rejected entry must not use its GUID up.
const QString kGuidB = QStringLiteral("{B}");

// Unparsable has a complete Warm entry before the text breaks off and still expects no presets: a
// broken document is refused whole, not used up to the break. NoPlugInfo is well formed but fails
// too, since a file without a single entry doesn't count as a preset file.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetFileTest,
    ::testing::Values(
        ParseCase{"EmptyFieldsAndMissingChildrenAreLeftOut",
                  0,
                  QStringLiteral("<?xml version=\"1.0\"?>\n<Root>\n") +
                      plugInfo(QStringLiteral("Warm"), kGuidA, QStringLiteral("Warm.png")) +
                      plugInfo(QString(), kGuidB, QStringLiteral("x.png")) +
                      plugInfo(QStringLiteral("NoGuid"), QString(), QStringLiteral("x.png")) +
                      plugInfo(QStringLiteral("NoThumb"), kGuidB, QString()) +
                      QStringLiteral("<PlugInfo><Caption>Lacks</Caption><GUID>{C}</GUID></PlugInfo>"
                                     "<Other><Caption>NotPlug</Caption></Other>") +
                      plugInfo(QStringLiteral("Cool"), kGuidB, QStringLiteral("Cool.png")) +
                      QStringLiteral("\n</Root>\n"),
                  true,
                  {QStringLiteral("Warm"), QStringLiteral("Cool")},
                  false},
        ParseCase{"MissingFile", 1, {}, false, {}, true},
        ParseCase{"FolderAtThePath", 2, {}, false, {}, true},
        ParseCase{"Unparsable",
                  0,
                  QStringLiteral("<Root>") +
                      plugInfo(QStringLiteral("Warm"), kGuidA, QStringLiteral("Warm.png")) +
                      QStringLiteral("<PlugInfo><Caption>"),
                  false,
                  {},
                  false},
        ParseCase{"NoPlugInfo", 0, QStringLiteral("<Root><Other/></Root>"), false, {}, false}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Whoever put the preset file there, one shaped to make the reader slow
// (nesting, attributes or namespace declarations by the thousand, entities
// that swell a caption) is refused in time and logged; a good one is still
// read as before.
TEST(PresetFileHostileTest, HostileFilesAreRefusedInTime) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("VideoEffect.xml"));
  const QString images = dir.filePath(QStringLiteral("NewEffectImage"));
  const QByteArray warm =
      plugInfo(QStringLiteral("Warm"), kGuidA, QStringLiteral("Warm.png")).toUtf8();

  QList<testsupport::HostileXml> docs = testsupport::hostileXmlDocuments("VideoEffect", warm);
  // The entity stands for 1000 characters and each reference takes 3 bytes. Filling up to 307,200
  // bytes gives about 102,000 references, so a reader that expanded them would build a caption of
  // some 102 million characters from a 300 KB file.
  QByteArray swell = "<?xml version=\"1.0\"?>\n<!DOCTYPE VideoEffect [<!ENTITY e \"" +
                     QByteArray(1000, 'x') + "\">]>\n<VideoEffect><PlugInfo><Caption>";
  while (swell.size() < 300 * 1024) swell += "&e;";
  // A good entry follows the swollen one, so the expected empty result shows that the whole
  // document is refused and not just the bad entry.
  docs.append({QStringLiteral("entities into one caption"),
               swell + "</Caption><GUID>{B}</GUID><ThumbFileName>x.png</ThumbFileName></PlugInfo>" +
                   warm + "</VideoEffect>"});
  for (const auto& doc : docs) {
    SCOPED_TRACE(doc.label.toStdString());
    ASSERT_TRUE(testsupport::writeFile(path, doc.data));
    // Made anew for each document, so the count of 1 below belongs to this document alone.
    ViewsLogCapture log;
    NewEffectLoadResult result;
    // Only the load is inside the measured call; writing the file and checking the result don't
    // use up the budget.
    const qint64 ms =
        testsupport::processorMs([&] { result = neweffect::loadVideoEffectElement(path, images); });
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.presets.isEmpty());
    EXPECT_EQ(log.count("is refused (line "), 1) << log.text().toStdString();
    EXPECT_LE(ms, testsupport::hostileXmlBudgetMs());
  }

  // The good file goes to the same path as the refused ones and carries a declaration and a
  // comment, so neither these nor the earlier refusals may stop it from loading.
  ASSERT_TRUE(testsupport::writeFile(
      path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- presets -->\n<VideoEffect>" + warm +
                plugInfo(QStringLiteral("Cool"), kGuidB, QStringLiteral("Cool.png")).toUtf8() +
                "</VideoEffect>\n"));
  const NewEffectLoadResult result = neweffect::loadVideoEffectElement(path, images);
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.presets.size(), 3);
  EXPECT_EQ(result.presets[1]->caption(), QStringLiteral("Warm"));
  EXPECT_EQ(result.presets[1]->guid(), kGuidA);
  EXPECT_EQ(result.presets[2]->imageName(), images + QStringLiteral("/Cool.png"));
}

TEST(NewEffectObjectTest, TitleIsTheExistingThumbnailsNameWithoutExtension) {
  QTemporaryDir dir;
  const QString thumb = dir.filePath(QStringLiteral("Old Film.png"));
  ASSERT_TRUE(writeText(thumb, QStringLiteral("x")));
  // The title comes from the file's name and not from the caption "c". The file holds just the
  // letter x, so its being there is enough; it need not be a readable picture.
  EXPECT_EQ(NewEffectObject(QStringLiteral("c"), kGuidA, thumb).imageTitle(),
            QStringLiteral("Old Film"));
  EXPECT_TRUE(NewEffectObject(QStringLiteral("c"), kGuidA, dir.filePath(QStringLiteral("Gone.png")))
                  .imageTitle()
                  .isEmpty());
}

// The shipped file names exactly the engine's presets, and each thumbnail is
// the scene through that preset's chain.
TEST(ShippedPresetsTest, ListTheEnginePresetsWithPaintedThumbnails) {
  const NewEffectLoadResult shipped =
      neweffect::loadVideoEffectElement(neweffect::presetFilePath(), neweffect::thumbnailFolder());
  ASSERT_TRUE(shipped.ok) << qPrintable(neweffect::presetFilePath());
  // QStringList compares in order, so the shipped file has to list the presets in the engine's
  // order too. The loop starts at 1 to pass over "None", which has no GUID.
  QStringList guids;
  for (int i = 1; i < shipped.presets.size(); ++i) guids << shipped.presets[i]->guid();
  EXPECT_EQ(guids, EffectPresetGUIDs());

  const QImage none(shipped.presets[0]->imageName());
  ASSERT_FALSE(none.isNull());
  // Counts clearly coloured pixels on a grid of every fourth row and column. A pixel counts when
  // its strongest and weakest channels differ by more than 40: (200, 170, 150) differs by 50 and
  // counts, (120, 120, 120) differs by 0 and doesn't.
  auto saturated = [](const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) {
        const QColor c = image.pixelColor(x, y);
        count +=
            std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) >
            40;
      }
    return count;
  };
  // The untouched scene must have plenty of colour, or a count of 0 for Gray further down would
  // prove nothing.
  EXPECT_GT(saturated(none), 100);
  for (int i = 1; i < shipped.presets.size(); ++i) {
    const QImage thumb(shipped.presets[i]->imageName());
    ASSERT_FALSE(thumb.isNull()) << qPrintable(shipped.presets[i]->imageName());
    EXPECT_EQ(thumb.size(), none.size());
    // QImage's comparison also takes the pixel format into account. Bringing both to RGB32 makes
    // sure that a difference lies in the pixels and not in how the two files were stored.
    EXPECT_NE(thumb.convertToFormat(QImage::Format_RGB32),
              none.convertToFormat(QImage::Format_RGB32))
        << qPrintable(shipped.presets[i]->caption());
    if (shipped.presets[i]->caption() == QStringLiteral("Gray")) {
      EXPECT_EQ(saturated(thumb), 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Cells and background

TEST(ImageBrowserCellTest, FitsThePictureIntoTheInsetContainer) {
  const QRectF cell(100, 50, 60, 56);  // container inset by 8: (103, 53) 54 x 50
  // The container is the cell grown by 5 on each side: 100 - 5 = 95, 50 - 5 = 45, 60 + 10 = 70, 56
  // + 10 = 66. Taking 8 off each side of that gives the picture area of 54 x 50 at (103, 53).
  EXPECT_EQ(ImageBrowserCell::imageContainerFrame(cell), QRectF(95, 45, 70, 66));
  EXPECT_EQ(ImageBrowserCell::selectionFrame(cell), QRectF(95, 45, 70, 66));
  // A tall picture: full height, centred across (27.5 wide at 116.25:
  // origin down, size up).
  EXPECT_EQ(ImageBrowserCell::imageFrame(cell, QSizeF(55, 100)), QRectF(116, 53, 28, 50));
  // A wide picture: full width at the top.
  EXPECT_EQ(ImageBrowserCell::imageFrame(cell, QSizeF(108, 54)), QRectF(103, 53, 54, 27));
  // Nothing is drawn when there is no area to work with. A picture of width 0 has no usable
  // proportions, and a cell 4 high gives a container 14 high, which the inset of 8 on both sides
  // takes to -2.
  EXPECT_EQ(ImageBrowserCell::imageFrame(cell, QSizeF(0, 10)), QRectF());
  EXPECT_EQ(ImageBrowserCell::imageFrame(QRectF(0, 0, 60, 4), QSizeF(4, 3)), QRectF());
  // The title starts right under the cell, at 50 + 56 = 106, and is as wide as the cell.
  EXPECT_EQ(ImageBrowserCell::titleFrame(cell, 16), QRectF(100, 106, 60, 19));
}

TEST(ImageBrowserBackgroundLayerTest, TilesStayFixedToTheContent) {
  QImage tile(4, 4, QImage::Format_RGB32);
  tile.fill(Qt::white);
  tile.setPixel(0, 0, qRgb(255, 0, 0));  // marks each tile's corner
  // Black appears nowhere in the tile, so a pixel left unpainted can't pass for red or white.
  QImage canvas(12, 30, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  // Scrolled 9 down: content row 8 (a tile corner) is canvas row -1, row 12 canvas row 3.
  painter.translate(0, -9);
  // The rectangle is in content coordinates and starts off the tile grid, at row 9. Tiles laid
  // from its own top would put a red corner on canvas row 0; the checks want content row 9 there,
  // which is white.
  ImageBrowserBackgroundLayer::drawTiles(&painter, tile, QRect(0, 9, 12, 30));
  painter.end();
  EXPECT_EQ(canvas.pixel(0, 3), qRgb(255, 0, 0));
  // Canvas row 7 is content row 16, and both 16 and column 4 are multiples of the tile's size, so
  // this is a corner as well.
  EXPECT_EQ(canvas.pixel(4, 7), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(11, 29), qRgb(255, 255, 255));  // covered to the bottom edge
}

// ---------------------------------------------------------------------------
// The tab over a preview engine

// A preset list of our own, made the process-wide one for the test's life.
class OwnPresets {
 public:
  explicit OwnPresets(const QList<QPair<QString, QString>>& captionAndThumb) {
    QString body = QStringLiteral("<VideoEffect>");
    for (int i = 0; i < captionAndThumb.size(); ++i) {
      const auto& [caption, thumb] = captionAndThumb[i];
      // GUIDs are numbered from 1 so that they match positions in the loaded list, where 0 is
      // "None": guid(2) belongs to the preset at index 2.
      body += plugInfo(caption, QStringLiteral("{GUID-%1}").arg(i + 1), thumb);
      // The pictures have to exist as files, because a preset's title is empty when its thumbnail
      // is missing.
      QImage picture(20, 18, QImage::Format_RGB32);
      picture.fill(QColor::fromHsv(i * 40, 200, 200));
      picture.save(dir_.filePath(thumb));
    }
    body += QStringLiteral("</VideoEffect>");
    writeText(dir_.filePath(QStringLiteral("VideoEffect.xml")), body);
    // Any list loaded earlier in the process is dropped first, so that the next call reads this
    // file instead.
    neweffect::resetSharedPresets();
    neweffect::sharedPresets(dir_.filePath(QStringLiteral("VideoEffect.xml")), dir_.path());
  }
  // Runs before dir_ is destroyed, so the shared list is dropped while the files it names still
  // exist.
  ~OwnPresets() { neweffect::resetSharedPresets(); }
  static QString guid(int index) { return QStringLiteral("{GUID-%1}").arg(index); }

 private:
  QTemporaryDir dir_;
};

struct Owner : EffectViewControllerDelegate {
  QList<IM_MediaItemPtr> applied;
  void applyEffectToMediaItem(const IM_MediaItemPtr& item) override { applied << item; }
};

// An edit-mode preview with the tab, over `count` items of the colour clip;
// the first item is on show.
struct Stage {
  // The order of the members matters. The preset list is in place before the tab is built, and the
  // player is built before the tab and so outlives it.
  OwnPresets presets{{{QStringLiteral("Warm"), QStringLiteral("Warm.png")},
                      {QStringLiteral("Cool"), QStringLiteral("Cool.png")},
                      {QStringLiteral("Preset with a long title"),
                       QStringLiteral("Preset with a long title.png")}}};
  PlayerViewController player;
  EffectViewController tab;
  Owner owner;
  QList<IM_MediaItemPtr> items;

  // `count` has to be at least 1, since the first item is put on show.
  explicit Stage(int count = 1) {
    player.resize(480, 320);
    player.initPlayerWithOptionHeight(30, false);
    tab.resize(520, 360);
    tab.setPlayerViewCtrl(&player);
    tab.setDelegate(&owner);
    tab.show();
    // Each item gets its own call to fileItem, and the tests for Apply to All rely on the items
    // having separate records.
    for (int i = 0; i < count; ++i) items << fileItem(colourSequenceMp4());
    player.resetMediaItemArray(items);
    player.resetMediaItem(items.first());
  }
  ~Stage() {
    player.stopAndClear();
    // `owner` is declared after `tab` and is destroyed before it, so the tab must let go of its
    // delegate here.
    tab.setDelegate(nullptr);
  }
  // A reference to the item's own record, not a copy: tests write through it and see what the
  // controls wrote.
  tagEffectData& record(int i = 0) { return *items[i]->effect(); }
  void clickPreset(int index) {
    ImageBrowserView* browser = tab.imageBrowser();
    // Item frames are in content coordinates but the click goes to the viewport, so the scrolled
    // distance is taken off: a centre at 200 with 150 scrolled away is clicked at 50. The cell has
    // to be in view already, as nothing scrolls to it here.
    const QPoint at =
        browser->itemFrameAtIndex(index).center() - QPoint(0, browser->visibleRect().top());
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
  }
};

// A selection made from code before the browser has its size (as the edit
// window loads an item into a hidden tab) is in view once it is laid out:
// the first row is not cut at the top; a later cell is scrolled to.
TEST(ImageBrowserViewTest, SelectionFromCodeIsInViewOnceLaidOut) {
  // Two cells from the first row and one from further down, so both staying at the top and
  // scrolling are covered.
  for (const int index : {0, 1, 10}) {
    PlainCells cells(12);
    ImageBrowserView browser;
    browser.setCellsStyleMask(6);
    browser.setHighlightedTitleFont(QFont());
    browser.setCellSize(QSize(60, 56));
    browser.setIntercellSpacing(QSize(10, 10));
    browser.setDataSource(&cells);
    browser.reloadData();
    browser.resize(260, 30);  // smaller than a cell, as before the layout runs
    browser.setSelectionIndexes({index});
    browser.scrollIndexToVisible(index);
    // The selection and the scroll were made at a height of 30, where no cell fits. This resize
    // has to bring the selected cell into view without another scroll call.
    browser.resize(260, 110);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    EXPECT_TRUE(cellInView(&browser, index)) << index;
    // Being in view is not enough for the first three cells, which form the first row: the browser
    // must not be scrolled at all.
    if (index < 3) {
      EXPECT_EQ(browser.visibleRect().top(), 0) << index;
    }
  }
}

TEST(EffectViewControllerTest, PresetChosenFromCodeIsTheGridsSelection) {
  Stage stage;
  stage.tab.imageBrowser()->resize(140, 90);  // one column: later presets out of view
  QFont titleFont = QApplication::font();     // as the tab sets it
  titleFont.setPixelSize(13);
  titleFont.setBold(true);
  // Going down, up and down again makes the grid scroll in both directions.
  for (const int index : {3, 1, 3}) {
    stage.tab.changeEffectIndex(index);
    EXPECT_EQ(stage.tab.imageBrowser()->selectionIndexes(), QList<int>{index});
    EXPECT_TRUE(cellInView(stage.tab.imageBrowser(), index, titleFont)) << index;
    EXPECT_EQ(recordGuid(stage.record()), OwnPresets::guid(index));
  }
}

TEST(EffectViewControllerTest, ToolTipsOnlyForTitlesWiderThanTheCell) {
  Stage stage;
  ImageBrowserView* browser = stage.tab.imageBrowser();
  // "None" and the three presets of Stage.
  ASSERT_EQ(browser->numberOfItems(), 4);
  // Only the long title is wider than its cell, so the other cells have no tool tip to show.
  EXPECT_EQ(browser->toolTipCount(), 1);
  EXPECT_TRUE(browser->toolTipAt(browser->itemFrameAtIndex(1).center()).isEmpty());
  EXPECT_EQ(browser->toolTipAt(browser->itemFrameAtIndex(3).center()),
            QStringLiteral("Preset with a long title"));
}

TEST(EffectViewControllerTest, SelectionFollowsTheRecordsGuidElseNone) {
  Stage stage;
  for (const auto& [guid, expected] : QList<QPair<QString, int>>{{OwnPresets::guid(2), 2},
                                                                 {OwnPresets::guid(2).toLower(), 2},
                                                                 {QStringLiteral("{UNKNOWN}"), 0},
                                                                 {QString(), 0}}) {
    // The record is written directly, behind the tab's back, so the controls show it only after
    // initEffectFromMediaItem. The lower-case GUID has to match as well, while an unknown or empty
    // one falls back to index 0, "None".
    StringToWChar(guid, stage.record().szEffectGUID);
    stage.record().nDeinterlaceStyle = 3;
    stage.record().bEnhance = 1;
    stage.record().nContrast = -25;
    stage.tab.initEffectFromMediaItem();
    EXPECT_EQ(stage.tab.imageBrowser()->selectionIndexes(), QList<int>{expected})
        << qPrintable(guid);
    EXPECT_EQ(stage.tab.deinterlaceButton()->selectedTag(), 3);
    EXPECT_EQ(stage.tab.enhanceCheckButton()->state(), 1);
    EXPECT_EQ(stage.tab.contrastSlider()->value(), -25);
    EXPECT_EQ(stage.tab.contrastField()->text(), QStringLiteral("-25"));
    // Loading a record moves the slider and the buttons, but that must not count as a change by
    // the user.
    EXPECT_FALSE(stage.tab.isChanged());
  }
}

TEST(EffectViewControllerTest, ControlsWriteTheRecordThroughTheEngineAndMarkChanged) {
  Stage stage;
  stage.tab.initEffectFromMediaItem();
  struct Row {
    CustomSlider* slider;
    QLineEdit* field;
    // A pointer to member lets one loop check three fields of the record, so a slider wired to the
    // wrong field is caught.
    int32_t tagEffectData::*field_;
  };
  const Row rows[] = {
      {stage.tab.brightnessSlider(), stage.tab.brightnessField(), &tagEffectData::nBrightness},
      {stage.tab.contrastSlider(), stage.tab.contrastField(), &tagEffectData::nContrast},
      {stage.tab.saturationSlider(), stage.tab.saturationField(), &tagEffectData::nSaturation}};
  // Goes up by 13 per row (17, 30, 43), so a value left over from the row before can't pass for
  // the new one.
  int value = 17;
  for (const Row& row : rows) {
    // Loading the record again clears the changed mark, so each slider has to set it by itself.
    stage.tab.initEffectFromMediaItem();
    ASSERT_FALSE(stage.tab.isChanged());
    row.slider->setValue(value);
    EXPECT_EQ(stage.record().*row.field_, value);
    EXPECT_EQ(row.field->text(), QString::number(value));
    EXPECT_TRUE(stage.tab.isChanged());
    // Typing into the value field moves the slider and the record.
    row.field->clear();
    // The field is emptied first, because these keys would otherwise be added to the number
    // already shown. The minus sign also shows that negative values can be typed.
    QTest::keyClicks(row.field, QStringLiteral("-60"));
    QTest::keyClick(row.field, Qt::Key_Return);
    EXPECT_EQ(row.slider->value(), -60);
    EXPECT_EQ(stage.record().*row.field_, -60);
    value += 13;
  }

  stage.tab.initEffectFromMediaItem();
  // The item at index 4 stands for style 4, so the position in the menu and the stored number have
  // to stay in step.
  stage.tab.deinterlaceButton()->cmmenu()->performActionForItemAtIndex(4);
  EXPECT_EQ(stage.record().nDeinterlaceStyle, 4);
  EXPECT_TRUE(stage.tab.isChanged());

  stage.tab.initEffectFromMediaItem();
  stage.clickPreset(2);
  EXPECT_EQ(recordGuid(stage.record()), OwnPresets::guid(2));
  EXPECT_TRUE(stage.tab.isChanged());
  // Choosing "None" is stored as an empty GUID, the same state that a record without an effect
  // has.
  stage.clickPreset(0);
  EXPECT_TRUE(recordGuid(stage.record()).isEmpty());
}

TEST(EffectViewControllerTest, SlidersDoNothingWithoutAPreview) {
  // No entries means a file without PlugInfo, which the loader turns down as in the NoPlugInfo
  // case.
  OwnPresets presets{{}};
  EffectViewController tab;
  tab.brightnessSlider()->setValue(40);
  tab.clickReset();
  // No player was given to the tab, so neither the slider nor Reset has a record to write, and
  // nothing may be marked as changed.
  EXPECT_FALSE(tab.isChanged());
}

TEST(EffectViewControllerTest, ResetKeepsEnhanceAndSetsChanged) {
  Stage stage;
  tagEffectData& r = stage.record();
  r.nBrightness = 30;
  r.nContrast = -20;
  r.nSaturation = 55;
  r.bEnhance = 1;
  r.nDeinterlaceStyle = 2;
  StringToWChar(OwnPresets::guid(1), r.szEffectGUID);
  // Needed after the direct writes above, so that the controls start from these values and Reset
  // has something to take back.
  stage.tab.initEffectFromMediaItem();
  stage.tab.clickReset();
  EXPECT_EQ(r.nBrightness, 0);
  EXPECT_EQ(r.nContrast, 0);
  EXPECT_EQ(r.nSaturation, 0);
  EXPECT_EQ(r.nDeinterlaceStyle, 0);
  EXPECT_TRUE(recordGuid(r).isEmpty());
  // Enhance is the one setting made above that Reset leaves alone, both in the record and on the
  // check button.
  EXPECT_EQ(r.bEnhance, 1);
  EXPECT_EQ(stage.tab.enhanceCheckButton()->state(), 1);
  EXPECT_EQ(stage.tab.imageBrowser()->selectionIndexes(), QList<int>{0});
  EXPECT_EQ(stage.tab.brightnessSlider()->value(), 0);
  EXPECT_EQ(stage.tab.saturationField()->text(), QStringLiteral("0"));
  EXPECT_EQ(stage.tab.deinterlaceButton()->selectedTag(), 0);
  EXPECT_TRUE(stage.tab.isChanged());
  // Even when nothing changed.
  stage.tab.initEffectFromMediaItem();
  // The record already holds the reset values here, so the mark comes from the click itself and
  // not from a difference in the data.
  stage.tab.clickReset();
  EXPECT_TRUE(stage.tab.isChanged());
}

// Answers every question box that shows while it lives, counting them.
struct QuestionAnswerer {
  bool ok;
  int shown = 0;
  QString message;
  QTimer timer;
  explicit QuestionAnswerer(bool answerOk) : ok(answerOk) {
    timer.setInterval(10);
    // The click that opens a box doesn't return until the box is closed, so the answer has to come
    // from a timer that runs in the box's own event loop. The answerer must therefore exist before
    // the click. The connection ends with `timer`, a member, so the captured `this` stays valid.
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      ++shown;
      message = box->messageTextField()->text();
      box->clickButton(ok ? box->defaultButtion() : box->otherButton());
    });
    timer.start();
  }
};

TEST(EffectViewControllerTest, ApplyToAllCopiesTheListedFieldsButNotTheVolumeAfterOk) {
  Stage stage(3);
  // The volumes are 60, 70 and 80, so a volume copied from the first item would show up in the
  // others.
  for (int i = 0; i < 3; ++i) stage.record(i).nVolume = 60 + i * 10;
  tagEffectData& current = stage.record(0);
  current.nBrightness = 11;
  current.nContrast = 22;
  current.nSaturation = -33;
  current.uReserved = 0xA5A5;
  current.bEnhance = 1;
  current.nDeinterlaceStyle = 4;
  StringToWChar(OwnPresets::guid(3), current.szEffectGUID);
  const tagEffectData before1 = stage.record(1);
  stage.tab.initEffectFromMediaItem();

  {
    // The inner scope ends this answerer before the next one starts; with both alive, either could
    // answer the second box.
    QuestionAnswerer cancel(false);
    stage.tab.clickApplyEffectToAllBtn();
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(
        cancel.message,
        QStringLiteral("Are you sure you want to apply the selected effect to all the files?"));
  }
  // After Cancel the record must be the same byte for byte, not just in the fields looked at
  // below.
  EXPECT_EQ(std::memcmp(&stage.record(1), &before1, sizeof before1), 0);
  EXPECT_TRUE(stage.owner.applied.isEmpty());

  {
    QuestionAnswerer ok(true);
    stage.tab.clickApplyEffectToAllBtn();
    EXPECT_EQ(ok.shown, 1);
  }
  // The delegate hears about the other items in list order. The item on show is left out, since it
  // is where the values come from.
  EXPECT_EQ(stage.owner.applied, (QList<IM_MediaItemPtr>{stage.items[1], stage.items[2]}));
  for (int i = 1; i < 3; ++i) {
    const tagEffectData& r = stage.record(i);
    EXPECT_EQ(r.nVolume, 60 + i * 10);
    EXPECT_EQ(r.nBrightness, 11);
    EXPECT_EQ(r.nContrast, 22);
    EXPECT_EQ(r.nSaturation, -33);
    EXPECT_EQ(r.uReserved, 0xA5A5u);
    EXPECT_EQ(r.bEnhance, 1);
    EXPECT_EQ(r.nDeinterlaceStyle, 4);
    EXPECT_EQ(std::memcmp(r.szEffectGUID, current.szEffectGUID, sizeof r.szEffectGUID), 0);
  }
  EXPECT_EQ(current.nVolume, 60);
}

TEST(EffectViewControllerTest, ApplyToAllWithOneItemAsksNothing) {
  Stage stage(1);
  stage.tab.initEffectFromMediaItem();
  // Should a box show after all, it is answered and counted, so the test would fail instead of
  // hanging.
  QuestionAnswerer ok(true);
  stage.tab.clickApplyEffectToAllBtn();
  // Gives the 10 ms timer several turns, so a box opened without blocking the click would be
  // noticed too.
  QTest::qWait(50);
  EXPECT_EQ(ok.shown, 0);
  EXPECT_TRUE(stage.owner.applied.isEmpty());
}

TEST(EffectViewControllerTest, RestorePutsBackAllTheRecordsBytes) {
  Stage stage;
  tagEffectData& r = stage.record();
  auto* bytes = reinterpret_cast<unsigned char*>(&r);
  // Gives each byte a value from its position, cut to 8 bits: 3, 10, 17 and so on, with 262
  // becoming 6 at byte 37. Neighbouring bytes differ, so a field that is skipped or shifted by the
  // restore shows up.
  for (size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  // The pattern would leave an arbitrary number here, so a style that the menu has is put in. This
  // has to come before `original` is taken.
  r.nDeinterlaceStyle = 1;
  const tagEffectData original = r;
  // Here the tab takes the copy that the restore later writes back.
  stage.tab.initEffectFromMediaItem();
  ASSERT_NE(stage.tab.effectDataCopy(), nullptr);

  stage.tab.brightnessSlider()->setValue(-40);
  stage.clickPreset(1);
  stage.tab.deinterlaceButton()->cmmenu()->performActionForItemAtIndex(3);
  stage.tab.clickReset();
  // Makes sure the edits really changed the record; otherwise the restore could pass by doing
  // nothing.
  ASSERT_NE(std::memcmp(&r, &original, sizeof r), 0);
  ASSERT_TRUE(stage.tab.isChanged());

  stage.tab.resetEffectToMediaItem();
  EXPECT_EQ(std::memcmp(&r, &original, sizeof r), 0);
  EXPECT_FALSE(stage.tab.isChanged());
  // The copy is used up by the restore, so the next one needs a fresh initEffectFromMediaItem.
  EXPECT_EQ(stage.tab.effectDataCopy(), nullptr);
  // A second restore without a new copy changes nothing.
  stage.tab.brightnessSlider()->setValue(5);
  stage.tab.resetEffectToMediaItem();
  // The edit made after the restore stays, since there was no copy left to put back over it.
  EXPECT_EQ(r.nBrightness, 5);
}

}  // namespace
