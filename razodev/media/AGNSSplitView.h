#pragma once
// A split view: subviews side by side (vertical) or stacked (horizontal),
// with a divider between each two that the user drags, double-clicks to
// collapse a subview, and that the owner moves with
// setPositionOfDividerAtIndex(). A delegate (SplitViewDelegate) limits the
// dividers, decides what may collapse and lays the subviews out when the
// split view's size changes.
//
// The divider is drawn by the view itself: by default a one-point line
// along one edge of the divider rectangle in the divider colour, over the
// platform's handle; or the whole divider rectangle for the thin style; or
// by a drawing function supplied by the owner. Its thickness can be
// overridden.
//
// Frames: every subview has a frame in the split view's own top-down
// coordinates, kept in fractions of a point; the widget itself gets the
// whole-pixel rectangle of it. A collapsed subview is hidden and keeps its
// frame.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

class QPainter;
class SplitViewDelegate;

class AGNSSplitView : public QWidget {
  Q_OBJECT

 public:
  enum DividerStyle { DividerStyleThick = 1, DividerStyleThin = 2, DividerStylePaneSplitter = 3 };
  // Which edge of the divider rectangle gets the line.
  enum DividerLineEdge { MinXEdge = 0, MinYEdge = 1, MaxXEdge = 2, MaxYEdge = 3 };
  using DividerDrawingHandler =
      std::function<void(AGNSSplitView* splitView, QPainter& painter, const QRectF& rect)>;

  // The platform's divider: its thickness per style and its colour.
  static qreal platformDividerThickness(int style);
  static QColor platformDividerColor() { return QColor(204, 204, 204); }
  static QColor platformHandleColor() { return QColor(128, 128, 128); }
  // Calibrated white 0.6.
  static QColor defaultDividerColor() { return QColor::fromRgbF(0.6, 0.6, 0.6, 1.0); }

  explicit AGNSSplitView(QWidget* parent = nullptr);
  ~AGNSSplitView() override;

  // --- The split view ---
  // Vertical: subviews side by side, dividers upright (the default: stacked).
  bool isVertical() const { return vertical_; }
  void setVertical(bool vertical);
  int dividerStyle() const { return dividerStyle_; }
  void setDividerStyle(int style);
  // Not owned; a delegate detaches itself before it goes away.
  SplitViewDelegate* delegate() const { return delegate_; }
  void setDelegate(SplitViewDelegate* delegate) { delegate_ = delegate; }

  // Adds a subview at the end (or at `index`), takes it as a child and lays
  // the subviews out again (adjustSubviews()). A subview that is destroyed
  // or given another parent leaves the split view.
  void addSubview(QWidget* view);
  void insertSubview(QWidget* view, int index);
  QList<QWidget*> subviews() const;
  int subviewCount() const { return int(subviews_.size()); }
  int indexOfSubview(const QWidget* view) const;
  // The first subview whose objectName is `identifier`.
  QWidget* subviewWithIdentifier(const QString& identifier) const;

  QRectF frameOfSubview(int index) const;
  // Sets the frame and places the widget on it (whole pixels).
  void setFrameOfSubview(int index, const QRectF& frame);
  bool isSubviewCollapsed(const QWidget* view) const;
  bool isSubviewCollapsedAt(int index) const;

  // Size and position along the axis, and the extent across it.
  qreal sizeAlongAxis(const QRectF& rect) const;
  qreal positionAlongAxis(const QRectF& rect) const;
  qreal extentAcrossAxis() const;
  qreal extentAlongAxis() const;

  // Whether divider `index` takes no room now: the delegate hides it and a
  // subview next to it is collapsed.
  bool isDividerHidden(int index) const;
  // Where divider `index` lies (empty for a hidden divider or no such index).
  QRectF dividerRect(int index) const;
  // Its position: the near edge of its rectangle along the axis.
  qreal positionOfDividerAtIndex(int index) const;

  // The platform's layout: the subviews that are not collapsed share the
  // room left by the dividers in proportion to their sizes (equally when
  // they all have none); each takes the whole extent across the axis.
  void adjustSubviews();
  // Moves divider `index` to `position`, as a drag would: limited by the
  // delegate; past a limit a collapsible subview collapses when the
  // position lies in the half of the subview's least size nearest the
  // edge, else the divider stops at the limit. A position within the
  // limits brings back a collapsed neighbour.
  void setPositionOfDividerAtIndex(qreal position, int index);
  // The limits a drag of divider `index` has now (the delegate's say included).
  qreal minPossiblePositionOfDividerAtIndex(int index) const;
  qreal maxPossiblePositionOfDividerAtIndex(int index) const;

  // --- Divider drawing ---
  // Draws one divider: nothing when drawsDivider() is off; with a drawing
  // handler only the handler; for the thin style the whole rectangle in
  // dividerColor(); else the platform's handle (when wanted) and then the
  // edge line of dividerLineEdge() in dividerColor().
  virtual void drawDividerInRect(QPainter& painter, const QRectF& rect);

  bool drawsDivider() const { return drawsDivider_; }
  void setDrawsDivider(bool draws);
  // Invalid: the platform's colour. Setting it does not redraw.
  QColor dividerColor() const;
  void setDividerColor(const QColor& color) { dividerColor_ = color; }
  int dividerLineEdge() const { return dividerLineEdge_; }
  void setDividerLineEdge(int edge);
  bool drawsDividerHandle() const { return drawsDividerHandle_; }
  void setDrawsDividerHandle(bool draws);
  // The overriding thickness while one is set, else the platform's for the style.
  qreal dividerThickness() const;
  // Overrides the thickness from now on and lays the subviews out again.
  void setDividerThickness(qreal thickness);
  bool overridesThickness() const { return overridingThickness_; }
  DividerDrawingHandler dividerDrawingHandler() const { return dividerDrawingHandler_; }
  void setDividerDrawingHandler(DividerDrawingHandler handler);

  // The rectangle of the line a divider of `rect` gets for `edge` (the
  // whole rectangle for an edge outside 0..3).
  static QRectF dividerLineRect(const QRectF& rect, int edge);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Subview {
    QPointer<QWidget> view;
    QRectF frame;
    bool collapsed = false;
  };

  // The platform's divider drawing: the rectangle in `color`, and the
  // handle for the thick styles.
  void drawPlatformDivider(QPainter& painter, const QRectF& rect, const QColor& color);
  // Places subviews one after the other from their sizes along the axis,
  // skipping collapsed ones, and the widgets on their frames.
  void placeSubviews();
  void applyFrame(int index);
  void setCollapsed(int index, bool collapsed);
  // The divider whose grabbing area holds the point; -1 for none.
  int dividerAtPoint(const QPointF& point) const;
  void didResizeSubviews();
  void updateCursor(const QPointF& point);

  bool vertical_ = false;
  int dividerStyle_ = DividerStyleThick;
  SplitViewDelegate* delegate_ = nullptr;
  QList<Subview> subviews_;

  bool drawsDivider_ = true;
  bool overridingThickness_ = false;
  qreal dividerThickness_ = 1.0;
  QColor dividerColor_ = defaultDividerColor();
  int dividerLineEdge_ = MaxYEdge;
  bool drawsDividerHandle_ = true;
  DividerDrawingHandler dividerDrawingHandler_;

  // The divider being dragged, and where the press fell inside it.
  int dragDivider_ = -1;
  qreal dragOffset_ = 0;
};
