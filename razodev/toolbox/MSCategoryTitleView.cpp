/*
 * Paints an icon and a one-line label side by side, both centred vertically; the setters store the
 * new value and schedule a repaint, and two static functions work out the rectangles.
 */
#include "MSCategoryTitleView.h"

#include <QApplication>
#include <QPainter>

MSCategoryTitleView::MSCategoryTitleView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
}

void MSCategoryTitleView::setLabel(const QString& label) {
  label_ = label;
  update();
}

void MSCategoryTitleView::setIcon(const QImage& icon) {
  icon_ = icon;
  update();
}

QRectF MSCategoryTitleView::iconRect(const QSizeF& size, const QSizeF& iconSize) {
  if (iconSize.isEmpty()) return {};
  return QRectF(12, (size.height() - iconSize.height()) / 2, iconSize.width(), iconSize.height());
}

QRectF MSCategoryTitleView::labelRect(const QSizeF& size, qreal iconWidth) {
  // In a view 200 wide, a 16 wide icon puts the label at 36 with a width of 156; without an icon
  // it starts at 12.
  const qreal x = iconWidth > 0 ? 12 + iconWidth + 8 : 12;
  return QRectF(x, 0, std::max<qreal>(0, size.width() - x - 8), size.height());
}

void MSCategoryTitleView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF bounds(size());
  // A default QSizeF has width -1, which labelRect() takes as no icon.
  const QSizeF iconSize = icon_.isNull() ? QSizeF() : icon_.deviceIndependentSize();
  if (!icon_.isNull()) p.drawImage(iconRect(bounds, iconSize), icon_);
  p.setFont(QApplication::font());
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(labelRect(bounds, iconSize.width()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
}
