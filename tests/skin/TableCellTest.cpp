// Table cells: the skinned column header (divider and plain modes, title,
// picture, sort arrows) and its header view, the check box cells and their
// delegate, the line and token cells, and the skinned token field.

#include "MGTableViewCheckCell.h"
#include "MGTokenField.h"
#include "MGTokenTextFieldCell.h"
#include "OVTableHeaderView.h"
#include "OVTableViewHeaderCell.h"
#include "OVTableViewLineCell.h"
#include "OVTableViewTokenCell.h"
#include "TableViewCheckCell.h"
#include "TableViewCheckCellDelegate.h"
#include "UIManager.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The strong green is the default page, so a pixel that is still green was not painted by the
// cell.
QImage canvas(int w, int h, const QColor& fill = QColor(0, 255, 0)) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

bool near(const QColor& a, const QColor& b, int tol = 2) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

// Runs one drawing callback on a fresh canvas, so no test sees the painter state or pixels of
// another. The canvas may be larger than the cell's frame, which makes drawing outside the frame
// visible.
template <typename Draw>
QImage paint(int w, int h, Draw draw, const QColor& fill = QColor(0, 255, 0)) {
  QImage out = canvas(w, h, fill);
  QPainter p(&out);
  draw(&p);
  return out;
}

// True when `part` of `image` holds exactly the pixels of `picture` drawn over `fill`.
bool showsPicture(const QImage& image, const QPoint& at, const QImage& picture, const QColor& fill) {
  // The expected pixels come from drawing the picture over the same fill. Its translucent edges
  // then blend as they do in the cell, which a comparison with the bare picture would miss.
  QImage expected = canvas(picture.width(), picture.height(), fill);
  {
    QPainter p(&expected);
    p.drawImage(0, 0, picture);
  }
  // Both sides are converted to one format first, because QImage treats images of different
  // formats as different even when their colours agree.
  return image.copy(QRect(at, picture.size())).convertToFormat(QImage::Format_ARGB32) ==
         expected.convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels that are off by more than 30 in at least one channel, so slight antialiasing does
// not count. QRect's bottom() and right() are the last row and column inside the rectangle, hence
// the <= in both loops.
int pixelsDifferentFrom(const QImage& image, const QRect& area, const QColor& c) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!near(image.pixelColor(x, y), c, 30)) ++n;
  return n;
}

}  // namespace

// The two factories set up different looks: a text cell has a gradient, the divider and the top
// line, while an image cell has no divider, no gradient and no valid background colour.
TEST(TableHeaderCell, TextCellDefaultsAndImageCell) {
  const OVTableViewHeaderCell cell = OVTableViewHeaderCell::textCell(QStringLiteral("Name"));
  EXPECT_EQ(cell.stringValue(), QStringLiteral("Name"));
  EXPECT_EQ(cell.sortType(), 2);
  EXPECT_EQ(cell.headTextColor(), QColor(59, 59, 59));
  EXPECT_EQ(cell.headTextFont().pixelSize(), 11);
  EXPECT_EQ(cell.headTextAlignment(), Qt::AlignLeft);
  EXPECT_EQ(cell.headTextMarginLeft(), 0u);
  // The gradient is optional, so its presence is asserted before the lines below read through it.
  ASSERT_TRUE(cell.backgroundGradient().has_value());
  EXPECT_EQ(cell.backgroundGradient()->start, QColor(78, 73, 74));
  EXPECT_EQ(cell.backgroundGradient()->end, QColor(78, 73, 74));
  EXPECT_TRUE(cell.headImage().isNull());
  EXPECT_TRUE(cell.drawDivider());
  EXPECT_TRUE(cell.drawTopLine());
  EXPECT_EQ(cell.backgroundColor(), QColor(78, 73, 74));

  const OVTableViewHeaderCell image = OVTableViewHeaderCell::imageCell(canvas(4, 4));
  EXPECT_FALSE(image.image().isNull());
  EXPECT_FALSE(image.drawDivider());
  EXPECT_FALSE(image.backgroundGradient().has_value());
  EXPECT_FALSE(image.backgroundColor().isValid());

  // Setting the sort type asks for a repaint; drawing does not use it.
  OVTableViewHeaderCell copy = cell;
  // The cell is no widget and cannot repaint itself. It calls the function set here, and the owner
  // does the actual update.
  int repaints = 0;
  copy.setRepaint([&] { ++repaints; });
  copy.setSortType(1);
  EXPECT_EQ(copy.sortType(), 1);
  EXPECT_EQ(repaints, 1);
}

// With the divider on, the cell paints a vertical gradient body and a white line at the column's
// right edge. The empty title keeps the probe pixels free of text.
TEST(TableHeaderCell, DividerModeBodyHighlightAndDivider) {
  OVTableViewHeaderCell cell = OVTableViewHeaderCell::textCell(QString());
  cell.setBackgroundGradient(OVTableViewHeaderCell::Gradient{QColor(200, 0, 0), QColor(0, 0, 200)});
  // A column from x 10 to 60 in a 20-point header; the canvas is wider so the
  // divider's point past the right edge shows.
  const QRectF frame(10, 0, 50, 20);
  const QImage plain = paint(80, 20, [&](QPainter* p) { cell.drawWithFrame(p, frame); });
  // highlight() paints the whole cell again on its own canvas, so the same pixel can be compared
  // in both states.
  const QImage pressed = paint(80, 20, [&](QPainter* p) { cell.highlight(true, p, frame); });

  // Gradient at 90°: start colour at the top, end colour at the bottom of the body.
  EXPECT_GT(plain.pixelColor(30, 0).red(), 180);
  // The header is 20 high and its last row is left out, so row 18 is the end of the gradient.
  EXPECT_GT(plain.pixelColor(30, 18).blue(), 180);
  // The 1-point bottom strip is not painted in this mode.
  EXPECT_EQ(plain.pixelColor(30, 19), QColor(0, 255, 0));
  // The white divider covers x 59 and 60: the column's last point and one past it.
  for (int x : {59, 60}) {
    EXPECT_EQ(plain.pixelColor(x, 0), QColor(Qt::white)) << x;
    EXPECT_EQ(plain.pixelColor(x, 19), QColor(Qt::white)) << x;
  }
  // The divider ends after one point beyond the column, and x 61 is still bare canvas.
  EXPECT_EQ(plain.pixelColor(61, 5), QColor(0, 255, 0));
  EXPECT_NE(plain.pixelColor(58, 5), QColor(Qt::white));
  // Pressed: the body is 10 % black darker; the divider stays white.
  const QColor a = plain.pixelColor(30, 9), b = pressed.pixelColor(30, 9);
  // Black at 10 % leaves 0.9 of every channel. The expected colour is taken from the unpressed
  // pixel, so the test need not know the gradient's value at row 9.
  EXPECT_TRUE(near(b, QColor(qRound(a.red() * 0.9), qRound(a.green() * 0.9), qRound(a.blue() * 0.9))))
      << b.name().toStdString() << " from " << a.name().toStdString();
  EXPECT_EQ(pressed.pixelColor(60, 9), QColor(Qt::white));
  // The frame's right edge is 60, so a 2-point line starts at 59. The top is 0 although the frame
  // starts at 5: only the height is taken from the frame.
  EXPECT_EQ(OVTableViewHeaderCell::dividerRect(QRectF(10, 5, 50, 20)), QRectF(59, 0, 2, 20));
}

// With the divider off the cell is drawn from a body fill and thin lines at the top and bottom
// instead of a gradient. The table crosses a missing and a set background colour with the top line
// on and off.
TEST(TableHeaderCell, ModeWithoutDividerLinesAndFill) {
  OVTableViewHeaderCell cell = OVTableViewHeaderCell::textCell(QString());
  cell.setDrawDivider(false);
  const QRectF frame(0, 0, 40, 20);
  struct Case {
    QColor background;
    bool topLine;
    QColor top, middle, bottom;
  } cases[] = {
      {QColor(), true, QColor(53, 50, 50), Qt::white, QColor(221, 221, 221)},
      {QColor(), false, Qt::white, Qt::white, QColor(221, 221, 221)},
      // A background colour covers the bottom line.
      {QColor(10, 120, 10), true, QColor(53, 50, 50), QColor(10, 120, 10), QColor(10, 120, 10)},
  };
  for (const Case& c : cases) {
    // An invalid QColor stands for "no background": the body is then white and the bottom line
    // stays visible.
    cell.setBackgroundColor(c.background);
    cell.setDrawTopLine(c.topLine);
    // Both states run against the same expected colours, so a highlight that leaked into this mode
    // would fail.
    for (bool highlighted : {false, true}) {
      // Highlighting shows nothing in this mode.
      const QImage out = paint(40, 20, [&](QPainter* p) { cell.drawWithFrame(p, frame, highlighted); });
      // The top line is not covered by the background colour, unlike the bottom one, because the
      // body starts below it.
      EXPECT_EQ(out.pixelColor(20, 0), c.top) << c.topLine << highlighted;
      EXPECT_EQ(out.pixelColor(20, 10), c.middle);
      EXPECT_EQ(out.pixelColor(20, 19), c.bottom);
      EXPECT_EQ(out.pixelColor(39, 10), c.middle);  // no divider
    }
  }
  // The body below the top line.
  cell.setDrawTopLine(true);
  // The height is 19 with and without the top line. With it the body covers rows 1 to 19 and so
  // includes the bottom row; without it the body covers rows 0 to 18.
  EXPECT_EQ(cell.bodyRect(frame), QRectF(0, 1, 40, 19));
  cell.setDrawTopLine(false);
  EXPECT_EQ(cell.bodyRect(frame), QRectF(0, 0, 40, 19));
}

// The title is found by its colour. The gradient is made white and the text magenta, so searching
// the columns for magenta shows where the letters begin and end.
TEST(TableHeaderCell, TitlePlacementMarginEllipsisAndPicture) {
  OVTableViewHeaderCell cell = OVTableViewHeaderCell::textCell(QStringLiteral("Title"));
  const QRectF frame(20, 0, 100, 24);
  // Body 100 x 23, inset 1 above and below: 21 high, centred from 0.
  EXPECT_EQ(cell.titleRect(frame, 13), QRectF(20, 4, 100, 21));
  cell.setHeadTextMarginLeft(12);
  // The margin is added to the column's own left edge, 20 + 12 = 32.
  EXPECT_EQ(cell.titleRect(frame, 13).left(), 32);

  // The title is drawn in its colour from the margin on; an empty title draws nothing.
  cell.setHeadTextColor(QColor(255, 0, 255));
  cell.setBackgroundGradient(OVTableViewHeaderCell::Gradient{Qt::white, Qt::white});
  // Returns the first and last column with strong red and little green, or -1 for both when there
  // is none. White, the green canvas and a blue picture all fail one of the two conditions.
  auto magentaColumns = [](const QImage& img) {
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
      for (int y = 0; y < img.height(); ++y)
        if (img.pixelColor(x, y).red() > 150 && img.pixelColor(x, y).green() < 120) {
          if (first < 0) first = x;
          // x is the outer loop, so the latest hit is also the rightmost.
          last = x;
        }
    return std::pair(first, last);
  };
  const QImage titled = paint(140, 24, [&](QPainter* p) { cell.drawWithFrame(p, frame); });
  const auto [first, last] = magentaColumns(titled);
  // A first column of -1 means that no title was drawn, and the limits below would then say
  // nothing about its place.
  ASSERT_GE(first, 0);
  EXPECT_GE(first, 32);
  // The first letter may start a few points after the margin, so a small span is allowed and not
  // one exact column.
  EXPECT_LE(first, 35);

  cell.setStringValue(QString());
  EXPECT_EQ(magentaColumns(paint(140, 24, [&](QPainter* p) { cell.drawWithFrame(p, frame); })).first, -1);

  // A title wider than the column stays inside it (ends with an ellipsis).
  cell.setHeadTextMarginLeft(0);
  cell.setStringValue(QStringLiteral("A very long column title that cannot fit at all"));
  // The canvas goes on for 80 points past the column, so text that ran over the edge would be
  // found there.
  const QImage longTitle = paint(200, 24, [&](QPainter* p) { cell.drawWithFrame(p, frame); });
  const auto [lf, ll] = magentaColumns(longTitle);
  ASSERT_GE(lf, 0);
  // The column ends at 20 + 100 = 120.
  EXPECT_LT(ll, 120);

  // A picture is centred in the body, over the title.
  cell.setHeadImage(canvas(10, 8, QColor(0, 0, 255)));
  // Centred in the 100 x 23 body: 20 + (100 - 10) / 2 = 65 and (23 - 8) / 2 = 7.5.
  EXPECT_EQ(cell.headImageRect(frame), QRectF(65, 7.5, 10, 8));
  const QImage pictured = paint(140, 24, [&](QPainter* p) { cell.drawWithFrame(p, frame); });
  EXPECT_EQ(pictured.pixelColor(70, 11), QColor(0, 0, 255));
}

// The arrow depends on the direction alone. Ascending order uses the first picture and descending
// the second, and the priority changes nothing.
TEST(TableHeaderCell, SortArrowsComeFromTheMainAtlas) {
  const OVTableViewHeaderCell cell = OVTableViewHeaderCell::textCell(QStringLiteral("Size"));
  const QImage up = UIManager::sliceNamedInMain(QStringLiteral("RedArrow_Btn_Normal_"));
  const QImage down = UIManager::sliceNamedInMain(QStringLiteral("IncArrow_Btn_Normal_"));
  ASSERT_FALSE(up.isNull());
  ASSERT_FALSE(down.isNull());
  // If the two pictures were equal, the checks below could not tell one direction from the other.
  EXPECT_NE(up, down);
  const QRectF frame(0, 0, 80, 22);
  // The place is asked from the cell, so the test follows the layout and checks only which picture
  // is there.
  const QPoint at = OVTableViewHeaderCell::sortIndicatorRectForBounds(frame).topLeft().toPoint();
  for (int priority : {0, 1, 5}) {
    const QImage asc = paint(80, 22, [&](QPainter* p) { cell.drawSortIndicator(p, frame, true, priority); });
    const QImage desc = paint(80, 22, [&](QPainter* p) { cell.drawSortIndicator(p, frame, false, priority); });
    EXPECT_TRUE(showsPicture(asc, at, up, QColor(0, 255, 0))) << priority;
    EXPECT_TRUE(showsPicture(desc, at, down, QColor(0, 255, 0))) << priority;
  }
}

// The header view keeps one cell per section and draws the pressed one highlighted. The test goes
// through real mouse events and reads the painted pixels back from the viewport.
TEST(TableHeaderView, PressedSectionDarkensUntilRelease) {
  QStandardItemModel model(2, 2);
  model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
  QTableView table;
  auto* header = new OVTableHeaderView(Qt::Horizontal, &table);
  table.setHorizontalHeader(header);
  table.setModel(&model);
  // A flat grey makes the colour independent of the row that is sampled.
  header->forEachCell([](OVTableViewHeaderCell& c) {
    c.setBackgroundGradient(OVTableViewHeaderCell::Gradient{QColor(120, 120, 120), QColor(120, 120, 120)});
  });
  table.resize(300, 200);
  table.show();
  // The section positions and the header's height are used below, so the table has to be laid out
  // and shown first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  // The cell's title comes from the model's header labels; nothing in the test sets it directly.
  EXPECT_EQ(header->cellForSection(1).stringValue(), QStringLiteral("Size"));

  // The point lies near the left edge of section 0, away from the white divider at its right.
  const int x = header->sectionViewportPosition(0) + 4, y = header->height() - 4;
  const QColor before = header->viewport()->grab().toImage().pixelColor(x, y);
  EXPECT_TRUE(near(before, QColor(120, 120, 120))) << before.name().toStdString();
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(x, y));
  EXPECT_EQ(header->pressedSection(), 0);
  const QColor pressed = header->viewport()->grab().toImage().pixelColor(x, y);
  // The pressed body is 10 % darker: 120 * 0.9 = 108.
  EXPECT_TRUE(near(pressed, QColor(108, 108, 108))) << pressed.name().toStdString();
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(x, y));
  // -1 means that no section is pressed, since 0 is a valid section.
  EXPECT_EQ(header->pressedSection(), -1);
  EXPECT_TRUE(near(header->viewport()->grab().toImage().pixelColor(x, y), QColor(120, 120, 120)));
}

// The two classes share their drawing and differ in the pair of slices. State 0 takes the first
// slice of the pair, while 1 and -1 both take the second.
TEST(TableCheckCell, SlicesByClassAndState) {
  MGTableViewCheckCell mg;
  TableViewCheckCell twin;
  const struct {
    // The twin is used through a pointer to its base class, so the right names have to come out
    // there too.
    MGTableViewCheckCell* cell;
    int state;
    const char* slice;
  } cases[] = {
      {&mg, 0, "Slice-picture-119_"},   {&mg, 1, "Slice-picture-121_"},   {&mg, -1, "Slice-picture-121_"},
      {&twin, 0, "Slice-picture-109_"}, {&twin, 1, "Slice-picture-113_"}, {&twin, -1, "Slice-picture-113_"},
  };
  for (const auto& c : cases) {
    c.cell->setState(c.state);
    EXPECT_EQ(c.cell->sliceNameForState(), QLatin1String(c.slice));
    const QImage slice = UIManager::sliceNamedInMain(QLatin1String(c.slice));
    // A missing slice would be a null image, and comparing with that would prove nothing.
    ASSERT_FALSE(slice.isNull()) << c.slice;
    // Drawn centred in the column, from the atlas.
    const QRectF frame(4, 2, 40, 20);
    // The canvas is larger than the frame and the frame starts at (4, 2), so a cell that ignored
    // the frame's origin would draw in the wrong place.
    const QImage out = paint(48, 24, [&](QPainter* p) { c.cell->drawWithFrame(p, frame); });
    const QPoint at = MGTableViewCheckCell::pictureRect(frame, slice.deviceIndependentSize()).topLeft().toPoint();
    EXPECT_TRUE(showsPicture(out, at, slice, QColor(0, 255, 0))) << c.slice;
  }
}

// The origin is the frame's corner plus half the difference in size, cut to a whole number so that
// the picture lies on whole pixels. A picture larger than the frame sticks out on all sides, and
// its offset is cut toward zero as well: (10 - 13) / 2 gives -1 and not -2.
TEST(TableCheckCell, CentringTruncatesTheHalfDifference) {
  const struct {
    QRectF frame;
    QSizeF picture;
    QPointF origin;
  } cases[] = {
      {QRectF(0, 0, 20, 20), QSizeF(13, 13), QPointF(3, 3)},  // 3.5 truncated
      {QRectF(10, 5, 14, 14), QSizeF(14, 14), QPointF(10, 5)},
      {QRectF(0, 0, 10, 10), QSizeF(13, 13), QPointF(-1, -1)},  // -1.5 toward zero
  };
  for (const auto& c : cases)
    EXPECT_EQ(MGTableViewCheckCell::pictureRect(c.frame, c.picture), QRectF(c.origin, c.picture));
}

TEST(TableCheckCell, DisabledHalfOpacityHiddenNothingAndOpacityRestored) {
  MGTableViewCheckCell cell;
  const QImage red = canvas(10, 10, QColor(255, 0, 0));
  const QRectF frame(0, 0, 10, 10);
  // A disabled cell still draws its picture, at half opacity.
  cell.setEnabled(false);
  QImage out = canvas(20, 10, Qt::white);
  {
    QPainter p(&out);
    // The painter starts at 0.8 and ends at 1.0, so the cell sets full opacity and does not
    // restore the caller's value. A caller that draws on with its own opacity has to set it again.
    p.setOpacity(0.8);
    cell.drawWithFrame(&p, frame, red);
    // The next drawing starts from full opacity.
    EXPECT_DOUBLE_EQ(p.opacity(), 1.0);
    // Drawn with the same painter after the cell, so a leftover half opacity would show as a paler
    // blue.
    p.fillRect(QRectF(10, 0, 10, 10), QColor(0, 0, 255));
  }
  // Red at half opacity over white keeps red at 255 and leaves green and blue at about 127.
  EXPECT_TRUE(near(out.pixelColor(5, 5), QColor(255, 127, 127), 30)) << out.pixelColor(5, 5).name().toStdString();
  EXPECT_EQ(out.pixelColor(15, 5), QColor(0, 0, 255));

  cell.setEnabled(true);
  cell.setHidden(true);
  const QImage hidden = paint(10, 10, [&](QPainter* p) { cell.drawWithFrame(p, frame, red); });
  // A hidden cell leaves every pixel of the canvas as it was, even with a picture passed in.
  EXPECT_EQ(pixelsDifferentFrom(hidden, hidden.rect(), QColor(0, 255, 0)), 0);
}

// The hit test depends on the point and on the hidden state: inside a shown cell the answer
// carries the check box flag, outside it is 0.
TEST(TableCheckCell, HitTestsAndCopies) {
  MGTableViewCheckCell cell;
  const QRectF frame(10, 10, 20, 20);
  EXPECT_EQ(cell.hitTest(QPointF(15, 15), frame), 65540u);
  EXPECT_EQ(cell.hitTest(QPointF(5, 5), frame), 0u);
  cell.setHidden(true);
  // Hidden: a standard button cell's answer, without the check-box flag.
  EXPECT_EQ(cell.hitTest(QPointF(15, 15), frame), MGTableViewCheckCell::standardHitTest(QPointF(15, 15), frame));
  EXPECT_FALSE(cell.hitTest(QPointF(15, 15), frame) & MGTableViewCheckCell::kHitCheckBox);
  // A copy starts shown.
  cell.setState(1);
  // The copy is made from a hidden cell. The state is copied, but the hidden flag is not.
  const MGTableViewCheckCell copy(cell);
  EXPECT_FALSE(copy.hidden());
  EXPECT_EQ(copy.state(), 1);
  // A plain copy of the twin keeps the twin's slices.
  TableViewCheckCell twin;
  twin.setState(1);
  // Building the base class from a twin keeps only the base part. The slice names therefore have
  // to be held as data there; an override in the twin would be lost in the copy.
  EXPECT_EQ(MGTableViewCheckCell(twin).sliceNameForState(), QStringLiteral("Slice-picture-113_"));
}

// Three rows cover the three cases: row 0 is a normal check box, row 1 has no check state and row
// 2 is disabled. The same click goes to all of them, and only row 0 may change.
TEST(TableCheckCellDelegate, ClickTogglesOnlyShownEnabledCells) {
  QStandardItemModel model(3, 1);
  for (int r = 0; r < 3; ++r) {
    auto* item = new QStandardItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The missing check state is what makes the delegate hide the cell, although the item's flags
    // still call it checkable.
    if (r != 1) item->setData(Qt::Unchecked, Qt::CheckStateRole);  // row 1 shows no check box
    model.setItem(r, 0, item);
  }
  // The flags are replaced as a whole, so leaving out ItemIsEnabled is what disables the row. Its
  // check state stays.
  model.item(2)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);  // disabled
  QTableView table;
  table.setModel(&model);
  // A view does not take ownership of its delegates. Passing the table as parent is what gets this
  // one deleted.
  auto* delegate = new TableViewCheckCellDelegate(&table);
  table.setItemDelegateForColumn(0, delegate);
  table.resize(200, 150);
  table.show();
  // visualRect() gives the click points, so the rows must have been laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

  EXPECT_TRUE(delegate->cellForIndex(model.index(1, 0)).hidden());
  EXPECT_FALSE(delegate->cellForIndex(model.index(2, 0)).isEnabled());
  for (int r = 0; r < 3; ++r)
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(model.index(r, 0)).center());
  EXPECT_EQ(model.item(0)->checkState(), Qt::Checked);
  // The click has not written a state into the row either; the role is still empty.
  EXPECT_FALSE(model.item(1)->data(Qt::CheckStateRole).isValid());
  EXPECT_EQ(model.item(2)->checkState(), Qt::Unchecked);
  // The second click shows the toggle in the other direction and leaves row 0 unchecked, as the
  // picture test below needs.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(model.index(0, 0)).center());
  EXPECT_EQ(model.item(0)->checkState(), Qt::Unchecked);

  // The shown row paints the twin's "off" slice; the hidden row paints nothing of it.
  const QImage shot = table.viewport()->grab().toImage();
  const QImage off = UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-109_"));
  const QRect row0 = table.visualRect(model.index(0, 0)), row1 = table.visualRect(model.index(1, 0));
  const QPoint at0 = MGTableViewCheckCell::pictureRect(QRectF(row0), off.deviceIndependentSize()).topLeft().toPoint();
  // Taken near the corner of row 1, which shows no check box, so this is the plain background for
  // both comparisons.
  const QColor page = shot.pixelColor(row1.left() + 2, row1.top() + 2);
  EXPECT_GT(pixelsDifferentFrom(shot, QRect(at0, off.size()), page), 10);
  const QPoint at1 = MGTableViewCheckCell::pictureRect(QRectF(row1), off.deviceIndependentSize()).topLeft().toPoint();
  // The area is the one where row 1 would have its picture, and not one pixel there may differ
  // from the page.
  EXPECT_EQ(pixelsDifferentFrom(shot, QRect(at1, off.size()), page), 0);
}

// The cell fills a band and ignores its string. The band reaches one point above and one below the
// row: y 10 to 20 becomes 9 to 21, so row 20 is its last.
TEST(TableLineCell, PaintsABandOnePointPastTheRow) {
  OVTableViewLineCell cell;
  cell.setStringValue(QStringLiteral("never drawn"));
  cell.setBackgroundColor(QColor(0, 0, 200));
  EXPECT_EQ(OVTableViewLineCell::bandRect(QRectF(0, 10, 30, 10)), QRectF(0, 9, 30, 12));
  const QImage out = paint(30, 30, [&](QPainter* p) { cell.drawWithFrame(p, QRectF(0, 10, 30, 10)); });
  // Rows 8 and 21 are the first ones outside the band, and both are still canvas.
  EXPECT_EQ(out.pixelColor(15, 8), QColor(0, 255, 0));
  for (int y : {9, 15, 20}) EXPECT_EQ(out.pixelColor(15, y), QColor(0, 0, 200)) << y;
  EXPECT_EQ(out.pixelColor(15, 21), QColor(0, 255, 0));
  // No text: the band is one colour.
  EXPECT_EQ(pixelsDifferentFrom(out, QRect(0, 9, 30, 12), QColor(0, 0, 200)), 0);
}

// layoutFor takes the text size as an argument, so these cases do not depend on a font. The text
// is centred in height, (20 - 14) / 2 = 3, and the pill is 18 high from the same top.
TEST(TableTokenCell, PillAndTextLayout) {
  const QRectF title(10, 0, 200, 20);
  // In the last case the text would span x 19.75 to 50.25 and y 3.25 to 16.75. Rounded outward
  // that becomes 19 to 51 and 3 to 17, so the size is 32 x 14, while the pill keeps its y of 3.25.
  const struct {
    QSizeF text;
    Qt::Alignment alignment;
    QRectF pill, textRect;
  } cases[] = {
      // A narrow text gets the 50-point pill and is centred on it.
      {QSizeF(30, 14), Qt::AlignLeft, QRectF(10, 3, 50, 18), QRectF(20, 3, 30, 14)},
      // A wide text gets a pill of its own width.
      {QSizeF(80, 14), Qt::AlignLeft, QRectF(10, 3, 80, 18), QRectF(10, 3, 80, 14)},
      // Centred and fitting: the text is centred in the title rectangle, the pill stays left.
      {QSizeF(30, 14), Qt::AlignHCenter, QRectF(10, 3, 50, 18), QRectF(95, 3, 30, 14)},
      // Centred but wider than the title: centred on the pill.
      {QSizeF(210, 14), Qt::AlignHCenter, QRectF(10, 3, 210, 18), QRectF(10, 3, 210, 14)},
      // The text rectangle is rounded outward.
      {QSizeF(30.5, 13.5), Qt::AlignLeft, QRectF(10, 3.25, 50, 18), QRectF(19, 3, 32, 14)},
  };
  for (const auto& c : cases) {
    const auto l = OVTableViewTokenCell::layoutFor(title, c.text, c.alignment);
    EXPECT_EQ(l.pill, c.pill) << c.text.width();
    EXPECT_EQ(l.text, c.textRect) << c.text.width();
  }
}

TEST(TableTokenCell, DrawsTheBluePillUnlessEmpty) {
  OVTableViewTokenCell cell;
  cell.setTextColor(Qt::white);
  const QRectF frame(0, 0, 120, 22);
  // An empty string draws no pill either, although the pill has a minimum width.
  const QImage empty = paint(120, 22, [&](QPainter* p) { cell.drawWithFrame(p, frame); }, Qt::white);
  EXPECT_EQ(pixelsDifferentFrom(empty, empty.rect(), Qt::white), 0);

  cell.setStringValue(QStringLiteral("HD"));
  const QImage out = paint(120, 22, [&](QPainter* p) { cell.drawWithFrame(p, frame); }, Qt::white);
  // The text size depends on the font in use, so the expected layout is worked out from the cell's
  // own title rectangle and measurement.
  const QRectF t = cell.titleRectForBounds(frame);
  const auto l = OVTableViewTokenCell::layoutFor(t, cell.boundingSizeOfString(QStringLiteral("HD"), t.size()),
                                                 Qt::AlignLeft);
  // The two letters are narrower than 50, so the pill has its minimum width.
  EXPECT_EQ(l.pill.width(), 50);
  // Pill colour just inside its left end, white text in its middle, page right of it.
  EXPECT_TRUE(near(out.pixelColor(int(l.pill.left()) + 2, int(l.pill.center().y())), QColor(9, 141, 255)));
  // Some pixels in the text's rectangle must differ from the pill's blue, and these are the
  // letters.
  EXPECT_GT(pixelsDifferentFrom(out, l.text.toRect(), QColor(9, 141, 255)), 3);
  // Three points past the pill the page is untouched, so the pill does not fill the whole column.
  EXPECT_EQ(out.pixelColor(int(l.pill.right()) + 3, int(l.pill.center().y())), QColor(Qt::white));
}

// The token cell owns a skinned text cell and hands its style settings on to it. The test reads
// them back from both sides, since a setting that stopped at the outer cell would not change the
// drawing.
TEST(TokenTextFieldCell, ForwardsStyleSettingsToTheSkinnedCell) {
  MGTokenTextFieldCell cell;
  EXPECT_EQ(cell.textFieldCell()->drawMode(), 2);
  EXPECT_EQ(cell.style(), 1u);
  EXPECT_FALSE(cell.drawsFocusRing());
  EXPECT_FALSE(cell.drawsBackground());
  EXPECT_EQ(cell.imageName(), QStringLiteral("MainSlice"));
  EXPECT_EQ(cell.normalBGImageSliceName(), QStringLiteral("Slice-picture-613_"));
  // This one call changes the style in both cells, and with style 0 the focus ring is switched on.
  cell.setStyleLink(0);
  cell.setImageName(QStringLiteral("window"));
  cell.setNormalBGImageSliceName(QStringLiteral("Frame_"));
  cell.setDrawMode(0);
  EXPECT_EQ(cell.style(), 0u);
  EXPECT_EQ(cell.textFieldCell()->style(), 0u);
  EXPECT_TRUE(cell.drawsFocusRing());
  EXPECT_EQ(cell.imageName(), QStringLiteral("window"));
  EXPECT_EQ(cell.normalBGImageSliceName(), QStringLiteral("Frame_"));
  EXPECT_EQ(cell.textFieldCell()->drawMode(), 0);
  // A copy owns a skinned cell of its own.
  MGTokenTextFieldCell copy(cell);
  // If the two shared one skinned cell, changing the copy would change the style of the original.
  copy.setStyle(1);
  EXPECT_EQ(cell.style(), 0u);

  QLineEdit editor;
  // The editor passed in is changed in place and returned; no new one is made.
  EXPECT_EQ(cell.setUpFieldEditorAttributes(&editor), &editor);
  EXPECT_EQ(editor.palette().color(QPalette::Text), QColor(52, 49, 58));
}

// The field keeps finished tokens apart from the text being typed. A separator or Return moves
// text into the tokens, and Backspace in an empty editor moves the last token back into the text.
TEST(TokenField, TypingMakesTokensAndBackspaceTakesTheLastBack) {
  MGTokenField field;
  field.resize(260, 24);
  field.show();
  // Key input and the focus need a window that is really shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
  field.setFocus();
  QStringList seen;
  QObject::connect(&field, &MGTokenField::tokensChanged, [&](const QStringList& t) { seen = t; });

  // The comma ends the first token. "Bob" has no separator after it, so it stays in the editor as
  // text.
  QTest::keyClicks(&field, QStringLiteral("Alice,Bob"));
  EXPECT_EQ(field.tokens(), QStringList{QStringLiteral("Alice")});
  EXPECT_EQ(field.text(), QStringLiteral("Bob"));
  QTest::keyClick(&field, Qt::Key_Return);
  EXPECT_EQ(field.tokens(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob")}));
  // The signal carries the complete list and not only the token that was added.
  EXPECT_EQ(seen, field.tokens());
  EXPECT_TRUE(field.text().isEmpty());
  // The editor starts after the tokens.
  EXPECT_EQ(field.textMargins().left(), int(std::floor(field.cell().textRect(QRectF(field.rect())).left())));
  // The left margin grows with the tokens, so the typed text does not run under them. It is a
  // whole number, hence the rounding down in the comparison above.
  EXPECT_GT(field.textMargins().left(), 40);

  // The editor is empty at this point, so the key acts on the tokens. "Bob" comes back as editable
  // text and is not deleted.
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.tokens(), QStringList{QStringLiteral("Alice")});
  EXPECT_EQ(field.text(), QStringLiteral("Bob"));

  // Blank parts make no tokens; another tokenizing set.
  field.clear();
  // The new set replaces the old one, and "|" now separates tokens. The clear() before it emptied
  // only the text: "Alice" is still a token in the result below.
  field.cell().setTokenizingCharacterSet(QStringLiteral("|"));
  field.setText(QStringLiteral(" | Carol |  "));
  // The text splits into a blank, " Carol " and another blank. The blanks are dropped and the
  // spaces around the name are trimmed, which leaves one new token.
  field.tokenizeText();
  EXPECT_EQ(field.tokens(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Carol")}));

  // The insertion point is the kit's dark text colour; the background comes from the skin.
  EXPECT_EQ(field.palette().color(QPalette::Text), QColor(52, 49, 58));
  const QImage shot = field.grab().toImage();
  // The empty callback gives a canvas in the window colour alone, which is what the field would
  // look like without its skin.
  const QImage plain = paint(shot.width(), shot.height(), [](QPainter*) {}, field.palette().color(QPalette::Window));
  // The four columns at the left edge lie before the tokens, so a difference there comes from the
  // field's background.
  EXPECT_GT(pixelsDifferentFrom(shot, QRect(0, 0, 4, shot.height()), plain.pixelColor(0, 0)), 0);
  const auto tokens = field.cell().tokenRects(QRectF(field.rect()));
  // The rectangles are asserted to be two before the first is read, one for each token.
  ASSERT_EQ(tokens.size(), 2u);
  // The probe lies just inside the token's left end and a little below its middle. The wide
  // tolerance allows for antialiasing there.
  EXPECT_TRUE(near(shot.pixelColor(int(tokens[0].left()) + 4, int(tokens[0].center().y()) + 3),
                   MGTokenTextFieldCell::tokenFillColor(), 40));
}
