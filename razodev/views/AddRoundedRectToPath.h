#pragma once

#include <QPainterPath>
#include <QRectF>

// Adds a closed rounded rectangle to the path: corners of radius
// `ovalWidth` across and `ovalHeight` up and down (each at most half the
// rectangle's side), starting at the middle of the right edge. With an oval
// width or height of 0 (or less) the plain rectangle is added.
void addRoundedRectToPath(QPainterPath& path, const QRectF& rect, qreal ovalWidth,
                          qreal ovalHeight);
