#pragma once
// A view-based table with click reporting: one column of cell views, one
// row view (TableRowView) per shown row, in a scroll area.
//
// The table asks its delegate (TableViewDelegate) for the number of rows
// and for the cell view of each row as the row comes into sight; cells that
// scroll out of sight or are replaced by reloadData() go to a reuse pool by
// their identifier (the widget's objectName) and come back through
// makeViewWithIdentifier(). At most one row is selected.
//
// A left press selects the row under it (when the delegate allows; a press
// below the last row clears the selection); when the button goes up the
// click is reported to the extended delegate with the row under the press
// (nothing when the press was not on a row). Up and down arrows move the
// selection.
//
// Coordinates: "table coordinates" run top-down from the top of the first
// row, without the scroll offset; the bounds are the viewport's width and
// the rows' height, at least the viewport's height (the table always fills
// its clip view, as the empty area below the rows is part of it).

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QAbstractScrollArea>
#include <map>
#include <memory>

class ExtendedTableViewDelegate;
class QMouseEvent;
class QPainter;
class TableRowView;
class TableViewDelegate;

class NSTableViewExt : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr qreal kDefaultRowHeight = 17;

  explicit NSTableViewExt(QWidget* parent = nullptr);
  ~NSTableViewExt() override;

  // Not owned; a delegate detaches itself before it goes away.
  TableViewDelegate* delegate() const { return delegate_; }
  void setDelegate(TableViewDelegate* delegate);
  ExtendedTableViewDelegate* extendedDelegate() const { return extendedDelegate_; }
  void setExtendedDelegate(ExtendedTableViewDelegate* delegate) { extendedDelegate_ = delegate; }

  // The identifier of the table's one column, handed to the delegate.
  QString columnIdentifier() const { return columnIdentifier_; }
  void setColumnIdentifier(const QString& identifier) { columnIdentifier_ = identifier; }

  // Asks the delegate for the rows again and shows them with fresh cells.
  // A selection beyond the new last row is cleared (and reported).
  void reloadData();
  int numberOfRows() const { return rowCount_; }

  // The height of every row; a negative value is taken as 0 (a table with
  // rows 0 high shows no row).
  qreal rowHeight() const { return rowHeight_; }
  void setRowHeight(qreal height);

  // Fills the table's bounds behind the rows, and is every plain row's
  // standard background. Invalid: nothing is filled.
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color);

  // TableRowView::SelectionHighlightStyle; given to every row view.
  int selectionHighlightStyle() const { return selectionHighlightStyle_; }
  void setSelectionHighlightStyle(int style);

  // --- Geometry (table coordinates) ---
  QRectF bounds() const;
  // (0, row * height, width, height); empty for a row outside the table.
  QRectF rectOfRow(int row) const;
  // The row containing the point; -1 outside the rows.
  int rowAtPoint(const QPointF& point) const;
  // The part of the bounds the viewport shows.
  QRectF visibleRect() const;
  // The clip view's origin: where the viewport's top-left corner lies in
  // table coordinates. Scrolling to a point clamps it to the scroll range.
  QPointF clipOrigin() const;
  void scrollToPoint(const QPointF& origin);
  // Scrolls as little as needed for the row to be seen whole.
  void scrollRowToVisible(int row);
  QPoint viewportPointFromTable(const QPointF& point) const;
  QPointF tablePointFromViewport(const QPointF& point) const;

  // --- Selection ---
  // -1 when no row is selected.
  int selectedRow() const { return selectedRow_; }
  bool isRowSelected(int row) const { return row >= 0 && row == selectedRow_; }
  // Selects the row alone; a row outside the table changes nothing.
  void selectRow(int row);
  void deselectRow(int row);
  void deselectAll();

  // --- Views ---
  // The row view / cell view of a row while the row is shown; with
  // `makeIfNecessary` a row out of sight is made too (until the next
  // layout). Null for a row outside the table.
  TableRowView* rowViewAtRow(int row, bool makeIfNecessary = false);
  QWidget* viewAtColumn(int column, int row, bool makeIfNecessary = false);
  // A cell view with that identifier from the reuse pool, or null.
  QWidget* makeViewWithIdentifier(const QString& identifier);

  // The paint passes of the area behind the rows, in table coordinates.
  virtual void drawBackgroundInClipRect(QPainter& painter, const QRectF& clip);
  // The plain table draws no grid.
  virtual void drawGridInClipRect(QPainter& painter, const QRectF& clip);

 signals:
  // After any change of the selected row (as the delegate hears it).
  void selectionDidChange();

 protected:
  // A row view of the table's own kind, for rows the delegate does not
  // supply; the table keeps and reuses them.
  virtual TableRowView* newRowView();

  // The platform's mouse-down: selects the row under the press (or clears
  // the selection below the rows).
  virtual void mouseDown(QMouseEvent* event);
  // Reports the row under the event's location (viewport coordinates, with
  // the scroll offset the table had at the press) to the extended delegate.
  virtual void onMouseClicked(QMouseEvent* event);
  // The base behaviour only.
  virtual void rightMouseDown(QMouseEvent* event);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct ShownRow {
    QPointer<TableRowView> rowView;
    QPointer<QWidget> cell;
    bool ownRowView = false;  // made by newRowView(): goes back to the pool
  };

  void setSelection(int row);
  void updateScrollRange();
  // Makes the rows in sight, returns the rest to the pools and places them.
  void layoutRows();
  ShownRow makeRow(int row);
  void recycleRow(ShownRow& shown);
  void recycleCell(QWidget* cell);
  void trimPools();
  void placeRow(int row, const ShownRow& shown);
  void moveSelection(int step);

  TableViewDelegate* delegate_ = nullptr;
  ExtendedTableViewDelegate* extendedDelegate_ = nullptr;
  QString columnIdentifier_;
  int rowCount_ = 0;
  qreal rowHeight_ = kDefaultRowHeight;
  QColor backgroundColor_;
  int selectionHighlightStyle_ = 0;
  int selectedRow_ = -1;

  std::map<int, ShownRow> shown_;
  // Idle views, hidden inside poolHolder_.
  QWidget* poolHolder_ = nullptr;
  QMultiHash<QString, QPointer<QWidget>> cellPool_;
  QList<QPointer<TableRowView>> rowViewPool_;
  bool layingOut_ = false;
  bool layoutAgain_ = false;

  // The press of the click being made, and the clip origin at that moment.
  std::unique_ptr<QMouseEvent> press_;
  QPointF clickOrigin_;
  // Counts reloads, so that a layout knows when its rows went stale.
  quint64 generation_ = 0;
};
