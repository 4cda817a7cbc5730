#include "OVToolBar.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "ShowTipMessage.h"
#include "SkinTypes.h"
#include "SliceAssistant.h"
#include "ThemeManager.h"
#include "UIManager.h"

namespace {

QSizeF imageSize(const QImage& image) {
  return image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
}

// Slices of the item backgrounds are drawn upright.
constexpr bool kSliceUpright = true;

}  // namespace

// --- pure layout ------------------------------------------------------------

QSizeF OVToolBar::itemSizeFor(int imagePosition, const QSizeF& label, const QSizeF& image,
                              bool stateImageMissing, qreal m, const QSizeF& barSize, bool row) {
  const qreal barHeight = barSize.height();
  switch (imagePosition) {
    case 0:  // label only
      return QSizeF(label.width() + 2 * m, barHeight);
    case 1:  // image only
      if (stateImageMissing) return QSizeF(25, 25);
      return QSizeF(image.width() + 2 * m, barHeight);
    case 2:  // image left of the label
      return QSizeF(2 * m + label.width() + 2 * m + image.width(), barHeight);
    case 3:  // image above the label
      return QSizeF(row ? image.width() : barSize.width() - 4,
                    2 * m + label.height() + 2 * m + image.height());
    case 4:  // background with label
      return QSizeF(stateImageMissing ? label.width() + 2 * m : image.width() + 2 * m, barHeight);
    case 5:  // image above the label, on a slice
      return QSizeF(std::max(label.width(), image.width()) + 2 * m, barHeight);
    default:
      return QSizeF(0, 0);
  }
}

QVector<QRectF> OVToolBar::layoutRects(const QVector<QSizeF>& sizes, const QVector<bool>& visible,
                                       const QSizeF& itemSize, bool row, qreal barHeight,
                                       int itemSpace, int itemMoveUpPix) {
  QVector<QRectF> rects;
  rects.reserve(sizes.size());
  qreal x = 0;
  qreal y = row ? itemMoveUpPix : barHeight;
  for (int i = 0; i < sizes.size(); ++i) {
    if (i < visible.size() && !visible[i]) {
      rects.append(QRectF(x, y, 0, 0));
      continue;
    }
    const QSizeF size = itemSize.isNull() ? sizes[i] : itemSize;
    if (!row) y -= size.height();
    rects.append(QRectF(QPointF(x, y), size));
    if (row) x += size.width() + itemSpace;
  }
  return rects;
}

OVToolBar::ItemPaint OVToolBar::itemPaintFor(int style, const QRectF& r,
                                             const std::optional<QSizeF>& image,
                                             const QSizeF& plain, const QSizeF& label,
                                             bool hasLabel, qreal m, qreal baseY) {
  ItemPaint p;
  const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
  switch (style) {
    case 0: {
      if (!hasLabel) break;
      qreal lx = x + m;
      if (label.width() + 2 * m < w) lx += (w - (label.width() + 2 * m)) / 2;
      p.labelKind = ItemPaint::AtPoint;
      p.labelPoint = QPointF(lx, baseY + (h - label.height()) / 2);
      break;
    }
    case 1:
      if (image) {
        p.imageRect = image->height() >= h
                          ? QRectF(x + m, y, w, h)
                          : QRectF(QPointF(x + m, y + (h - image->height()) / 2), *image);
        p.dotImageRect = p.imageRect;
      }
      break;
    case 2:
      if (image) {
        p.imageRect = QRectF(QPointF(x + m, baseY + (h - image->height()) / 2), *image);
        p.dotImageRect = p.imageRect;
      }
      if (hasLabel) {
        p.labelKind = ItemPaint::AtPoint;
        p.labelPoint = QPointF(x + m + plain.width() + m, baseY + (h - label.height()) / 2);
      }
      break;
    case 3: {
      const qreal imageHeight = image ? image->height() : 0;
      if (image) {
        p.imageRect =
            QRectF(QPointF(x + (w - image->width()) / 2, y + h - m - image->height()), *image);
        p.dotImageRect = p.imageRect;
      }
      if (hasLabel) {
        p.labelKind = ItemPaint::InBox;
        p.labelBox = QRectF(x + 2, y, w - 4, h - imageHeight - m);
      }
      break;
    }
    case 4: {
      QRectF background = r;
      if (image) {
        background = image->height() >= h
                         ? QRectF(x, baseY, w, h)
                         : QRectF(QPointF(x, baseY + (h - image->height()) / 2), *image);
        p.imageRect = background;
      } else {
        p.sliceRect = r;
      }
      p.dotImageRect = background;
      if (hasLabel) {
        p.labelKind = ItemPaint::InBox;
        p.labelBox = QRectF(x + m, background.y() + (background.height() - label.height()) / 2,
                            w - 2 * m, label.height());
      }
      break;
    }
    case 5: {
      qreal g = 0;
      if (image) {
        p.setsIcoFrame = true;
        g = ((h - image->height()) - 5 - label.height()) / 2;
        p.imageRect =
            QRectF(QPointF(x + (w - plain.width()) / 2, y + label.height() + g + 5), plain);
      }
      if (hasLabel) {
        p.labelKind = ItemPaint::InBox;
        p.labelBox = QRectF(x + 2, y + g, w - 4, label.height());
      }
      break;
    }
    default:
      break;
  }
  return p;
}

QRectF OVToolBar::newOrHotDotRect(const QRectF& r, const std::optional<QRectF>& imageRect) {
  const qreal radius = std::min<qreal>(r.width() / 10, 5);
  const qreal y = r.y() + r.height() - 4 * radius;
  qreal x;
  if (!imageRect)
    x = r.x() + r.width() - 3 * radius + 2;
  else if ((r.width() - imageRect->width()) / 2 <= radius)
    x = r.x() + r.width() - radius - 2;
  else
    x = imageRect->x() + imageRect->width() - radius - 2;
  return QRectF(x, y, 2 * radius, 2 * radius);
}

QRectF OVToolBar::selectedBandRect(const QRectF& r, qreal barWidth, bool row) {
  return QRectF(r.x(), r.y(), row ? r.width() : barWidth, r.height());
}

bool OVToolBar::mouseInRect(const QPointF& p, const QRectF& r) {
  return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() > r.y() &&
         p.y() <= r.y() + r.height();
}

// --- the bar ------------------------------------------------------------------

OVToolBar::OVToolBar(QWidget* parent) : QWidget(parent), hoverIndex_(NSNotFound) {
  backgroundGradient_.setColorAt(0, QColor::fromRgbF(0.33f, 0.33f, 0.33f));
  backgroundGradient_.setColorAt(1, QColor::fromRgbF(0.4f, 0.4f, 0.4f));
  // Movement over the bar is followed without a button held.
  setMouseTracking(true);
}

OVToolBar::~OVToolBar() = default;

void OVToolBar::addItem(ItemPtr item) {
  if (item) items_.append(std::move(item));
}

void OVToolBar::removeAllBarItem() {
  selectedItem_ = nullptr;
  items_.clear();
  toolBarFrame_.clear();
  showItemCount_ = 100;
  // Indexes of the old items mean nothing for the new ones.
  hoverIndex_ = NSNotFound;
  mouseDownIndex_ = NSNotFound;
}

OVToolBarItem* OVToolBar::toolBarItemWithIdentifier(const QString& identifier) const {
  for (const ItemPtr& item : items_)
    if (item->itemIdentifier() == identifier) return item.get();
  return nullptr;
}

OVToolBarItem* OVToolBar::toolBarItemWithTag(int tag) const {
  for (const ItemPtr& item : items_)
    if (item->tag() == tag) return item.get();
  return nullptr;
}

OVToolBarItem* OVToolBar::selectedItem() const {
  for (const ItemPtr& item : items_)
    if (item->isSelected()) return item.get();
  return nullptr;
}

void OVToolBar::selectItemWithItemIdentifier(const QString& identifier) {
  if (barType_ == 1) return;
  if (const OVToolBarItem* current = selectedItem();
      current && current->itemIdentifier() == identifier)
    return;
  OVToolBarItem* found = toolBarItemWithIdentifier(identifier);
  if (!found) return;
  if (found->isEnabled())
    makeSelected(found);
  else
    layoutToolBar();
}

void OVToolBar::selectItemWithTag(int tag) {
  if (barType_ == 1) return;
  OVToolBarItem* found = toolBarItemWithTag(tag);
  if (found && found->isEnabled()) makeSelected(found);
}

void OVToolBar::makeSelected(OVToolBarItem* item) {
  if (selectedItem_) selectedItem_->setSelected(false);
  item->setSelected(true);
  selectedItem_ = item;
  layoutToolBar();
}

QRectF OVToolBar::getItemFrame(const OVToolBarItem* item) const {
  for (int i = 0; i < items_.size(); ++i) {
    if (items_[i].get() != item) continue;
    return i < toolBarFrame_.size() ? toolBarFrame_[i] : QRectF();
  }
  return QRectF();
}

QRectF OVToolBar::itemFrameAtIndex(int index) const {
  if (index < 0 || index >= items_.size()) return QRectF();
  qreal offset = 0;
  for (int i = 0; i < index; ++i) {
    const QSizeF s = itemSizeForToolBarItem(items_[i].get());
    offset += isRow() ? s.width() : s.height();
  }
  const QSizeF size = itemSizeForToolBarItem(items_[index].get());
  return isRow() ? QRectF(QPointF(offset, 0), size) : QRectF(QPointF(0, -offset), size);
}

void OVToolBar::clampShowCount() {
  showItemCount_ = std::clamp(showItemCount_, 0, int(items_.size()));
}

void OVToolBar::layoutToolBar() {
  clampShowCount();
  qreal extent = 0;
  for (int i = 0; i < showItemCount_; ++i) {
    const OVToolBarItem* item = items_[i].get();
    if (!item->isVisabled()) continue;
    const QSizeF s = itemSize_.isNull() ? itemSizeForToolBarItem(item) : itemSize_;
    extent += isRow() ? s.width() + itemSpace_ : s.height();
  }
  if (isRow()) {
    maxWitdh_ = int(std::ceil(extent));
    maxHeight_ = height();
  } else {
    maxWitdh_ = width();
    maxHeight_ = int(std::ceil(extent));
  }
  update();
}

void OVToolBar::resetUnselect() {
  if (!selectedItem_) return;
  selectedItem_->setSelected(false);
  selectedItem_ = nullptr;
  update();
}

void OVToolBar::resetUnMouseOver() {
  if (hoverIndex_ < 0 || hoverIndex_ >= items_.size()) return;
  items_[hoverIndex_]->setMouseOver(false);
  hoverIndex_ = NSNotFound;
  update();
}

OVToolBar::LabelAttributes OVToolBar::labelAttributesForItem(const OVToolBarItem* item) const {
  LabelAttributes a;
  if (!item) return a;
  a.font = item->isSelected() ? item->selectedFont() : item->labelFont();
  a.color = item->isSelected() ? item->selectedLabelColor() : item->labelColor();
  a.alignment = Qt::AlignHCenter;
  a.truncatesTail = !itemSize_.isNull();
  return a;
}

QSizeF OVToolBar::labelSizeForItem(const OVToolBarItem* item) const {
  if (!item || item->label().isEmpty()) return QSizeF(0, 0);
  if (isRow()) {
    const QFontMetricsF fm(labelAttributesForItem(item).font);
    return QSizeF(fm.horizontalAdvance(item->label()), fm.height());
  }
  const qreal w = width() - 4;
  return QSizeF(w, heightForStringDrawing(item->label(), item->labelFont(), w));
}

qreal OVToolBar::heightForStringDrawing(const QString& text, const QFont& font, qreal width) {
  if (text.isEmpty() || !(width > 0)) return 0;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

QSizeF OVToolBar::itemSizeForToolBarItem(const OVToolBarItem* item) const {
  if (!item) return QSizeF(0, 0);
  const QImage stateImage = item->isSelected() ? item->selectedImage() : item->image();
  return itemSizeFor(item->imagePosition(), labelSizeForItem(item), imageSize(item->image()),
                     stateImage.isNull(), item->imageHorMargin(), QSizeF(size()), isRow());
}

QRectF OVToolBar::toWidget(const QRectF& r) const {
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

QPointF OVToolBar::fromWidget(const QPointF& p) const { return QPointF(p.x(), height() - p.y()); }

void OVToolBar::drawLabelAtPoint(QPainter* painter, const OVToolBarItem* item, const QPointF& point,
                                 const QSizeF& size) {
  const LabelAttributes a = labelAttributesForItem(item);
  painter->save();
  painter->setFont(a.font);
  painter->setPen(a.color);
  // The point is the bottom-left corner of the label's line.
  const QRectF line(point.x(), height() - point.y() - size.height(),
                    std::max<qreal>(size.width(), 1), size.height());
  painter->drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                    item->label());
  painter->restore();
}

void OVToolBar::drawLabelInBox(QPainter* painter, const OVToolBarItem* item, const QRectF& box) {
  if (!(box.width() > 0) || !(box.height() > 0)) return;
  const LabelAttributes a = labelAttributesForItem(item);
  const QRectF q = toWidget(box);
  painter->save();
  painter->setFont(a.font);
  painter->setPen(a.color);
  if (a.truncatesTail) {
    const QString text = QFontMetricsF(a.font).elidedText(item->label(), Qt::ElideRight, q.width());
    painter->drawText(q, int(a.alignment) | Qt::AlignTop | Qt::TextSingleLine, text);
  } else {
    painter->drawText(q, int(a.alignment) | Qt::AlignTop | Qt::TextWordWrap, item->label());
  }
  painter->restore();
}

void OVToolBar::drawItem(QPainter* painter, OVToolBarItem* item, const QRectF& rect) {
  if (!painter || !item) return;
  const QImage current = item->currentImage();
  const std::optional<QSizeF> image =
      current.isNull() ? std::nullopt : std::optional<QSizeF>(current.deviceIndependentSize());
  const QSizeF label = labelSizeForItem(item);
  // Label-only, side-by-side and background styles centre their parts on
  // the bar's height in a row; in a column each item centres on itself.
  const qreal baseY = isRow() ? 0 : rect.y();
  const ItemPaint paint =
      itemPaintFor(item->imagePosition(), rect, image, imageSize(item->image()), label,
                   !item->label().isEmpty(), item->imageHorMargin(), baseY);

  if (item->imagePosition() == 5) {
    const QString slice = item->isSelected()  ? item->downSliceName()
                          : item->mouseOver() ? item->hoverSliceName()
                                              : QString();
    if (!slice.isEmpty())
      SliceAssistant::draw3PartImage(painter, toWidget(rect), slice, item->imageName(), 2, 1.0,
                                     kSliceUpright);
  }
  if (paint.sliceRect) {
    const QString slice = item->currentSliceName();
    const QRectF target = toWidget(*paint.sliceRect);
    if (!slice.isEmpty()) {
      if (item->drawMode() == 1) {
        SliceAssistant::draw3PartImage(painter, target, slice, item->imageName(), 2, 1.0,
                                       kSliceUpright);
      } else if (item->drawMode() == 2) {
        SliceAssistant::draw9PartImage(painter, target, slice, item->imageName(), 2, 1.0,
                                       kSliceUpright);
      } else {
        const QImage sliceImage = UIManager::sliceNamed(slice, item->imageName());
        if (!sliceImage.isNull()) painter->drawImage(target, sliceImage);
      }
    }
  }
  if (paint.setsIcoFrame) item->setIcoFrame(rect);
  if (paint.imageRect) painter->drawImage(toWidget(*paint.imageRect), current);
  if (paint.labelKind == ItemPaint::AtPoint)
    drawLabelAtPoint(painter, item, paint.labelPoint, label);
  else if (paint.labelKind == ItemPaint::InBox)
    drawLabelInBox(painter, item, paint.labelBox);

  if (item->newOrHot()) {
    const QRectF dot = toWidget(newOrHotDotRect(rect, paint.dotImageRect));
    const qreal r = dot.width() / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(Qt::red));
    painter->drawRoundedRect(dot, r, r);
    painter->restore();
  }
}

void OVToolBar::paintEvent(QPaintEvent*) {
  clampShowCount();
  QPainter painter(this);
  if (backgroundColor_.isValid()) painter.fillRect(rect(), backgroundColor_);

  QVector<QSizeF> sizes;
  QVector<bool> visible;
  sizes.reserve(showItemCount_);
  visible.reserve(showItemCount_);
  for (int i = 0; i < showItemCount_; ++i) {
    const OVToolBarItem* item = items_[i].get();
    visible.append(item->isVisabled());
    sizes.append(item->isVisabled() && itemSize_.isNull() ? itemSizeForToolBarItem(item)
                                                          : QSizeF(0, 0));
  }
  const QVector<QRectF> rects =
      layoutRects(sizes, visible, itemSize_, isRow(), height(), itemSpace_, itemMoveUpPix_);

  for (int i = 0; i < rects.size(); ++i) {
    OVToolBarItem* item = items_[i].get();
    if (!visible[i]) continue;
    if (item->isSelected() && backgroundColor_.isValid()) {
      if (!selectedColor_.isValid()) {
        const auto theme = ThemeManager::share()->defaultTheme();
        if (theme) selectedColor_ = theme->toolBarSelectedColor();
      }
      painter.fillRect(toWidget(selectedBandRect(rects[i], width(), isRow())), selectedColor_);
    }
    drawItem(&painter, item, rects[i]);
  }
  toolBarFrame_ = rects;
}

int OVToolBar::getIndexForEvent(const QPointF& widgetPos) {
  if (items_.isEmpty()) return NSNotFound;
  mouseDownPoint_ = fromWidget(widgetPos);
  for (int i = 0; i < toolBarFrame_.size(); ++i) {
    if (!mouseInRect(mouseDownPoint_, toolBarFrame_[i])) continue;
    return i < showItemCount_ && i < items_.size() ? i : NSNotFound;
  }
  return NSNotFound;
}

void OVToolBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  mouseDownIndex_ = getIndexForEvent(event->position());
  if (mouseDownIndex_ != NSNotFound) {
    OVToolBarItem* item = items_[mouseDownIndex_].get();
    if (item->isEnabled() && !item->isSelected()) item->setMouseDown(true);
  }
  repaint();
  event->accept();
}

void OVToolBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const int index = getIndexForEvent(event->position());
  if (index == NSNotFound || index != mouseDownIndex_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // Keeps the item alive should the delegate or the action rebuild the bar.
  const ItemPtr item = items_[index];
  item->setMouseDown(false);
  repaint();
  ShowTipMessage::share()->closeTipWindow();
  if (item->isEnabled() && !item->isSelected()) {
    if (delegate_ && delegate_->implementsToolBarShouldSelectItem() &&
        !delegate_->toolBarShouldSelectItem(this, item.get())) {
      event->accept();
      return;
    }
    if (item->newOrHot() && item->clickHideNewOrHot()) {
      item->setNewOrHot(false);
      repaint();
    }
    selectItemWithItemIdentifier(item->itemIdentifier());
    const OVToolBarItem::Action action = item->action();
    if (item->target() && action) action(item.get());
  }
  QWidget::mouseReleaseEvent(event);
}

void OVToolBar::showTipForItem(int index) {
  const OVToolBarItem* item = items_[index].get();
  if (item->label().isEmpty() || index >= toolBarFrame_.size()) {
    ShowTipMessage::share()->closeTipWindow();
    return;
  }
  QWidget* win = window();
  const QRectF q = toWidget(toolBarFrame_[index]);
  const QPointF topLeft = mapTo(win, q.topLeft());
  // The item's rectangle in the window's upward coordinates.
  const QRectF r(topLeft.x(), win->height() - topLeft.y() - q.height(), q.width(), q.height());
  ShowTipMessage::share()->showTipWithStringPoint(
      item->label(), QPointF(r.x() + r.width() / 2, r.y() + r.height() - 16), win);
}

void OVToolBar::mouseMoveEvent(QMouseEvent* event) {
  // Only plain movement: a drag with a button held is not hovering.
  if (isDisableMouseMove_ || event->buttons() != Qt::NoButton) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  const int index = getIndexForEvent(event->position());
  if (index == NSNotFound) {
    if (isShowTip_) ShowTipMessage::share()->closeTipWindow();
    resetUnMouseOver();
    return;
  }
  if (index == hoverIndex_) return;
  OVToolBarItem* item = items_[index].get();
  if (isShowTip_ && item->isEnabled()) showTipForItem(index);
  if (hoverIndex_ >= 0 && hoverIndex_ < items_.size()) items_[hoverIndex_]->setMouseOver(false);
  if (!item->isEnabled()) return;
  hoverIndex_ = index;
  item->setMouseOver(true);
  update();
}

void OVToolBar::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (isDisableMouseMove_) return;
  hoverIndex_ = NSNotFound;
}

void OVToolBar::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (isDisableMouseMove_) return;
  for (const ItemPtr& item : items_) item->setMouseDown(false);
  ShowTipMessage::share()->closeTipWindow();
  resetUnMouseOver();
}
