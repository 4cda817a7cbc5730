/*
 * Lays out, paints and selects the tabs of a strip that draws itself. catcheTabFrame() stores a
 * slot in each item; painting and hit testing both read these stored slots, so what is drawn and
 * what is clicked agree. A click goes from mousePressEvent() through itemAtPoint() and the
 * delegate's consent to selectItem(), which moves the indicator and records the selection.
 * Selecting from code enters at selectItem() or selectItemWithTag() and does not ask for that
 * consent.
 */
#include "FSTabView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "IM_Logger.h"
#include "VerticalCenteredTextFieldCell.h"

// A width of 300 and 4 items give slots at 0, 75, 150 and 225, each 75 wide. With no items the
// division is never reached.
QVector<QRectF> FSTabView::slotRects(int count, const QSizeF& size) {
  QVector<QRectF> rects;
  if (count <= 0) return rects;
  const qreal w = size.width(), h = size.height();
  rects.reserve(count);
  for (int i = 0; i < count; ++i) rects.append(QRectF(i * w / count, 0, w / count, h));
  return rects;
}

// With y upwards, top() of the slot is its lower edge, 0. A click on the uppermost pixel row of a
// strip 30 high comes in as y 30 and belongs to the slot, while y 0 lies just below the last row.
bool FSTabView::slotContains(const QRectF& slot, const QPointF& point) {
  return point.x() >= slot.left() && point.x() < slot.right() && point.y() > slot.top() &&
         point.y() <= slot.bottom();
}

FSTabView::FSTabView(QWidget* parent)
    : QWidget(parent), textCell_(std::make_unique<VerticalCenteredTextFieldCell>()) {
  // Every label is centred both ways in its slot.
  textCell_->setAlignment(Qt::AlignHCenter);
}

FSTabView::~FSTabView() = default;

void FSTabView::addTabViewItem(ItemPtr item) {
  if (!item) return;
  items_.append(std::move(item));
  catcheTabFrame();
}

void FSTabView::insertTabViewItem(ItemPtr item, quint32 index) {
  // An index equal to the count is refused, so an item gets to the end of the list, or into an
  // empty one, through addTabViewItem() only.
  if (!item || index >= itemCount()) return;
  items_.insert(int(index), std::move(item));
  catcheTabFrame();
}

void FSTabView::removeTabViewItem(const FSTabViewItem* item) {
  const int index = indexOfItem(item);
  if (index < 0) return;
  // The selection is a reference into the list: it must not outlive the item.
  if (selectedItem_ == item) selectedItem_ = nullptr;
  items_.removeAt(index);
}

int FSTabView::indexOfItem(const FSTabViewItem* item) const {
  if (!item) return -1;
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return i;
  return -1;
}

bool FSTabView::selectItemWithTag(qint32 tag) {
  for (const ItemPtr& item : items_) {
    if (item->identifier() == tag) {
      selectItem(item.get(), false);
      // Leaves the loop at once, because the delegate may have changed the list during
      // selectItem().
      return true;
    }
  }
  return false;
}

void FSTabView::selectItem(FSTabViewItem* item, bool animation) {
  if (!item) return;
  if (indexOfItem(item) < 0) {
    IM_Logger::share().error("%s: the tab to select is not one of the strip's tabs", __func__);
    return;
  }
  // Hold the item and watch the strip: the delegate may change either.
  const ItemPtr held = items_[indexOfItem(item)];
  const QPointer<FSTabView> alive(this);
  if (delegate_) delegate_->tabviewWillSelectItem(this, item);
  if (!alive) return;
  // Looked up again, because the delegate may have inserted or removed tabs: an item that was at 1
  // may now be at 2, or gone.
  const int index = indexOfItem(item);
  if (index < 0) {
    IM_Logger::share().error("%s: the tab to select was removed before it was selected", __func__);
    return;
  }
  if (tabIndicator_) tabIndicator_->moveToIndex(quint32(index), animation);
  selectedItem_ = item;
  if (delegate_) delegate_->tabviewDidSelectItem(this, item);
  if (!alive) return;
  update();
}

FSTabViewItem* FSTabView::itemAtPoint(const QPointF& point) const {
  for (const ItemPtr& item : items_)
    if (slotContains(item->tabRect(), point)) return item.get();
  return nullptr;
}

void FSTabView::setTabIndicator(FSTabIndicator* indicator) {
  FSTabIndicator* old = tabIndicator_;
  tabIndicator_ = indicator;
  if (old && old != indicator) delete old;
  if (!indicator) return;
  const qreal h = std::max<qreal>(2.0, indicatorHeight_);
  const QRectF frame(0, 0, width(), h);
  indicator->setParent(this);
  indicator->setGeometry(FSColorView::pixelRect(FSColorView::flipRect(frame, height())));
  // The strip size this geometry holds for; resizeEvent() works out its shift from it.
  indicatorLaidOutFor_ = size();
  indicator->show();
  indicator->moveToIndex(0, true);
}

void FSTabView::catcheTabFrame() {
  if (items_.isEmpty()) return;
  const QVector<QRectF> rects = slotRects(items_.size(), QSizeF(width(), height()));
  for (int i = 0; i < items_.size(); ++i) items_[i]->setTabRect(rects[i]);
  update();
}

void FSTabView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  catcheTabFrame();
  // The indicator follows the strip's width and stays on its bottom edge.
  if (tabIndicator_ && indicatorLaidOutFor_.isValid()) {
    // A strip going from 300x40 to 360x50 moves an indicator at y 38 down to 48 and widens it from
    // 300 to 360. The indicator's own resizeEvent() then places the bar.
    const QSize delta = size() - indicatorLaidOutFor_;
    const QRect g = tabIndicator_->geometry();
    tabIndicator_->setGeometry(g.x(), g.y() + delta.height(), g.width() + delta.width(),
                               g.height());
  }
  indicatorLaidOutFor_ = size();
}

void FSTabView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  const QPointF qt = event->position();
  FSTabViewItem* hit = itemAtPoint(QPointF(qt.x(), height() - qt.y()));
  if (!hit || hit == selectedItem_) return;
  if (delegate_ && !delegate_->tabviewShouldSelectItem(this, hit)) return;
  selectItem(hit, true);
}

void FSTabView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  if (backgroundColor_.isValid()) painter.fillRect(rect(), backgroundColor_);
  for (const ItemPtr& item : items_) {
    // One cell draws all the tabs, so colour and text are set anew for each of them.
    textCell_->setTextColor(item.get() == selectedItem_ ? titleAlternateColor_ : titleColor_);
    textCell_->setStringValue(item->lable());
    textCell_->drawWithFrame(&painter, FSColorView::flipRect(item->tabRect(), height()));
  }
}
