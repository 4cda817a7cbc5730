// The skinned search field: button and text rectangles, its look after
// loading, the slice drawing, and the cancel and search buttons at work.

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "MGSearchField.h"
#include "MGSearchFieldCell.h"
#include "TextCellTestAtlas.h"

using namespace textcelltest;

TEST(SearchFieldCell, ButtonAndTextRectangles) {
  // Each button takes a strip 22 wide, so 200 leaves 200 - 44 = 156 between them. The text then
  // gives up 5 on the left and 3 on the right: it starts at 27 and is 148 wide. At width 30 the
  // cancel strip starts at 30 - 22 = 8 and overlaps the search strip. At width 10 both buttons
  // shrink to 10, while the empty text rectangles still start at 22 and 27, beyond the bounds.
  const struct {
    QRectF bounds;
    QRectF search, cancel, standardText, text;
  } cases[] = {
      {QRectF(0, 0, 200, 24), QRectF(0, 0, 22, 24), QRectF(178, 0, 22, 24), QRectF(22, 0, 156, 24),
       QRectF(27, 0, 148, 24)},
      {QRectF(10, 5, 100, 30), QRectF(10, 5, 22, 30), QRectF(88, 5, 22, 30), QRectF(32, 5, 56, 30),
       QRectF(37, 5, 48, 30)},
      // Too narrow for both buttons and text: nothing gets a negative width.
      {QRectF(0, 0, 30, 20), QRectF(0, 0, 22, 20), QRectF(8, 0, 22, 20), QRectF(22, 0, 0, 20),
       QRectF(27, 0, 0, 20)},
      {QRectF(0, 0, 10, 20), QRectF(0, 0, 10, 20), QRectF(0, 0, 10, 20), QRectF(22, 0, 0, 20),
       QRectF(27, 0, 0, 20)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MGSearchFieldCell::searchButtonRectForBounds(c.bounds), c.search) << c.bounds.width();
    EXPECT_EQ(MGSearchFieldCell::cancelButtonRectForBounds(c.bounds), c.cancel) << c.bounds.width();
    EXPECT_EQ(MGSearchFieldCell::standardSearchTextRectForBounds(c.bounds), c.standardText) << c.bounds.width();
    EXPECT_EQ(MGSearchFieldCell::searchTextRectForBounds(c.bounds), c.text) << c.bounds.width();
  }
}

TEST(SearchFieldCell, LookAfterLoading) {
  MGSearchFieldCell cell;
  const QColor dark(52, 49, 58);
  EXPECT_EQ(cell.imageName(), QStringLiteral("MainSlice"));
  EXPECT_EQ(cell.drawMode(), 1);
  EXPECT_TRUE(cell.normalSliceName().isEmpty());
  EXPECT_TRUE(cell.highlightSliceName().isEmpty());
  EXPECT_EQ(cell.placeholderString(), QStringLiteral("Search"));
  EXPECT_EQ(cell.placeholderColor(), dark);
  EXPECT_EQ(cell.textColor(), dark);
  EXPECT_EQ(cell.insertionPointColor(), dark);
  EXPECT_FALSE(cell.drawsFocusRing());
  EXPECT_FALSE(cell.drawsBackground());
  ASSERT_NE(cell.backgroundCell(), nullptr);
  // The background cell has a draw mode of its own, separate from the value 1 of the cell that
  // holds it.
  EXPECT_EQ(cell.backgroundCell()->drawMode(), 2);
  EXPECT_EQ(cell.backgroundCell()->normalBGImageSliceName(), QStringLiteral("Slice-picture-613_"));
  // The cancel button depends on the text alone here: hidden while the string is empty, shown once
  // it holds a character.
  EXPECT_FALSE(cell.showsCancelButton());
  cell.setStringValue(QStringLiteral("x"));
  EXPECT_TRUE(cell.showsCancelButton());
}

TEST(SearchFieldCell, BackgroundDrawnAndButtonsSwapToAlternateWhilePressed) {
  // The atlas has to be registered before a cell looks up slices in it by name.
  ASSERT_TRUE(registerAtlas());
  MGSearchFieldCell cell;
  cell.backgroundCell()->setStyle(0);
  cell.backgroundCell()->setImageName(kAtlas);
  cell.backgroundCell()->setNormalBGImageSliceName(QStringLiteral("green"));
  // The first image is the normal look and the second the pressed one. Blue serves as the pressed
  // colour for both buttons.
  cell.setSearchButtonImages(solid(10, 10, kRed), solid(10, 10, kBlue));
  cell.setCancelButtonImages(solid(10, 10, Qt::black), solid(10, 10, kBlue));
  // Each call paints on a fresh canvas, so nothing from an earlier state remains, and the painter
  // is ended before the image is returned.
  auto draw = [&] {
    QImage img = canvas(200, 24);
    QPainter p(&img);
    cell.drawWithFrame(&p, QRectF(0, 0, 200, 24));
    p.end();
    return img;
  };
  QImage img = draw();
  EXPECT_TRUE(near(img.pixelColor(100, 12), kGreen));  // background though drawsBackground is off
  // The 10 x 10 image centred in the 22 x 24 strip covers x 6 to 16 and y 7 to 17, with its middle
  // at (11, 12). The cancel strip starts at 178, which puts its middle at 189.
  EXPECT_TRUE(near(img.pixelColor(11, 12), kRed));     // search button centred in its 22 points
  EXPECT_TRUE(near(img.pixelColor(189, 12), kGreen));  // no cancel button without text

  cell.setStringValue(QStringLiteral("abc"));
  cell.setCancelButtonPressed(true);
  cell.setSearchButtonPressed(true);
  img = draw();
  EXPECT_TRUE(near(img.pixelColor(189, 12), kBlue));
  EXPECT_TRUE(near(img.pixelColor(11, 12), kBlue));
  // Only the cancel button is let go, so its strip returns to the normal black image.
  cell.setCancelButtonPressed(false);
  img = draw();
  EXPECT_TRUE(near(img.pixelColor(189, 12), Qt::black));
}

TEST(SearchFieldCell, SliceDrawingIsMirroredTopToBottom) {
  ASSERT_TRUE(registerAtlas());
  MGSearchFieldCell cell;
  cell.setImageName(kAtlas);
  // Modes 1 and 2 put the slice's blue half on top. Mode 0, drawn below, leaves it upright with
  // red on top.
  for (int mode : {1, 2}) {
    cell.setDrawMode(mode);
    QImage img = canvas(60, 40);
    QPainter p(&img);
    cell.drawWithSliceName(&p, QStringLiteral("halves"), QRectF(0, 0, 60, 40));
    p.end();
    EXPECT_TRUE(near(img.pixelColor(30, 2), kBlue)) << mode;
    EXPECT_TRUE(near(img.pixelColor(30, 37), kRed)) << mode;
  }
  cell.setDrawMode(0);
  QImage img = canvas(60, 40);
  QPainter p(&img);
  cell.drawWithSliceName(&p, QStringLiteral("halves"), QRectF(0, 0, 60, 40));
  // Drawn over the finished slice, so anything painted by this call could alter the red sampled
  // afterwards.
  cell.drawWithSliceName(&p, QString(), QRectF(0, 0, 60, 40));  // no name: nothing
  p.end();
  EXPECT_TRUE(near(img.pixelColor(30, 2), kRed));
}

TEST(SearchFieldWidget, CancelClearsAndSendsSearchButtonSends) {
  MGSearchField field;
  field.resize(200, 24);
  field.show();
  int actions = 0;
  // The handler captures the counter and the field by reference, and both live until the test
  // ends.
  field.setAction([&](QObject* sender) {
    EXPECT_EQ(sender, &field);
    ++actions;
  });
  EXPECT_EQ(field.placeholderText(), QStringLiteral("Search"));
  // 27 is where the cell's text rectangle starts: 22 for the search button plus 5.
  EXPECT_GE(field.textMargins().left(), 27);

  // No text: the cancel strip is ordinary text area.
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(189, 12));
  EXPECT_EQ(actions, 0);

  field.setText(QStringLiteral("query"));
  // Press and release are sent apart so that the pressed state can be seen in between. The text is
  // cleared and the action sent once by the time of the release; setText() alone sends nothing, or
  // the count would be 2.
  QTest::mousePress(&field, Qt::LeftButton, {}, QPoint(189, 12));
  EXPECT_TRUE(field.cell()->isCancelButtonPressed());
  QTest::mouseRelease(&field, Qt::LeftButton, {}, QPoint(189, 12));
  EXPECT_FALSE(field.cell()->isCancelButtonPressed());
  EXPECT_TRUE(field.text().isEmpty());
  EXPECT_EQ(actions, 1);

  // The text is empty by now, so the search button sends its action even with nothing to search
  // for.
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(10, 12));
  EXPECT_EQ(actions, 2);
  field.setText(QStringLiteral("more"));
  field.setFocus();
  // Return sends the action as well but, unlike the cancel button, keeps the text.
  QTest::keyClick(&field, Qt::Key_Return);
  EXPECT_EQ(actions, 3);
  EXPECT_EQ(field.text(), QStringLiteral("more"));
}
