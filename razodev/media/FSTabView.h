#pragma once
// A light-weight tab strip drawn by itself: its items share its width in
// equal slots, their labels are drawn centred in them, a click on a tab
// asks the delegate and selects it, and an animated underline (the
// FSTabIndicator) follows the selected tab along the bottom edge.
//
// Coordinates: the strip keeps its slots (the items' tabRect) in its
// drawing coordinates, x to the right from the left edge and y upwards
// from the BOTTOM edge, and converts at the paint and mouse boundary
// (FSColorView::flipRect). itemAtPoint() takes such a point. A slot spans
// the strip's whole height, so the two directions only differ in which
// horizontal edge belongs to it.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QVector>
#include <QWidget>
#include <memory>

#include "FSTabIndicator.h"
#include "FSTabViewDelegate.h"
#include "FSTabViewItem.h"

class VerticalCenteredTextFieldCell;

class FSTabView : public QWidget {
  Q_OBJECT

 public:
  using ItemPtr = std::shared_ptr<FSTabViewItem>;

  // The slots of `count` items in a strip of `size`: item i gets
  // x = i * W / n, y = 0, width W / n, height H. None for no items.
  static QVector<QRectF> slotRects(int count, const QSizeF& size);
  // Whether a mouse location lies in a slot (drawing coordinates): the left
  // and top edges belong to the slot, the right and bottom edges do not, so
  // every pixel of the strip falls in exactly one slot of a full row.
  static bool slotContains(const QRectF& slot, const QPointF& point);

  explicit FSTabView(QWidget* parent = nullptr);
  ~FSTabView() override;

  // Appends an item (null is ignored) and lays out the slots again.
  void addTabViewItem(ItemPtr item);
  // Inserts an item before the item at `index` and lays out the slots
  // again; nothing when `index` is not below the item count (or for null).
  void insertTabViewItem(ItemPtr item, quint32 index);
  // Removes the item when it is in the list. The other slots stay as they
  // are until the next add, insert or size change. Removing the selected
  // item leaves the strip without a selection.
  void removeTabViewItem(const FSTabViewItem* item);
  quint32 itemCount() const { return quint32(items_.size()); }
  QList<ItemPtr> items() const { return items_; }

  // Selects, without animation, the first item whose identifier is `tag`;
  // false (and the selection unchanged) when no item has it.
  bool selectItemWithTag(qint32 tag);
  // Tells the delegate it will select `item`, moves the indicator under the
  // item (animated or not), makes it the selected item, tells the delegate
  // it did and redraws. Selecting the selected item again repeats the
  // delegate calls. Null does nothing; an item that is not in the list is a
  // programming error: it is logged and nothing happens.
  void selectItem(FSTabViewItem* item, bool animation);
  // The selected tab; null until the first selection.
  FSTabViewItem* selectedItem() const { return selectedItem_; }
  // The first item whose slot contains `point` (drawing coordinates).
  FSTabViewItem* itemAtPoint(const QPointF& point) const;

  FSTabIndicator* tabIndicator() const { return tabIndicator_; }
  // Installs `indicator` (the strip takes it; the one before is destroyed)
  // along the bottom edge: the strip's width, max(2, indicatorHeight())
  // high, keeping its width and bottom place as the strip is resized; then
  // moves it to index 0, animated. Null only removes the old one.
  void setTabIndicator(FSTabIndicator* indicator);
  // Stored only: used by the next setTabIndicator().
  float indicatorHeight() const { return indicatorHeight_; }
  void setIndicatorHeight(float height) { indicatorHeight_ = height; }

  // The colours are stored; none of the setters redraws.
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color) { backgroundColor_ = color; }
  // Label colour of the tabs that are not selected, and of the selected one.
  QColor titleColor() const { return titleColor_; }
  void setTitleColor(const QColor& color) { titleColor_ = color; }
  QColor titleAlternateColor() const { return titleAlternateColor_; }
  void setTitleAlternateColor(const QColor& color) { titleAlternateColor_ = color; }

  // Not owned; a delegate detaches itself before it goes away.
  FSTabViewDelegate* delegate() const { return delegate_; }
  void setDelegate(FSTabViewDelegate* delegate) { delegate_ = delegate; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // A left click selects the tab under it, animated, unless it is the
  // selected one, it falls between tabs or the delegate says no.
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Gives every item its slot and redraws (nothing with no items).
  void catcheTabFrame();
  int indexOfItem(const FSTabViewItem* item) const;

  QColor backgroundColor_;
  QColor titleColor_;
  QColor titleAlternateColor_;
  QList<ItemPtr> items_;
  std::unique_ptr<VerticalCenteredTextFieldCell> textCell_;
  FSTabViewItem* selectedItem_ = nullptr;
  QPointer<FSTabIndicator> tabIndicator_;
  float indicatorHeight_ = 0;
  FSTabViewDelegate* delegate_ = nullptr;
  // The size the indicator was last placed for.
  QSize indicatorLaidOutFor_;
};
