#pragma once
// The application's own tool bar: a plain view that lays out its items in a
// row or a column, draws each item itself (image, label, skin slices, a red
// dot on a new or hot item), keeps one selected item, marks the item under
// the mouse, can show the hovered item's label in the tip bubble, and on a
// click asks its delegate before it selects the item and sends the item's
// action to its target.
//
// Geometry is worked out in the bar's drawing coordinates: y grows upwards
// from the bar's bottom edge. A row starts at the left edge, `itemMoveUpPix`
// above the bottom; a column stacks its items downwards from the top edge.
// The rectangles of the last drawing pass are kept for hit testing and for
// getItemFrame(); before the first pass there are none.

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

#include "OVToolBarDelegate.h"
#include "OVToolBarItem.h"

class QPainter;

class OVToolBar : public QWidget {
  Q_OBJECT

 public:
  using ItemPtr = std::shared_ptr<OVToolBarItem>;

  // Label drawing attributes of an item.
  struct LabelAttributes {
    QFont font;
    QColor color;
    Qt::Alignment alignment = Qt::AlignHCenter;
    bool truncatesTail = false;  // only while the bar forces an item size
  };

  // Where one item's parts are drawn (bar coordinates).
  struct ItemPaint {
    std::optional<QRectF> imageRect;     // where the current image is drawn
    std::optional<QRectF> sliceRect;     // where the state slice is drawn (style 4 without image)
    std::optional<QRectF> dotImageRect;  // the drawn picture the red dot sits on
    enum LabelKind { NoLabel, AtPoint, InBox } labelKind = NoLabel;
    QPointF labelPoint;  // bottom-left of the label's line (AtPoint)
    QRectF labelBox;     // the label is drawn from the box's top (InBox)
    bool setsIcoFrame = false;
  };

  // --- pure layout --------------------------------------------------------

  // An item's size for its style. `label` and `image` are the label's and
  // the plain image's sizes; `stateImageMissing` says whether the image of
  // the selection state (selected image when selected, else the plain one)
  // is missing; `row` whether items run left to right.
  static QSizeF itemSizeFor(int imagePosition, const QSizeF& label, const QSizeF& image,
                            bool stateImageMissing, qreal margin, const QSizeF& barSize, bool row);

  // The rectangles of a drawing pass for items of `sizes` (a hidden item
  // takes a zero-size rectangle at the current point). `itemSize` non-zero
  // replaces every visible item's size.
  static QVector<QRectF> layoutRects(const QVector<QSizeF>& sizes, const QVector<bool>& visible,
                                     const QSizeF& itemSize, bool row, qreal barHeight,
                                     int itemSpace, int itemMoveUpPix);

  // Where an item of `style` in `rect` draws its parts. `image` is the
  // current image's size (none: no image), `plainImage` the plain image's
  // size, `label` the label's size, `baseY` where the vertical centring of
  // styles 0, 2 and 4 is measured from.
  static ItemPaint itemPaintFor(int style, const QRectF& rect, const std::optional<QSizeF>& image,
                                const QSizeF& plainImage, const QSizeF& label, bool hasLabel,
                                qreal margin, qreal baseY);

  // The red dot of a new or hot item in `rect`; it sits at the drawn picture
  // when there is one.
  static QRectF newOrHotDotRect(const QRectF& rect, const std::optional<QRectF>& imageRect);

  // The selected item's band: in a column the bar's full width, in a row the
  // item's own width.
  static QRectF selectedBandRect(const QRectF& rect, qreal barWidth, bool row);

  // Whether a mouse location lies in a rectangle of upward coordinates (the
  // left and top edges belong to it, the right and bottom edges do not).
  static bool mouseInRect(const QPointF& point, const QRectF& rect);

  // --- the bar --------------------------------------------------------------

  explicit OVToolBar(QWidget* parent = nullptr);
  ~OVToolBar() override;

  // Appends an item (null is ignored).
  void addItem(ItemPtr item);
  QList<ItemPtr> allBarItem() const { return items_; }
  // Forgets the selection, the items and the rectangles and shows up to 100
  // items again; does not redraw.
  void removeAllBarItem();
  void setShowCount(int count) { showItemCount_ = count; }
  int showItemCount() const { return showItemCount_; }

  OVToolBarItem* toolBarItemWithIdentifier(const QString& identifier) const;
  OVToolBarItem* toolBarItemWithTag(int tag) const;
  // The first item flagged selected.
  OVToolBarItem* selectedItem() const;
  // Select without asking the delegate or sending the action; nothing on a
  // bar of type 1.
  void selectItemWithItemIdentifier(const QString& identifier);
  void selectItemWithTag(int tag);

  // The item's rectangle from the last drawing pass; zero when none.
  QRectF getItemFrame(const OVToolBarItem* item) const;
  // The rectangle of the item at `index` with all items packed from the
  // origin (visibility and itemSize not considered); zero past the end.
  QRectF itemFrameAtIndex(int index) const;
  // The rectangles of the last drawing pass, in item order.
  QVector<QRectF> toolBarFrame() const { return toolBarFrame_; }

  // Recomputes the content extent and schedules a redraw.
  void layoutToolBar();
  void resetUnselect();
  void resetUnMouseOver();

  LabelAttributes labelAttributesForItem(const OVToolBarItem* item) const;
  QSizeF labelSizeForItem(const OVToolBarItem* item) const;
  // Height of `text` wrapped at `width` in `font` (0 when nothing can be laid out).
  static qreal heightForStringDrawing(const QString& text, const QFont& font, qreal width);
  QSizeF itemSizeForToolBarItem(const OVToolBarItem* item) const;
  // Draws one item into `rect` (bar coordinates).
  void drawItem(QPainter* painter, OVToolBarItem* item, const QRectF& rect);

  // Properties.
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& c) { backgroundColor_ = c; }
  QColor selectedColor() const { return selectedColor_; }
  void setSelectedColor(const QColor& c) { selectedColor_ = c; }
  bool isShowTip() const { return isShowTip_; }
  void setIsShowTip(bool show) { isShowTip_ = show; }
  bool isDisableMouseMove() const { return isDisableMouseMove_; }
  void setIsDisableMouseMove(bool disable) { isDisableMouseMove_ = disable; }
  QSizeF itemSize() const { return itemSize_; }
  void setItemSize(const QSizeF& size) { itemSize_ = size; }
  int itemSpace() const { return itemSpace_; }
  void setItemSpace(int space) { itemSpace_ = space; }
  int itemSizeMode() const { return itemSizeMode_; }
  void setItemSizeMode(int mode) { itemSizeMode_ = mode; }
  bool shouldDrawSeparate() const { return drawSeparateLine_; }
  void setDrawSeparateLine(bool draw) { drawSeparateLine_ = draw; }
  QLinearGradient backgroundGradient() const { return backgroundGradient_; }
  void setBackgroundGradient(const QLinearGradient& g) { backgroundGradient_ = g; }
  OVToolBarDelegate* delegate() const { return delegate_; }
  void setDelegate(OVToolBarDelegate* delegate) { delegate_ = delegate; }
  // 1: items run left to right; other values: top to bottom.
  int directionMode() const { return directionMode_; }
  void setDirectionMode(int mode) { directionMode_ = mode; }
  // 1: selecting by identifier or tag does nothing.
  int barType() const { return barType_; }
  void setBarType(int type) { barType_ = type; }
  int maxWitdh() const { return maxWitdh_; }
  void setMaxWitdh(int w) { maxWitdh_ = w; }
  int maxHeight() const { return maxHeight_; }
  void setMaxHeight(int h) { maxHeight_ = h; }
  int itemMoveUpPix() const { return itemMoveUpPix_; }
  void setItemMoveUpPix(int pix) { itemMoveUpPix_ = pix; }

  // Mouse state: the last hit-tested location (bar coordinates), the index
  // the last press hit and the index marked as under the mouse.
  QPointF mouseDownPoint() const { return mouseDownPoint_; }
  int mouseDownIndex() const { return mouseDownIndex_; }
  int hoverIndex() const { return hoverIndex_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool isRow() const { return directionMode_ == 1; }
  void clampShowCount();
  // The selection moves from the selected item to `item`.
  void makeSelected(OVToolBarItem* item);
  // Bar coordinates to widget coordinates and back.
  QRectF toWidget(const QRectF& r) const;
  QPointF fromWidget(const QPointF& p) const;
  int getIndexForEvent(const QPointF& widgetPos);
  void drawLabelAtPoint(QPainter* painter, const OVToolBarItem* item, const QPointF& point,
                        const QSizeF& size);
  void drawLabelInBox(QPainter* painter, const OVToolBarItem* item, const QRectF& box);
  void showTipForItem(int index);

  QList<ItemPtr> items_;
  QVector<QRectF> toolBarFrame_;
  int itemSizeMode_ = 0;
  bool drawSeparateLine_ = true;
  OVToolBarItem* selectedItem_ = nullptr;
  QLinearGradient backgroundGradient_;
  OVToolBarDelegate* delegate_ = nullptr;
  int showItemCount_ = 100;
  int directionMode_ = 0;
  int barType_ = 0;
  QColor backgroundColor_;
  QColor selectedColor_;
  QPointF mouseDownPoint_;
  int mouseDownIndex_ = 0;
  int hoverIndex_;
  bool isShowTip_ = false;
  QSizeF itemSize_{0, 0};
  int maxWitdh_ = 0;
  int maxHeight_ = 0;
  int itemSpace_ = 2;
  int itemMoveUpPix_ = 0;
  bool isDisableMouseMove_ = false;
};
