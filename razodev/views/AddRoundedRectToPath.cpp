/*
 * Appends a closed outline to the caller's path, leaving what it already holds, and runs
 * counterclockwise on screen.
 */
#include "AddRoundedRectToPath.h"

#include <algorithm>

void addRoundedRectToPath(QPainterPath& path, const QRectF& rect, qreal ovalWidth,
                          qreal ovalHeight) {
  if (ovalWidth <= 0 || ovalHeight <= 0) {
    path.addRect(rect);
    return;
  }
  const QRectF r = rect.normalized();
  // The cap keeps opposite corners from overlapping: a 10 by 40 rectangle with ovals of 8 gets rx
  // 5 and ry 8.
  const qreal rx = std::min(ovalWidth, r.width() / 2), ry = std::min(ovalHeight, r.height() / 2);
  const qreal left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
  // Each arcTo joins its corner with a straight side from where the last one ended.
  path.moveTo(right, top + r.height() / 2);
  path.arcTo(QRectF(right - 2 * rx, top, 2 * rx, 2 * ry), 0, 90);
  path.arcTo(QRectF(left, top, 2 * rx, 2 * ry), 90, 90);
  path.arcTo(QRectF(left, bottom - 2 * ry, 2 * rx, 2 * ry), 180, 90);
  path.arcTo(QRectF(right - 2 * rx, bottom - 2 * ry, 2 * rx, 2 * ry), 270, 90);
  path.closeSubpath();
}
