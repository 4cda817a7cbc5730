// Check box cell and button: image choice by state and pointer flags, the
// title layout, the radio style and the pointer tracking of the button,
// with probe pixels of a small atlas of solid-colour slices.

#include "MGCheckBoxCell.h"
#include "MGCheckButton.h"
#include "SlicesManager.h"
#include "UIManager.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// Every slice the check box and radio styles use, each a distinct colour.
const std::vector<std::pair<QString, QColor>>& sliceColours() {
  // Built on first use and kept for the whole run, so the returned reference stays valid. The
  // order of the entries fixes where each slice lies in the atlas.
  static const std::vector<std::pair<QString, QColor>> colours = {
      {"Slice-picture-113_", QColor(200, 0, 0)},        {"Slice-picture-111_", QColor(0, 200, 0)},
      {"CheckBox_Checked_Disabled", QColor(0, 0, 200)}, {"Slice-picture-109_", QColor(200, 200, 0)},
      {"Slice-picture-115_", QColor(0, 200, 200)},      {"Slice-picture-117_", QColor(200, 0, 200)},
      {"mainform-287", QColor(100, 0, 0)},              {"mainform-288", QColor(0, 100, 0)},
      {"mainform-289", QColor(0, 0, 100)},              {"mainform-290", QColor(100, 100, 0)},
      {"Radio_Checked_Normal", QColor(10, 20, 30)},     {"Radio_Unchecked_Normal", QColor(40, 50, 60)},
      {"Radio_Unchecked_Hover", QColor(70, 80, 90)},    {"Radio_Checked_Disabled", QColor(110, 120, 130)},
      {"Radio_Unchecked_Disabled", QColor(140, 150, 160)},
  };
  return colours;
}

QColor colourOf(const QString& slice) {
  for (const auto& [name, colour] : sliceColours())
    if (name == slice) return colour;
  // An unknown name gives an invalid colour, which equals no drawn pixel, so a misspelt slice name
  // fails the test that uses it.
  return QColor();
}

// Registers one atlas of solid squares for the whole suite, so a test can tell which image was
// chosen by reading a single pixel. The tests share the atlas but build their own cells and
// buttons.
class CheckButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The application's own atlases first, so that ours replaces MainSlice.
    UIManager::ensureRegistered();
    dir_ = new QTemporaryDir;
    const int size = 16;
    const auto& colours = sliceColours();
    // Fifteen colours in squares of 16 make an image 240 wide and 16 high, with slice number i
    // starting at x = 16 * i.
    QImage atlas(size * int(colours.size()), size, QImage::Format_ARGB32);
    atlas.fill(Qt::transparent);
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<atlas version=\"1\" image=\"MainSlice.png\">\n";
    for (int i = 0; i < int(colours.size()); ++i) {
      // The painter is a temporary that ends with this statement, so nothing is still painting on
      // the image when it is saved.
      QPainter(&atlas).fillRect(QRect(i * size, 0, size, size), colours[i].second);
      // The marker %3 appears twice and one argument fills both, which keeps the slices square.
      xml += QString("<slice name=\"%1\" x=\"%2\" y=\"0\" width=\"%3\" height=\"%3\"/>\n")
                 .arg(colours[i].first)
                 .arg(i * size)
                 .arg(size);
    }
    xml += "</atlas>\n";
    // PNG is lossless, so the colours can later be compared exactly. The XML names this picture
    // without a folder, so both files go into the same directory.
    ASSERT_TRUE(atlas.save(dir_->filePath("MainSlice.png")));
    QFile file(dir_->filePath("MainSlice.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
    // Closing writes out buffered data; the manager opens the file by its path and could otherwise
    // find it incomplete.
    file.close();
    ASSERT_TRUE(SlicesManager::defaultManager()->addConfigFile(dir_->filePath("MainSlice.xml")));
  }
  static void TearDownTestSuite() {
    // Deleting the object also removes the folder with both files from the disk, so it has to wait
    // until the last test has run.
    delete dir_;
    dir_ = nullptr;
  }

  // The colour in the middle of the image part of a drawn cell.
  static QColor imageProbe(const QImage& picture) {
    // Assumes that the image is 16 wide and sits at the left edge, so x = 8 is its middle. A
    // layout with the image elsewhere would need another probe.
    return picture.pixelColor(8, picture.height() / 2);
  }
  // Grabbing paints the widget at once, so a test can change a flag and probe the result without
  // waiting for a repaint.
  static QImage render(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

  static QTemporaryDir* dir_;
};
QTemporaryDir* CheckButtonTest::dir_ = nullptr;

TEST_F(CheckButtonTest, CellPicksTheImageOfEnabledPointerAndCheckState) {
  // The rows show the order of precedence: disabled first, then pointer over, then pressed, then
  // normal. With all three flags set and state 0 the hover slice appears; with enabled cleared as
  // well, the disabled one.
  struct Case {
    bool enabled, over, down;
    int state;
    const char* slice;  // nullptr: no image
  };
  const Case cases[] = {
      {true, false, false, 1, "Slice-picture-113_"},  {true, false, false, 0, "Slice-picture-109_"},
      {true, false, false, -1, "mainform-287"},       {true, true, false, 0, "Slice-picture-115_"},
      {true, true, false, -1, "mainform-288"},        {true, false, true, 0, "Slice-picture-111_"},
      {true, false, true, 1, "Slice-picture-111_"},   {true, false, true, -1, "mainform-289"},
      {true, true, true, 0, "Slice-picture-115_"},  // over wins over pressed
      {false, false, false, 1, "CheckBox_Checked_Disabled"}, {false, true, true, 0, "Slice-picture-117_"},
      {false, false, false, -1, "mainform-290"},      {true, false, false, 2, nullptr},
      {false, false, false, 5, nullptr},
  };
  for (const Case& c : cases) {
    // A fresh cell for each row keeps flags from carrying over.
    MGCheckBoxCell cell;
    cell.setEnabled(c.enabled);
    cell.setMouseOver(c.over);
    cell.setMouseDown(c.down);
    cell.setState(c.state);
    const QImage image = cell.currentImage();
    SCOPED_TRACE(testing::Message() << c.enabled << c.over << c.down << " state " << c.state);
    // States other than -1, 0 and 1 have no image. The row ends here because a null image has no
    // pixel to read.
    if (!c.slice) {
      EXPECT_TRUE(image.isNull());
      continue;
    }
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), colourOf(c.slice));
  }
}

TEST_F(CheckButtonTest, ImageAndTitleRectanglesFollowTheImagePosition) {
  const QRectF frame(10, 20, 101, 30);
  const QSizeF image(16, 16);
  // dx = trunc((101 - 16) / 2) = 42, dy = trunc((30 - 16) / 2) = 7
  struct Case {
    int position;
    std::optional<QRectF> image, title;
  };
  const Case cases[] = {
      {0, std::nullopt, frame},
      {1, QRectF(52, 27, 16, 16), std::nullopt},
      {3, QRectF(95, 27, 16, 16), QRectF(10, 20, 84, 30)},
      {4, QRectF(52, 27, 16, 16), frame},
      {2, QRectF(10, 27, 16, 16), QRectF(27, 20, 84, 30)},
      {5, QRectF(10, 27, 16, 16), QRectF(27, 20, 84, 30)},
  };
  // On the right (3) the image starts at 10 + 101 - 16 = 95, and the title keeps 101 - 16 - 1 =
  // 84, leaving a gap of one point. On the left (2 and 5) the title starts at 10 + 16 + 1 = 27. In
  // position 4 they overlap and the title keeps the full frame. A part that isn't drawn has no
  // rectangle at all, rather than an empty one.
  for (const Case& c : cases) {
    const auto layout = MGCheckBoxCell::layoutInFrame(frame, image, c.position);
    EXPECT_EQ(layout.image, c.image) << c.position;
    EXPECT_EQ(layout.title, c.title) << c.position;
  }
  // Truncation toward zero when the image is larger than the frame.
  const auto big = MGCheckBoxCell::layoutInFrame(QRectF(0, 0, 10, 10), QSizeF(15, 15), 1);
  // (10 - 15) / 2 is -2.5, which truncates to -2; rounding down would give -3.
  EXPECT_EQ(*big.image, QRectF(-2, -2, 15, 15));
}

TEST_F(CheckButtonTest, TitleRectangleIsNarrowedOnlyWhenWiderThanFourPoints) {
  // Two points go from each side: x moves from 10 to 12 and the width falls from 50 to 46. A width
  // of exactly 4 is left alone, as nothing would remain.
  EXPECT_EQ(MGCheckBoxCell::narrowedTitleRect(QRectF(10, 0, 50, 20)), QRectF(12, 0, 46, 20));
  EXPECT_EQ(MGCheckBoxCell::narrowedTitleRect(QRectF(10, 0, 4, 20)), QRectF(10, 0, 4, 20));
  // The text starts 3 points inside the left edge, 12 + 3 = 15. A text height of 14 centred in 20
  // gives y = 3.
  EXPECT_EQ(MGCheckBoxCell::titleDrawingRect(QRectF(12, 0, 46, 20), QSizeF(30, 14)), QRectF(15, 3, 30, 14));
}

TEST_F(CheckButtonTest, ButtonTracksThePointerAndAClickTogglesTheState) {
  MGCheckButton button;
  button.setTitle("Do not ask me again");
  button.resize(200, 20);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  // The real pointer may happen to lie over the new window. A leave event sent by hand gives a
  // known start without hover, and sendEvent returns only after it has been handled.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);
  EXPECT_EQ(imageProbe(render(&button)), colourOf("Slice-picture-109_"));

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(button.cell()->mouseOver());
  EXPECT_EQ(imageProbe(render(&button)), colourOf("Slice-picture-115_"));

  int actions = 0;
  QObject* sender = nullptr;
  // Stores the sender as well as the count, to check that the action receives the button itself.
  button.setAction([&](QObject* s) {
    ++actions;
    sender = s;
  });
  // A press must also clear the over flag. The cell prefers hover to pressed, so with both flags
  // set the pressed image would never show.
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(8, 10));
  EXPECT_TRUE(button.cell()->mouseDown());
  EXPECT_FALSE(button.cell()->mouseOver());
  EXPECT_EQ(imageProbe(render(&button)), colourOf("Slice-picture-111_"));
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(8, 10));
  EXPECT_EQ(button.state(), 1);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(sender, &button);
  // Still inside after the click: the normal image, not the hover image.
  EXPECT_FALSE(button.cell()->mouseOver());
  EXPECT_EQ(imageProbe(render(&button)), colourOf("Slice-picture-113_"));

  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 10));
  EXPECT_EQ(button.state(), 0);
  // Mixed goes to on with a click.
  button.setState(-1);
  // Setting the state from code must reach the cell's drawing, not only the value that the button
  // reports.
  EXPECT_EQ(imageProbe(render(&button)), colourOf("mainform-287"));
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 10));
  EXPECT_EQ(button.state(), 1);
  EXPECT_TRUE(button.isChecked());
  // Space toggles too.
  button.setFocus();
  // The state has gone 0, 1, 0 by clicks, then -1 by code and 1 by a click, so this key press has
  // to bring it back to 0.
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(button.state(), 0);
}

TEST_F(CheckButtonTest, DisabledButtonDoesNotTrackAndDrawsTheDisabledImages) {
  MGCheckButton button;
  button.resize(120, 20);
  button.setEnabled(false);
  EXPECT_FALSE(button.hasTrackingArea());
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
  // The event is delivered directly to the disabled button, so the flag stays clear because the
  // button ignores it, not because no event came.
  QApplication::sendEvent(&button, &enter);
  EXPECT_FALSE(button.cell()->mouseOver());
  EXPECT_EQ(imageProbe(render(&button)), colourOf("Slice-picture-117_"));
  button.setState(-1);
  EXPECT_EQ(imageProbe(render(&button)), colourOf("mainform-290"));
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 10));
  // A click on an enabled button would have taken the mixed state to 1.
  EXPECT_EQ(button.state(), -1);

  button.setEnabled(true);
  // The tracking area is requested explicitly after enabling, so the next check covers both calls
  // together, not setEnabled alone.
  button.updateTrackingAreas();
  EXPECT_TRUE(button.hasTrackingArea());
}

TEST_F(CheckButtonTest, StateWithoutImageDrawsTheStandardCheckBox) {
  MGCheckButton button;
  button.resize(120, 20);
  // State 2 has no slice, as in the table of cell states, so the drawing must fall back to
  // something outside the atlas.
  button.setState(2);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  // The probe runs along the middle row over the full width, and the assertion stops at the first
  // slice colour it meets.
  const QImage picture = render(&button);
  // None of the slice colours appears anywhere.
  for (int x = 0; x < picture.width(); ++x)
    for (const auto& [name, colour] : sliceColours())
      ASSERT_NE(picture.pixelColor(x, picture.height() / 2), colour) << name.toStdString() << " at " << x;
}

TEST_F(CheckButtonTest, RadioStyleReplacesOnAndOffImagesOnly) {
  MGCheckButton button;
  // A QImage is a value that shares its pixels until one copy changes, so this one keeps the old
  // picture even if the cell replaces its own.
  const QImage mixedBefore = button.cell()->normalImageMixState();
  // Style 2 leaves the box images in place; of the styles tried here, only 1 brings in the radio
  // slices.
  button.setCheckBoxStyle(2);
  EXPECT_EQ(button.normalImageOffState().pixelColor(1, 1), colourOf("Slice-picture-109_"));

  button.setCheckBoxStyle(1);
  struct Case {
    QImage image;
    const char* slice;
  };
  // The pressed images are crossed over: pressing a checked radio shows the unchecked picture and
  // the reverse. Hovering over a checked one has no slice of its own and uses the normal picture.
  const Case cases[] = {
      {button.normalImageOnState(), "Radio_Checked_Normal"},     {button.hoverImageOnState(), "Radio_Checked_Normal"},
      {button.alterImageOnState(), "Radio_Unchecked_Normal"},    {button.disableImageOnState(), "Radio_Checked_Disabled"},
      {button.normalImageOffState(), "Radio_Unchecked_Normal"},  {button.hoverImageOffState(), "Radio_Unchecked_Hover"},
      {button.alterImageOffState(), "Radio_Checked_Normal"},     {button.disableImageOffState(), "Radio_Unchecked_Disabled"},
  };
  // The slices are one solid colour, so a pixel near the corner identifies them as well as the
  // middle would.
  for (const Case& c : cases) EXPECT_EQ(c.image.pixelColor(1, 1), colourOf(c.slice)) << c.slice;
  EXPECT_EQ(button.cell()->normalImageMixState().pixelColor(1, 1), mixedBefore.pixelColor(1, 1));

  // Going back to style 0 must restore the box images, so the radio slices can't be left behind by
  // a change of style.
  button.setCheckBoxStyle(0);
  EXPECT_EQ(button.hoverImageOffState().pixelColor(1, 1), colourOf("Slice-picture-115_"));
}

TEST_F(CheckButtonTest, TextColourAndBackgroundReachTheDrawing) {
  MGCheckButton button;
  button.setTitle("MMMMMMMM");
  QFont f = button.cell()->font();
  // Large letters give strokes wide enough to hold pixels of nearly pure text colour; thin ones
  // could be all blended edges.
  f.setPixelSize(18);
  button.cell()->setFont(f);
  button.setTextColor(QColor(0, 255, 0));
  button.setBgColor(QColor(255, 255, 0));
  button.resize(200, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  const QImage picture = render(&button);
  // The last column near the top is clear of both image and title, so only the background shows
  // there.
  EXPECT_EQ(picture.pixelColor(199, 1), QColor(255, 255, 0));
  bool green = false;
  // The scan starts at 20, to the right of the 16-wide image, and stops at the first hit. The
  // thresholds allow for smoothed edges, while the limit on red keeps the yellow background, with
  // green also at 255, from counting as text.
  for (int x = 20; x < 120 && !green; ++x)
    for (int y = 0; y < 24 && !green; ++y) {
      const QColor c = picture.pixelColor(x, y);
      green = c.green() > 200 && c.red() < 60 && c.blue() < 60;
    }
  EXPECT_TRUE(green);

  // A button with a plain cell keeps no text colour.
  MGCheckButton plain;
  plain.setPlainCell(true);
  plain.setTextColor(Qt::red);
  // With a plain cell the setter has no effect and the getter answers with an invalid colour, so
  // callers should check isValid before using it.
  EXPECT_FALSE(plain.textColor().isValid());
}

}  // namespace
