/*
 * Builds arrow outlines and turns them into cursors. Each cursor function gets a path from its
 * builder and passes it to cursorForBezierPath(), which has cursorImageForBezierPath() draw it and
 * then adds the hot spot. The straight and cross arrows repeat one piece of outline with turns in
 * between, the others are listed point by point, and the curved one is put together from ring and
 * heads by path operations. No state is kept between calls, so each call draws its cursor anew.
 */
#include "ESCursors.h"

#include <QPainter>
#include <QPixmap>
#include <QTransform>
#include <cmath>
#include <initializer_list>

namespace {

// The arrow pictures are drawn a little off the image's centre, as the
// outline would otherwise be cut at the image's edge.
constexpr double kInset = 0.65;

// Continues from the path's current point, so the caller has to start with moveTo(); an empty path
// would begin at (0, 0).
void lineThrough(QPainterPath& path, std::initializer_list<QPointF> points) {
  for (const QPointF& p : points) path.lineTo(p);
}

QPainterPath polygonPath(std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& p : points) {
    if (first)
      path.moveTo(p);
    else
      path.lineTo(p);
    first = false;
  }
  path.closeSubpath();
  return path;
}

// Turns a path anticlockwise (y up) by `degrees`.
QPainterPath turned(const QPainterPath& path, double degrees) {
  // QTransform turns clockwise when y points down, which is anticlockwise in these y-up
  // coordinates: 90 degrees takes (1, 0) to (0, 1).
  return QTransform().rotate(degrees).map(path);
}

// One arrowhead on the ring of the curved arrow: at compass angle `at`
// (radians, y up), pointing anticlockwise along the ring.
void addCurvedHead(QPainterPath& path, double at, double middle) {
  // For the right head, at = 0 and middle = 0.52: the base runs from (1.045, 0) to (-0.005, 0) and
  // the tip is at (0.52, 0.525). The base is wider than the ring's 0.36, so the head stands out on
  // both sides.
  const QPointF radial(std::cos(at), std::sin(at));
  const QPointF along(-std::sin(at), std::cos(at));
  const double half = 0.525;
  const QPointF base = radial * middle;
  QPainterPath head;
  head.moveTo(base + radial * half);
  head.lineTo(base + along * 0.525);
  head.lineTo(base - radial * half);
  head.closeSubpath();
  // Merging the outlines keeps the white stroke from running across the ring where the head covers
  // it.
  path = path.united(head);
}

}  // namespace

QImage ESCursors::cursorImageForBezierPath(const QPainterPath& path, double rotation, double size,
                                           const QImage& underlay) {
  // The null image is the failure signal; cursorForBezierPath() answers it with the plain arrow
  // cursor.
  if (!(size > 0) || !std::isfinite(size) || !std::isfinite(rotation)) return QImage();
  // The diagonal of a size x size square, so that such a square fits whichever way it is turned.
  // Size 20 gives 28.28, rounded up to 29 pixels.
  const double side = size * std::sqrt(2.0);
  const int pixels = int(std::ceil(side));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);

  // Path coordinates have y up; the image has y down: the picture is turned
  // anticlockwise as seen and lifted by the inset.
  QTransform transform;
  // QTransform applies the last call first: the path is turned, then scaled and flipped, then
  // moved. Turning before the flip is what makes the angle anticlockwise on the screen. At size 20
  // and no rotation, the tip (1, 0) lands at about (24.79, 13.49).
  transform.translate(side / 2 + kInset, side / 2 - kInset);
  transform.scale(size / 2, -size / 2);
  transform.rotateRadians(rotation);
  const QPainterPath shape = transform.map(path);

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!underlay.isNull()) {
    const QSizeF u = underlay.deviceIndependentSize();
    // Source mode copies the underlay with its alpha as it is; the arrow needs SourceOver again so
    // that its smoothed edges blend with what lies below. The underlay gets the same inset as the
    // arrow to stay lined up with it, but it is not turned.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1.0);
    painter.drawImage(
        QPointF(side / 2 - u.width() / 2 + kInset, side / 2 - u.height() / 2 - kInset), underlay);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  painter.fillPath(shape, Qt::black);
  // Stroked after the fill, as the line is centred on the outline and covers half a pixel of the
  // black. The shape is already mapped, so the line stays 1 pixel wide at any cursor size.
  painter.strokePath(shape, QPen(Qt::white, 1));
  painter.end();
  return image;
}

QCursor ESCursors::cursorForBezierPath(const QPainterPath& path, double rotation, double size,
                                       const QImage& underlay) {
  const QImage image = cursorImageForBezierPath(path, rotation, size, underlay);
  if (image.isNull()) return QCursor(Qt::ArrowCursor);
  const double side = size * std::sqrt(2.0);
  // The inset is left out here: size 20 puts the hot spot at (14, 14).
  return QCursor(QPixmap::fromImage(image), int(side / 2), int(side / 2));
}

QCursor ESCursors::cursorForBezierPath(const QPainterPath& path, double rotation, double size) {
  return cursorForBezierPath(path, rotation, size, QImage());
}

QPainterPath ESCursors::straightCursorBezierPathForAngle(double) {
  QPainterPath path;
  path.moveTo(1, 0);
  lineThrough(path, {{0.475, 0.525}, {0.475, 0.18}, {-0.475, 0.18}, {-0.475, 0.525}, {-1, 0}});
  // The first half runs over the top from (1, 0) to (-1, 0). Turned by 180 degrees it becomes the
  // lower half and ends at (1, 0), where the same points can be added again for the top.
  path = turned(path, 180);
  lineThrough(path, {{0.475, 0.525}, {0.475, 0.18}, {-0.475, 0.18}, {-0.475, 0.525}, {-1, 0}});
  path.closeSubpath();
  return path;
}

QCursor ESCursors::straightCursorForAngle(double angle, double size) {
  return cursorForBezierPath(straightCursorBezierPathForAngle(angle), angle, size);
}

QPainterPath ESCursors::halfStraightCursorBezierPathForAngle(double) {
  // Bar and arrow are one outline, so no white line separates them. The bar spans x from -0.45 to
  // -0.036 at full height, and the shaft leaves it between y -0.18 and 0.18.
  return polygonPath({{1, 0},
                      {0.475, 0.525},
                      {0.475, 0.18},
                      {-0.036, 0.18},
                      {-0.036, 1},
                      {-0.45, 1},
                      {-0.45, -1},
                      {-0.036, -1},
                      {-0.036, -0.18},
                      {0.475, -0.18},
                      {0.475, -0.525}});
}

QCursor ESCursors::halfStraightCursorForAngle(double angle, double size) {
  return cursorForBezierPath(halfStraightCursorBezierPathForAngle(angle), angle, size);
}

QPainterPath ESCursors::crossCursorBezierPathForAngle(double) {
  QPainterPath path;
  path.moveTo(1, 0);
  // Each pass draws the quarter from (1, 0) to (0, 1). Turning everything by -90 degrees moves
  // that end back to (1, 0), where the next pass goes on; after four turns the start is there too
  // and the outline closes.
  for (int quarter = 0; quarter < 4; ++quarter) {
    lineThrough(
        path, {{0.475, 0.525}, {0.475, 0.18}, {0.18, 0.18}, {0.18, 0.475}, {0.525, 0.475}, {0, 1}});
    path = turned(path, -90);
  }
  path.closeSubpath();
  return path;
}

QCursor ESCursors::crossCursorForAngle(double angle, double size) {
  return cursorForBezierPath(crossCursorBezierPathForAngle(angle), angle, size);
}

QPainterPath ESCursors::threeProngedCursorBezierPathForAngle(double) {
  // Where a lower head would be, the outline runs straight along y = -0.18 from the left head to
  // the right one.
  return polygonPath({{1, 0},
                      {0.475, 0.525},
                      {0.475, 0.18},
                      {0.18, 0.18},
                      {0.18, 0.475},
                      {0.525, 0.475},
                      {0, 1},
                      {-0.525, 0.475},
                      {-0.18, 0.475},
                      {-0.18, 0.18},
                      {-0.475, 0.18},
                      {-0.475, 0.525},
                      {-1, 0},
                      {-0.475, -0.525},
                      {-0.475, -0.18},
                      {0.475, -0.18},
                      {0.475, -0.525}});
}

QCursor ESCursors::threeProngedCursorForAngle(double angle, double size) {
  return cursorForBezierPath(threeProngedCursorBezierPathForAngle(angle), angle, size);
}

QPainterPath ESCursors::angleCursorBezierPathForAngle(double) {
  // The two shafts meet in a square corner at (-0.18, -0.18), which closes the left and lower
  // sides.
  return polygonPath({{1, 0},
                      {0.475, 0.525},
                      {0.475, 0.18},
                      {0.18, 0.18},
                      {0.18, 0.475},
                      {0.525, 0.475},
                      {0, 1},
                      {-0.525, 0.475},
                      {-0.18, 0.475},
                      {-0.18, -0.18},
                      {0.475, -0.18},
                      {0.475, -0.525}});
}

QCursor ESCursors::angleCursorForAngle(double angle, double size) {
  return cursorForBezierPath(angleCursorBezierPathForAngle(angle), angle, size);
}

QPainterPath ESCursors::curvedCursorBezierPathWithRightArrow(bool right, bool up, bool left,
                                                             bool down, double) {
  // A ring 0.36 thick around the centre, made of short cubic arcs (a step
  // of pi/20), with the chosen arrowheads on it.
  constexpr double kStep = M_PI / 20;
  constexpr double kOuter = 0.7;
  constexpr double kInner = kOuter - 0.36;
  // About 0.0524 for a step of 9 degrees. It is multiplied by a tangent as long as the radius, so
  // one value serves both circles.
  const double k = 4.0 / 3.0 * std::tan(kStep / 4);  // cubic handle of one step
  auto arc = [&](QPainterPath& path, double radius, bool forward) {
    // 40 steps of pi/20 make exactly one full turn; backwards, the angle runs from 2 pi down to 0.
    const int steps = 40;
    for (int i = 0; i < steps; ++i) {
      const double a0 = (forward ? i : steps - i) * kStep;
      const double a1 = (forward ? i + 1 : steps - i - 1) * kStep;
      const double sign = forward ? 1 : -1;
      const QPointF p0(radius * std::cos(a0), radius * std::sin(a0));
      const QPointF p1(radius * std::cos(a1), radius * std::sin(a1));
      // The tangent (-y, x) points anticlockwise; the sign reverses it for the backward run, so
      // that the handles follow the direction of travel.
      const QPointF c0 = p0 + sign * k * QPointF(-p0.y(), p0.x());
      const QPointF c1 = p1 - sign * k * QPointF(-p1.y(), p1.x());
      path.cubicTo(c0, c1, p1);
    }
  };
  QPainterPath outer;
  outer.moveTo(kOuter, 0);
  arc(outer, kOuter, true);
  outer.closeSubpath();
  QPainterPath inner;
  inner.moveTo(kInner, 0);
  arc(inner, kInner, false);
  inner.closeSubpath();
  QPainterPath path = outer.subtracted(inner);
  // The middle of the band, (0.7 + 0.34) / 2 = 0.52, where the heads are centred.
  const double middle = (kOuter + kInner) / 2;
  // Angles grow anticlockwise from the right, so the right head points up and the upper one points
  // left. With no flag set the result is a plain ring.
  if (right) addCurvedHead(path, 0, middle);
  if (up) addCurvedHead(path, M_PI / 2, middle);
  if (left) addCurvedHead(path, M_PI, middle);
  if (down) addCurvedHead(path, 3 * M_PI / 2, middle);
  return path;
}

QCursor ESCursors::curvedCursorWithRightArrow(bool right, bool up, bool left, bool down,
                                              double angle, double size) {
  // A null underlay makes the renderer skip that drawing step.
  return curvedCursorWithRightArrow(right, up, left, down, angle, size, QImage());
}

QCursor ESCursors::curvedCursorWithRightArrow(bool right, bool up, bool left, bool down,
                                              double angle, double size, const QImage& underlay) {
  return cursorForBezierPath(curvedCursorBezierPathWithRightArrow(right, up, left, down, angle),
                             angle, size, underlay);
}
