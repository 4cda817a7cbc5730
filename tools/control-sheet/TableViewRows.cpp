// Rows of the custom table and its line styles, the count badge, and the
// progress and animation views.

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <memory>

#include "CTBadge.h"
#include "CircleAnimationView.h"
#include "CircleImageView.h"
#include "CustomHighLightTableView.h"
#include "CustomTableViewDelegate.h"
#include "ImageNamed.h"
#include "OVCustomTableItemBottomLineView.h"
#include "OVCustomTableLineView.h"
#include "OVCustomTableSingleLineView.h"
#include "OVCustomTableView.h"
#include "OVCustomTableViewDelegate.h"
#include "SheetRow.h"
#include "SimpleHUDView.h"
#include "ThinProgressView.h"

namespace {

// Room for 26 points of header and five rows of 22, which makes 136. The 22 has to match the
// section size set in `makeTable`, and the 5 the row count most callers pass.
const QSize kTableSize(300, 26 + 5 * 22);

// Titles, durations and the cloud column of a media list.
void fillModel(QStandardItemModel& model, int rows) {
  // Titles and durations are paired by index, and `r % 5` starts over after the fifth, so row 5
  // would be "Holiday.mp4" again. With no rows, just the headers are set.
  static const char* names[] = {"Holiday.mp4", "Interview.mov", "Concert.mkv", "Lecture.avi",
                                "Trailer.webm"};
  static const char* durations[] = {"00:03:12", "00:41:05", "01:12:40", "00:55:00", "00:02:30"};
  // Clearing also drops the columns and header texts, so it has to come before they are set.
  model.clear();
  model.setColumnCount(3);
  model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Duration"), QString()});
  // Tags the third column under the table's own role. A standard item model refuses header data
  // for a section that does not exist, so the column count is set first.
  model.setHeaderData(2, Qt::Horizontal, QStringLiteral("cloud"),
                      OVCustomTableView::ColumnIdentifierRole);
  for (int r = 0; r < rows; ++r)
    model.appendRow({new QStandardItem(QLatin1String(names[r % 5])),
                     new QStandardItem(QLatin1String(durations[r % 5])), new QStandardItem});
}

template <class Table>
std::unique_ptr<Table> makeTable(QStandardItemModel& model, int rows) {
  // The model is filled first, then attached, and the view settings follow. The table keeps a
  // plain pointer to the model, so callers declare the model before the table and the table is
  // destroyed first.
  fillModel(model, rows);
  auto t = std::make_unique<Table>();
  t->setModel(&model);
  t->setShowGrid(false);
  // The lower limit is dropped first, so that a minimum taken from the style cannot stand in the
  // way of rows 22 points high.
  t->verticalHeader()->setMinimumSectionSize(1);
  t->verticalHeader()->setDefaultSectionSize(22);
  // Column widths can be set once the model is attached and the sections exist. 150, 100 and 46
  // add up to 296, which fits the 300 point picture without a scroll bar.
  t->setColumnWidth(0, 150);
  t->setColumnWidth(1, 100);
  t->setColumnWidth(2, 46);
  t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // In this mode a second `selectRow` adds to the selection instead of replacing it, which the
  // picture with two selected rows depends on.
  t->setSelectionMode(QAbstractItemView::MultiSelection);
  // The header cells' own default is dark text on the dark fill.
  t->setHeaderTextColor(Qt::white);
  return t;
}

// Paints the row under the mouse in a light tint.
struct HoverTint : OVCustomTableViewDelegate {
  unsigned implementedOperations() const override { return MouseEnterAtRow | WillDisplayCell; }
  void tableViewWillDisplayCell(OVCustomTableView* table, QStyleOptionViewItem* cell, int,
                                int row) override {
    // The column argument is ignored, so cells of the hovered row get the tint whichever column
    // they are in. The row is compared while the cell is being prepared for drawing, so the tint
    // follows the table's current hover row.
    if (row == table->mouseOverRow()) cell->backgroundBrush = QColor(236, 244, 252);
  }
};

// Supplies the several-row drag picture: the dragged names on a light card.
struct DragPictures : CustomTableViewDelegate {
  unsigned implementedOperations() const override { return DragImageForRowsWithIndexes; }
  QImage tableViewDragImageForRowsWithIndexes(OVCustomTableView* table,
                                              const QList<int>& rows) override {
    const qreal dpr = qApp->devicePixelRatio();
    // 18 points for each name plus 8 for the margins: three rows give a card of 180 by 62. The
    // image is allocated in device pixels and then given the ratio, so the drawing below works in
    // points.
    QImage card(QSize(180, 18 * int(rows.size()) + 8) * dpr, QImage::Format_ARGB32_Premultiplied);
    card.setDevicePixelRatio(dpr);
    card.fill(QColor(250, 250, 252));
    QPainter p(&card);
    p.setPen(QColor(120, 120, 130));
    // The half-point offset puts a one-point line on pixel centres at scale 1. A width of 179 ends
    // the frame at 179.5, inside the 180 point card.
    p.drawRect(QRectF(0.5, 0.5, 179, card.deviceIndependentSize().height() - 1));
    p.setPen(QColor(40, 40, 48));
    // Line i starts at 4 + 18 * i, so the third of three names covers 40 to 58 and leaves 4 points
    // below it on the 62 point card. Names are read from column 0.
    for (int i = 0; i < rows.size(); ++i)
      p.drawText(QRectF(8, 4 + 18 * i, 164, 18), Qt::AlignVCenter,
                 table->model()->index(rows[i], 0).data().toString());
    return card;
  }
};

QImage onPage(const QImage& picture, const QSize& frame) {
  return sheetPaint(frame, [&](QPainter* p, const QRectF& f) {
    // Centres by size in points, not pixels, so the result is the same at any scale. A 180 by 62
    // picture in a 200 by 70 frame gets 10 points on either side and 4 above and below. A picture
    // larger than the frame gets a negative offset and stays centred.
    const QSizeF s = picture.deviceIndependentSize();
    p->drawImage(
        QPointF(f.x() + (f.width() - s.width()) / 2, f.y() + (f.height() - s.height()) / 2),
        picture);
  });
}

// Each block builds its own model and table, so selection, hover and play mark do not carry over
// from one picture to the next.
void addCustomTableRow(std::vector<SheetRow>& rows) {
  SheetRow row{QStringLiteral("Custom table"), {}};
  {
    QStandardItemModel model;
    auto t = makeTable<OVCustomTableView>(model, 5);
    // Row numbers here count from 0, while the captions count from 1: index 3 is the "row 4" of
    // the caption.
    t->selectRow(1);
    t->selectRow(3);
    t->setPlayIndex(3);
    row.cells.push_back(
        {QStringLiteral("selected rows, play mark on row 4"), sheetShot(t.get(), kTableSize)});
  }
  {
    QStandardItemModel model;
    auto t = makeTable<OVCustomTableView>(model, 5);
    t->setHeaderNeedDrawDivider(true);
    t->setHeaderTextColor(Qt::white);
    t->setPlayIndex(0);
    HoverTint hover;
    t->setDelegate(&hover);
    // The middle of the third row: two rows of 22 plus half a row give y 55. The viewport begins
    // below the header, so the header height is not added.
    const QPoint at(60, 2 * 22 + 11);
    // No button is held, so this is a plain hover and not the start of a drag.
    QMouseEvent move(QEvent::MouseMove, at, t->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // `sendEvent` delivers the move before it returns, so the table has handled it by the time the
    // picture is taken.
    QApplication::sendEvent(t->viewport(), &move);
    row.cells.push_back(
        {QStringLiteral("divider header, hover on row 3"), sheetShot(t.get(), kTableSize)});
    // `hover` was declared after the table and is destroyed before it, so the table has to let go
    // of the pointer first.
    t->setDelegate(nullptr);
  }
  {
    QStandardItemModel model;
    // With no rows the model still has its three headers, so the picture shows the header above
    // the empty area.
    auto t = makeTable<OVCustomTableView>(model, 0);
    t->setEmptyRowImage(platform::imageNamed(QStringLiteral("AudioCover")));
    row.cells.push_back(
        {QStringLiteral("empty, with its picture"), sheetShot(t.get(), kTableSize)});
  }
  rows.push_back(row);
}

void addLineStyleRow(std::vector<SheetRow>& rows) {
  SheetRow row{QStringLiteral("Table line styles"), {}};
  {
    QStandardItemModel model;
    auto t = makeTable<OVCustomTableLineView>(model, 5);
    t->setDrawLine(true);
    t->selectRow(0);
    row.cells.push_back({QStringLiteral("odd-row lines"), sheetShot(t.get(), kTableSize)});
  }
  {
    QStandardItemModel model;
    auto t = makeTable<OVCustomTableSingleLineView>(model, 5);
    t->selectRow(3);
    row.cells.push_back(
        {QStringLiteral("odd-row bands, row 4 selected"), sheetShot(t.get(), kTableSize)});
  }
  {
    QStandardItemModel model;
    auto t = makeTable<OVCustomTableItemBottomLineView>(model, 5);
    t->setAlternatingRowColors(true);
    row.cells.push_back(
        {QStringLiteral("bottom lines, alternating rows"), sheetShot(t.get(), kTableSize)});
  }
  {
    QStandardItemModel model;
    // This table is set up by hand, without `makeTable`. Its vertical header is hidden, while rows
    // keep the same height of 22.
    fillModel(model, 5);
    CustomHighLightTableView t;
    t.setModel(&model);
    t.setShowGrid(false);
    t.verticalHeader()->hide();
    t.verticalHeader()->setMinimumSectionSize(1);
    t.verticalHeader()->setDefaultSectionSize(22);
    QPalette pal = t.palette();
    // The base colour is turned to a light grey so that a white highlight stands out from the rows
    // around it.
    pal.setColor(QPalette::Base, QColor(232, 234, 238));
    t.setPalette(pal);
    t.selectRow(2);
    row.cells.push_back({QStringLiteral("white highlight"), sheetShot(&t, kTableSize)});
  }
  rows.push_back(row);
}

void addBadgeRow(std::vector<SheetRow>& rows) {
  SheetRow row{QStringLiteral("Count badges"), {}};
  const CTBadge badge;
  // One frame size serves all the badges, and `onPage` centres each in it, so badges of different
  // widths line up along the row.
  const QSize frame(92, 56);
  row.cells.push_back({QStringLiteral("small 3"), onPage(badge.smallBadgeForValue(3), frame)});
  row.cells.push_back({QStringLiteral("small 128"), onPage(badge.smallBadgeForValue(128), frame)});
  row.cells.push_back({QStringLiteral("large 42"), onPage(badge.largeBadgeForValue(42), frame)});
  row.cells.push_back(
      {QStringLiteral("large 123456"), onPage(badge.largeBadgeForValue(123456), frame)});
  row.cells.push_back({QStringLiteral("large \"Downloads\""),
                       onPage(badge.largeBadgeForString(QStringLiteral("Downloads")), frame)});
  const CTBadge blue = CTBadge::badgeWithColor(QColor(9, 141, 255), Qt::white);
  row.cells.push_back(
      {QStringLiteral("blue, size 30"), onPage(blue.badgeOfSizeForValue(30, 1234), frame)});
  {
    QStandardItemModel model;
    auto t = makeTable<OVCustomTableView>(model, 5);
    DragPictures pictures;
    t->setExtenalDelegate(&pictures);
    // Rows 0, 2 and 3 are not adjacent, so the card has to take its names from the list of rows
    // and not from a range.
    row.cells.push_back({QStringLiteral("three-row drag picture"),
                         onPage(t->dragImageForRows({0, 2, 3}), QSize(200, 70))});
    // `pictures` is destroyed before the table, so the pointer to it is cleared here.
    t->setExtenalDelegate(nullptr);
  }
  rows.push_back(row);
}

// A page with some content for the waiting mask to cover.
std::unique_ptr<QWidget> contentWithMask(int width, bool square, const QString& caption) {
  // The page owns the label and the mask as their parent. The mask is created second and so lies
  // above the label, and both are freed with the page the caller receives.
  auto page = std::make_unique<QWidget>();
  page->resize(width, 200);
  auto* text = new QLabel(QStringLiteral("Title\nArtist\nAlbum\nYear\nGenre\nComposer\nComment"),
                          page.get());
  text->setGeometry(10, 8, width - 20, 184);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* hud = new SimpleHUDView(page.get());
  hud->setGeometry(0, 0, width, 200);
  hud->setDrawRoundRect(square);
  hud->setTitle(caption);
  hud->startAnimation();
  return page;
}

void addProgressRows(std::vector<SheetRow>& rows) {
  {
    SheetRow row{QStringLiteral("Waiting mask"), {}};
    auto wide = contentWithMask(300, true, QStringLiteral("Searching…"));
    row.cells.push_back(
        {QStringLiteral("300 wide, rounded square"), sheetShot(wide.get(), QSize(300, 200))});
    // Both pages ask for the rounded square. As the caption says, none is drawn at 255, so the
    // width is what differs between the two pictures.
    auto narrow = contentWithMask(255, true, QStringLiteral("Loading artwork"));
    row.cells.push_back(
        {QStringLiteral("255 wide: no square"), sheetShot(narrow.get(), QSize(255, 200))});
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Thin progress"), {}};
    // Values and captions are matched by index, and the loop's limit of 4 is the length of both. A
    // new value needs a caption and a higher limit.
    const float values[] = {0.0f, 0.3f, 0.75f, 1.0f};
    const char* captions[] = {"0", "0.3", "0.75", "1.0 (kept at 0.99)"};
    for (int i = 0; i < 4; ++i) {
      ThinProgressView bar;
      bar.setProgress(values[i]);
      row.cells.push_back({QLatin1String(captions[i]), sheetShot(&bar, QSize(160, 4))});
    }
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Rotating views (circle view, image view)"), {}};
    // The named pictures are 16 points; shown at twice that here.
    const QImage circle = platform::imageNamed(QStringLiteral("rotation"), 2)
                              .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage refresh = platform::imageNamed(QStringLiteral("refresh"), 2)
                               .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Each view sits in a holder of its own: moving the view itself to
    // another parent would end its turn.
    for (int ms : {0, 750, 1500}) {
      QWidget holder;
      // The holder owns the view, and `sheetShot` moves just the holder to its page. The view
      // keeps its parent while it is turning.
      auto* view = new CircleAnimationView(&holder);
      view->setGeometry(24, 0, 32, 32);
      view->setCircleImage(circle);
      view->startAnimating();
      // An animation can be paused while it runs, so it is started first. Pausing before the time
      // is set keeps the angle fixed during the waits inside `sheetShot`.
      view->rotationAnimation()->pause();
      // Against the 3 seconds of the caption, 750 ms is a quarter of the run and 1500 ms is half.
      view->rotationAnimation()->setCurrentTime(ms);
      row.cells.push_back(
          {QStringLiteral("%1 ms of 3 s").arg(ms), sheetShot(&holder, QSize(80, 32))});
    }
    for (int ms : {250, 500}) {
      QWidget holder;
      auto* view = new CircleImageView(&holder);
      view->setGeometry(24, 0, 32, 32);
      view->setImage(refresh);
      view->startAnimating();
      view->rotationAnimation()->pause();
      // This view's run is 1 second by its caption, so 250 ms and 500 ms are again a quarter and a
      // half.
      view->rotationAnimation()->setCurrentTime(ms);
      row.cells.push_back(
          {QStringLiteral("%1 ms of 1 s").arg(ms), sheetShot(&holder, QSize(80, 32))});
    }
    rows.push_back(row);
  }
}

}  // namespace

// The order of the calls is the order of the rows on the sheet. Each helper leaves finished images
// behind, so its tables, models and delegates can go when it returns.
void addTableViewRows(std::vector<SheetRow>& rows) {
  addCustomTableRow(rows);
  addLineStyleRow(rows);
  addBadgeRow(rows);
  addProgressRows(rows);
}
