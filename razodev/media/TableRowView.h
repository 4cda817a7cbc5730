#pragma once
// The row view of a view-based table (NSTableViewExt): one widget per shown
// row, holding the row's cell view and painting the row's background, its
// selection and its separator under the cell.
//
// The row tells its direct subviews the background style they sit on: every
// subview with an invokable `setBackgroundStyle(int)` receives
// interiorBackgroundStyle() when it is added to the row and whenever the
// row's selection changes. A cell reads the selection itself from its row
// (qobject_cast<TableRowView*>(parentWidget())->isSelected()).

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

class TableRowView : public QWidget {
  Q_OBJECT

 public:
  // The background a cell sits on.
  enum BackgroundStyle { BackgroundStyleLight = 0, BackgroundStyleDark = 1 };
  // How the table shows its selection: not at all, or as a fill.
  enum SelectionHighlightStyle {
    SelectionHighlightStyleNone = -1,
    SelectionHighlightStyleRegular = 0,
    SelectionHighlightStyleSourceList = 1,
  };

  // The selection fill of a plain row (the platform's selected-control colour).
  static QColor standardSelectionColor() { return QColor(5, 99, 214); }

  explicit TableRowView(QWidget* parent = nullptr);
  ~TableRowView() override;

  // The table row this view shows (-1 while it is not in use).
  int row() const { return row_; }
  void setRow(int row) { row_ = row; }

  // Selecting redraws the row and tells the subviews their background style.
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

  // Given by the table.
  int selectionHighlightStyle() const { return selectionHighlightStyle_; }
  void setSelectionHighlightStyle(int style);
  // The standard background: the table's background colour; an invalid
  // colour leaves the row clear.
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color);

  // The background style of the row's contents: dark on a highlighted
  // selection, light otherwise.
  virtual int interiorBackgroundStyle() const;

  // The row's own rectangle (0, 0, width, height).
  QRectF bounds() const { return QRectF(rect()); }

  // The three passes of a paint, in this order; the selection pass only
  // runs for a selected row. `dirty` is the area being painted.
  virtual void drawBackgroundInRect(QPainter& painter, const QRectF& dirty);
  virtual void drawSelectionInRect(QPainter& painter, const QRectF& dirty);
  virtual void drawSeparatorInRect(QPainter& painter, const QRectF& dirty);

  // Sets the hover state from where the pointer is now; the table calls it
  // when the row has moved under a still pointer. Plain rows do not hover.
  virtual void updateTrackingAreas() {}

  // Sends interiorBackgroundStyle() to every direct subview that takes it.
  void updateSubviewsBackgroundStyle();

  // Calls `method(bool)` or `method(int)` (whichever `child` declares
  // invokable, as its exact signature) with `value`; false when it has none.
  static bool sendToSubview(QObject* child, const char* method, bool value);
  static bool sendToSubview(QObject* child, const char* method, int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  int row_ = -1;
  bool selected_ = false;
  int selectionHighlightStyle_ = SelectionHighlightStyleRegular;
  QColor backgroundColor_;
};
