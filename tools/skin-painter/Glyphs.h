#pragma once
// Line-art symbols of the skin (play, pause, folder, gear, ...), drawn from
// simple shapes on a 24 x 24 grid scaled into the given box.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

// Draws the symbol `name` in `color` inside `box`. Answers false (drawing a
// plain dot) for a name it does not know.
bool drawGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& color);
