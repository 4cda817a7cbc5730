// The hover tables: the hover row view's painting and hover state, the
// view-based table's clicks, selection, keys, cell reuse and scrolling,
// the separators below the last row, and colours for the painting layer.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "ColorCGColor.h"
#include "ExtendedTableViewDelegate.h"
#include "HoverTableRowView.h"
#include "HoverTableView.h"
#include "TableViewAnimation.h"
#include "TableViewDelegate.h"
#include "TestSupport.h"

namespace {

// Drops the alpha: QImage::pixel gives an ARGB value and fromRgb ignores its alpha part, so the
// result compares equal to opaque colours such as QColor(235, 235, 235).
QColor px(const QImage& img, int x, int y) { return QColor::fromRgb(img.pixel(x, y)); }

// A cell that records what its row tells it.
class RecordingCell : public QLabel {
  Q_OBJECT
 public:
  // The object name holds the identifier under which ListDelegate later asks the table for a used
  // cell.
  explicit RecordingCell(const QString& identifier = QString()) { setObjectName(identifier); }
  QList<bool> insideCalls;
  QList<int> styleCalls;
  QVariant objectValue;
  // The selection state of the row the cell was in when told its style.
  QList<bool> selectedAtStyle;

  // Invokable, so it can be called by name through the meta-object. QLabel has no such method, so
  // code that holds the cell as a plain QWidget has no virtual call to reach it by.
  Q_INVOKABLE void setMouseInside(bool inside) { insideCalls << inside; }
  Q_INVOKABLE void setBackgroundStyle(int style) {
    styleCalls << style;
    // Reads the row's state at the moment of the call: a row that told its cells before updating
    // its own selection would leave false here. A cell without a row as its parent also records
    // false.
    auto* row = qobject_cast<TableRowView*>(parentWidget());
    selectedAtStyle << (row && row->isSelected());
  }
  Q_INVOKABLE void setObjectValue(const QVariant& value) { objectValue = value; }
};

// A row view that counts its paints.
class CountingRow : public HoverTableRowView {
 public:
  int paints = 0;
  // Counts and then paints as usual, so a test can tell a repaint from a skipped one without
  // changing what is shown.
  void drawBackgroundInRect(QPainter& painter, const QRectF& dirty) override {
    ++paints;
    HoverTableRowView::drawBackgroundInRect(painter, dirty);
  }
};

// Rows "row 0" .. "row n-1", cells reused by the identifier "cell".
class ListDelegate : public TableViewDelegate, public ExtendedTableViewDelegate {
 public:
  int rows = 5;
  int made = 0;
  int reused = 0;
  // Rows vetoed in tableViewShouldSelectRow. A click on one of them is still reported through
  // tableViewDidClickedRow.
  QList<int> refused;
  QList<int> clicks;
  QList<int> selectedAtClick;
  int selectionChanges = 0;
  std::function<void(NSTableViewExt*, int)> onClick;

  int numberOfRowsInTableView(NSTableViewExt*) override { return rows; }
  // Takes a used cell when the table offers one and makes one otherwise; reused and made count the
  // two outcomes. The text is set on both paths, because a used cell still carries the text of its
  // former row.
  QWidget* tableViewViewForTableColumn(NSTableViewExt* table, const QString& column,
                                       int row) override {
    auto* cell = qobject_cast<RecordingCell*>(table->makeViewWithIdentifier("cell"));
    if (cell) {
      ++reused;
    } else {
      cell = new RecordingCell("cell");
      ++made;
    }
    cell->setText(column + " " + QString::number(row));
    return cell;
  }
  // Ten times the row, so that a cell's value cannot be mistaken for its row number: row 2 gives
  // 20.
  QVariant tableViewObjectValueForTableColumn(NSTableViewExt*, const QString&, int row) override {
    return row * 10;
  }
  bool tableViewShouldSelectRow(NSTableViewExt*, int row) override {
    return !refused.contains(row);
  }
  void tableViewSelectionDidChange(NSTableViewExt*) override { ++selectionChanges; }
  void tableViewDidClickedRow(NSTableViewExt* table, int row) override {
    clicks << row;
    // Notes the selection at the time of the report, which lets a test tell whether selecting came
    // before or after reporting.
    selectedAtClick << table->selectedRow();
    if (onClick) onClick(table, row);
  }
};

// A shown hover table 200 x 100, rows 20 high, on a page.
struct Table {
  QWidget page;
  // A child of page, which deletes it.
  HoverTableView* table;
  ListDelegate delegate;

  // Five rows of 20 fill the height of 100 exactly, so the default leaves no empty area. Table
  // t(3) ends its rows at y 60 and leaves 40 below them.
  explicit Table(int rows = 5) {
    delegate.rows = rows;
    page.resize(220, 120);
    table = new HoverTableView(&page);
    table->setGeometry(10, 10, 200, 100);
    table->setColumnIdentifier("category detail");
    table->setRowHeight(20);
    table->setBackgroundColor(QColor(235, 235, 235));
    table->setRowHoverColor("#EBF3FC");
    table->setDelegate(&delegate);
    table->setExtendedDelegate(&delegate);
    page.show();
    // An EXPECT, because gtest's ASSERT macros return from the enclosing function and cannot be
    // used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  // Converts from table coordinates, which do not change on scrolling, to the viewport coordinates
  // that the mouse calls take. Scrolled to 1000, row 52 has its centre at 1050 in the table and at
  // y 50 in the viewport.
  QPoint rowCentre(int row) const {
    return table->viewportPointFromTable(table->rectOfRow(row).center());
  }
  void click(const QPoint& at) {
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  // Null when the row is out of sight or its view is of another type, so tests that scroll check
  // it first.
  RecordingCell* cell(int row) const {
    return qobject_cast<RecordingCell*>(table->viewAtColumn(0, row));
  }
};

}  // namespace

// --- The hover row view -------------------------------------------------

TEST(HoverTableRowViewTest, PaintsHoverSelectionAndStandardBackground) {
  const QColor plain(235, 235, 235);
  struct Case {
    bool hoverColor, inside, selected;
    int highlight;
    QColor expected;
  } cases[] = {
      {true, true, false, 0, HoverTableRowView::hoverFillColor()},
      {false, true, false, 0, plain},
      {true, false, false, 0, plain},
      {true, false, true, 0, HoverTableRowView::selectionFillColor()},
      {false, false, true, 0, HoverTableRowView::selectionFillColor()},
      // A selected row under the pointer shows the hover fill, or neither.
      {true, true, true, 0, HoverTableRowView::hoverFillColor()},
      {false, true, true, 0, plain},
      // A table that shows no selection.
      {true, false, true, -1, plain},
  };
  // Read together, the cases fix an order of precedence. The pointer beats the selection: inside
  // with a hover colour gives the hover fill, inside without one gives the plain background even
  // on a selected row. The selection fill needs the pointer outside and a highlight style other
  // than -1.
  for (const Case& c : cases) {
    HoverTableRowView row;
    row.resize(100, 20);
    row.setBackgroundColor(plain);
    // Without this call the hover colour stays invalid, and the row then keeps its plain
    // background under the pointer.
    if (c.hoverColor) row.setHoverColor("0XEBF3FC");
    row.setSelectionHighlightStyle(c.highlight);
    row.setSelected(c.selected);
    row.setMouseInside(c.inside);
    const QImage img = row.grab().toImage();
    EXPECT_EQ(px(img, 50, 10), c.expected)
        << "hover colour " << c.hoverColor << " inside " << c.inside << " selected " << c.selected
        << " highlight " << c.highlight;
  }
}

TEST(HoverTableRowViewTest, SeparatorOnlyWhenAskedAlongTheBottomLine) {
  HoverTableRowView row;
  row.resize(100, 20);
  row.setBackgroundColor(Qt::white);
  // In a row 20 high the bottom line is y 19: one pixel high and as wide as the row.
  EXPECT_EQ(row.separatorRect(), QRectF(0, 19, 100, 1));
  QImage img = row.grab().toImage();
  EXPECT_EQ(px(img, 50, 19), QColor(Qt::white));
  row.setDrawSeperator(true);
  img = row.grab().toImage();
  const QColor line = px(img, 50, 19);
  // Checks that the line is darker than white and has equal red and blue, without fixing its exact
  // shade. The pixel at y 18 must stay white, which shows that the line does not grow upwards.
  EXPECT_LT(line.red(), 240);
  EXPECT_EQ(line.red(), line.blue());
  EXPECT_EQ(px(img, 50, 18), QColor(Qt::white));
}

TEST(HoverTableRowViewTest, SeparatorGradientIsSolidGridAcrossOnePixel) {
  QImage img(10, 3, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  // A rectangle one pixel high in the middle of a three pixel image leaves a white line on either
  // side, where any spill would show.
  DrawSeparatorInRect(painter, QRectF(0, 1, 10, 1));
  painter.end();
  // The middle of a one-point gradient lies between the full-grid stops.
  EXPECT_EQ(px(img, 5, 1), HoverTableRowView::gridColor());
  EXPECT_EQ(px(img, 5, 0), QColor(Qt::white));
  EXPECT_EQ(px(img, 5, 2), QColor(Qt::white));
}

TEST(HoverTableRowViewTest, HoverStateGoesToSubviewsOnceAndOnlyOnChange) {
  QWidget page;
  page.resize(120, 40);
  auto* row = new CountingRow;
  row->setParent(&page);
  row->setGeometry(0, 0, 100, 20);
  auto* taker = new RecordingCell;
  // Being a direct child of the row is enough to be told of its hover state; nothing is
  // registered.
  taker->setParent(row);
  auto* plain = new QLabel(row);  // takes no hover state: left alone
  plain->setText("x");
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // The first paint has to be over before the state changes, or a late one could pass for the
  // repaint that hovering causes.
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(row->paints > 0); })) << "row->paints > 0";

  row->setMouseInside(true);
  EXPECT_TRUE(row->mouseInside());
  EXPECT_EQ(taker->insideCalls, QList<bool>{true});
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(row->paints > 1); })) << "row->paints > 1";
  // Lets repaints that are still queued arrive first, so that the count compared below is a
  // settled one.
  QTest::qWait(50);
  const int paints = row->paints;

  // Sets the state the row already has, which must cause neither a repaint nor a second message to
  // the cell.
  row->setMouseInside(true);
  QTest::qWait(50);
  EXPECT_EQ(row->paints, paints);
  EXPECT_EQ(taker->insideCalls, QList<bool>{true});

  row->setMouseInside(false);
  EXPECT_EQ(taker->insideCalls, (QList<bool>{true, false}));
}

TEST(HoverTableRowViewTest, HexColoursAreKeptAsGiven) {
  HoverTableRowView row;
  EXPECT_FALSE(row.hoverColor().isValid());
  row.setHoverColor("#3481FE");
  row.setSelectedColor("0xDDEEFD");
  // 0x34 is 52, 0x81 is 129 and 0xFE is 254.
  EXPECT_EQ(row.hoverColor(), QColor(52, 129, 254));
  EXPECT_EQ(row.selectedColor(), QColor(221, 238, 253));
  // Text that is no colour gives white, as the hexadecimal colours do.
  row.setHoverColor("#12");
  EXPECT_EQ(row.hoverColor(), QColor(Qt::white));
  row.setHoverColor("");
  EXPECT_FALSE(row.hoverColor().isValid());
  EXPECT_EQ(row.interiorBackgroundStyle(), TableRowView::BackgroundStyleLight);
}

// --- The table: pointer, clicks, selection ------------------------------

TEST(HoverTableViewTest, PointerOverARowHoversItAndTellsItsCell) {
  Table t;
  QTest::mouseMove(t.table->viewport(), t.rowCentre(1));
  auto* row = qobject_cast<HoverTableRowView*>(t.table->rowViewAtRow(1));
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(row->mouseInside()); }))
      << "row->mouseInside()";
  // value(0) gives false for an empty list, so a cell that was never told fails the check instead
  // of causing a read out of range.
  EXPECT_EQ(t.cell(1)->insideCalls.value(0), true);
  const QImage shot = t.table->viewport()->grab().toImage();
  EXPECT_EQ(px(shot, 5, t.rowCentre(1).y()), HoverTableRowView::hoverFillColor());
  EXPECT_EQ(px(shot, 5, t.rowCentre(3).y()), QColor(235, 235, 235));

  QTest::mouseMove(t.table->viewport(), t.rowCentre(3));
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(!row->mouseInside()); }))
      << "!row->mouseInside()";
  EXPECT_EQ(t.cell(1)->insideCalls.last(), false);
  auto* other = qobject_cast<HoverTableRowView*>(t.table->rowViewAtRow(3));
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(other->mouseInside()); }))
      << "other->mouseInside()";
}

TEST(HoverTableViewTest, RowsScrolledUnderAStillPointerTakeTheHover) {
  Table t(200);
  // y 30 lies in row 1, which spans 20 to 40. After scrolling by 200 the same spot is y 230 in the
  // table, inside row 11.
  QTest::mouseMove(t.table->viewport(), QPoint(50, 30));
  ASSERT_TRUE(testsupport::waitFor([&] {
    return bool(qobject_cast<HoverTableRowView*>(t.table->rowViewAtRow(1))->mouseInside());
  })) << "qobject_cast<HoverTableRowView*>(t.table->rowViewAtRow(1))->mouseInside()";
  // Ten rows down: row 11 lies under the pointer now, row 1 went out of sight.
  t.table->verticalScrollBar()->setValue(200);
  // Read without waiting and without another mouse move: the hover has to be worked out anew while
  // the scroll bar's value changes, since a still pointer sends no event of its own.
  auto* under = qobject_cast<HoverTableRowView*>(t.table->rowViewAtRow(11));
  ASSERT_NE(under, nullptr);
  EXPECT_TRUE(under->mouseInside());
  EXPECT_EQ(t.table->rowViewAtRow(1), nullptr);
  // Scrolled to 200, the viewport of 100 shows rows 10 to 14, and just one of them may be hovered.
  for (int row = 10; row <= 14; ++row) {
    auto* view = qobject_cast<HoverTableRowView*>(t.table->rowViewAtRow(row));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->mouseInside(), row == 11) << row;
  }
}

TEST(HoverTableViewTest, AClickSelectsFirstThenReportsTheRow) {
  Table t;
  t.click(t.rowCentre(2));
  EXPECT_EQ(t.delegate.clicks, QList<int>{2});
  // Had the report come before the selection, this list would hold -1.
  EXPECT_EQ(t.delegate.selectedAtClick, QList<int>{2});
  EXPECT_EQ(t.table->selectedRow(), 2);
  EXPECT_EQ(t.delegate.selectionChanges, 1);
  EXPECT_TRUE(t.table->rowViewAtRow(2)->isSelected());

  // The same row again: reported, the selection stays and is not re-announced.
  t.click(t.rowCentre(2));
  EXPECT_EQ(t.delegate.clicks, (QList<int>{2, 2}));
  EXPECT_EQ(t.delegate.selectionChanges, 1);
}

TEST(HoverTableViewTest, AClickOnACellsTextCountsAsAClickOnItsRow) {
  Table t;
  RecordingCell* cell = t.cell(3);
  ASSERT_NE(cell, nullptr);
  // Sent to the label itself and not to the viewport, so the table must also learn of clicks that
  // land on a child of a row.
  QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
  EXPECT_EQ(t.delegate.clicks, QList<int>{3});
  EXPECT_EQ(t.table->selectedRow(), 3);
}

TEST(HoverTableViewTest, AClickBelowTheRowsReportsNothingAndClearsTheSelection) {
  Table t(3);
  t.table->selectRow(1);
  // Three rows end at y 60, so y 90 is in the empty area.
  t.click(QPoint(50, 90));
  EXPECT_TRUE(t.delegate.clicks.isEmpty());
  EXPECT_EQ(t.table->selectedRow(), -1);
}

TEST(HoverTableViewTest, ARefusedRowIsReportedButNotSelected) {
  Table t;
  t.table->selectRow(0);
  t.delegate.refused = {3};
  t.click(t.rowCentre(3));
  EXPECT_EQ(t.delegate.clicks, QList<int>{3});
  // The selection of row 0 stands both when the report arrives and afterwards: a refused row does
  // not clear it.
  EXPECT_EQ(t.delegate.selectedAtClick, QList<int>{0});
  EXPECT_EQ(t.table->selectedRow(), 0);
}

TEST(HoverTableViewTest, RightClickOnlyDoesTheBaseBehaviour) {
  Table t;
  QTest::mouseClick(t.table->viewport(), Qt::RightButton, Qt::NoModifier, t.rowCentre(1));
  EXPECT_TRUE(t.delegate.clicks.isEmpty());
  EXPECT_EQ(t.table->selectedRow(), -1);
}

TEST(HoverTableViewTest, ArrowKeysMoveTheSelectionPastRefusedRows) {
  Table t;
  t.delegate.refused = {1};
  t.table->setFocus();
  // With nothing selected, Down starts at row 0. The next Down passes the refused row 1 and lands
  // on 2, Up passes it again on the way back to 0, and a further Up finds no row and leaves the
  // selection alone. None of this counts as a click.
  QTest::keyClick(t.table, Qt::Key_Down);
  EXPECT_EQ(t.table->selectedRow(), 0);
  QTest::keyClick(t.table, Qt::Key_Down);
  EXPECT_EQ(t.table->selectedRow(), 2);
  QTest::keyClick(t.table, Qt::Key_Up);
  EXPECT_EQ(t.table->selectedRow(), 0);
  QTest::keyClick(t.table, Qt::Key_Up);
  EXPECT_EQ(t.table->selectedRow(), 0);
  EXPECT_TRUE(t.delegate.clicks.isEmpty());
}

TEST(HoverTableViewTest, CellsLearnTheirValueAndTheirRowsSelection) {
  Table t;
  RecordingCell* cell = t.cell(2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(), "category detail 2");
  EXPECT_EQ(cell->objectValue, QVariant(20));
  EXPECT_EQ(cell->geometry(), QRect(0, 0, 200, 20));
  // Drops what was recorded while the row was set up, so the lists hold just what selectRow
  // causes.
  cell->styleCalls.clear();
  cell->selectedAtStyle.clear();
  t.table->selectRow(2);
  // Hover rows keep the light style; the cell reads the selection from its row.
  EXPECT_EQ(cell->styleCalls, QList<int>{TableRowView::BackgroundStyleLight});
  EXPECT_EQ(cell->selectedAtStyle, QList<bool>{true});
  t.table->deselectAll();
  EXPECT_EQ(cell->selectedAtStyle.last(), false);
}

TEST(HoverTableViewTest, OnlyRowsInSightAreMadeAndCellsAreReused) {
  Table t(200);
  // 100 points of 20-point rows: five rows in sight.
  EXPECT_EQ(t.delegate.made, 5);
  EXPECT_NE(t.table->viewAtColumn(0, 4), nullptr);
  EXPECT_EQ(t.table->viewAtColumn(0, 5), nullptr);
  // 1000 / 20 puts row 50 at the top, so row 0 is out of sight and no longer has a view.
  t.table->verticalScrollBar()->setValue(1000);
  EXPECT_NE(t.cell(50), nullptr);
  EXPECT_EQ(t.cell(50)->text(), "category detail 50");
  EXPECT_EQ(t.table->viewAtColumn(0, 0), nullptr);
  t.table->reloadData();
  // Five new cells each for the first fill, the scroll and the reload would make 15. A bound of 12
  // therefore proves reuse, while leaving room for a few cells made before used ones are free.
  EXPECT_LE(t.delegate.made, 12);
  EXPECT_GT(t.delegate.reused, 0);
  // A click after scrolling reports the row under it.
  t.click(t.rowCentre(52));
  EXPECT_EQ(t.delegate.clicks, QList<int>{52});
}

TEST(HoverTableViewTest, ReloadDropsASelectionBeyondTheLastRow) {
  Table t;
  t.table->selectRow(4);
  // Taken after selectRow, so the one further change counted below comes from the reload that
  // drops row 4.
  const int before = t.delegate.selectionChanges;
  t.delegate.rows = 2;
  t.table->reloadData();
  EXPECT_EQ(t.table->numberOfRows(), 2);
  EXPECT_EQ(t.table->selectedRow(), -1);
  EXPECT_EQ(t.delegate.selectionChanges, before + 1);
  EXPECT_EQ(t.table->viewAtColumn(0, 3), nullptr);
  t.table->selectRow(7);  // outside: nothing
  EXPECT_EQ(t.table->selectedRow(), -1);
}

// --- Separators below the last row --------------------------------------

TEST(HoverTableViewTest, YPositionPastLastRow) {
  Table t(0);
  EXPECT_EQ(t.table->yPositionPastLastRow(), 0);
  t.delegate.rows = 3;
  // The new row count takes effect through the reload; three rows of 20 then end at 60.
  t.table->reloadData();
  EXPECT_EQ(t.table->yPositionPastLastRow(), 60);
}

namespace {

// The rows of an image of the table's bounds (white) that the grid pass darkens.
QList<int> gridLines(HoverTableView* table) {
  const QRectF b = table->bounds();
  QImage img(b.size().toSize(), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  // Calls the grid pass directly on a white image, without rows or background, so a pixel that is
  // not white comes from a separator. The middle column is taken as a sample of the whole width.
  table->drawGridInClipRect(painter, b);
  painter.end();
  QList<int> lines;
  for (int y = 0; y < img.height(); ++y)
    if (px(img, img.width() / 2, y) != QColor(Qt::white)) lines << y;
  return lines;
}

}  // namespace

TEST(HoverTableViewTest, EmptyAreaShowsTheSeparatorsRowsWouldHave) {
  Table t(0);
  // Lines stand where rows of 20 would end; y 100 is already outside the bounds. With two rows,
  // which end at 40, the first line is at 60, the end of the row that would come next.
  EXPECT_EQ(gridLines(t.table), (QList<int>{20, 40, 60, 80}));
  t.delegate.rows = 2;
  t.table->reloadData();
  EXPECT_EQ(gridLines(t.table), (QList<int>{60, 80}));
  // Rows filling the bounds leave no empty area.
  t.delegate.rows = 5;
  t.table->reloadData();
  EXPECT_TRUE(gridLines(t.table).isEmpty());
}

TEST(HoverTableViewTest, RowsWithoutHeightDrawNoGridAndReturn) {
  Table t(0);
  // A height of zero or less is kept as 0. Walking down the empty area in steps of zero would
  // never reach its end, so the grid pass has to return without drawing.
  for (qreal height : {0.0, -3.0}) {
    t.table->setRowHeight(height);
    EXPECT_EQ(t.table->rowHeight(), 0);
    EXPECT_TRUE(gridLines(t.table).isEmpty());
  }
  t.delegate.rows = 4;
  t.table->reloadData();
  EXPECT_TRUE(gridLines(t.table).isEmpty());
  // The four rows exist by number alone: without height they get no cell, and no point falls on
  // them.
  EXPECT_EQ(t.table->viewAtColumn(0, 0), nullptr);
  EXPECT_EQ(t.table->rowAtPoint(QPointF(5, 5)), -1);
}

TEST(HoverTableViewTest, PaintedEmptyAreaHasTheSeparators) {
  Table t(2);
  const QImage shot = t.table->viewport()->grab().toImage();
  // Row 2 would span 40 to 60, so its separator is at 60, while 61 and 70 keep the table's
  // background.
  EXPECT_NE(px(shot, 100, 60), QColor(235, 235, 235));
  EXPECT_EQ(px(shot, 100, 61), QColor(235, 235, 235));
  EXPECT_EQ(px(shot, 100, 70), QColor(235, 235, 235));
}

// --- Scrolling a row into view --------------------------------------------

TEST(TableViewAnimationTest, AnimatedScrollBringsTheRowToTheMiddle) {
  Table t(100);
  scrollRowToVisibleAnimation(t.table, 30, true);
  // Row 30 at 600, 20 high, in a clip view 100 high: 600 + (20 - 100) / 2.
  ASSERT_TRUE(testsupport::waitFor([&] { return t.table->clipOrigin().y() == 560.0; }))
      << "t.table->clipOrigin().y() == 560.0";
  // Centring row 0 asks for 0 + (20 - 100) / 2 = -40, which the scroll range stops at 0.
  scrollRowToVisibleAnimation(t.table, 0, true);
  ASSERT_TRUE(testsupport::waitFor([&] { return t.table->clipOrigin().y() == 0.0; }))
      << "t.table->clipOrigin().y() == 0.0";
  // Waits past the length of an animation to show that the position holds and that the earlier
  // scroll to row 30 does not pull it away again.
  QTest::qWait(kScrollRowAnimationMs + 100);
  EXPECT_EQ(t.table->clipOrigin().y(), 0.0);
  // Near the end the scroll range stops it.
  scrollRowToVisibleAnimation(t.table, 99, true);
  ASSERT_TRUE(testsupport::waitFor([&] { return t.table->clipOrigin().y() == 1900.0; }))
      << "t.table->clipOrigin().y() == 1900.0";
}

TEST(TableViewAnimationTest, WithoutAnimationScrollsAsLittleAsNeeded) {
  Table t(100);
  // Row 30 ends at 620, so the view stops at 620 - 100 = 520. Row 28, at 560 to 580, is then
  // already in sight and nothing moves. Row 2 starts at 40, above the view, so its top becomes the
  // origin.
  scrollRowToVisibleAnimation(t.table, 30, false);
  EXPECT_EQ(t.table->clipOrigin().y(), 520.0);
  scrollRowToVisibleAnimation(t.table, 28, false);
  EXPECT_EQ(t.table->clipOrigin().y(), 520.0);
  scrollRowToVisibleAnimation(t.table, 2, false);
  EXPECT_EQ(t.table->clipOrigin().y(), 40.0);
  scrollRowToVisibleAnimation(t.table, 500, true);  // no such row
  // Gives an animation time to move the origin, had one been started for the row that does not
  // exist.
  QTest::qWait(50);
  EXPECT_EQ(t.table->clipOrigin().y(), 40.0);
}

// --- Colours for the painting layer ---------------------------------------

TEST(ColorCGColorTest, ColoursGoThereAndBack) {
  // An invalid colour and a null reference stand for each other, in both directions.
  EXPECT_EQ(CGColor(QColor()), nullptr);
  EXPECT_FALSE(colorWithCGColor(nullptr).isValid());

  const GraphicsColorRef rgb = CGColor(QColor(52, 129, 254, 128));
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->model, ColorModel::Rgb);
  ASSERT_EQ(rgb->components.size(), 4);
  // Components are fractions of 1, and index 1 is green: 129 of 255.
  EXPECT_NEAR(rgb->components[1], 129 / 255.0, 1e-6);
  EXPECT_EQ(colorWithCGColor(rgb), QColor(52, 129, 254, 128));

  // A CMYK colour keeps its own model there and comes back as RGB.
  const GraphicsColorRef cmyk = CGColor(QColor::fromCmykF(0, 1, 1, 0));
  EXPECT_EQ(cmyk->model, ColorModel::Cmyk);
  EXPECT_EQ(cmyk->components.size(), 5);
  const QColor back = colorWithCGColor(cmyk);
  EXPECT_EQ(back, back.toRgb());  // an RGB colour: equality includes the model
  EXPECT_EQ(back, QColor(255, 0, 0));

  // Qt marks a colour without hue by the hue -1, so this is a grey given as HSV, and its value of
  // 128 has to come back as red.
  EXPECT_EQ(colorWithCGColor(CGColor(QColor::fromHsv(-1, 0, 128))).red(), 128);
  // Three components where the RGB colour above has four, and a 2.0 that lies above 1. The result
  // is an invalid colour; nothing is clamped or filled in.
  auto broken = std::make_shared<GraphicsColor>(GraphicsColor{ColorModel::Rgb, {2.0f, 0, 0}});
  EXPECT_FALSE(colorWithCGColor(broken).isValid());
}

#include "HoverTableTest.moc"
