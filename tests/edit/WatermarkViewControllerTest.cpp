// The Watermark tab over a real preview: the kind switch, the watermark
// rectangle requests, image loading (a damaged picture is refused), the
// font size, "Apply to All" and the undo of the whole record.

#include <QColorDialog>
#include <QDir>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>

#include "EditTabTestSupport.h"
#include "FontColorPanels.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "WatermarkViewController.h"

using namespace edittabtest;

namespace {

// Keeps the argument of each delegate call in the order of arrival, so a test can check the latest
// request as well as how many were sent. The colour handed over with the font is dropped.
struct Recorder : WatermarkViewControllerDelegate {
  QList<bool> hides;
  QList<QFont> fonts;
  QList<IM_MediaItemPtr> applied;
  void watermarkSetCropWindow(bool hide) override { hides << hide; }
  void showFontPanelWithFont(const QFont& font, const QColor&) override { fonts << font; }
  void applyWatermarkToMediaItem(const IM_MediaItemPtr& item) override { applied << item; }
};

class WatermarkTabTest : public ::testing::Test {
 protected:
  // A failed ASSERT in here makes gtest skip the test body, so the tests can rely on the stage's
  // engine holding exactly this item when they edit its record.
  void SetUp() override {
    item = playertest::fileItem(testsupport::fixtureMp4());
    ASSERT_TRUE(item);
    stage.load(item);
    ASSERT_EQ(stage.engine()->mediaItem(), item);
    tab.setDelegate(&recorder);
    tab.setPlayerViewCtrl(&stage.ctrl);
    tab.show();
  }
  // Takes the recorder away from the tab before the fixture's members are destroyed.
  void TearDown() override { tab.setDelegate(nullptr); }

  // The file name's suffix picks the image format. The save is checked with EXPECT because gtest's
  // ASSERT macros need a function that returns void, and this one returns the path.
  QString picture(const QString& name) {
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // Members are destroyed from the last to the first: the tab goes before the recorder, the item
  // and the stage it was given, and the folder with the pictures is removed at the end.
  QTemporaryDir dir;
  PreviewStage stage;
  IM_MediaItemPtr item;
  Recorder recorder;
  WatermarkViewController tab;
};

}  // namespace

TEST_F(WatermarkTabTest, NoneImageAndTextSetTheControlsTheItemAndTheTransparency) {
  // Written into the record before the tab reads it. The slider shows the opposite scale, so an
  // opacity of 70 must appear as 100 - 70 = 30 once a kind is chosen.
  item->watermarkEffect()->nOpacity = 70;
  tab.initWaterMarkFromMediaItem();
  EXPECT_EQ(tab.noneRadio()->state(), 1);
  EXPECT_FALSE(tab.isChanged());

  QTest::mouseClick(tab.imageRadio(), Qt::LeftButton);
  EXPECT_EQ(tab.imageRadio()->state(), 1);
  EXPECT_EQ(tab.noneRadio()->state(), 0);
  EXPECT_TRUE(item->enableWatermark());
  EXPECT_TRUE(item->useImageWatermark());
  EXPECT_TRUE(tab.transparencySlider()->isEnabled());
  EXPECT_EQ(tab.transparencySlider()->value(), 30);
  EXPECT_EQ(tab.transparencyLabel()->text(), "Transparency: 30/100");
  EXPECT_TRUE(tab.loadImageButton()->isEnabled());
  EXPECT_FALSE(tab.fontButton()->isEnabled());
  EXPECT_FALSE(tab.textField()->isEnabled());
  EXPECT_EQ(stage.engine()->watermarkRectViewMode(), 1);
  EXPECT_TRUE(tab.isChanged());

  QTest::mouseClick(tab.noneRadio(), Qt::LeftButton);
  EXPECT_FALSE(item->enableWatermark());
  EXPECT_FALSE(item->useImageWatermark());
  // The slider moves from 30 to 0 here. Were that move written back like one of the user's, the
  // opacity would become 100 - 0 = 100 instead of the 70 expected below.
  EXPECT_EQ(tab.transparencySlider()->value(), 0);
  EXPECT_FALSE(tab.transparencySlider()->isEnabled());
  EXPECT_EQ(tab.transparencyLabel()->text(), "Transparency: 0/100");
  EXPECT_FALSE(tab.loadImageButton()->isEnabled());
  EXPECT_EQ(stage.engine()->watermarkRectViewMode(), 0);
  EXPECT_EQ(item->watermarkOpacity(), 70) << "None keeps the opacity for a later choice";
  ASSERT_FALSE(recorder.hides.isEmpty());
  EXPECT_TRUE(recorder.hides.last());

  // Back to Image shows 100 - the item's opacity again; the slider sends 100 - t.
  QTest::mouseClick(tab.imageRadio(), Qt::LeftButton);
  EXPECT_EQ(tab.transparencySlider()->value(), 30);
  tab.transparencySlider()->setValue(45);
  EXPECT_EQ(item->watermarkOpacity(), 55);
  EXPECT_EQ(tab.transparencyLabel()->text(), "Transparency: 45/100");

  QTest::mouseClick(tab.textRadio(), Qt::LeftButton);
  EXPECT_TRUE(item->enableWatermark());
  EXPECT_FALSE(item->useImageWatermark());
  EXPECT_TRUE(tab.textField()->isEnabled());
  EXPECT_TRUE(tab.fontButton()->isEnabled());
  EXPECT_FALSE(tab.loadImageButton()->isEnabled());
  // The change from Image to Text leaves the opacity at 55, so the slider still reads 100 - 55 =
  // 45.
  EXPECT_EQ(tab.transparencySlider()->value(), 45);
}

TEST_F(WatermarkTabTest, EmptyTextHidesTheRectangleAndTheFirstCharacterShowsIt) {
  tab.initWaterMarkFromMediaItem();
  QTest::mouseClick(tab.textRadio(), Qt::LeftButton);
  // last() must not be called on an empty list, so the test stops here if no request came.
  ASSERT_FALSE(recorder.hides.isEmpty());
  EXPECT_TRUE(recorder.hides.last()) << "enabled text watermark without text";

  // With the earlier requests gone, the comparison with the whole list proves that the first
  // character causes exactly one request, and that it is to show the rectangle.
  recorder.hides.clear();
  QTest::keyClicks(tab.textField(), "A");
  EXPECT_EQ(item->watermarkText(), "A");
  EXPECT_EQ(recorder.hides, QList<bool>{false});
  QTest::keyClicks(tab.textField(), "b");
  EXPECT_EQ(item->watermarkText(), "Ab");
  // The first Backspace turns "Ab" into "A", the second empties the field, and an enabled text
  // watermark without text must be hidden again.
  QTest::keyClick(tab.textField(), Qt::Key_Backspace);
  QTest::keyClick(tab.textField(), Qt::Key_Backspace);
  EXPECT_EQ(item->watermarkText(), "");
  EXPECT_EQ(recorder.hides.last(), true);

  // The font button asks for the panel with the item's font; 12.7 points are sent as 12.
  QTest::mouseClick(tab.fontButton(), Qt::LeftButton);
  ASSERT_EQ(recorder.fonts.size(), 1);
  EXPECT_EQ(recorder.fonts[0].family(), item->watermarkTextFontName());
  EXPECT_EQ(recorder.fonts[0].pointSize(), int(item->watermarkTextFontSize()));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(12.7);
  tab.changeFont(font);
  EXPECT_EQ(item->watermarkTextFontSize(), 12u);
  tab.changeColor(QColor(10, 200, 30));
  // rgb() gives the colour with full alpha, so only red, green and blue are compared.
  EXPECT_EQ(item->watermarkTextColor().rgb(), QColor(10, 200, 30).rgb());
}

TEST_F(WatermarkTabTest, ADamagedPictureIsRefusedWithItsReasonAndNothingChanges) {
  tab.initWaterMarkFromMediaItem();
  QTest::mouseClick(tab.imageRadio(), Qt::LeftButton);
  const QString good = picture(QStringLiteral("logo.png"));
  // The dialog's answer has to be arranged before the click that opens the dialog.
  answerFileDialog(good);
  QTest::mouseClick(tab.loadImageButton(), Qt::LeftButton);
  ASSERT_EQ(item->watermarkImagePath(), good);
  EXPECT_EQ(tab.imagePathField()->text(), good);
  EXPECT_EQ(recorder.hides.last(), false);

  // A file that only looks like a picture.
  const QString damaged = dir.filePath(QStringLiteral("damaged.png"));
  QFile full(good);
  ASSERT_TRUE(full.open(QIODevice::ReadOnly));
  // A PNG begins with an 8-byte signature and a 25-byte header chunk, 33 bytes together. The first
  // 40 bytes therefore still announce a picture, but its pixel data is cut off.
  ASSERT_TRUE(testsupport::writeFile(damaged, full.read(40)));
  // A copy of the record itself, not of the pointer: later writes to the item do not reach it, so
  // it can be compared byte by byte after the refused load.
  const tagWatermarkEffect before = *item->watermarkEffect();
  const int hidesBefore = int(recorder.hides.size());
  BoxAnswer box;
  answerFileDialog(damaged);
  answerBox(true, &box);
  QTest::mouseClick(tab.loadImageButton(), Qt::LeftButton);
  EXPECT_TRUE(box.shown);
  EXPECT_FALSE(box.note.isEmpty()) << "the reason is shown";
  EXPECT_TRUE(sameBytes(before, *item->watermarkEffect()));
  EXPECT_EQ(tab.imagePathField()->text(), good);
  EXPECT_EQ(recorder.hides.size(), hidesBefore);

  // A cancelled dialog changes nothing either.
  answerFileDialog(QString());
  QTest::mouseClick(tab.loadImageButton(), Qt::LeftButton);
  EXPECT_TRUE(sameBytes(before, *item->watermarkEffect()));
}

TEST_F(WatermarkTabTest, ApplyToAllCopiesTheWholeRecordOnlyAfterOK) {
  // Both come from the same file as the fixture's item, but they are media items of their own,
  // with records that can differ until the watermark is applied to all.
  const IM_MediaItemPtr second = playertest::fileItem(testsupport::fixtureMp4());
  const IM_MediaItemPtr third = playertest::fileItem(testsupport::fixtureMp4());
  ASSERT_TRUE(second && third);
  stage.ctrl.resetMediaItemArray({item, second, third});
  tab.initWaterMarkFromMediaItem();
  QTest::mouseClick(tab.textRadio(), Qt::LeftButton);
  QTest::keyClicks(tab.textField(), "Razodev");
  tab.transparencySlider()->setValue(20);
  const tagRECT r = stage.engine()->rcWatermarkRealRect();
  // Moves each edge inwards, which makes the rectangle 10 narrower and 4 lower, so the position is
  // part of what has to be copied.
  stage.engine()->setWatermarkRect(r.left + 4, r.top + 2, r.right - 6, r.bottom - 2);
  const tagWatermarkEffect secondBefore = *second->watermarkEffect();
  // If the records were equal already, the checks after Cancel and after OK would both pass
  // without anything being copied.
  ASSERT_FALSE(sameBytes(secondBefore, *item->watermarkEffect()));

  answerBox(false, nullptr);  // "Cancel"
  QTest::mouseClick(tab.applyToAllButton(), Qt::LeftButton);
  EXPECT_TRUE(sameBytes(secondBefore, *second->watermarkEffect()));
  EXPECT_TRUE(recorder.applied.isEmpty());

  BoxAnswer box;
  answerBox(true, &box);  // "OK"
  QTest::mouseClick(tab.applyToAllButton(), Qt::LeftButton);
  EXPECT_EQ(box.message, "Are you sure you want to apply the watermark to all the files?");
  EXPECT_TRUE(sameBytes(*item->watermarkEffect(), *second->watermarkEffect()));
  EXPECT_TRUE(sameBytes(*item->watermarkEffect(), *third->watermarkEffect()));
  EXPECT_EQ(second->watermarkEffect()->rcText.left, item->watermarkEffect()->rcText.left);
  // The delegate hears of the other items in the order of the array, and not of the item the tab
  // is showing.
  EXPECT_EQ(recorder.applied, (QList<IM_MediaItemPtr>{second, third}));
}

TEST_F(WatermarkTabTest, UndoPutsBackTheRecordExactlyAfterASequenceOfEdits) {
  item->watermarkEffect()->nOpacity = 80;
  tab.initWaterMarkFromMediaItem();
  const tagWatermarkEffect before = *item->watermarkEffect();
  // The tab holds a copy of the record from its initialisation on. After the reset at the end of
  // the test there must be none.
  ASSERT_TRUE(tab.watermarkCopy());

  // The edits reach the text, font, colour, opacity (100 - 65 = 35), rectangle, kind and image
  // path. The final comparison covers the whole record, so a single field left behind fails it.
  QTest::mouseClick(tab.textRadio(), Qt::LeftButton);
  QTest::keyClicks(tab.textField(), "Hello");
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPointSize(30);
  font.setBold(true);
  tab.changeFont(font);
  tab.changeColor(Qt::yellow);
  tab.transparencySlider()->setValue(65);
  const tagRECT r = stage.engine()->rcWatermarkRealRect();
  stage.engine()->setWatermarkRect(r.left + 8, r.top + 8, r.right, r.bottom);
  QTest::mouseClick(tab.imageRadio(), Qt::LeftButton);
  answerFileDialog(picture(QStringLiteral("mark.png")));
  QTest::mouseClick(tab.loadImageButton(), Qt::LeftButton);
  ASSERT_FALSE(sameBytes(before, *item->watermarkEffect()));
  ASSERT_TRUE(tab.isChanged());

  tab.resetWaterMarkToMediaItem();
  EXPECT_TRUE(sameBytes(before, *item->watermarkEffect()));
  EXPECT_FALSE(tab.isChanged());
  EXPECT_FALSE(tab.watermarkCopy());
}

TEST(FontColorPanels, OneSharedNonModalPairShownWithoutReportingAChoice) {
  QFontDialog* fonts = FontColorPanels::fontPanel();
  QColorDialog* colors = FontColorPanels::colorPanel();
  EXPECT_EQ(fonts, FontColorPanels::fontPanel());
  EXPECT_EQ(colors, FontColorPanels::colorPanel());
  // Counts the change signals of both panels together. Setting the font and the colour while
  // showing them must leave it at 0.
  int reports = 0;
  const auto a = QObject::connect(fonts, &QFontDialog::currentFontChanged, [&] { ++reports; });
  const auto b = QObject::connect(colors, &QColorDialog::currentColorChanged, [&] { ++reports; });

  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPointSize(33);
  FontColorPanels::showFontPanel(font, QColor(1, 2, 3));
  EXPECT_TRUE(fonts->isVisible());
  EXPECT_FALSE(fonts->isModal());
  EXPECT_EQ(fonts->currentFont().pointSize(), 33);
  EXPECT_EQ(colors->currentColor(), QColor(1, 2, 3));
  FontColorPanels::showColorPanel(Qt::cyan);
  EXPECT_TRUE(colors->isVisible());
  EXPECT_EQ(reports, 0) << "showing the panels is no choice of the user";

  // The colour differs from the cyan set before, so the dialog signals the change once.
  colors->setCurrentColor(Qt::magenta);  // as the user's pick
  EXPECT_EQ(reports, 1);
  FontColorPanels::hideFontAndColorPanel();
  EXPECT_FALSE(fonts->isVisible());
  EXPECT_FALSE(colors->isVisible());
  // The panels are shared and outlive this test, while the two lambdas refer to its local counter,
  // so the connections have to end before the test returns.
  QObject::disconnect(a);
  QObject::disconnect(b);
}
