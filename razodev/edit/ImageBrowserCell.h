#pragma once
// The geometry and the looks of one cell of an ImageBrowserView: where the
// picture, the title and the selection go around a cell frame, and the
// placeholder and selection shapes. Pure functions; the browser paints with
// them.

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace ImageBrowserCell {

// The cell frame grown by 5 points on every side.
QRectF imageContainerFrame(const QRectF& cellFrame);
// Where the picture is drawn: the container inset by 8 points, the picture
// fitted into it keeping its shape (full height and centred across when the
// area is relatively wider than the picture, else full width at the top);
// origin rounded down and size up to whole points. A zero rectangle when the
// picture has no size or the inset area no height.
QRectF imageFrame(const QRectF& cellFrame, const QSizeF& pictureSize);
// The title's frame: the x and width of the cell frame, right under it, the
// height of one line of `titleHeight` points plus 3.
QRectF titleFrame(const QRectF& cellFrame, qreal titleHeight);
// The cell frame grown by 5 points on every side.
QRectF selectionFrame(const QRectF& cellFrame);

// Shown while a thumbnail loads: a rounded rectangle at the image frame
// (white 0.3 fill, white 0.9 border of 2, radius 10).
void paintPlaceholder(QPainter* painter, const QRectF& imageFrame);
// The selection: fill RGB (0.8549, 0.9333, 1.0) alpha 0.8, border RGB
// (0.2314, 0.5569, 0.9686), width 2, radius 6.
void paintSelection(QPainter* painter, const QRectF& frame);

QColor selectionFillColor();
QColor selectionBorderColor();

}  // namespace ImageBrowserCell
