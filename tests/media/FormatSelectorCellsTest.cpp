// The picker's three row cells as the picker fills them (texts, icons) and
// as the hover rows and the pointer drive them (delete button, button
// images, selected look).

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "FormatCategoryTCV.h"
#include "FormatPickerHarness.h"
#include "HoverTableRowView.h"
#include "OVHoverButton.h"
#include "RecentlyTCV.h"
#include "UIManager.h"

namespace {

using pickertest::FormatPickerHarness;
using pickertest::selector;

// Both images are brought to one pixel format first, because QImage equality also compares formats
// and an image that went through a label's pixmap may come back in another. The null check keeps
// two missing images from counting as equal.
bool sameImage(const QImage& a, const QImage& b) {
  return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}
QImage mainSlice(const QString& name) { return UIManager::sliceNamedInMain(name); }
QImage iconSlice(const QString& name) { return UIManager::sliceNamed(name, "FormatIcons"); }
QImage shown(QLabel* label) { return label->pixmap().toImage(); }

class FormatSelectorCellsTest : public FormatPickerHarness {};

// Each case opens the picker on its own format, so the row under test belongs to the list shown
// for that id, and compares the labels of that row's cell.
TEST_F(FormatSelectorCellsTest, RowsShowSizeOrBitRateAndCodecs) {
  struct Case {
    int id;
    const char* title;
    const char* size;
    const char* codecs;
    const char* icon;
  };
  // A null size or codecs text means that label is not checked for the case, as for 313, where
  // only the title and icon are compared.
  const Case cases[] = {
      {47, "Same as source", "Original Resolution", "H.264,AAC", "IconMP4"},  // resolution follows the source
      {102, "HD 1080P", "1920*1080", "H.264,AAC", "IconMP4"},
      {69, "Same as source", "Smart Fit", "MP3,Stereo", "IconMP3"},  // automatic audio bit rate
      {301, "High Quality", "320 kbps", "MP3,Stereo", "IconMP3"},
      {313, "Lossless Quality", nullptr, nullptr, "IconM4A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    FormatSelectViewCtrl* v = open(c.id);
    ASSERT_NE(v, nullptr);
    FormatDetailTCV* cell = formatCell(rowOfFormat(c.id));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->objectName(), "format cell view");
    EXPECT_EQ(cell->formatItem()->iD(), c.id);
    EXPECT_EQ(cell->textField()->text(), c.title);
    if (c.size) {
      EXPECT_EQ(cell->lblSize()->text(), c.size);
    }
    if (c.codecs) {
      EXPECT_EQ(cell->lblAVEncoder()->text(), c.codecs);
    }
    EXPECT_EQ(cell->iconName(), c.icon);
    // The picker is closed before the next id, so each case starts from a newly opened one.
    selector().dismiss();
  }

  // Sub-category rows: title, tool tip and icon of the sub-category.
  FormatSelectViewCtrl* v = open(102);
  ASSERT_NE(v, nullptr);
  auto* mp4 = qobject_cast<FormatCategoryTCV*>(v->tblvCategoryList()->viewAtColumn(0, 0, true));
  ASSERT_NE(mp4, nullptr);
  EXPECT_EQ(mp4->textField()->text(), "MP4");
  EXPECT_EQ(mp4->toolTip(), "MP4");
  EXPECT_EQ(mp4->iconName(), "IconMP4");
  // Format 102 lies in the MP4 sub-category, so opening on it selects row 0 and the icon shown is
  // the "-Alt" slice, while iconName() keeps the plain name. The MKV row below is the unselected
  // counterpart.
  EXPECT_TRUE(mp4->showsSelectedLook());
  EXPECT_TRUE(sameImage(shown(mp4->imageView()), iconSlice("IconMP4-Alt")));
  auto* mkv = qobject_cast<FormatCategoryTCV*>(v->tblvCategoryList()->viewAtColumn(0, 1, true));
  ASSERT_NE(mkv, nullptr);
  EXPECT_FALSE(mkv->showsSelectedLook());
  EXPECT_TRUE(sameImage(shown(mkv->imageView()), iconSlice("IconMKV")));
}

TEST_F(FormatSelectorCellsTest, CustomFormatsShowTheCustomIconOfWhatTheyWrite) {
  // The edit runs on the record after the defaults of 102 are filled in and before the format is
  // added, so the two custom formats differ in their settings only by bVideoDisable.
  const FormatItemPtr audioOnly = makeCustom(102, "Soundtrack only", [](tagEncodeParamEx* r) { r->bVideoDisable = 1; });
  const FormatItemPtr video = makeCustom(102, "My 1080");
  ASSERT_TRUE(audioOnly && video);
  FormatSelectViewCtrl* v = open(102);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(formatCell(rowOfFormat(audioOnly->iD()))->iconName(), "IconAudioCustom")
      << "a video category's custom format without video";
  EXPECT_EQ(formatCell(rowOfFormat(video->iD()))->iconName(), "IconVideoCustom");
}

// The button depends on the pointer and on the kind of row: custom format, built-in format, or an
// entry of the recent list.
TEST_F(FormatSelectorCellsTest, TheDeleteButtonFollowsThePointerOverCustomAndRecentRows) {
  const FormatItemPtr custom = makeCustom(103, "Mine 720");
  ASSERT_NE(custom, nullptr);
  FormatSelectViewCtrl* v = open(103);
  ASSERT_NE(v, nullptr);
  HoverTableView* table = v->tblvFormatList();
  const int customRow = rowOfFormat(custom->iD());
  const int builtInRow = rowOfFormat(104);

  // The pointer over a row: its hover row tells the cell.
  ASSERT_TRUE(hoverRow(table, customRow));
  auto* customRowView = qobject_cast<HoverTableRowView*>(table->rowViewAtRow(customRow));
  ASSERT_NE(customRowView, nullptr);
  EXPECT_TRUE(customRowView->mouseInside());
  EXPECT_FALSE(formatCell(customRow)->btnDelete()->isHidden());
  // hoverRow returns once the built-in row's cell reports the pointer inside, so the two checks
  // below look at the state after the move.
  ASSERT_TRUE(hoverRow(table, builtInRow));
  EXPECT_TRUE(formatCell(customRow)->btnDelete()->isHidden()) << "hidden again when the pointer leaves";
  EXPECT_TRUE(formatCell(builtInRow)->btnDelete()->isHidden()) << "never for a built-in format";

  // On "Recently" every entry can be removed.
  selector().dismiss();
  // The entry is recorded while the picker is closed, so the next opening finds it and row 0
  // exists.
  catalogue_->setRecentlyFormatForID(104);
  // Opening with this id leaves no category selected, and the list then holds the recent formats
  // in RecentlyTCV cells.
  v = open(987654);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->selectedCategory(), nullptr);
  auto* recent = qobject_cast<RecentlyTCV*>(formatCell(0));
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->objectName(), "recently table cell view");
  // This is the same format 104 whose button stayed hidden in the format list above, so the list
  // decides here, not the format.
  ASSERT_TRUE(hoverRow(v->tblvFormatList(), 0));
  EXPECT_FALSE(recent->btnDelete()->isHidden());
}

TEST_F(FormatSelectorCellsTest, ButtonsShowTheirMouseOverImageAndTheSelectedRowKeepsIt) {
  const FormatItemPtr custom = makeCustom(102, "Hover me");
  ASSERT_NE(custom, nullptr);
  FormatSelectViewCtrl* v = open(102);
  ASSERT_NE(v, nullptr);
  HoverTableView* table = v->tblvFormatList();
  const int row = rowOfFormat(custom->iD());
  // Scrolling and settling come before the cell is fetched, since the button's position is mapped
  // to window coordinates further down and has to be the final one.
  table->scrollRowToVisible(row);
  settle();
  FormatDetailTCV* cell = formatCell(row);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(sameImage(cell->btnModify()->image(), mainSlice("Slice-picture-459_")));
  EXPECT_TRUE(sameImage(cell->btnModify()->alternateImage(), mainSlice("Slice-picture-463_")));
  EXPECT_TRUE(sameImage(cell->btnDelete()->alternateImage(), mainSlice("Slice-Delete-Pressed")));

  // The real pointer moves onto the settings button.
  QWidget* window = selector().window();
  // Mouse moves sent to a window handle take window coordinates, so the button's centre goes from
  // button to global to window.
  const QPoint onModify = window->mapFromGlobal(cell->btnModify()->mapToGlobal(cell->btnModify()->rect().center()));
  // Through the window system, so that the pointer enters the button.
  QTest::mouseMove(window->windowHandle(), onModify - QPoint(30, 0));
  QTest::mouseMove(window->windowHandle(), onModify);
  // The enter event arrives through the event loop, so the flag is waited for, up to two seconds,
  // rather than read at once.
  ASSERT_TRUE(testsupport::waitFor([&] { return cell->mouseInSideModifyBtn(); }, 2000));
  EXPECT_TRUE(sameImage(cell->btnModify()->image(), mainSlice("Slice-picture-461_")));

  // Selecting the row keeps that image and shows the "-Alt" icon.
  table->selectRow(row);
  EXPECT_TRUE(cell->showsSelectedLook());
  EXPECT_TRUE(sameImage(shown(cell->imageView()), iconSlice("IconVideoCustom-Alt")));
  // The pointer still rests on the button, so the selected look must not put back the normal
  // image, Slice-picture-459_.
  EXPECT_TRUE(sameImage(cell->btnModify()->image(), mainSlice("Slice-picture-461_")));
  EXPECT_EQ(cell->textField()->palette().color(QPalette::WindowText), FormatCategoryTCV::accentColor());
  EXPECT_EQ(cell->lblSize()->palette().color(QPalette::WindowText), FormatCategoryTCV::accentColor());

  // The delete button's images follow its own flag.
  cell->setMouseInSideDeleteBtn(true);
  // The flag is set directly, without moving the pointer, so only the setter's own effect on the
  // image is tested.
  EXPECT_TRUE(sameImage(cell->btnDelete()->image(), mainSlice("Slice-Delete-Hover")));
  cell->setMouseInSideDeleteBtn(false);
  EXPECT_TRUE(sameImage(cell->btnDelete()->image(), mainSlice("Slice-Delete-Normal")));

  // Another row selected: this one draws its normal look again.
  table->selectRow(rowOfFormat(47));
  // The cell pointer taken before the first selection is still used here, so these checks see the
  // same cell go back from the accent colour and "-Alt" icon.
  EXPECT_FALSE(cell->showsSelectedLook());
  EXPECT_EQ(cell->textField()->palette().color(QPalette::WindowText), FormatCategoryTCV::textColor());
  EXPECT_TRUE(sameImage(shown(cell->imageView()), iconSlice("IconVideoCustom")));
}

// A plain TEST without the fixture: the cell is built on its own, with no picker, catalogue or
// table row around it.
TEST(FormatSelectorCellTest, ACellOutsideATableRowKeepsItsLook) {
  FormatDetailTCV cell;
  cell.setIconName("IconMP4");
  // The style value is stored and can be read back, but without a table row it does not bring the
  // selected look.
  cell.setBackgroundStyle(1);
  EXPECT_EQ(cell.backgroundStyle(), 1);
  EXPECT_FALSE(cell.showsSelectedLook());
  EXPECT_TRUE(cell.btnDelete()->isHidden()) << "the delete button starts hidden";
  // The hide flag wins over the pointer. Clearing it while the pointer still counts as inside
  // shows the button at once, with no new hover needed.
  cell.setShouldHideDeleteBtn(true);
  cell.setMouseInside(true);
  EXPECT_TRUE(cell.btnDelete()->isHidden());
  cell.setShouldHideDeleteBtn(false);
  EXPECT_FALSE(cell.btnDelete()->isHidden());
  EXPECT_EQ(FormatCategoryTCV::iconSliceName("IconMP4", true), "IconMP4-Alt");
}

}  // namespace
