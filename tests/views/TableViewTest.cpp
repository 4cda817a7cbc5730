/*
 * Drives the table view and its subclasses through real Qt events and reads the result back from
 * grabbed pixels, delegate records and selection state. makeTable() builds a table of fixed
 * geometry, so each test can work out the pixel or click point it needs from a row number. Two
 * recording delegates, one for hover and cell preparation and one for clicks, keys, wheel and drag
 * pictures, note what the table reports to them. Geometry and rule helpers that are static are
 * checked directly with plain numbers. Models and receivers have to exist before the table that
 * uses them, and delegate operations are chosen before the action under test.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <stdexcept>
#include <vector>

#include "CustomHighLightTableView.h"
#include "CustomTableViewDelegate.h"
#include "NotificationCenter.h"
#include "OVCustomTableItemBottomLineView.h"
#include "OVCustomTableLineView.h"
#include "OVCustomTableSingleLineView.h"
#include "OVCustomTableView.h"
#include "OVCustomTableViewDelegate.h"
#include "OVTableHeaderView.h"
#include "TableViewCheckCellDelegate.h"
#include "ViewsLogCapture.h"

namespace {

constexpr int kRow = 20;  // row height in the fixtures

// QColor equality compares the colour spec as well as the components, so the pixel is brought to
// RGB before it meets an RGB literal.
QColor px(const QImage& img, int x, int y) { return img.pixelColor(x, y).toRgb(); }
// Grabbing paints the viewport at once, with no wait for a paint event. The header is not part of
// the picture, so y = 0 is the top of row 0.
QImage shot(OVCustomTableView& t) { return t.viewport()->grab().toImage(); }
// Centre of a row in viewport points: row 2 gives y = 2 * 20 + 10 = 50. A row number past the
// model's end gives a point below the rows, which several tests rely on; row 5 gives y = 110,
// still inside the 120-point viewport. The default x of 150 lies in the second column.
QPoint inRow(int row, int x = 150) { return QPoint(x, row * kRow + kRow / 2); }

// Rows "Row n" | "" in a 200-point-wide table with room for 6 rows.
template <class Table = OVCustomTableView>
std::unique_ptr<Table> makeTable(QStandardItemModel& model, int rows, bool values = true) {
  // Clears what the caller's model held before. The table only borrows the model, so the caller
  // has to keep it alive as long as the table.
  model.clear();
  model.setColumnCount(2);
  for (int r = 0; r < rows; ++r) {
    auto* first = new QStandardItem;
    auto* second = new QStandardItem;
    // With values set to false the items stay without display data.
    if (values) {
      first->setText(QStringLiteral("Row %1").arg(r));
      second->setText(QString());
    }
    model.appendRow({first, second});
  }
  auto t = std::make_unique<Table>();
  t->setModel(&model);
  // A frame would shift the viewport and break the pixel positions the tests compute.
  t->setFrameShape(QFrame::NoFrame);
  t->setShowGrid(false);
  // Hiding the bars keeps the viewport 200 points wide. The bars still exist and hold a value,
  // which the wheel test reads.
  t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The style's minimum row height may exceed 20, so it is lowered before the default size is set.
  t->verticalHeader()->setMinimumSectionSize(1);
  t->verticalHeader()->setDefaultSectionSize(kRow);
  t->setColumnWidth(0, 100);
  t->setColumnWidth(1, 100);
  t->resize(200, OVCustomTableView::kHeaderHeight + 6 * kRow);
  t->show();
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(t.get()));
  return t;
}

// Records what the table reports about hovering, prepared cells and edited values. A test changes
// ops before setDelegate() to choose which operations are announced. In entered, -1 stands for the
// mouse having moved off the rows.
struct HoverRecorder : OVCustomTableViewDelegate {
  unsigned ops = MouseEnterAtRow | WillDisplayCell;
  std::vector<int> entered;
  int exits = 0;
  int displayedCells = 0;
  std::vector<std::tuple<int, int, int>> values;  // value, column, row
  unsigned implementedOperations() const override { return ops; }
  void tableViewMouseEnterAtRow(OVCustomTableView*, int row) override { entered.push_back(row); }
  void tableViewMouseExist(OVCustomTableView*, QEvent*) override { ++exits; }
  void tableViewWillDisplayCell(OVCustomTableView* table, QStyleOptionViewItem* cell, int,
                                int row) override {
    ++displayedCells;
    // Gives the hovered row a colour found nowhere else in the table, so a grabbed picture shows
    // whether the prepared option was really used for painting.
    if (row == table->mouseOverRow()) cell->backgroundBrush = QColor(255, 200, 0);
  }
  void tableViewSetObjectValue(OVCustomTableView*, const QVariant& value, int column,
                               int row) override {
    values.emplace_back(value.toInt(), column, row);
  }
};

// Records the calls made to the external delegate. Clicks, double clicks, wheel turns and delete
// keys arrive even while ops is 0; the pictures made by dragImageForRows() depend on the matching
// bit in ops.
struct ExternalRecorder : CustomTableViewDelegate {
  unsigned ops = 0;
  std::vector<int> clicked, doubleClicked;
  std::vector<QList<int>> deleted;
  std::vector<int> scrollValueAtWheel;
  // Borrowed from the test, which owns the widget. While it is null the table has no row view to
  // draw.
  QWidget* rowView = nullptr;
  QImage rowsPicture;
  bool throwOnClick = false;
  unsigned implementedOperations() const override { return ops; }
  void tableViewDidClickedRow(OVCustomTableView*, int row) override {
    // Recorded before the throw, so the click is noted even when the handler fails.
    clicked.push_back(row);
    if (throwOnClick) throw std::runtime_error("boom");
  }
  void tableViewDoubleClickRow(OVCustomTableView*, int row) override {
    doubleClicked.push_back(row);
  }
  void tableViewScrollWheel(OVCustomTableView* t, QWheelEvent*) override {
    // Keeps the scroll position at the moment of the call, which shows whether the report came
    // before or after scrolling.
    scrollValueAtWheel.push_back(t->verticalScrollBar()->value());
  }
  void tableViewWillDeleteRowsAtIndexes(OVCustomTableView*, const QList<int>& rows) override {
    deleted.push_back(rows);
  }
  QWidget* tableViewItemViewAtIndex(OVCustomTableView*, int) override { return rowView; }
  QImage tableViewDragImageForRowsWithIndexes(OVCustomTableView*, const QList<int>&) override {
    return rowsPicture;
  }
};

// Notes each row the table marks for redraw and then passes the call on, so the table still
// behaves as it would without the recorder.
class RecordingTable : public OVCustomTableView {
 public:
  std::vector<int> redrawn;

 protected:
  void markRowForRedraw(int row) override {
    redrawn.push_back(row);
    OVCustomTableView::markRowForRedraw(row);
  }
};

// A table of makeTable() with both receivers at hand: the external one
// attached, the hover one for the test to attach once it has chosen its
// operations. The receivers are made before the table and so outlive it: the
// table never holds a receiver that is gone.
template <class Table = OVCustomTableView>
struct TableWithReceivers {
  explicit TableWithReceivers(int rows) : table(makeTable<Table>(model, rows)) {
    table->setExtenalDelegate(&ext);
  }
  HoverRecorder hover;
  ExternalRecorder ext;
  QStandardItemModel model;
  // Declared last: makeTable() needs the model already constructed, and members are destroyed in
  // reverse, so the table goes before the model it shows.
  std::unique_ptr<Table> table;
};

// Sends a move with no button held, so the table sees hovering and not a drag. Delivery is
// synchronous; the effects can be checked right after the call.
void moveTo(QWidget* viewport, const QPoint& pos) {
  QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
}

// Counts the selection-changed notifications of one table.
struct SelectionPosts {
  // The table is passed as the sender, so posts by other tables are not counted. Registration is
  // keyed by the address of this object, which therefore must stay where it is until the
  // destructor removes it. Create it after the initial selection, or those changes are counted
  // too.
  explicit SelectionPosts(OVCustomTableView* t) {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, OVCustomTableView::selectionDidChangeNotification(),
        [this](const platform::Notification&) { ++count; }, QVariant::fromValue<QObject*>(t));
  }
  ~SelectionPosts() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
  int count = 0;
};

TEST(TableHeaderTest, SkinnedHeaderStylingAndTheCloudColumn) {
  QStandardItemModel model;
  auto t = makeTable(model, 2);
  ASSERT_NE(dynamic_cast<OVTableHeaderView*>(t->horizontalHeader()), nullptr);
  EXPECT_EQ(t->horizontalHeader()->height(), 26);
  EXPECT_EQ(t->viewport()->y(), 26);
  // The viewport has to move down with the header; a changed header height alone would leave the
  // first row partly covered.
  t->setHeaderViewHeight(30);
  EXPECT_EQ(t->horizontalHeader()->height(), 30);
  EXPECT_EQ(t->viewport()->y(), 30);

  model.setHeaderData(0, Qt::Horizontal, QStringLiteral("name"),
                      OVCustomTableView::ColumnIdentifierRole);
  model.setHeaderData(1, Qt::Horizontal, QStringLiteral("cloud"),
                      OVCustomTableView::ColumnIdentifierRole);
  // Columns are found by the identifier stored in the model's header data, not by title or
  // position; an unknown identifier gives -1.
  EXPECT_EQ(t->columnWithIdentifier("cloud"), 1);
  EXPECT_EQ(t->columnWithIdentifier("size"), -1);
  OVTableHeaderView* header = t->headerView();
  EXPECT_FALSE(header->cellForSection(1).headImage().isNull());
  EXPECT_TRUE(header->cellForSection(0).headImage().isNull());

  t->setHeaderTextColor(QColor(1, 2, 3));
  t->setHeaderNeedDrawDivider(true);
  t->setHeaderNeedDrawTopLine(true);
  t->setHeaderTextAlignment(Qt::AlignRight);
  t->setHeaderBackgroundGradient(OVTableViewHeaderCell::Gradient{Qt::red, Qt::blue});
  // Unlike the setters above, which reach both columns, this one names a column: "name" gets 12
  // and "cloud" keeps 0.
  t->setHeaderTextMarginLeft(12, "name");
  t->setHeaderTextMarginLeft(40, "size");  // no such column: nothing
  for (int c : {0, 1}) {
    SCOPED_TRACE(c);
    OVTableViewHeaderCell& cell = header->cellForSection(c);
    EXPECT_EQ(cell.headTextColor(), QColor(1, 2, 3));
    EXPECT_TRUE(cell.drawDivider());
    EXPECT_TRUE(cell.drawTopLine());
    EXPECT_EQ(cell.headTextAlignment(), Qt::AlignRight);
    ASSERT_TRUE(cell.backgroundGradient().has_value());
    EXPECT_EQ(cell.backgroundGradient()->end, QColor(Qt::blue));
    EXPECT_EQ(cell.headTextMarginLeft(), c == 0 ? 12u : 0u);
  }
}

TEST(TableDrawingTest, SelectionFillPlayMarkAndAlternatingRows) {
  const QColor white(255, 255, 255), fill = OVCustomTableView::defaultHighLightCellColor(),
                                     play = OVCustomTableView::defaultPlayItemColor();
  // Each case is probed at x = 5, inside the play mark, and at x = 12 and x = 150, outside it.
  // With the play index on row 1 and row 1 selected, the first probe shows the mark and the other
  // two the selection fill, so the mark is painted over the fill.
  const struct {
    const char* label;
    int playIndex;
    QList<int> selected;
    int probeRow;
    QColor atMark, inRow;
  } cases[] = {
      {"selected row", -1, {1}, 1, fill, fill},
      {"unselected row", -1, {1}, 2, white, white},
      {"play mark on an unselected row", 2, {1}, 2, play, white},
      {"play mark over the selection", 1, {1}, 1, play, fill},
      {"play index at the row count: none", 4, {}, 3, white, white},
      {"several selected rows", -1, {0, 2}, 2, fill, fill},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    QStandardItemModel model;
    auto t = makeTable(model, 4);
    t->setPlayIndex(c.playIndex);
    // In this mode successive selectRow() calls add up; in single selection the last case would
    // end with row 2 alone.
    t->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int r : c.selected) t->selectRow(r);
    const QImage img = shot(*t);
    EXPECT_EQ(px(img, 5, c.probeRow * kRow + 2), c.atMark);
    EXPECT_EQ(px(img, 12, c.probeRow * kRow + 2), c.inRow);  // right of the 10-point mark
    EXPECT_EQ(px(img, 150, c.probeRow * kRow + 10), c.inRow);
  }

  QStandardItemModel model;
  auto t = makeTable(model, 2);
  t->setAlternatingRowColors(true);
  // An invalid colour switches the selection fill off, so selected row 0 shows the same grey as
  // unselected row 1. Despite the property's name both rows have one colour, and so does y = 90,
  // past the two rows that end at 40.
  t->setHighLightCellColor(QColor());  // no fill at all
  t->selectRow(0);
  const QImage img = shot(*t);
  const QColor grey(221, 221, 221);
  EXPECT_EQ(px(img, 150, 10), grey);
  EXPECT_EQ(px(img, 150, 30), grey);
  EXPECT_EQ(px(img, 150, 90), grey);  // below the last row too
}

TEST(TableDrawingTest, EmptyPictureCentredOnlyWithoutRows) {
  // Centred by halving the spare space: (200 - 20) / 2 = 90 and (120 - 10) / 2 = 55.
  EXPECT_EQ(OVCustomTableView::emptyImageRect({0, 0, 200, 120}, {20, 10}), QRectF(90, 55, 20, 10));
  // A picture wider than the area is not scaled; it overhangs both sides equally: 10 + (50 - 60) /
  // 2 = 5.
  EXPECT_EQ(OVCustomTableView::emptyImageRect({10, 4, 50, 50}, {60, 10}), QRectF(5, 24, 60, 10));
  EXPECT_EQ(OVCustomTableView::playMarkRect({0, 40, 300, 20}), QRectF(0, 40, 10, 20));

  QImage red(20, 10, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  for (int rows : {0, 1}) {
    SCOPED_TRACE(rows);
    QStandardItemModel model;
    auto t = makeTable(model, rows);
    t->setEmptyRowImage(red);
    const QImage img = shot(*t);
    const QColor want = rows == 0 ? QColor(255, 0, 0) : QColor(255, 255, 255);
    // The picture covers x 90 to 109 and y 55 to 64. Two opposite corners are probed, then one
    // pixel to the left and one below. With one row these points still lie below the row, so white
    // there means the picture was not drawn rather than covered.
    EXPECT_EQ(px(img, 90, 55), want);
    EXPECT_EQ(px(img, 109, 64), want);
    EXPECT_EQ(px(img, 89, 55), QColor(255, 255, 255));
    EXPECT_EQ(px(img, 90, 65), QColor(255, 255, 255));
  }
}

TEST(TableDrawingTest, NoGridBelowTheLastRow) {
  QStandardItemModel model;
  auto t = makeTable(model, 2);
  t->setShowGrid(true);
  const QImage img = shot(*t);
  // x = 99 is the last pixel of the 100-point first column, where its grid line runs. The two rows
  // end at y = 40, so y = 70 is in the free area.
  EXPECT_NE(px(img, 99, 10), QColor(255, 255, 255));  // grid between the columns
  EXPECT_EQ(px(img, 99, 70), QColor(255, 255, 255));  // none below the rows
}

TEST(TableDrawingTest, LineSubclassesMarkTheirRows) {
  const QColor white(255, 255, 255);
  {
    QStandardItemModel model;
    auto t = makeTable<OVCustomTableLineView>(model, 4);
    // Takes the display data from both cells of row 3, making it an odd row without values.
    model.item(3, 0)->setData(QVariant(), Qt::DisplayRole);
    model.item(3, 1)->setData(QVariant(), Qt::DisplayRole);
    EXPECT_EQ(px(shot(*t), 150, 2 * kRow - 1), white);  // off by default
    t->setDrawLine(true);
    const QImage img = shot(*t);
    // The line takes the last pixel of the row: row 1 spans y 20 to 39, so it is at 39 and the
    // pixel at 38 stays white.
    EXPECT_EQ(px(img, 150, 2 * kRow - 1),
              OVCustomTableLineView::lineColor());  // row 1: odd, with values
    EXPECT_EQ(px(img, 150, 2 * kRow - 2), white);
    EXPECT_EQ(px(img, 150, 1 * kRow - 1), white);  // row 0: even
    EXPECT_EQ(px(img, 150, 4 * kRow - 1), white);  // row 3: odd, no values
  }
  {
    QStandardItemModel model;
    auto t = makeTable<OVCustomTableSingleLineView>(model, 4);
    const QImage plain = shot(*t);
    const QColor band = px(plain, 150, kRow + 10);
    // Red is 236 * 0.6 + 255 * 0.4 = 243.6 and blue 239 * 0.6 + 255 * 0.4 = 245.4; the tolerance
    // of 1 absorbs rounding in the blend.
    EXPECT_NEAR(band.red(), 244, 1);  // (236, 237, 239) at 0.6 over white
    EXPECT_NEAR(band.blue(), 245, 1);
    EXPECT_EQ(px(plain, 150, 10), white);
    t->selectRow(1);
    // The selection fill hides the band completely instead of blending with it.
    EXPECT_EQ(px(shot(*t), 150, kRow + 10), OVCustomTableView::defaultHighLightCellColor());
  }
  {
    QStandardItemModel model;
    auto t = makeTable<OVCustomTableItemBottomLineView>(model, 2);
    const QImage img = shot(*t);
    for (int row : {0, 1}) EXPECT_EQ(px(img, 150, row * kRow + kRow - 1), QColor(221, 225, 228));
    EXPECT_EQ(px(img, 150, kRow - 2), white);
  }
}

TEST(TableHoverTest, ReportsRowsAndRedrawsOnlyForCellPreparingDelegates) {
  for (bool prepares : {true, false}) {
    SCOPED_TRACE(prepares);
    TableWithReceivers<RecordingTable> f(3);
    RecordingTable* t = f.table.get();
    HoverRecorder& hover = f.hover;
    // Without WillDisplayCell the look of a cell cannot depend on the mouse, so moves are reported
    // but mark no row for redraw.
    if (!prepares) hover.ops = OVCustomTableViewDelegate::MouseEnterAtRow;
    EXPECT_FALSE(t->hasTrackingArea());
    t->setDelegate(&hover);
    EXPECT_TRUE(t->hasTrackingArea());
    EXPECT_TRUE(t->viewport()->hasMouseTracking());

    QEnterEvent enter(QPointF(150, 30), QPointF(150, 30), QPointF(150, 30));
    QApplication::sendEvent(t->viewport(), &enter);
    EXPECT_TRUE(t->mouseOverView());
    moveTo(t->viewport(), inRow(1));
    moveTo(t->viewport(), inRow(1, 20));  // same row: nothing new
    moveTo(t->viewport(), inRow(2));
    moveTo(t->viewport(), inRow(5));  // below the rows
    // Three reports for four moves, since the second move stays in row 1. Leaving the rows counts
    // as a change and is reported as -1.
    EXPECT_EQ(hover.entered, (std::vector<int>{1, 2, -1}));
    EXPECT_EQ(t->mouseOverRow(), -1);
    // Each change marks the old row and then the new one, skipping -1: entering row 1 marks 1,
    // going on to row 2 marks 1 and 2, and moving below the rows marks 2.
    const std::vector<int> wantRedrawn =
        prepares ? std::vector<int>{1, 1, 2, 2} : std::vector<int>{};
    EXPECT_EQ(t->redrawn, wantRedrawn);

    // Puts the mouse back on a row, so that the leave event below has a hover row to reset.
    moveTo(t->viewport(), inRow(0));
    EXPECT_EQ(t->mouseOverRow(), 0);
    t->redrawn.clear();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t->viewport(), &leave);
    EXPECT_FALSE(t->mouseOverView());
    EXPECT_EQ(t->mouseOverRow(), -1);
    EXPECT_EQ(hover.exits, 1);
    EXPECT_EQ(t->redrawn, std::vector<int>{0});  // the row left behind, always
  }

  // No hover reports wanted, or a disabled table: the mouse is not followed.
  TableWithReceivers<RecordingTable> f(3);
  RecordingTable* t = f.table.get();
  f.hover.ops = OVCustomTableViewDelegate::WillDisplayCell;
  t->setDelegate(&f.hover);
  EXPECT_FALSE(t->hasTrackingArea());
  f.hover.ops |= OVCustomTableViewDelegate::MouseEnterAtRow;
  // The delegate is set again after its operations change, so the table can take the new set into
  // account.
  t->setDelegate(&f.hover);
  t->setEnabled(false);
  EXPECT_FALSE(t->hasTrackingArea());
  // Enabling the table brings the tracking back without another setDelegate() call.
  t->setEnabled(true);
  EXPECT_TRUE(t->hasTrackingArea());
}

TEST(TableHoverTest, DelegatePaintsTheHoverRowFromPreparedCells) {
  TableWithReceivers f(3);
  f.table->setDelegate(&f.hover);
  moveTo(f.table->viewport(), inRow(1));
  const QImage img = shot(*f.table);
  EXPECT_GT(f.hover.displayedCells, 0);
  EXPECT_EQ(px(img, 150, kRow + 10), QColor(255, 200, 0));
  EXPECT_EQ(px(img, 150, 10), QColor(255, 255, 255));
}

TEST(TableRightClickTest, SelectionRule) {
  using CS = OVCustomTableView::ContextSelection;
  // The rule takes the selected rows and the row clicked, with -1 for a click below the rows. The
  // same row 2 gives Repost when it is the whole selection and Keep when row 1 is selected too.
  const struct {
    QList<int> selected;
    int row;
    CS want;
  } rules[] = {{{2}, 2, CS::Repost},   {{1, 2}, 2, CS::Keep},    {{1, 2}, 0, CS::SelectRow},
               {{}, 0, CS::SelectRow}, {{1}, -1, CS::Unchanged}, {{}, -1, CS::Unchanged}};
  for (const auto& r : rules)
    EXPECT_EQ(OVCustomTableView::contextSelectionRule(r.selected, r.row), r.want);

  const struct {
    const char* label;
    QList<int> before;
    int row;
    QList<int> after;
    int posts;
  } clicks[] = {
      {"the only selected row: kept, posted again", {2}, 2, {2}, 1},
      {"inside a larger selection: kept, not posted", {1, 2}, 2, {1, 2}, 0},
      {"an unselected row: selected alone", {1, 2}, 0, {0}, 1},
      {"below the rows: unchanged", {1}, 5, {1}, 0},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.label);
    QStandardItemModel model;
    auto t = makeTable(model, 3);
    QMenu menu;
    menu.addAction(QStringLiteral("Remove"));
    t->setMenu(&menu);
    t->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int r : c.before) t->selectRow(r);
    // Made after the rows are selected, so the count covers the right click alone.
    SelectionPosts posts(t.get());
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, inRow(c.row));
    EXPECT_EQ(t->selectedRows(), c.after);
    EXPECT_EQ(posts.count, c.posts);
    // Checked after mouseClick() has returned, so the menu has to open without blocking in an
    // event loop of its own. It also opens for the click below the rows, because row 1 is still
    // selected then.
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
  }
}

TEST(TableRightClickTest, NoMenuWithASheetAndNonePoppedForAnEmptySelection) {
  QStandardItemModel model;
  auto t = makeTable(model, 3);
  QMenu menu;
  menu.addAction(QStringLiteral("Remove"));
  t->setMenu(&menu);
  t->selectRow(1);
  {
    // The sheet lives only in this block. While it is shown, asking for the menu gives null and
    // must not move the selection to row 0 either.
    QDialog sheet(t.get());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    EXPECT_EQ(t->menuForEvent(inRow(0)), nullptr);
    EXPECT_EQ(t->selectedRows(), QList<int>{1});
  }
  // Asking for the menu already applies the selection rule: row 0 replaces row 1 although no menu
  // is popped up.
  EXPECT_EQ(t->menuForEvent(inRow(0)), &menu);
  EXPECT_EQ(t->selectedRows(), QList<int>{0});

  t->clearSelection();
  // A click below the three rows selects nothing, so the selection is still empty and the menu
  // stays closed.
  QTest::mouseClick(t->viewport(), Qt::RightButton, {}, inRow(5));
  EXPECT_FALSE(menu.isVisible());
}

// Four rows whose first column is a check-box column.
struct CheckTable : TableWithReceivers<> {
  explicit CheckTable(QAbstractItemView::SelectionMode mode) : TableWithReceivers(4) {
    for (int r = 0; r < 4; ++r) {
      model.item(r, 0)->setCheckable(true);
      model.item(r, 0)->setCheckState(Qt::Unchecked);
    }
    // The view does not take ownership of a column delegate, so the table is made its parent and
    // deletes it.
    table->setItemDelegateForColumn(0, new TableViewCheckCellDelegate(table.get()));
    table->setSelectionMode(mode);
  }
  int checkState(int row) const { return model.item(row, 0)->data(Qt::CheckStateRole).toInt(); }
};

TEST(TableCheckBoxTest, ClickTogglesTheRowInTheSelection) {
  // The result is in ascending order: row 1 is inserted between 0 and 3, and toggling it when
  // present takes it out.
  EXPECT_EQ(OVCustomTableView::toggledRows({0, 3}, 1), (QList<int>{0, 1, 3}));
  EXPECT_EQ(OVCustomTableView::toggledRows({0, 1, 3}, 1), (QList<int>{0, 3}));

  for (bool takesValues : {false, true}) {
    SCOPED_TRACE(takesValues);
    CheckTable f(QAbstractItemView::ExtendedSelection);
    HoverRecorder& d = f.hover;
    // The passes differ in whether the delegate announces SetObjectValue. The recorder itself
    // never writes to the model, so a changed check state in the second pass comes from the table.
    d.ops = takesValues ? OVCustomTableViewDelegate::SetObjectValue : 0u;
    f.table->setDelegate(&d);
    f.table->selectRow(0);

    // x = 50 falls in the check-box column. The click adds row 2 to the selection, where an
    // ordinary click would replace row 0.
    QTest::mouseClick(f.table->viewport(), Qt::LeftButton, {}, inRow(2, 50));
    EXPECT_EQ(f.table->selectedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(f.checkState(2), takesValues ? Qt::Checked : Qt::Unchecked);
    if (takesValues)
      EXPECT_EQ(d.values, (std::vector<std::tuple<int, int, int>>{{Qt::Checked, 0, 2}}));
    else
      EXPECT_TRUE(d.values.empty());
    EXPECT_EQ(f.ext.clicked, std::vector<int>{2});

    // A second click on the same box undoes the first: row 2 leaves the selection and its box is
    // clear in both passes.
    QTest::mouseClick(f.table->viewport(), Qt::LeftButton, {}, inRow(2, 50));
    EXPECT_EQ(f.table->selectedRows(), QList<int>{0});
    EXPECT_EQ(f.checkState(2), Qt::Unchecked);

    // Outside the check column a click selects as usual.
    QTest::mouseClick(f.table->viewport(), Qt::LeftButton, {}, inRow(3, 150));
    EXPECT_EQ(f.table->selectedRows(), QList<int>{3});
  }

  // Single selection: no toggling; the click goes to the check box alone.
  CheckTable single(QAbstractItemView::SingleSelection);
  // Row 0 is selected beforehand to show that a click on the box in row 2 does not move the
  // selection.
  single.table->selectRow(0);
  QTest::mouseClick(single.table->viewport(), Qt::LeftButton, {}, inRow(2, 50));
  EXPECT_EQ(single.table->selectedRows(), QList<int>{0});
  EXPECT_EQ(single.checkState(2), Qt::Checked);
}

TEST(TableKeysTest, DeleteKeysReportTheSelectedRowsAndArrowsDoNothing) {
  TableWithReceivers f(4);
  OVCustomTableView* t = f.table.get();
  t->setSelectionMode(QAbstractItemView::MultiSelection);
  // Selected in descending order on purpose: the report must still list the rows as 1, 3.
  t->selectRow(3);
  t->selectRow(1);
  QTest::keyClick(t, Qt::Key_Backspace);
  QTest::keyClick(t, Qt::Key_Delete);
  EXPECT_EQ(f.ext.deleted, (std::vector<QList<int>>{{1, 3}, {1, 3}}));
  const QModelIndex current = t->currentIndex();
  // Neither navigation keys nor a letter, which an item view normally uses to search, may change
  // the selection or the current index.
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_A}) QTest::keyClick(t, key);
  EXPECT_EQ(t->selectedRows(), (QList<int>{1, 3}));
  EXPECT_EQ(t->currentIndex(), current);
  EXPECT_EQ(f.ext.deleted.size(), 2u);
}

TEST(TableClickTest, ClicksDoubleClicksAndWheelReachTheExternalDelegate) {
  // Twenty rows where six fit, so that the table has something to scroll.
  TableWithReceivers f(20);
  OVCustomTableView* t = f.table.get();
  QWidget* vp = t->viewport();

  QTest::mouseClick(vp, Qt::LeftButton, {}, inRow(1));
  EXPECT_EQ(f.ext.clicked, std::vector<int>{1});
  EXPECT_EQ(t->selectedRows(), QList<int>{1});

  f.ext.clicked.clear();
  // The event sequence of a real double click. Both halves report a click on row 2, while the
  // double click is reported once.
  QTest::mousePress(vp, Qt::LeftButton, {}, inRow(2));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, inRow(2));
  QTest::mouseDClick(vp, Qt::LeftButton, {}, inRow(2));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, inRow(2));
  EXPECT_EQ(f.ext.doubleClicked, std::vector<int>{2});
  EXPECT_EQ(f.ext.clicked, (std::vector<int>{2, 2}));

  // Wheel: reported before the table scrolls.
  const int before = t->verticalScrollBar()->value();
  // An angle delta of -120 is one wheel notch downwards.
  QWheelEvent wheel(QPointF(100, 50), vp->mapToGlobal(QPointF(100, 50)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(vp, &wheel);
  ASSERT_EQ(f.ext.scrollValueAtWheel.size(), 1u);
  EXPECT_EQ(f.ext.scrollValueAtWheel[0], before);
  EXPECT_GT(t->verticalScrollBar()->value(), before);
}

TEST(TableClickTest, DoubleClickBelowTheRowsReportsMinusOneOnly) {
  TableWithReceivers f(2);
  OVCustomTableView* t = f.table.get();
  // Row 4 of a two-row table is empty space at y = 90.
  QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, inRow(4));
  QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, inRow(4));
  EXPECT_EQ(f.ext.doubleClicked, std::vector<int>{-1});
  EXPECT_TRUE(f.ext.clicked.empty());
}

TEST(TableClickTest, FailureWhileHandlingAClickIsLogged) {
  TableWithReceivers f(3);
  OVCustomTableView* t = f.table.get();
  f.ext.throwOnClick = true;
  // The capture has to exist before the click to receive the message. The exception must not leave
  // mouseClick().
  ViewsLogCapture log;
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, inRow(2));
  EXPECT_TRUE(log.text().contains(QStringLiteral("OVCustomTableView mouseDown exception:boom")))
      << log.text().toStdString();
  // The row is selected even though the click handler threw.
  EXPECT_EQ(t->selectedRows(), QList<int>{2});
}

TEST(TableDragTest, RowAndSeveralRowPictures) {
  TableWithReceivers f(4);
  OVCustomTableView* t = f.table.get();
  QWidget rowView;
  rowView.resize(50, 10);
  // Without this the widget would not paint its palette colour, and the red probe below would
  // fail.
  rowView.setAutoFillBackground(true);
  QPalette pal = rowView.palette();
  pal.setColor(QPalette::Window, QColor(255, 0, 0));
  rowView.setPalette(pal);

  EXPECT_TRUE(t->imageForRow(1).isNull());  // no view yet
  f.ext.rowView = &rowView;
  const QImage one = t->imageForRow(1);
  ASSERT_FALSE(one.isNull());
  // The picture takes the table's width and row height, not the 50 x 10 of the view.
  EXPECT_EQ(one.deviceIndependentSize(), QSizeF(200, kRow));
  EXPECT_EQ(px(one, 0, 0), QColor(128, 128, 128));  // the grey frame
  EXPECT_EQ(px(one, 199, 19), QColor(128, 128, 128));
  EXPECT_EQ(px(one, 100, 10), QColor(255, 0, 0));  // the view, stretched to the row
  EXPECT_TRUE(t->imageForRow(4).isNull());         // past the end
  EXPECT_TRUE(t->imageForRow(-1).isNull());

  // One row: only with row views announced.
  EXPECT_TRUE(t->dragImageForRows({1}).isNull());
  f.ext.ops = CustomTableViewDelegate::ItemViewAtIndex;
  EXPECT_EQ(t->dragImageForRows({1}).deviceIndependentSize(), QSizeF(200, kRow));

  // Several rows: the delegate's picture at 0.8 with a badge reading 3.
  QImage blue(120, 60, QImage::Format_ARGB32);
  blue.fill(QColor(0, 0, 255));
  f.ext.rowsPicture = blue;
  // Having a picture ready is not enough: until the delegate announces the operation, the result
  // is null.
  EXPECT_TRUE(t->dragImageForRows({0, 1, 3}).isNull());
  f.ext.ops |= CustomTableViewDelegate::DragImageForRowsWithIndexes;
  const QImage three = t->dragImageForRows({0, 1, 3});
  ASSERT_EQ(three.size(), QSize(120, 60));
  const QColor faded = px(three, 5, 55);
  // An opacity of 0.8 gives an alpha of 0.8 * 255 = 204. The probe is near the bottom left, away
  // from the badge.
  EXPECT_NEAR(faded.alpha(), 204, 1);
  EXPECT_NEAR(faded.blue(), 255, 1);
  EXPECT_EQ(faded.red(), 0);
  // The small badge (25 x 25) sits in the top-right corner, red over the picture.
  const QColor badge = px(three, 120 - 25 + 6, 6);
  EXPECT_GT(badge.red(), 200);
  EXPECT_EQ(badge.alpha(), 255);
  EXPECT_EQ(px(three, 120 - 30, 6).red(), 0);
}

TEST(TableDragTest, DropHighlightGeometry) {
  // Here the sides move in by 3 and the top and bottom by 1, which leaves 200 - 6 = 194 by 20 - 2
  // = 18.
  EXPECT_EQ(OVCustomTableView::dropHighlightRect({0, 40, 200, 20}, {3, 2}), QRectF(3, 41, 194, 18));
  using P = OVCustomTableView::DropTarget;
  const QRect row(0, 40, 200, 20);  // margin 4
  // With on-row drops allowed, the row from 40 to 60 has a 4-point band at each end: 41 is in the
  // upper one, 58 in the lower one and 50 between them. Without them the row is split at its
  // middle, 50, so 48 is above and 52 below.
  EXPECT_EQ(OVCustomTableView::dropPositionInRow(41, row, true), P::AboveRow);
  EXPECT_EQ(OVCustomTableView::dropPositionInRow(50, row, true), P::OnRow);
  EXPECT_EQ(OVCustomTableView::dropPositionInRow(58, row, true), P::BelowRow);
  EXPECT_EQ(OVCustomTableView::dropPositionInRow(48, row, false), P::AboveRow);
  EXPECT_EQ(OVCustomTableView::dropPositionInRow(52, row, false), P::BelowRow);
}

TEST(TableDragTest, DropOnARowHighlightsItUntilTheDragLeaves) {
  QStandardItemModel model;
  auto t = makeTable(model, 4);
  t->setDragDropMode(QAbstractItemView::DragDrop);
  t->setAcceptDrops(true);
  // The drag events only point to this data, so it has to outlive them.
  std::unique_ptr<QMimeData> mime(model.mimeData({model.index(3, 0)}));
  const QPoint over = inRow(1, 100);
  QDragEnterEvent enter(over, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(t->viewport(), &enter);
  QDragMoveEvent move(over, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(t->viewport(), &move);
  // Stops here if the drop is refused, since there would be no highlight to look for.
  ASSERT_TRUE(move.isAccepted());
  const QImage img = shot(*t);
  // Inside the rounded rectangle (inset 3 by 1): tinted with the drop colour.
  const QColor inside = px(img, 150, kRow + 10);
  EXPECT_LT(inside.red(), 200);
  EXPECT_GT(inside.blue(), inside.red());
  EXPECT_EQ(px(img, 1, kRow + 10), QColor(255, 255, 255));  // the inset stays clear
  EXPECT_EQ(px(img, 150, 2 * kRow + 10), QColor(255, 255, 255));
  QDragLeaveEvent leave;
  QApplication::sendEvent(t->viewport(), &leave);
  EXPECT_EQ(px(shot(*t), 150, kRow + 10), QColor(255, 255, 255));
}

TEST(HighLightTableTest, WhiteHighlightOrNoneForSourceLists) {
  CustomHighLightTableView t;
  EXPECT_EQ(t.highlightColorForCell(), QColor(Qt::white));
  EXPECT_EQ(t.palette().color(QPalette::Highlight), QColor(Qt::white));
  t.setSelectionHighlightStyle(CustomHighLightTableView::SourceListHighlightStyle);
  // For source lists the cell colour is invalid, meaning none, while the palette needs a real
  // entry and gets a fully transparent one.
  EXPECT_FALSE(t.highlightColorForCell().isValid());
  EXPECT_EQ(t.palette().color(QPalette::Highlight).alpha(), 0);
}

}  // namespace
