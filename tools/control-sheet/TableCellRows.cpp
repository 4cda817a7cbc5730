// Rows of the table cells: the column header in its modes, the check box
// cells, the line and token cells and the skinned token field.

#include "SheetRow.h"

#include "MGTableViewCheckCell.h"
#include "MGTokenField.h"
#include "OVTableViewHeaderCell.h"
#include "OVTableViewLineCell.h"
#include "OVTableViewTokenCell.h"
#include "TableViewCheckCell.h"

#include <QPainter>

// Paints three rows of pictures and appends them to `rows` in display order. The header, check,
// line and token cells are no widgets, so each is drawn through `sheetPaint`, which runs its
// callback before returning; that is why the callbacks may hold references to local cells. The
// token field is a widget and goes through `sheetShot` instead.
void addTableCellRows(std::vector<SheetRow>& rows) {
  {
    SheetRow row{QStringLiteral("Table header cell"), {}};
    const QSize size(140, 24);
    // A header cell draws in the header's own coordinates, where sections start at y 0.
    auto at = [](QPainter* p, const QRectF& f) {
      // The frame from `sheetPaint` starts at (8, 8), so the painter is moved there and a 140 by
      // 24 rectangle at (0, 0) is handed back. Each call moves the painter again, so a callback
      // that draws twice keeps the result in `r`.
      p->translate(f.topLeft());
      return QRectF(QPointF(0, 0), f.size());
    };
    auto header = [](bool divider, const QColor& background) {
      OVTableViewHeaderCell cell = OVTableViewHeaderCell::textCell(QStringLiteral("File name"));
      cell.setDrawDivider(divider);
      cell.setBackgroundColor(background);
      // The divider flag also picks the title colour: white with dividers, dark grey without.
      cell.setHeadTextColor(divider ? QColor(Qt::white) : QColor(59, 59, 59));
      cell.setHeadTextMarginLeft(8);
      return cell;
    };
    const OVTableViewHeaderCell dividerCell = header(true, QColor());
    row.cells.push_back({QStringLiteral("divider"), sheetPaint(size, [&](QPainter* p, const QRectF& f) {
                           dividerCell.drawWithFrame(p, at(p, f));
                         })});
    row.cells.push_back({QStringLiteral("pressed"), sheetPaint(size, [&](QPainter* p, const QRectF& f) {
                           dividerCell.highlight(true, p, at(p, f));
                         })});
    const OVTableViewHeaderCell plain = header(false, QColor());
    row.cells.push_back({QStringLiteral("lines, ascending"), sheetPaint(size, [&](QPainter* p, const QRectF& f) {
                           const QRectF r = at(p, f);
                           plain.drawWithFrame(p, r);
                           plain.drawSortIndicator(p, r, true, 0);
                         })});
    row.cells.push_back({QStringLiteral("fill, descending"), sheetPaint(size, [&](QPainter* p, const QRectF& f) {
                           const OVTableViewHeaderCell filled = header(false, QColor(236, 236, 240));
                           const QRectF r = at(p, f);
                           filled.drawWithFrame(p, r);
                           filled.drawSortIndicator(p, r, false, 0);
                         })});
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Table check cells"), {}};
    MGTableViewCheckCell mg;
    TableViewCheckCell twin;
    // The entries point at two shared cells, so a setting left by one entry would show in the
    // next. The loop therefore sets both state and enabled for each entry. State -1 is the mixed
    // look.
    const struct {
      const char* caption;
      MGTableViewCheckCell* cell;
      int state;
      bool enabled;
    } looks[] = {
        {"off", &mg, 0, true},      {"on", &mg, 1, true},      {"mixed", &mg, -1, true},
        {"disabled", &mg, 1, false}, {"twin off", &twin, 0, true}, {"twin on", &twin, 1, true},
    };
    for (const auto& l : looks) {
      l.cell->setState(l.state);
      l.cell->setEnabled(l.enabled);
      row.cells.push_back({QLatin1String(l.caption), sheetPaint(QSize(28, 22), [&](QPainter* p, const QRectF& f) {
                             l.cell->drawWithFrame(p, f);
                           })});
    }
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Line and token cells"), {}};
    OVTableViewLineCell line;
    line.setBackgroundColor(QColor(9, 141, 255, 60));
    row.cells.push_back({QStringLiteral("line"), sheetPaint(QSize(120, 12), [&](QPainter* p, const QRectF& f) {
                           line.drawWithFrame(p, f.adjusted(0, 1, 0, -1));
                         })});
    for (const char* text : {"HD", "1920 x 1080 HEVC"}) {
      OVTableViewTokenCell token;
      token.setTextColor(Qt::white);
      token.setStringValue(QLatin1String(text));
      row.cells.push_back({QStringLiteral("token"), sheetPaint(QSize(140, 22), [&](QPainter* p, const QRectF& f) {
                             token.drawWithFrame(p, f);
                           })});
    }
    MGTokenField field;
    field.setTokens({QStringLiteral("Alice"), QStringLiteral("Bob")});
    field.setText(QStringLiteral("Car"));
    // `sheetShot` puts the field on a temporary page and takes it off again before that page is
    // destroyed, so a field on the stack is not deleted by a parent.
    row.cells.push_back({QStringLiteral("token field"), sheetShot(&field, QSize(220, 24))});
    rows.push_back(row);
  }
}
