/*
 * Works out where the parts of a browser cell go and paints its placeholder and selection. The
 * geometry starts from the cell's frame and keeps no state: the picture is fitted inside a
 * container larger than the cell, and the title hangs below the cell. Both painters take a
 * finished frame and share one rounded-rectangle helper.
 */
#include "ImageBrowserCell.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace ImageBrowserCell {

QRectF imageContainerFrame(const QRectF& cellFrame) { return cellFrame.adjusted(-5, -5, 5, 5); }

QRectF imageFrame(const QRectF& cellFrame, const QSizeF& pictureSize) {
  // Out 5, then in 8: a 100 x 100 cell at the origin leaves (3, 3, 94, 94).
  const QRectF area = imageContainerFrame(cellFrame).adjusted(8, 8, -8, -8);
  // Keeps both ratios below from dividing by zero; a cell 6 or less across gives an empty
  // rectangle.
  if (pictureSize.width() <= 0 || pictureSize.height() <= 0 || area.height() <= 0 ||
      area.width() <= 0)
    return {};
  QRectF frame;
  const qreal pictureRatio = pictureSize.width() / pictureSize.height();
  if (area.width() / area.height() > pictureRatio) {
    // Wider than the picture: full height, centred across.
    const qreal w = area.height() * pictureRatio;
    // A 100 x 200 picture in that 94-square area gets w = 47 and x = 26.5, floored to 26.
    frame = QRectF(area.x() + (area.width() - w) / 2, area.y(), w, area.height());
  } else {
    // Full width, at the top.
    frame = QRectF(area.x(), area.y(), area.width(), area.width() / pictureRatio);
  }
  return QRectF(std::floor(frame.x()), std::floor(frame.y()), std::ceil(frame.width()),
                std::ceil(frame.height()));
}

QRectF titleFrame(const QRectF& cellFrame, qreal titleHeight) {
  return QRectF(cellFrame.x(), cellFrame.bottom(), cellFrame.width(), titleHeight + 3);
}

// Matches the container's outset, so the picture stays 8 inside the selection's edge.
QRectF selectionFrame(const QRectF& cellFrame) { return cellFrame.adjusted(-5, -5, 5, 5); }

QColor selectionFillColor() { return QColor::fromRgbF(0.8549f, 0.9333f, 1.0f, 0.8f); }
QColor selectionBorderColor() { return QColor::fromRgbF(0.2314f, 0.5569f, 0.9686f, 1.0f); }

namespace {

void paintRounded(QPainter* painter, const QRectF& frame, const QColor& fill, const QColor& border,
                  qreal width, qreal radius) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(border, width));
  painter->setBrush(fill);
  // The border is drawn inside the frame.
  const qreal half = width / 2;
  // Qt centres the pen on the outline, so a border 2 wide needs an inset of 1.
  painter->drawRoundedRect(frame.adjusted(half, half, -half, -half), radius, radius);
  painter->restore();
}

}  // namespace

void paintPlaceholder(QPainter* painter, const QRectF& imageFrame) {
  paintRounded(painter, imageFrame, QColor::fromRgbF(1, 1, 1, 0.3f),
               QColor::fromRgbF(1, 1, 1, 0.9f), 2, 10);
}

void paintSelection(QPainter* painter, const QRectF& frame) {
  paintRounded(painter, frame, selectionFillColor(), selectionBorderColor(), 2, 6);
}

}  // namespace ImageBrowserCell
