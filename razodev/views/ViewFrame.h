#pragma once
// Frame arithmetic for views (the view frame category).
//
// A view's frame is read in its parent's coordinates, unflipped: x grows to
// the right from the parent's left edge and y grows upwards from the
// parent's BOTTOM edge. So minY is the distance from the parent's bottom
// edge to the view's bottom edge and maxY the distance to its top edge;
// for a widget at Qt position y with height h in a parent of height H,
// minY = H - y - h. A window (a view without a parent) is read in unflipped
// screen coordinates (see WindowCommon.h). The centring operations are the
// ones callers use; they give the same placement in either direction.
//
// width() and height() of a view are those of WindowCommon.h.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "WindowCommon.h"

// The view's frame, unflipped (see above); zero for no view.
QRectF unflippedFrame(const QWidget* view);
// Moves the view so that its frame's origin (bottom-left corner, unflipped)
// is `origin`; the size stays. Coordinates are rounded to whole points.
void setUnflippedFrameOrigin(QWidget* view, const QPointF& origin);

qreal minX(const QWidget* view);
qreal minY(const QWidget* view);
qreal maxX(const QWidget* view);
qreal maxY(const QWidget* view);
qreal midX(const QWidget* view);
qreal midY(const QWidget* view);

// minX + |width - r.width| * 0.5, and the same vertically.
qreal frameCenterX(const QWidget* view, const QRectF& r);
qreal frameCenterY(const QWidget* view, const QRectF& r);
QPointF frameCenterPoint(const QWidget* view, const QRectF& r);

// v.minX + |width - v.width| * 0.5 (and vertically); midX / midY when v is
// absent.
qreal viewCenterX(const QWidget* view, const QWidget* v);
qreal viewCenterY(const QWidget* view, const QWidget* v);
QPointF viewCenterPoint(const QWidget* view, const QWidget* v);

// The origin moveToViewCenter() gives a view of `size` centred on a view of
// `other` size: half the differences, never below 0.
QPointF viewCenterOrigin(const QSizeF& size, const QSizeF& other);
// Sets the view's origin to viewCenterOrigin(view size, v size) (meant for v
// being the view's parent). Nothing when either is absent.
void moveToViewCenter(QWidget* view, const QWidget* v);

// Destroys every child widget of the view (taken from a copy of the list).
// A child to keep must be taken out (setParent) before.
void removeAllSubViews(QWidget* view);

// The frame frameToFit() gives a view whose title is `titleWidth` wide: the
// width becomes titleWidth + 10 and the right edge stays in place.
QRectF frameToFitTitle(const QRectF& frame, qreal titleWidth);
// For a button with a non-empty title: fits its width to the title in its
// font (rounded up to whole points), keeping its right edge. Any other view,
// or a button without a title, is left as it is.
void frameToFit(QWidget* view);
