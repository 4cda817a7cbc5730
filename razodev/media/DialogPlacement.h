#pragma once
// Where the small dialogs of the encoding settings window go, and the look
// they share: a grey window with a blue 22-point title strip.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class BackgroundView;
class QLabel;
class QWidget;

// The origin (unflipped screen coordinates, y up) of a dialog of `size`
// over a parent whose frame is `parent`: horizontally centred, its top edge
// 30 points below the parent's top edge. Halves are not rounded.
QPointF dialogOriginOverParent(const QRectF& parent, const QSizeF& size);

// Moves the dialog there (keeping its size); nothing without a parent.
void placeDialogOverParent(QWidget* dialog, const QWidget* parent);

// Colours the dialogs share.
inline QColor dialogBackgroundColor() { return QColor(221, 221, 221); }
inline QColor dialogTitleBarColor() { return QColor(9, 141, 255); }
inline QColor dialogLabelColor() { return QColor(61, 57, 58); }

// Gives `window` the shared look: grey background, `strip` (a blue
// BackgroundView with `title` on it in white) across its top as a 22-point
// title strip, zoom and minimise buttons hidden.
void setUpDialogChrome(QWidget* window, BackgroundView* strip, QLabel* title);
