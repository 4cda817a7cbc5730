#pragma once
// The application's table: a table view (one model row per table row) with
//  - a skinned column header 26 points high (OVTableHeaderView), titles
//    translated through the bundle, the "cloud" column showing a picture;
//  - its own selection fill, a narrow mark on the row that is playing, an
//    optional picture in the middle of an empty table, and a framed drop
//    highlight;
//  - hover rows reported to its delegate (OVCustomTableViewDelegate);
//  - a second receiver (CustomTableViewDelegate) told of clicks, double
//    clicks, wheel turns and the delete keys, which may also supply the
//    pictures rows are dragged with;
//  - right-click selection with a context menu, and a check-box click rule
//    for tables that allow several selected rows.
//
// The table draws the backgrounds and the selection itself before the cells;
// its cells paint no selection or alternate-row colour of their own. The table
// runs top-down like any widget: rows grow downwards from the top.
//
// Column identifiers are the model's horizontal header data under
// ColumnIdentifierRole.

#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <optional>

#include "OVTableViewHeaderCell.h"

class CustomTableViewDelegate;
class OVCustomTableViewDelegate;
class OVTableHeaderView;

class OVCustomTableView : public QTableView {
  Q_OBJECT

 public:
  static constexpr int ColumnIdentifierRole = Qt::UserRole;
  static constexpr int kHeaderHeight = 26;
  static constexpr qreal kPlayMarkWidth = 10;
  static QString cloudColumnIdentifier() { return QStringLiteral("cloud"); }
  static QString cloudHeadImageSlice() { return QStringLiteral("slice-758_"); }
  static QString dropHighlightSlice() { return QStringLiteral("toolbox-160_"); }
  static QString dropHighlightAtlas() { return QStringLiteral("ToolboxSlice"); }
  // Posted (object: the table) whenever the selection changes, and again when
  // the one selected row is right-clicked, so observers refresh.
  static QString selectionDidChangeNotification() {
    return QStringLiteral("NSTableViewSelectionDidChangeNotification");
  }
  static QString mouseDownExceptionFormat() {
    return QStringLiteral("OVCustomTableView mouseDown exception:%1");
  }

  static QColor defaultHighLightCellColor() { return QColor(221, 238, 253); }
  static QColor defaultPlayItemColor() { return QColor(137, 209, 1); }
  // Both colours of alternating rows.
  static QList<QColor> alternatingRowBackgroundColors() {
    return {QColor(221, 221, 221), QColor(221, 221, 221)};
  }
  // The standard alternate selected control colour the drop highlight uses.
  static QColor dropHighlightColor() { return QColor(5, 99, 214); }
  // The gap the drop highlight keeps from the row's edges: the width on the
  // left and right, half the height at the top and bottom.
  static QSizeF intercellSpacing() { return QSizeF(3, 2); }

  explicit OVCustomTableView(QWidget* parent = nullptr);
  ~OVCustomTableView() override;

  void setModel(QAbstractItemModel* model) override;
  void setSelectionModel(QItemSelectionModel* selectionModel) override;

  OVCustomTableViewDelegate* delegate() const { return delegate_; }
  void setDelegate(OVCustomTableViewDelegate* delegate);
  CustomTableViewDelegate* extenalDelegate() const { return extenalDelegate_; }
  void setExtenalDelegate(CustomTableViewDelegate* delegate) { extenalDelegate_ = delegate; }

  // Invalid colours draw nothing.
  QColor highLightCellColor() const { return highLightCellColor_; }
  void setHighLightCellColor(const QColor& color);
  QColor playItemColor() const { return playItemColor_; }
  void setPlayItemColor(const QColor& color);
  int playIndex() const { return playIndex_; }
  void setPlayIndex(int row);
  QImage emptyRowImage() const { return emptyRowImage_; }
  void setEmptyRowImage(const QImage& image);

  // The row under the mouse (-1: none) while the table follows the mouse.
  int mouseOverRow() const { return mouseOverRow_; }
  bool mouseOverView() const { return mouseOverView_; }
  // Whether the table follows the mouse: only while its delegate takes hover
  // reports and the table is enabled.
  bool hasTrackingArea() const { return tracking_; }

  // The context menu (the table does not own it).
  QMenu* menu() const { return menu_; }
  void setMenu(QMenu* menu) { menu_ = menu; }

  // Header styling, applied to every column's header cell.
  OVTableHeaderView* headerView() const;
  void setHeaderNeedDrawDivider(bool draw);
  void setHeaderNeedDrawTopLine(bool draw);
  void setHeaderTextAlignment(Qt::Alignment alignment);
  void setHeaderTextColor(const QColor& color);
  void setHeaderBackgroundGradient(const std::optional<OVTableViewHeaderCell::Gradient>& gradient);
  // Only the column with that identifier; nothing when there is none.
  void setHeaderTextMarginLeft(unsigned margin, const QString& identifier);
  void setHeaderViewHeight(float height);
  // The column whose identifier is `identifier`, or -1.
  int columnWithIdentifier(const QString& identifier) const;

  int numberOfRows() const;
  // Selected rows, ascending.
  QList<int> selectedRows() const;
  // A row across the table's width, in viewport coordinates.
  QRect rectOfRow(int row) const;

  // The picture of one row for a drag: the row's view from the external
  // delegate, at the row's size, framed in grey 2 points wide. Null without a
  // view or for a row outside the table.
  QImage imageForRow(int row) const;
  // The picture a drag of these rows shows: one row, imageForRow() when the
  // external delegate supplies row views; several rows, the delegate's
  // picture at 0.8 opacity with a small count badge in its top-right corner.
  // Null means the standard picture.
  QImage dragImageForRows(const QList<int>& rows) const;

  // What a right click (or the context menu) does to the selection.
  enum class ContextSelection {
    Repost,     // the one selected row: selection kept, change posted again
    Keep,       // inside a larger selection: kept
    SelectRow,  // elsewhere: that row alone becomes the selection
    Unchanged,  // below the last row
  };
  static ContextSelection contextSelectionRule(const QList<int>& selectedRows, int row);
  // The selection after a check-box click on `row`: the row added, or
  // removed when it was there; ascending.
  static QList<int> toggledRows(const QList<int>& selectedRows, int row);
  // Applies the right-click rule for the row at `pos` (viewport
  // coordinates) and answers the menu; none while a sheet is attached to
  // the window.
  QMenu* menuForEvent(const QPoint& pos);

  // Geometry, in the table's top-down coordinates.
  static QRectF playMarkRect(const QRectF& rowRect);
  static QRectF emptyImageRect(const QRectF& frame, const QSizeF& imageSize);
  static QRectF dropHighlightRect(const QRectF& rowRect, const QSizeF& spacing);
  // Where a drop lands.
  enum class DropTarget { AboveRow, OnRow, BelowRow, OnTable };
  // Where a drop at `y` lands on a row: above, on, or below it.
  static DropTarget dropPositionInRow(int y, const QRect& rowRect, bool dropEnabled);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // The passes of a paint, in order: the background (alternating rows, the
  // empty picture), the selection with the play mark, then per visible row
  // willDrawRow(), the cells and grid, per visible row didDrawRow(), the
  // drop highlight.
  virtual void drawBackgroundInClipRect(QPainter& painter, const QRect& clip);
  virtual void highlightSelectionInClipRect(QPainter& painter, const QRect& clip);
  virtual void willDrawRow(QPainter& painter, int row, const QRect& rowRect);
  virtual void didDrawRow(QPainter& painter, int row, const QRect& rowRect);
  // Asks for a row to be drawn again (hover changes).
  virtual void markRowForRedraw(int row);

  bool isRowSelected(int row) const;
  // Whether any cell of the row shows a value (text, picture or check state).
  bool rowHasObjectValue(int row) const;

 private:
  class CellPainter;
  class Header;

  void updateTrackingArea();
  void mouseMoved(QMouseEvent* event);
  void mouseExited(QEvent* event);
  void rightMouseDown(QMouseEvent* event);
  void applyContextSelection(int row);
  void selectRows(const QList<int>& rows);
  bool windowHasSheet() const;
  void postSelectionDidChange();
  void connectSelectionModel();
  void setUpHeaderCells();
  bool sendToCell(QMouseEvent* event);
  // The cell whose check box a click at `pos` hits, while several rows may
  // be selected; otherwise an invalid index.
  QModelIndex checkBoxAt(const QPointF& pos) const;
  // Remembers the check-box cell under a click and, when the delegate takes
  // cell values, hands the click to the cell.
  void beginCheckBoxClick(const QModelIndex& index, QMouseEvent* event);
  void drawDropHighlight(QPainter& painter);
  QList<int> visibleRows(const QRect& clip) const;

  OVCustomTableViewDelegate* delegate_ = nullptr;
  CustomTableViewDelegate* extenalDelegate_ = nullptr;
  QColor highLightCellColor_ = defaultHighLightCellColor();
  QColor playItemColor_ = defaultPlayItemColor();
  int playIndex_ = -1;
  QImage emptyRowImage_;
  bool tracking_ = false;
  bool mouseOverView_ = false;
  // The row under the mouse at the last movement (-1: none).
  int mouseOverRow_ = -1;
  QPointer<QMenu> menu_;
  QMetaObject::Connection selectionConnection_;
  QMetaObject::Connection headerConnection_;
  QList<QMetaObject::Connection> modelConnections_;

  // The click being handled: the row it reports, and the check-box cell it
  // went to (if any).
  int clickRow_ = -1;
  QPersistentModelIndex cellClickIndex_;
  bool cellClickToCell_ = false;
  QVariant cellClickValueBefore_;
  QPoint pressPos_;

  // The drop target shown while something is dragged over the table.
  bool dropActive_ = false;
  DropTarget dropPosition_ = DropTarget::OnTable;
  int dropRow_ = -1;
};
