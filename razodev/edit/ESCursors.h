#pragma once
// Cursors drawn at run time from vector arrows. The path builders make the
// arrow in unit coordinates (tips at distance 1 from the centre, y up, like
// a mathematical plot) and ignore their angle; the renderer turns the path
// by the angle (radians, anticlockwise as seen on the screen), scales it to
// `size` points, fills it black with a white outline on an image of
// size * sqrt(2) points, and puts the hot spot at the image's centre.

#include <QCursor>
#include <QImage>
#include <QPainterPath>

class ESCursors {
 public:
  ESCursors() = delete;

  static QCursor cursorForBezierPath(const QPainterPath& path, double rotation, double size,
                                     const QImage& underlay);
  static QCursor cursorForBezierPath(const QPainterPath& path, double rotation, double size);
  // The picture cursorForBezierPath makes (for callers that want the image).
  static QImage cursorImageForBezierPath(const QPainterPath& path, double rotation, double size,
                                         const QImage& underlay = QImage());

  // Double-headed straight arrow (horizontal before turning).
  static QPainterPath straightCursorBezierPathForAngle(double angle);
  static QCursor straightCursorForAngle(double angle, double size);
  // A single arrow pointing right from a vertical bar.
  static QPainterPath halfStraightCursorBezierPathForAngle(double angle);
  static QCursor halfStraightCursorForAngle(double angle, double size);
  // Four-headed cross arrow.
  static QPainterPath crossCursorBezierPathForAngle(double angle);
  static QCursor crossCursorForAngle(double angle, double size);
  // Three heads: right, up, left.
  static QPainterPath threeProngedCursorBezierPathForAngle(double angle);
  static QCursor threeProngedCursorForAngle(double angle, double size);
  // Two heads at a right angle: right and up.
  static QPainterPath angleCursorBezierPathForAngle(double angle);
  static QCursor angleCursorForAngle(double angle, double size);
  // A ring-shaped arrow; each flag adds the head at that compass point,
  // pointing anticlockwise.
  static QPainterPath curvedCursorBezierPathWithRightArrow(bool right, bool up, bool left,
                                                           bool down, double angle);
  static QCursor curvedCursorWithRightArrow(bool right, bool up, bool left, bool down, double angle,
                                            double size);
  static QCursor curvedCursorWithRightArrow(bool right, bool up, bool left, bool down, double angle,
                                            double size, const QImage& underlay);
};
