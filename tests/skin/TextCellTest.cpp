// The text cells: vertical centring, title and drawing rectangles, image
// placement, the install pie, the skinned background and its styles.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "CustomTextFieldCell.h"
#include "InsertionTextFieldCell.h"
#include "MGTextFieldCell.h"
#include "MiddleTextAndImageCell.h"
#include "MiddleTextAndInstallImageCell.h"
#include "MiddleTextFieldCell.h"
#include "MiddleTextFieldCellSpace.h"
#include "TextCellTestAtlas.h"
#include "VerticalCenteredTextFieldCell.h"
#include "VerticallyCenteredTextFieldCell.h"

using namespace textcelltest;

namespace {

// Expected colour shared by the insertion point of InsertionTextFieldCell and by the text and
// insertion point of MGTextFieldCell in style 1, so a change of that colour in the cells is
// matched here once.
QColor dark() { return QColor(52, 49, 58); }

// QImage equality also looks at the pixel format, so both sides are brought to one format first;
// after that a difference in size or in any pixel makes the result false.
bool sameImage(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// An empty cell counts its text as zero high, so the frame is inset by floor(height / 2) at the
// top and again at the bottom. Height 30 loses 15 twice and ends at 0; height 21 loses 10 twice,
// which moves y from 7 to 17 and leaves 1. The frame handed to the editor must be the same
// rectangle.
TEST(TextCellVerticallyCentered, EmptyCellEditsInsetByHalfItsHeight) {
  VerticallyCenteredTextFieldCell cell;
  const struct {
    QRectF frame;
    QRectF expected;
  } cases[] = {
      {QRectF(0, 0, 100, 30), QRectF(0, 15, 100, 0)},
      {QRectF(5, 7, 80, 21), QRectF(5, 17, 80, 1)},  // floor(10.5) = 10
      {QRectF(0, 0, 50, 0), QRectF(0, 0, 50, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell.adjustedFrameToVerticallyCenterText(c.frame), c.expected) << c.frame.height();
    EXPECT_EQ(cell.editingFrameForFrame(c.frame), c.expected);
  }
  EXPECT_EQ(cell.insertionPointColor(), QColor(Qt::black));
  cell.setInsertionPointColor(Qt::red);
  EXPECT_EQ(cell.insertionPointColor(), QColor(Qt::red));
}

TEST(TextCellVerticallyCentered, TextLineSitsInTheMiddleOfTheFrame) {
  VerticallyCenteredTextFieldCell cell;
  QFont font;
  font.setPixelSize(13);
  cell.setFont(font);
  cell.setStringValue(QStringLiteral("Hgjy centred"));
  const QFontMetricsF fm(font);
  const qreal line = fm.lineSpacing();
  // Line spacing is ascent plus descent plus leading, so this is half the leading. The cell raises
  // its rectangle by this much, which is why it is subtracted from the expected y and added back
  // when the middle of the line is checked.
  const qreal b = (line - (fm.ascent() + fm.descent())) * 0.5;
  for (qreal height : {20.0, 31.0, 48.0, 101.0}) {
    const QRectF f(0, 10, 300, height);
    const QRectF r = cell.adjustedFrameToVerticallyCenterText(f);
    // The spare height is halved and rounded down to whole points. If the line were 15 high, a
    // height of 20 would give floor(2.5) = 2 and a rectangle 16 high. Rounding drops less than one
    // point, hence the tolerance of 1.0 below.
    const qreal d = std::floor((height - line) * 0.5);
    EXPECT_DOUBLE_EQ(r.height(), height - 2 * d) << height;
    EXPECT_DOUBLE_EQ(r.y(), 10 + d - b) << height;
    // The line's middle is within a point of the frame's middle.
    EXPECT_NEAR(r.y() + b + line * 0.5, f.center().y(), 1.0) << height;
    EXPECT_EQ(r.x(), f.x());
    EXPECT_EQ(r.width(), f.width());
  }
}

TEST(TextCellVerticalCentered, TitleRectStartsWhereTheLineIsCentred) {
  VerticalCenteredTextFieldCell cell;
  cell.setStringValue(QStringLiteral("Value"));
  const qreal s = QFontMetricsF(cell.font()).lineSpacing();
  // Only the top edge moves: the rectangle still reaches the bottom of the bounds, so its height
  // is what remains below y. With a line of 15 in bounds 40 high, y is 12.5 and the height 27.5.
  // The sides are inset by 2 each.
  for (const QRectF& b : {QRectF(0, 0, 100, 40), QRectF(10, 20, 60, 17), QRectF(0, 0, 30, 100)}) {
    const QRectF t = cell.titleRectForBounds(b);
    const qreal y = b.y() + (b.height() - s) * 0.5;
    EXPECT_DOUBLE_EQ(t.y(), y);
    EXPECT_DOUBLE_EQ(t.height(), b.height() - (y - b.y()));
    EXPECT_DOUBLE_EQ(t.x(), b.x() + 2);
    EXPECT_DOUBLE_EQ(t.width(), b.width() - 4);
  }
  InsertionTextFieldCell insertion;
  EXPECT_EQ(insertion.insertionPointColor(), dark());
}

// With no value the title is placed by the line height of the placeholder, not by a height of zero
// as in VerticallyCenteredTextFieldCell. A zero height would start the title at 12 in this frame
// of 24 and push the line into the lower half.
TEST(TextCellVerticalCentered, EmptyCellCentresItsPlaceholder) {
  VerticalCenteredTextFieldCell cell;
  QFont font;
  font.setPixelSize(13);
  cell.setFont(font);
  cell.setPlaceholderString(QStringLiteral("Artist"));
  cell.setPlaceholderColor(Qt::blue);
  const QRectF b(0, 0, 160, 24);
  const qreal s = QFontMetricsF(font).lineSpacing();
  EXPECT_DOUBLE_EQ(cell.titleRectForBounds(b).y(), (24 - s) * 0.5);
  // The whole placeholder line is painted: ink above the middle as well as
  // below it.
  QImage img = canvas(160, 24);
  {
    QPainter p(&img);
    cell.drawWithFrame(&p, b);
  }
  int above = 0, below = 0;
  // The white background is high in blue as well, so it is the limit on red that singles out
  // placeholder ink. Rows 0 to 11 count as above the middle, rows 12 to 23 as below.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 160; ++x)
      if (img.pixelColor(x, y).blue() > 150 && img.pixelColor(x, y).red() < 120)
        (y < 12 ? above : below)++;
  EXPECT_GT(above, 5);
  EXPECT_GT(below, 5);
}

TEST(TextCellMGTextField, StyleOneSuppliesTheApplicationLook) {
  MGTextFieldCell cell;
  EXPECT_EQ(cell.drawMode(), 2);
  EXPECT_EQ(cell.style(), 1u);
  // The setters are called while style 1 is active. The getters must go on reporting the fixed
  // look of that style, yet the values have to be stored, because they are expected back after the
  // switch to style 0.
  cell.setImageName(QStringLiteral("Other"));
  cell.setNormalBGImageSliceName(QStringLiteral("other-slice"));
  cell.setTextColor(Qt::green);
  EXPECT_EQ(cell.imageName(), QStringLiteral("MainSlice"));
  EXPECT_EQ(cell.normalBGImageSliceName(), QStringLiteral("Slice-picture-613_"));
  EXPECT_EQ(cell.textColor(), dark());
  EXPECT_FALSE(cell.drawsFocusRing());
  EXPECT_FALSE(cell.drawsBackground());
  EXPECT_EQ(cell.highlightColor(), QColor(Qt::red));
  EXPECT_EQ(cell.insertionPointColor(), dark());

  // Style 0 uncovers the names and the colour set earlier without setting them again, and the
  // focus ring comes back with it.
  cell.setStyleLink(0);
  EXPECT_EQ(cell.style(), 0u);
  EXPECT_EQ(cell.imageName(), QStringLiteral("Other"));
  EXPECT_EQ(cell.normalBGImageSliceName(), QStringLiteral("other-slice"));
  EXPECT_EQ(cell.textColor(), QColor(Qt::green));
  EXPECT_TRUE(cell.drawsFocusRing());
}

TEST(TextCellMGTextField, BackgroundByDrawModeAndNothingWithoutNames) {
  // The slice used further down comes from this atlas, so the test stops here if it could not be
  // written or registered.
  ASSERT_TRUE(registerAtlas());
  MGTextFieldCell cell;
  cell.setStyle(0);
  {
    QImage img = canvas(60, 30);
    QPainter p(&img);
    cell.drawWithFrame(&p, QRectF(0, 0, 60, 30));  // no names: nothing behind the text
    p.end();
    EXPECT_EQ(img.pixelColor(30, 15), QColor(Qt::white));
  }
  cell.setImageName(kAtlas);
  {
    QImage img = canvas(60, 30);
    QPainter p(&img);
    cell.drawWithFrame(&p, QRectF(0, 0, 60, 30));  // slice name still missing
    p.end();
    EXPECT_EQ(img.pixelColor(30, 15), QColor(Qt::white));
  }
  // The two colours make a vertical flip visible, which a plain slice would hide. The slice is 20
  // high and the cell 40, so rows 2 and 37 are sampled well away from the border between the
  // halves. Mode 7 checks that a number outside 0 to 2 still paints the background.
  cell.setNormalBGImageSliceName(QStringLiteral("halves"));
  for (int mode : {0, 1, 2, 7}) {
    cell.setDrawMode(mode);
    QImage img = canvas(60, 40);
    QPainter p(&img);
    cell.drawWithFrame(&p, QRectF(0, 0, 60, 40));
    p.end();
    // Upright in every mode: red on top, blue below.
    EXPECT_TRUE(near(img.pixelColor(30, 2), kRed)) << mode;
    EXPECT_TRUE(near(img.pixelColor(30, 37), kBlue)) << mode;
  }
}

// Vertical centring is applied in each case, even if the result starts above the title: (40 - 50)
// / 2 = -5. Horizontal centring needs both the flag and a text that fits: (100 - 40) / 2 = 30
// moves x from 10 to 40, while a text 140 wide stays at 10.
TEST(TextCellMiddle, CentredRectanglesFollowAlignmentAndFit) {
  const QRectF title(10, 0, 100, 40);
  const struct {
    QSizeF text;
    bool centre;
    QRectF expected;
  } cases[] = {
      {{40, 16}, true, QRectF(40, 12, 40, 16)},
      {{40, 16}, false, QRectF(10, 12, 40, 16)},
      {{140, 16}, true, QRectF(10, 12, 140, 16)},  // too wide: not moved sideways
      {{100, 50}, true, QRectF(10, -5, 100, 50)},  // taller: still centred
  };
  for (const auto& c : cases)
    EXPECT_EQ(MiddleTextFieldCell::centredTextRect(title, c.text, c.centre), c.expected)
        << c.text.width();

  MiddleTextFieldCellSpace space;
  MiddleTextFieldCell plain;
  const QRectF b(0, 0, 120, 20);
  const QRectF t = plain.titleRectForBounds(b);
  // The left edge moves in by 20 and the width shrinks by the same amount, so the right edge stays
  // where the plain cell has it.
  EXPECT_EQ(space.titleRectForBounds(b), QRectF(t.x() + 20, t.y(), t.width() - 20, t.height()));
  EXPECT_FALSE(plain.highlightColor().isValid());
}

TEST(TextCellMiddle, DrawsValueAndPlaceholderBoth) {
  MiddleTextFieldCell cell;
  QFont font;
  font.setPixelSize(14);
  cell.setFont(font);
  cell.setTextColor(Qt::black);
  cell.setPlaceholderColor(Qt::black);
  // Returns the leftmost and rightmost columns that hold a dark pixel. A canvas without ink gives
  // 200 and -1, which the check for a second value of at least 0 catches before the two runs are
  // compared.
  auto inkRows = [&](const QString& value, const QString& placeholder) {
    cell.setStringValue(value);
    cell.setPlaceholderString(placeholder);
    QImage img = canvas(200, 40);
    QPainter p(&img);
    cell.drawWithFrame(&p, QRectF(0, 0, 200, 40));
    p.end();
    int left = 200, right = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x)
        if (img.pixelColor(x, y).lightness() < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return std::make_pair(left, right);
  };
  const auto valueOnly = inkRows(QStringLiteral("MMMM"), QString());
  const auto both =
      inkRows(QStringLiteral("MMMM"), QStringLiteral("IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII"));
  ASSERT_GE(valueOnly.second, 0);
  // The longer placeholder adds ink beyond the value.
  EXPECT_GT(both.second, valueOnly.second);
}

// The number 50 is the text width. Direct 1 puts the image 5 past the title's left edge, at 2 + 5
// = 7, and starts the text 3 after it, at 7 + 16 + 3 = 26, leaving 200 - 26 = 174. Direct 0 puts
// it 5 after the text and leaves the text frame alone. Both centre it: (40 - 10) / 2 = 15. Direct
// 3 uses the title's corner without centring.
TEST(TextCellImage, PlacementTable) {
  const QRectF frame(0, 0, 200, 40);
  const QRectF title(2, 0, 196, 40);
  const QSizeF image(16, 10);
  const struct {
    int direct;
    QRectF imageRect;
    QRectF textFrame;
  } cases[] = {
      {1, QRectF(7, 15, 16, 10), QRectF(26, 0, 174, 40)},
      {0, QRectF(2 + 50 + 5, 15, 16, 10), frame},
      {3, QRectF(2, 0, 16, 10), frame},
  };
  for (const auto& c : cases) {
    const auto p = MiddleTextFieldCell::placeImage(frame, title, 50, image, c.direct);
    EXPECT_EQ(p.imageRect, c.imageRect) << c.direct;
    EXPECT_EQ(p.textFrame, c.textFrame) << c.direct;
  }
}

TEST(TextCellImage, DrawingRectShrinksCentresAndMakesRoomForTheImage) {
  MiddleTextAndImageCell cell;
  cell.setStringValue(QStringLiteral("name"));
  const QRectF b(0, 0, 200, 60);
  // The qualified call bypasses the override and gives the rectangle before it is shrunk and
  // shifted; the expectations below are built on it.
  const QRectF base = cell.MiddleTextFieldCell::drawingRectForBounds(b);
  const qreal c = cell.cellSizeForBounds(b).height();
  // The centring checks need content lower than the base rectangle, otherwise there is no spare
  // height to share out.
  ASSERT_LT(c, base.height());
  QRectF r = cell.drawingRectForBounds(b);
  EXPECT_DOUBLE_EQ(r.height(), c);
  EXPECT_DOUBLE_EQ(r.y(), base.y() + (base.height() - c) * 0.5);
  EXPECT_DOUBLE_EQ(r.x(), base.x());

  cell.setImage(solid(24, 24, kGreen));
  r = cell.drawingRectForBounds(b);
  // An image 24 wide moves the text 34 to the right and takes 54 off the width, so 20 of that
  // comes off at the right edge.
  EXPECT_DOUBLE_EQ(r.x(), base.x() + 24 + 10);
  EXPECT_DOUBLE_EQ(r.width(), base.width() - 24 - 10 - 20);

  // While editing, the editor's frame is not adjusted a second time.
  QRectF seen;
  bool flagInside = false;
  // The callback receives the adjusted rectangle, and the editing flag is set only while it runs.
  // During that time drawingRectForBounds returns the base rectangle; otherwise the shift of 34
  // would be applied again to a frame that already has it. If the callback were not run, the
  // checks on seen and flagInside would fail.
  cell.editWithFrame(b, [&](const QRectF& f) {
    seen = f;
    flagInside = cell.isEditingOrSelecting();
    EXPECT_EQ(cell.drawingRectForBounds(b), base);
  });
  EXPECT_EQ(seen, r);
  EXPECT_TRUE(flagInside);
  EXPECT_FALSE(cell.isEditingOrSelecting());
}

TEST(TextCellImage, WithoutImageDrawsAsPlainMiddleCellAndWithImagePaintsIt) {
  MiddleTextAndImageCell imageCell;
  MiddleTextFieldCell plain;
  for (SkinTextFieldCell* c :
       {static_cast<SkinTextFieldCell*>(&imageCell), static_cast<SkinTextFieldCell*>(&plain)})
    c->setStringValue(QStringLiteral("Same text"));
  QImage a = canvas(150, 30), b = canvas(150, 30);
  {
    QPainter p(&a);
    imageCell.drawWithFrame(&p, QRectF(0, 0, 150, 30));
  }
  {
    QPainter p(&b);
    plain.drawWithFrame(&p, QRectF(0, 0, 150, 30));
  }
  EXPECT_TRUE(sameImage(a, b));

  imageCell.setImage(solid(10, 10, kGreen));
  imageCell.setDirect(1);
  QImage c = canvas(150, 30);
  {
    QPainter p(&c);
    imageCell.drawWithFrame(&p, QRectF(0, 0, 150, 30));
  }
  // Title x 2 + 5, centred in 30: image covers (7..17, 10..20).
  EXPECT_TRUE(near(c.pixelColor(12, 15), kGreen));
  // Left of the image, in the gap before x 7, the canvas has to stay untouched.
  EXPECT_EQ(c.pixelColor(3, 15), QColor(Qt::white));
}

TEST(TextCellInstall, SectorCoversWhatIsNotDone) {
  const QPointF centre(50, 50);
  const qreal full = M_PI * 18 * 18;
  // Measures a path by counting the unit squares whose centre lies inside it. The circle has
  // radius 18, about 1018 squares, and fits well within the 100 by 100 grid; counting is inexact
  // at the rim, hence the 3 percent margin. At 25 about 763 are expected. Progress below 0 gives
  // the full circle, as 0 does.
  auto area = [](const QPainterPath& path) {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        if (path.contains(QPointF(x + 0.5, y + 0.5))) ++n;
    return double(n);
  };
  EXPECT_NEAR(area(MiddleTextAndInstallImageCell::remainingSector(centre, 0)), full, full * 0.03);
  EXPECT_NEAR(area(MiddleTextAndInstallImageCell::remainingSector(centre, 25)), full * 0.75,
              full * 0.03);
  EXPECT_NEAR(area(MiddleTextAndInstallImageCell::remainingSector(centre, 90)), full * 0.10,
              full * 0.03);
  EXPECT_TRUE(MiddleTextAndInstallImageCell::remainingSector(centre, 100).isEmpty());
  EXPECT_NEAR(area(MiddleTextAndInstallImageCell::remainingSector(centre, -20)), full, full * 0.03);
  // At 75 the quarter left is the one just before twelve o'clock (upper left).
  const QPainterPath quarter = MiddleTextAndInstallImageCell::remainingSector(centre, 75);
  // With y growing downwards, this point is up and left of the centre. The other two lie in the
  // first and third quarters clockwise from the top, which are already done at 75.
  EXPECT_TRUE(quarter.contains(QPointF(45, 40)));
  EXPECT_FALSE(quarter.contains(QPointF(55, 40)));
  EXPECT_FALSE(quarter.contains(QPointF(45, 60)));
}

TEST(TextCellInstall, OverlayAndPieOnlyWhileInstalling) {
  MiddleTextAndInstallImageCell cell;
  // The base image is white like the canvas, so any colour found comes from the overlay or the
  // pie.
  cell.setImage(solid(40, 40, Qt::white));
  cell.setInstallImage(solid(40, 40, kGreen));
  auto centrePixel = [&](int progress) {
    cell.setProgress(progress);
    QImage img = canvas(200, 40);
    QPainter p(&img);
    cell.drawWithFrame(&p, QRectF(0, 0, 200, 40));
    p.end();
    // Image at x 2 + 5 = 7, 40 x 40: centre (27, 20); a corner at (9, 2).
    return std::make_pair(img.pixelColor(27, 20), img.pixelColor(9, 2));
  };
  const auto zero = centrePixel(0);
  // The green overlay alone has a lightness of 110, so a value under 90 shows that the pie was
  // painted on top of it. The corner pixel is 18 away in both directions, about 25 from the
  // centre, and so outside the pie's radius of 18.
  EXPECT_LT(zero.first.lightness(), 90);   // dark pie over the overlay
  EXPECT_TRUE(near(zero.second, kGreen));  // overlay outside the circle
  const auto done = centrePixel(100);
  EXPECT_TRUE(near(done.first, kGreen));  // overlay, no pie
  // At 100 the overlay is still drawn and only the pie is gone; it takes a value above 100 to drop
  // both.
  const auto over = centrePixel(101);
  EXPECT_EQ(over.first, QColor(Qt::white));  // neither overlay nor pie
  EXPECT_EQ(over.second, QColor(Qt::white));
}

TEST(TextCellCustom, BackgroundImageStretchedOverTheCell) {
  CustomTextFieldCell cell;
  // The image is much smaller than the cell, so a single copy at its own size could not colour
  // both opposite corners sampled below.
  cell.setBackgroundImg(solid(4, 4, kBlue));
  QImage img = canvas(80, 20);
  QPainter p(&img);
  cell.drawWithFrame(&p, QRectF(0, 0, 80, 20));
  p.end();
  EXPECT_TRUE(near(img.pixelColor(1, 1), kBlue));
  EXPECT_TRUE(near(img.pixelColor(78, 18), kBlue));
  // A cell that was given no background image must leave the canvas as it was.
  CustomTextFieldCell plain;
  QImage img2 = canvas(80, 20);
  QPainter p2(&img2);
  plain.drawWithFrame(&p2, QRectF(0, 0, 80, 20));
  p2.end();
  EXPECT_EQ(img2.pixelColor(40, 10), QColor(Qt::white));
}
