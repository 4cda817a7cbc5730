/*
 * Converts between Qt geometry, where y grows downwards, and frames whose y grows upwards from the
 * parent's bottom edge. The edge, middle and centring helpers read through unflippedFrame(), and
 * moves go through its inverse, setUnflippedFrameOrigin(). Both hand windows and parentless
 * widgets to the window functions.
 */
#include "ViewFrame.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <cmath>

QRectF unflippedFrame(const QWidget* view) {
  if (!view) return QRectF();
  if (view->isWindow() || !view->parentWidget()) return windowFrame(view);
  const QRect g = view->geometry();
  // In a parent 200 high, a widget at Qt y 30 with height 50 gets y 120, the gap below it.
  return QRectF(g.x(), view->parentWidget()->height() - g.y() - g.height(), g.width(), g.height());
}

void setUnflippedFrameOrigin(QWidget* view, const QPointF& origin) {
  if (!view) return;
  if (view->isWindow() || !view->parentWidget()) {
    setWindowFrameOrigin(view, origin);
    return;
  }
  // The same sum solved for Qt's y: origin 120 and height 50 in a parent 200 high give back 30.
  const qreal qtY = view->parentWidget()->height() - origin.y() - view->height();
  view->move(toWholePoints(origin.x()), toWholePoints(qtY));
}

qreal minX(const QWidget* view) { return unflippedFrame(view).x(); }
qreal minY(const QWidget* view) { return unflippedFrame(view).y(); }
qreal maxX(const QWidget* view) { return unflippedFrame(view).x() + width(view); }
qreal maxY(const QWidget* view) { return unflippedFrame(view).y() + height(view); }
qreal midX(const QWidget* view) { return minX(view) + width(view) * 0.5; }
qreal midY(const QWidget* view) { return minY(view) + height(view) * 0.5; }

qreal frameCenterX(const QWidget* view, const QRectF& r) {
  // The absolute difference makes the offset positive whichever is wider: widths 100 and 40, or 40
  // and 100, both add 30.
  return minX(view) + std::abs(width(view) - r.width()) * 0.5;
}
qreal frameCenterY(const QWidget* view, const QRectF& r) {
  return minY(view) + std::abs(height(view) - r.height()) * 0.5;
}
QPointF frameCenterPoint(const QWidget* view, const QRectF& r) {
  return QPointF(frameCenterX(view, r), frameCenterY(view, r));
}

qreal viewCenterX(const QWidget* view, const QWidget* v) {
  if (!v) return midX(view);
  return minX(v) + std::abs(width(view) - width(v)) * 0.5;
}
qreal viewCenterY(const QWidget* view, const QWidget* v) {
  if (!v) return midY(view);
  return minY(v) + std::abs(height(view) - height(v)) * 0.5;
}
QPointF viewCenterPoint(const QWidget* view, const QWidget* v) {
  return QPointF(viewCenterX(view, v), viewCenterY(view, v));
}

QPointF viewCenterOrigin(const QSizeF& size, const QSizeF& other) {
  // A view larger than the other is pinned to 0: width 300 in 200 gives 0, not -50, so its left
  // edge stays visible and the overflow falls on the right.
  return QPointF(std::max(0.0, (other.width() - size.width()) * 0.5),
                 std::max(0.0, (other.height() - size.height()) * 0.5));
}

void moveToViewCenter(QWidget* view, const QWidget* v) {
  if (!view || !v) return;
  setUnflippedFrameOrigin(view, viewCenterOrigin(QSizeF(view->size()), QSizeF(v->size())));
}

void removeAllSubViews(QWidget* view) {
  if (!view) return;
  const QList<QWidget*> children = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Deleting one child can destroy a sibling too; the guarded pointer then turns null and deleting
  // it does nothing.
  QList<QPointer<QWidget>> guarded;
  guarded.reserve(children.size());
  for (QWidget* child : children) guarded.append(child);
  for (const QPointer<QWidget>& child : guarded) delete child.data();
}

QRectF frameToFitTitle(const QRectF& frame, qreal titleWidth) {
  const qreal newWidth = std::max(0.0, titleWidth) + 10;
  // A frame at x 100, 80 wide, with a title 100 wide becomes 110 wide at x 70, so the right edge
  // stays at 180.
  return QRectF(frame.x() - (newWidth - frame.width()), frame.y(), newWidth, frame.height());
}

void frameToFit(QWidget* view) {
  auto* button = qobject_cast<QAbstractButton*>(view);
  if (!button || button->text().isEmpty()) return;
  const qreal titleWidth =
      std::ceil(QFontMetricsF(button->font()).horizontalAdvance(button->text()));
  const QRectF fitted = frameToFitTitle(QRectF(button->geometry()), titleWidth);
  // x means the same in both coordinate systems, so Qt geometry is used unconverted; y and height
  // are passed through unchanged.
  button->setGeometry(toWholePoints(fitted.x()), button->y(), toWholePoints(fitted.width()),
                      button->height());
}
