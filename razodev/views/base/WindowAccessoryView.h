#pragma once
// Window additions: a view across the top of a window (the window accessory
// view category).
//
// Desktop windows here have no title-bar frame view to add views to: a
// window's title bar is the band at the top of the window's own area that
// its top content margin keeps free (layouts place the other children below
// it). The window manager's own title bar and standard buttons, when the
// window has them, lie outside the widget; they stay above anything added
// here without further work.

#include <QWidget>

// The title bar's height: the window's top content margin (0 for no window).
qreal heightOfTitleBar(const QWidget* window);

// The height a title bar is given for a title strip.
inline constexpr qreal kTitleStripHeight = 22;

// Places `view` as a strip `height` points high across the top of `window`,
// raised above the window's other children. When the title bar is lower
// than the strip it grows to the strip's height; the strip gives that growth
// back when it is destroyed. The strip keeps the window's width when the
// window is resized. The view is taken from its former parent; adding the
// same view again replaces its strip. `x` is accepted for the callers' sake:
// the strip always starts at x 0.
void addViewToTitleBarEX(QWidget* window, QWidget* view, qreal x, qreal height);

// Makes the title bar 22 points high when it is lower, by growing the window
// by the difference upwards (the window's contents keep their height and
// place on screen), then adds the view as a strip of the title bar's height.
void addViewToTitleBar(QWidget* window, QWidget* view, qreal x);
