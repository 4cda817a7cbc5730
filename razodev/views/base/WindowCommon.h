#pragma once
// Window additions (the window common category): showing and hiding a
// window's standard buttons, its size, centring it on another window or on
// a rectangle, and shaking it to refuse an input.
//
// Screen geometry here is unflipped: the origin is the bottom-left corner of
// the main (primary) screen and y grows upwards, so a window's "origin" is
// its bottom-left corner. The maths is kept in pure functions over such
// rectangles; windowFrame()/setWindowFrameOrigin() convert to and from Qt's
// top-down screen coordinates once. A window's frame is its widget
// geometry: the window manager's decoration, when there is one, lies
// outside it, and the title strips of this kit lie inside it.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>
#include <QWidget>

class QAbstractAnimation;

// Standard button kinds.
enum StandardWindowButtonKind {
  kWindowCloseButton = 0,
  kWindowMiniaturizeButton = 1,
  kWindowZoomButton = 2
};

// Shows or hides one standard button through the window's flags, which the
// window manager honours; a visible window is shown again after the change.
// A frameless window has no standard buttons: nothing changes. An unknown
// kind changes nothing either.
void standardWinBtnHidden(QWidget* window, int kind, bool hidden);
void closeButtonHidden(QWidget* window, bool hidden);
void miniButtonHidden(QWidget* window, bool hidden);
void zoomButtonHidden(QWidget* window, bool hidden);

// The frame's width and height (0 for no widget). For a view inside a window
// this is the view's frame too.
qreal width(const QWidget* widget);
qreal height(const QWidget* widget);

// ---- Screen coordinates ----

// A coordinate rounded to whole points, kept within +-1e7 so that it
// converts to int safely; 0 for a value that is not a number.
int toWholePoints(qreal v);

// Converts a rectangle between unflipped screen coordinates and Qt's
// top-down ones (the conversion is its own inverse); `mainScreenBottom` is
// the Qt y coordinate just below the main screen (its top plus its height).
QRectF flipScreenRect(const QRectF& rect, qreal mainScreenBottom);
// The Qt y coordinate just below the main screen (0 when there is none).
qreal mainScreenBottom();
// The main screen's full frame, unflipped (the zero rectangle when there is
// no screen).
QRectF mainScreenFrame();
// The window's frame in unflipped screen coordinates (zero for no window).
QRectF windowFrame(const QWidget* window);
// Moves the window so that its bottom-left corner lands on `origin`
// (unflipped); the size stays. Coordinates are rounded to whole points.
void setWindowFrameOrigin(QWidget* window, const QPointF& origin);
// Sets the whole frame (unflipped).
void setWindowFrame(QWidget* window, const QRectF& frame);

// ---- Centring and shaking ----

// The origin that centres a `size` on `reference`: the differences of width
// and height are cut to whole points and halved toward zero, so an odd
// point goes to the right (and to the top).
QPointF centeredOrigin(const QRectF& reference, const QSizeF& size);

// Centres the window on the other window (only the origin changes).
void moveToWindowCenter(QWidget* window, const QWidget* other);
// Centres the window on `rect` (unflipped screen coordinates); the zero
// rectangle centres it on its screen's available area instead.
void moveWindowToCenter(QWidget* window, const QRectF& rect);

// The keyframes of a shake: the frame, moved left by 2 % of its width,
// moved right by as much, and the frame again.
QVector<QRectF> shakeFrames(const QRectF& frame);
inline constexpr int kShakeDurationMs = 50;
inline constexpr int kShakeRepeatCount = 6;

// Shakes the window sideways through shakeFrames() (50 ms, six times) and
// leaves it at the frame it started from. A shake already running on the
// window is stopped first. Answers the running animation (owned by the
// window, deleted when it stops), or nullptr for no window.
QAbstractAnimation* shakeWindow(QWidget* window);
