#pragma once
// Window additions: a view across the top of a window (the window accessory
// view category).

#include <QWidget>

// Places `view` as a strip `height` points high across the top of `window`.
// Desktop windows here have no title-bar frame view to add to: the strip
// goes at the top of the window's own content, raised above its other
// children, and the window's top content margin grows by the strip's height
// so that a layout places the other children below it. The strip keeps the
// window's width when the window is resized. The view is taken from its
// former parent. Adding the same view again replaces its strip height.
// `x` is accepted for the callers' sake: the strip always starts at x 0.
void addViewToTitleBarEX(QWidget* window, QWidget* view, qreal x, qreal height);
