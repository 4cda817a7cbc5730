/*
 * Draws one cell of the browser: the thumbnail, a border around it when selected, and the title,
 * elided in the middle, on the strip at the bottom. paint() takes the picture's rectangle from
 * imageFrame() and hangs the border on it; sizeHint() adds the same margins and title strip that
 * imageFrame() takes away.
 */
#include "MSBrowserCell.h"

#include <QPainter>
#include <QPainterPath>

MSBrowserCell::MSBrowserCell(QObject* parent) : QStyledItemDelegate(parent) {}

QRectF MSBrowserCell::imageFrame(const QRectF& cell, const QSizeF& imageSize) {
  const QRectF area = cell.adjusted(4, 4, -4, -4 - kTitleHeight);
  if (imageSize.isEmpty() || area.isEmpty()) return QRectF(area.center(), QSizeF(0, 0));
  QSizeF size = imageSize;
  // Pictures only ever shrink: a 128 by 118 cell leaves an area of 120 by 90, so a 240 by 90
  // picture becomes 120 by 45, while a 60 by 45 one keeps its size.
  if (size.width() > area.width() || size.height() > area.height())
    size.scale(area.size(), Qt::KeepAspectRatio);
  return QRectF(area.x() + (area.width() - size.width()) / 2,
                area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

void MSBrowserCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const QImage image = index.data(Qt::DecorationRole).value<QImage>();
  const QString title = index.data(Qt::DisplayRole).toString();
  const QRectF cell(option.rect);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // Without a thumbnail the cell's own size stands in, so a selected item still gets a border.
  const QRectF frame = imageFrame(
      cell, image.isNull() ? QSizeF(cell.width(), cell.height()) : image.deviceIndependentSize());
  if (!image.isNull()) painter->drawImage(frame, image);
  if (option.state & QStyle::State_Selected) {
    QPen pen(selectionBorderColor(), kSelectionBorderWidth);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its path; moving the path out by half the pen width keeps the stroke off
    // the picture.
    const qreal inset = kSelectionBorderWidth / 2;
    painter->drawRoundedRect(frame.adjusted(-inset, -inset, inset, inset), kSelectionCornerRadius,
                             kSelectionCornerRadius);
  }
  const QRectF titleRect(cell.x() + 2, cell.bottom() - kTitleHeight, cell.width() - 4,
                         kTitleHeight);
  painter->setPen(option.palette.color(QPalette::Text));
  painter->drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter,
                    option.fontMetrics.elidedText(title, Qt::ElideMiddle, int(titleRect.width())));
  painter->restore();
}

QSize MSBrowserCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QSize grid = option.decorationSize.isValid() ? option.decorationSize : QSize(120, 90);
  return QSize(grid.width() + 8, grid.height() + 8 + kTitleHeight);
}
