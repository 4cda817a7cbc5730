/*
 * Draws small named icons as vector shapes, so one set of coordinates serves a target rectangle of
 * any size. drawGlyph fits a 24 by 24 unit grid into the caller's box, looks the name up in a
 * static map, and runs the drawing function stored there. That function receives the painter and a
 * Pen wrapping the same painter, so calling fill() or line() on the Pen decides how the shapes
 * drawn next through the painter will look. Order therefore matters inside a drawing function:
 * style first, then shapes, with later shapes covering earlier ones. An unknown name draws a plain
 * dot and is reported through the return value.
 */
#include "Glyphs.h"

#include <QFont>
#include <QPainterPath>
#include <QtMath>

#include <functional>
#include <map>

namespace {

// Pairs the painter with the one colour of the icon being drawn. Both methods set the pen and the
// brush together, so switching between outline and solid leaves nothing behind from the previous
// mode. It holds the painter by reference and must not outlive it; drawGlyph builds one on the
// stack for each call.
struct Pen {
  QPainter& p;
  // Some drawing functions read this directly when they need a stroke that line() does not offer,
  // such as the dashed 1.2 unit axis in "flip-h", or when they pass a text colour.
  QColor c;
  // Switches to outline mode. The width is in grid units and scales with the icon: the default 2.0
  // comes out 4 pixels wide when the grid is mapped to a 48 pixel square.
  void line(qreal w = 2.0) {
    // Round caps reach half the pen width past each end point. The "plus" bar from 5 to 19 at
    // width 2.2 really covers 3.9 to 20.1, so leave that margin when placing lines near the edge
    // of the grid.
    QPen pen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Qt fills open paths as if they were closed, so a brush left over from fill() would turn the
    // "check" stroke into a solid triangle.
    p.setBrush(Qt::NoBrush);
  }
  // Switches to solid mode. With no outline a shape covers exactly its own geometry: the "record"
  // circle of radius 6 is 12 units across, where a 2 unit stroke would add 1 unit on each side.
  void fill() {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
  }
};

// Builds a closed outline from the points in the order given. Closing it matters in outline mode,
// where the edge from the last point back to the first must be stroked too; "flip-h" uses the same
// kind of triangle once filled and once outlined.
QPainterPath poly(std::initializer_list<QPointF> pts) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& pt : pts) {
    // The first point has to be a move. A QPainterPath starts at (0, 0), so beginning with lineTo
    // would add an unwanted edge from the corner of the grid.
    if (first) path.moveTo(pt); else path.lineTo(pt);
    first = false;
  }
  path.closeSubpath();
  return path;
}

// Draws a triangle with its point at tip, using whatever pen and brush are current, so callers
// switch to fill() first. Because y grows downwards, 0 points right, 90 down, 180 left and -90 up.
// "resolution" passes 31 and 211 because its line drops 6 units over 10, about 31 degrees, and the
// second head faces the opposite way.
void arrowHead(QPainter& p, QPointF tip, qreal angleDeg, qreal size) {
  const qreal a = qDegreesToRadians(angleDeg);
  // Centre of the base, found by stepping back from the tip by size against the pointing
  // direction. For "quit", tip (21, 12), angle 0 and size 4.5 give (16.5, 12).
  const QPointF back(tip.x() - size * qCos(a), tip.y() - size * qSin(a));
  // Offset at right angles to the pointing direction, 0.6 of size long, so the base is 1.2 times
  // as wide as the head is long. In the "quit" example it is (0, 2.7), which puts the base corners
  // at (16.5, 14.7) and (16.5, 9.3).
  const QPointF n(-qSin(a) * size * 0.6, qCos(a) * size * 0.6);
  p.drawPath(poly({tip, back + n, back - n}));
}

// Draws s centred in r, with px in grid units like the other measurements. It leaves the painter's
// font and pen changed, so a stroke drawn afterwards needs a new line() call, as "font" does for
// its underline. The rectangle may be offset from the visible shape to shift a letter: "letter-f"
// centres its text at (14, 13.5) on a tile centred at (12, 12).
void text(QPainter& p, const QColor& c, const QRectF& r, const QString& s, qreal px, bool bold = true) {
  // If this family is not installed, Qt substitutes another one, so letter shapes and widths can
  // differ between machines.
  QFont f(QStringLiteral("DejaVu Sans"));
  // setPixelSize takes a whole number greater than zero, hence the rounding and the lower bound of
  // 1. The 7.5 used by "gif" becomes 8 before the painter's scale is applied.
  f.setPixelSize(qMax(1, qRound(px)));
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  p.setFont(f);
  // Text takes its colour from the pen, not the brush. This also replaces the Qt::NoPen left by
  // fill(), with which no text would appear.
  p.setPen(c);
  p.drawText(r, Qt::AlignCenter, s);
}

using Draw = std::function<void(QPainter&, Pen&)>;

// Maps each icon name to its drawing function. The map is built on the first call and shared by
// later ones. The lambdas capture nothing and work only through their two arguments. drawGlyph
// sets no pen or brush before running one, so a new entry must choose its own style before its
// first shape. Names must be unique, since a map silently keeps just one entry per key.
const std::map<QString, Draw>& table() {
  // drawArc angles are in sixteenths of a degree and run counterclockwise from three o'clock, the
  // opposite sense to arrowHead. "power" starts at 120 and spans 300, ending at 420, which is 60,
  // so the gap from 60 to 120 is centred on the top, where its vertical line sits. Details painted
  // in Qt::white stay white whatever colour is requested, while holes made with subtracted() or an
  // odd-even fill show the background.
  static const std::map<QString, Draw> t = {
      {"play", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{8, 5}, {19, 12}, {8, 19}})); }},
      {"pause", [](QPainter& p, Pen& k) { k.fill(); p.drawRoundedRect(QRectF(6.5, 5, 4, 14), 1, 1); p.drawRoundedRect(QRectF(13.5, 5, 4, 14), 1, 1); }},
      {"stop", [](QPainter& p, Pen& k) { k.fill(); p.drawRoundedRect(QRectF(6.5, 6.5, 11, 11), 2, 2); }},
      {"record", [](QPainter& p, Pen& k) { k.fill(); p.drawEllipse(QPointF(12, 12), 6, 6); }},
      {"close", [](QPainter& p, Pen& k) { k.line(2.2); p.drawLine(QPointF(7, 7), QPointF(17, 17)); p.drawLine(QPointF(17, 7), QPointF(7, 17)); }},
      {"plus", [](QPainter& p, Pen& k) { k.line(2.2); p.drawLine(QPointF(12, 5), QPointF(12, 19)); p.drawLine(QPointF(5, 12), QPointF(19, 12)); }},
      {"minus", [](QPainter& p, Pen& k) { k.line(2.2); p.drawLine(QPointF(5, 12), QPointF(19, 12)); }},
      {"check", [](QPainter& p, Pen& k) { k.line(2.4); QPainterPath s; s.moveTo(5, 12.5); s.lineTo(10, 17.5); s.lineTo(19, 7); p.drawPath(s); }},
      {"check-circle", [](QPainter& p, Pen& k) { k.fill(); p.drawEllipse(QPointF(12, 12), 10, 10); p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); p.setBrush(Qt::NoBrush); QPainterPath s; s.moveTo(7, 12.5); s.lineTo(10.5, 16); s.lineTo(17, 8.5); p.drawPath(s); }},
      {"chevron-right", [](QPainter& p, Pen& k) { k.line(2.4); QPainterPath s; s.moveTo(9, 5); s.lineTo(16, 12); s.lineTo(9, 19); p.drawPath(s); }},
      {"chevron-down", [](QPainter& p, Pen& k) { k.line(2.2); QPainterPath s; s.moveTo(7, 10); s.lineTo(12, 15); s.lineTo(17, 10); p.drawPath(s); }},
      {"triangle-up", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{12, 6}, {19, 16}, {5, 16}})); }},
      {"triangle-down", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{5, 8}, {19, 8}, {12, 18}})); }},
      {"prev", [](QPainter& p, Pen& k) { k.fill(); p.drawRect(QRectF(5, 6, 2.5, 12)); p.drawPath(poly({{19, 6}, {19, 18}, {9, 12}})); }},
      {"next", [](QPainter& p, Pen& k) { k.fill(); p.drawRect(QRectF(16.5, 6, 2.5, 12)); p.drawPath(poly({{5, 6}, {5, 18}, {15, 12}})); }},
      // Two triangles pointing back / on: a step of a few seconds.
      {"rewind", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{12, 6}, {12, 18}, {3, 12}})); p.drawPath(poly({{21, 6}, {21, 18}, {12, 12}})); }},
      {"fast-forward", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{3, 6}, {3, 18}, {12, 12}})); p.drawPath(poly({{12, 6}, {12, 18}, {21, 12}})); }},
      {"folder", [](QPainter& p, Pen& k) { k.line(1.8); QPainterPath s; s.moveTo(3.5, 7); s.lineTo(3.5, 18.5); s.lineTo(20.5, 18.5); s.lineTo(20.5, 8.5); s.lineTo(11.5, 8.5); s.lineTo(9.5, 5.5); s.lineTo(3.5, 5.5); s.closeSubpath(); p.drawPath(s); p.drawLine(QPointF(3.5, 10.5), QPointF(20.5, 10.5)); }},
      {"file", [](QPainter& p, Pen& k) { k.line(1.8); QPainterPath s; s.moveTo(6, 3.5); s.lineTo(14, 3.5); s.lineTo(18.5, 8); s.lineTo(18.5, 20.5); s.lineTo(6, 20.5); s.closeSubpath(); p.drawPath(s); p.drawLine(QPointF(14, 3.5), QPointF(14, 8)); p.drawLine(QPointF(14, 8), QPointF(18.5, 8)); }},
      // A tool case: a body with a lid line, a latch and a handle on top.
      {"toolbox", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(3.5, 8.5, 17, 11.5), 1.5, 1.5); p.drawLine(QPointF(3.5, 13), QPointF(20.5, 13)); QPainterPath h; h.moveTo(9, 8.5); h.lineTo(9, 5.5); h.lineTo(15, 5.5); h.lineTo(15, 8.5); p.drawPath(h); k.fill(); p.drawRect(QRectF(10.5, 11.5, 3, 3.5)); }},
      {"gear", [](QPainter& p, Pen& k) {
         // Set once, before the loop: save() copies the current pen and brush and restore() brings
         // them back, so the style still holds for the teeth and for the ring after them.
         k.fill();
         QPainterPath g;
         // Eight steps of 45 degrees, from 0 to 315, spread the teeth evenly round the full
         // circle.
         for (int i = 0; i < 8; ++i) {
           // Moving the origin to (12, 12) first makes the rotation turn about the icon's centre
           // instead of the grid corner. The tooth covers radius 5 to 10: at i = 0 it points up,
           // from y 7 to y 2, and at i = 2 it points right, from x 17 to x 22. Without save and
           // restore in each pass, the moves and turns would add up from tooth to tooth.
           p.save(); p.translate(12, 12); p.rotate(i * 45.0); p.drawRoundedRect(QRectF(-2, -10, 4, 5), 1, 1); p.restore();
         }
         // The outer radius of 7 overlaps the teeth, which begin at 5, so no gap shows between
         // them and the ring. The second circle becomes the hole of radius 3.
         g.addEllipse(QPointF(12, 12), 7, 7); g.addEllipse(QPointF(12, 12), 3, 3);
         // Under the odd-even rule the area inside both circles counts as outside, which opens the
         // hole. Both ellipses run in the same direction, so a winding fill would paint the centre
         // solid.
         g.setFillRule(Qt::OddEvenFill); p.drawPath(g); }},
      {"trash", [](QPainter& p, Pen& k) { k.line(1.8); p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5)); p.drawRect(QRectF(9.5, 3.5, 5, 3)); QPainterPath s; s.moveTo(6.5, 6.5); s.lineTo(7.5, 20.5); s.lineTo(16.5, 20.5); s.lineTo(17.5, 6.5); p.drawPath(s); p.drawLine(QPointF(10.5, 10), QPointF(10.5, 17)); p.drawLine(QPointF(13.5, 10), QPointF(13.5, 17)); }},
      {"info", [](QPainter& p, Pen& k) { k.fill(); p.drawEllipse(QPointF(12, 12), 10.5, 10.5); p.setBrush(Qt::white); p.drawEllipse(QPointF(12, 7.2), 1.6, 1.6); p.drawRoundedRect(QRectF(10.6, 10, 2.8, 8), 1, 1); }},
      {"question", [](QPainter& p, Pen& k) { k.fill(); p.drawEllipse(QPointF(12, 12), 10.5, 10.5); text(p, Qt::white, QRectF(0, 0, 24, 24), QStringLiteral("?"), 15); }},
      {"warning", [](QPainter& p, Pen& k) { k.fill(); QPainterPath t = poly({{12, 2.5}, {22.5, 20.5}, {1.5, 20.5}}); p.setPen(QPen(k.c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); p.drawPath(t); p.setPen(Qt::NoPen); p.setBrush(Qt::white); p.drawRoundedRect(QRectF(10.8, 8, 2.4, 7), 1, 1); p.drawEllipse(QPointF(12, 17.6), 1.4, 1.4); }},
      {"clock", [](QPainter& p, Pen& k) { k.line(1.8); p.drawEllipse(QPointF(12, 12), 8.5, 8.5); p.drawLine(QPointF(12, 12), QPointF(12, 7)); p.drawLine(QPointF(12, 12), QPointF(15.5, 14)); }},
      {"nothing", [](QPainter& p, Pen& k) { k.line(1.8); p.drawEllipse(QPointF(12, 12), 8.5, 8.5); p.drawLine(QPointF(8, 12), QPointF(16, 12)); }},
      {"power", [](QPainter& p, Pen& k) { k.line(2); p.drawArc(QRectF(4, 4.5, 16, 16), 120 * 16, 300 * 16); p.drawLine(QPointF(12, 3), QPointF(12, 11)); }},
      {"moon", [](QPainter& p, Pen& k) { k.fill(); QPainterPath a; a.addEllipse(QPointF(12, 12), 8.5, 8.5); QPainterPath b; b.addEllipse(QPointF(16, 8.5), 7, 7); p.drawPath(a.subtracted(b)); }},
      {"quit", [](QPainter& p, Pen& k) { k.line(1.8); QPainterPath s; s.moveTo(13, 4.5); s.lineTo(5, 4.5); s.lineTo(5, 19.5); s.lineTo(13, 19.5); p.drawPath(s); p.drawLine(QPointF(10, 12), QPointF(20, 12)); k.fill(); arrowHead(p, QPointF(21, 12), 0, 4.5); }},
      {"lightning", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{13.5, 2}, {5, 13.5}, {11, 13.5}, {9.5, 22}, {19, 9.5}, {12.8, 9.5}})); }},
      {"tag", [](QPainter& p, Pen& k) { k.line(1.8); QPainterPath s = poly({{3.5, 4}, {12, 4}, {20.5, 12.5}, {12.5, 20.5}, {3.5, 11.5}}); p.drawPath(s); k.fill(); p.drawEllipse(QPointF(8, 8.5), 1.7, 1.7); }},
      {"scissors", [](QPainter& p, Pen& k) { k.line(1.8); p.drawEllipse(QPointF(7, 17), 3, 3); p.drawEllipse(QPointF(17, 17), 3, 3); p.drawLine(QPointF(9, 14.7), QPointF(17, 3.5)); p.drawLine(QPointF(15, 14.7), QPointF(7, 3.5)); }},
      {"crop", [](QPainter& p, Pen& k) { k.line(2); QPainterPath s; s.moveTo(7, 2.5); s.lineTo(7, 17); s.lineTo(21.5, 17); p.drawPath(s); QPainterPath t; t.moveTo(2.5, 7); t.lineTo(17, 7); t.lineTo(17, 21.5); p.drawPath(t); }},
      {"wand", [](QPainter& p, Pen& k) { k.line(2.2); p.drawLine(QPointF(4, 20), QPointF(15, 9)); k.fill(); auto star = [&](QPointF c, qreal r) { p.drawPath(poly({{c.x(), c.y() - r}, {c.x() + r * 0.3, c.y() - r * 0.3}, {c.x() + r, c.y()}, {c.x() + r * 0.3, c.y() + r * 0.3}, {c.x(), c.y() + r}, {c.x() - r * 0.3, c.y() + r * 0.3}, {c.x() - r, c.y()}, {c.x() - r * 0.3, c.y() - r * 0.3}})); }; star(QPointF(17.5, 6.5), 4.5); star(QPointF(8, 5), 2.2); star(QPointF(19.5, 16), 2.2); }},
      {"resolution", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 1.5, 1.5); p.drawLine(QPointF(7, 9), QPointF(17, 15)); k.fill(); arrowHead(p, QPointF(17.5, 15.3), 31, 3.5); arrowHead(p, QPointF(6.5, 8.7), 211, 3.5); }},
      {"format", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 1.5, 1.5); k.fill(); p.drawPath(poly({{10, 8.5}, {15.5, 12}, {10, 15.5}})); }},
      {"size", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(3.5, 6.5, 17, 11), 2, 2); p.drawLine(QPointF(3.5, 13), QPointF(20.5, 13)); k.fill(); p.drawEllipse(QPointF(17, 15.3), 1.1, 1.1); }},
      {"pencil", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{4, 20}, {5, 15}, {16, 4}, {20, 8}, {9, 19}})); }},
      {"search", [](QPainter& p, Pen& k) { k.line(2.2); p.drawEllipse(QPointF(10, 10), 6, 6); p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20)); }},
      {"zoom-in", [](QPainter& p, Pen& k) { k.line(2); p.drawEllipse(QPointF(10, 10), 6.5, 6.5); p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5)); p.drawLine(QPointF(7, 10), QPointF(13, 10)); p.drawLine(QPointF(10, 7), QPointF(10, 13)); }},
      {"zoom-out", [](QPainter& p, Pen& k) { k.line(2); p.drawEllipse(QPointF(10, 10), 6.5, 6.5); p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5)); p.drawLine(QPointF(7, 10), QPointF(13, 10)); }},
      {"list", [](QPainter& p, Pen& k) { k.line(2); for (int i = 0; i < 3; ++i) p.drawLine(QPointF(5, 7 + i * 5), QPointF(19, 7 + i * 5)); }},
      {"cloud", [](QPainter& p, Pen& k) { k.fill(); QPainterPath s; s.addEllipse(QPointF(9, 13), 5, 5); s.addEllipse(QPointF(14, 10), 6, 6); s.addRoundedRect(QRectF(4, 13, 17, 5.5), 2.7, 2.7); p.drawPath(s.simplified()); }},
      {"link-up", [](QPainter& p, Pen& k) { k.line(2.4); p.drawRoundedRect(QRectF(7.5, 9, 9, 12), 4.5, 4.5); p.drawLine(QPointF(12, 2), QPointF(12, 12)); }},
      {"link-down", [](QPainter& p, Pen& k) { k.line(2.4); p.drawRoundedRect(QRectF(7.5, 3, 9, 12), 4.5, 4.5); p.drawLine(QPointF(12, 12), QPointF(12, 22)); }},
      {"move", [](QPainter& p, Pen& k) { k.line(1.8); p.drawLine(QPointF(12, 4), QPointF(12, 20)); p.drawLine(QPointF(4, 12), QPointF(20, 12)); k.fill(); arrowHead(p, {12, 2.5}, -90, 4); arrowHead(p, {12, 21.5}, 90, 4); arrowHead(p, {2.5, 12}, 180, 4); arrowHead(p, {21.5, 12}, 0, 4); }},
      {"trim-left", [](QPainter& p, Pen& k) { k.line(2); p.drawLine(QPointF(8, 4), QPointF(8, 20)); p.drawLine(QPointF(11, 12), QPointF(19, 12)); k.fill(); arrowHead(p, {21, 12}, 0, 4); arrowHead(p, {10, 12}, 180, 4); }},
      {"trim-right", [](QPainter& p, Pen& k) { k.line(2); p.drawLine(QPointF(16, 4), QPointF(16, 20)); p.drawLine(QPointF(5, 12), QPointF(13, 12)); k.fill(); arrowHead(p, {3, 12}, 180, 4); arrowHead(p, {14, 12}, 0, 4); }},
      {"forbidden", [](QPainter& p, Pen& k) { k.line(2.4); p.drawEllipse(QPointF(12, 12), 8, 8); p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5)); }},
      {"rotate-cw", [](QPainter& p, Pen& k) { k.line(2); p.drawArc(QRectF(5, 5, 14, 14), 100 * 16, 270 * 16); k.fill(); arrowHead(p, QPointF(14, 5.2), 0, 4.5); }},
      {"rotate-ccw", [](QPainter& p, Pen& k) { k.line(2); p.drawArc(QRectF(5, 5, 14, 14), 80 * 16, -270 * 16); k.fill(); arrowHead(p, QPointF(10, 5.2), 180, 4.5); }},
      {"flip-h", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{10, 5}, {10, 19}, {3, 19}})); k.line(1.6); p.drawPath(poly({{14, 5}, {14, 19}, {21, 19}})); p.setPen(QPen(k.c, 1.2, Qt::DashLine)); p.drawLine(QPointF(12, 2), QPointF(12, 22)); }},
      {"flip-v", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{5, 10}, {19, 10}, {19, 3}})); k.line(1.6); p.drawPath(poly({{5, 14}, {19, 14}, {19, 21}})); p.setPen(QPen(k.c, 1.2, Qt::DashLine)); p.drawLine(QPointF(2, 12), QPointF(22, 12)); }},
      {"fullscreen", [](QPainter& p, Pen& k) { k.line(2); for (int i = 0; i < 4; ++i) { p.save(); p.translate(12, 12); p.rotate(90 * i); QPainterPath s; s.moveTo(-8, -3); s.lineTo(-8, -8); s.lineTo(-3, -8); p.drawPath(s); p.restore(); } }},
      {"exit-fullscreen", [](QPainter& p, Pen& k) { k.line(2); for (int i = 0; i < 4; ++i) { p.save(); p.translate(12, 12); p.rotate(90 * i); QPainterPath s; s.moveTo(-8, -3); s.lineTo(-3, -3); s.lineTo(-3, -8); p.drawPath(s); p.restore(); } }},
      {"cast", [](QPainter& p, Pen& k) { k.line(1.8); QPainterPath s; s.moveTo(3.5, 8); s.lineTo(3.5, 4.5); s.lineTo(20.5, 4.5); s.lineTo(20.5, 18.5); s.lineTo(14, 18.5); p.drawPath(s); p.drawArc(QRectF(-4.5, 10.5, 16, 16), 0, 90 * 16); p.drawArc(QRectF(-1, 14, 9, 9), 0, 90 * 16); k.fill(); p.drawEllipse(QPointF(4, 19), 1.8, 1.8); }},
      {"vr", [](QPainter& p, Pen& k) { k.fill(); QPainterPath s; s.addRoundedRect(QRectF(2.5, 6.5, 19, 11), 4, 4); QPainterPath n; n.moveTo(10, 17.5); n.quadTo(12, 13, 14, 17.5); n.closeSubpath(); p.drawPath(s.subtracted(n)); p.setBrush(Qt::white); p.drawEllipse(QPointF(7.5, 11.5), 2, 2); p.drawEllipse(QPointF(16.5, 11.5), 2, 2); }},
      {"camera", [](QPainter& p, Pen& k) { k.line(1.8); QPainterPath s; s.moveTo(3.5, 8); s.lineTo(8, 8); s.lineTo(9.5, 5.5); s.lineTo(14.5, 5.5); s.lineTo(16, 8); s.lineTo(20.5, 8); s.lineTo(20.5, 18.5); s.lineTo(3.5, 18.5); s.closeSubpath(); p.drawPath(s); p.drawEllipse(QPointF(12, 13), 3.5, 3.5); }},
      {"subtitle", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(3, 5, 18, 14), 2.5, 2.5); text(p, k.c, QRectF(3, 5, 18, 14), QStringLiteral("T"), 11); }},
      {"font", [](QPainter& p, Pen& k) { text(p, k.c, QRectF(0, 0, 24, 24), QStringLiteral("A"), 17); k.line(1.6); p.drawLine(QPointF(5, 21), QPointF(19, 21)); }},
      {"palette", [](QPainter& p, Pen& k) { k.line(1.8); p.drawEllipse(QPointF(12, 12), 8.5, 8.5); p.setPen(Qt::NoPen); const QColor cs[] = {QColor(255, 113, 0), QColor(9, 141, 255), QColor(46, 180, 90), QColor(230, 60, 90)}; for (int i = 0; i < 4; ++i) { p.setBrush(cs[i]); p.drawEllipse(QPointF(12 + 4.5 * qCos(i * M_PI / 2 + 0.6), 12 + 4.5 * qSin(i * M_PI / 2 + 0.6)), 2, 2); } }},
      {"speaker-0", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{3, 9}, {7, 9}, {12, 4.5}, {12, 19.5}, {7, 15}, {3, 15}})); k.line(1.8); p.drawLine(QPointF(15.5, 9.5), QPointF(20.5, 14.5)); p.drawLine(QPointF(20.5, 9.5), QPointF(15.5, 14.5)); }},
      {"speaker-1", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{3, 9}, {7, 9}, {12, 4.5}, {12, 19.5}, {7, 15}, {3, 15}})); k.line(1.8); p.drawArc(QRectF(9, 8, 8, 8), -60 * 16, 120 * 16); }},
      {"speaker-2", [](QPainter& p, Pen& k) { k.fill(); p.drawPath(poly({{3, 9}, {7, 9}, {12, 4.5}, {12, 19.5}, {7, 15}, {3, 15}})); k.line(1.8); p.drawArc(QRectF(9, 8, 8, 8), -60 * 16, 120 * 16); p.drawArc(QRectF(7, 4.5, 15, 15), -60 * 16, 120 * 16); }},
      {"gif", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2.5, 2.5); text(p, k.c, QRectF(2.5, 5, 19, 14), QStringLiteral("GIF"), 7.5); }},
      {"disc", [](QPainter& p, Pen& k) { k.fill(); QPainterPath s; s.addEllipse(QPointF(12, 12), 10, 10); s.addEllipse(QPointF(12, 12), 2.5, 2.5); s.setFillRule(Qt::OddEvenFill); p.drawPath(s); p.setPen(QPen(QColor(255, 255, 255, 150), 1.2)); p.setBrush(Qt::NoBrush); p.drawArc(QRectF(5, 5, 14, 14), 100 * 16, 60 * 16); }},
      {"download", [](QPainter& p, Pen& k) { k.line(2.2); p.drawLine(QPointF(12, 3.5), QPointF(12, 14)); p.drawLine(QPointF(4.5, 20), QPointF(19.5, 20)); k.fill(); arrowHead(p, {12, 17}, 90, 6); }},
      {"upload", [](QPainter& p, Pen& k) { k.line(2.2); p.drawLine(QPointF(12, 8), QPointF(12, 17)); p.drawLine(QPointF(4.5, 20), QPointF(19.5, 20)); k.fill(); arrowHead(p, {12, 3}, -90, 6); }},
      {"refresh", [](QPainter& p, Pen& k) { k.line(2); p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 300 * 16); k.fill(); arrowHead(p, QPointF(18.7, 7.5), -60, 4.5); }},
      {"globe", [](QPainter& p, Pen& k) { k.line(1.6); p.drawEllipse(QPointF(12, 12), 9, 9); p.drawEllipse(QRectF(8, 3, 8, 18)); p.drawLine(QPointF(3, 12), QPointF(21, 12)); }},
      {"play-box", [](QPainter& p, Pen& k) { k.fill(); p.drawRoundedRect(QRectF(1.5, 5, 21, 14), 4, 4); p.setBrush(Qt::white); p.drawPath(poly({{10, 8.5}, {15.5, 12}, {10, 15.5}})); }},
      {"letter-f", [](QPainter& p, Pen& k) { k.fill(); p.drawRoundedRect(QRectF(2, 2, 20, 20), 4, 4); text(p, Qt::white, QRectF(4, 3, 20, 21), QStringLiteral("f"), 17); }},
      {"letter-v", [](QPainter& p, Pen& k) { k.fill(); p.drawRoundedRect(QRectF(2, 2, 20, 20), 4, 4); text(p, Qt::white, QRectF(2, 1, 20, 21), QStringLiteral("v"), 16); }},
      {"film", [](QPainter& p, Pen& k) { k.fill(); QPainterPath s; s.addRoundedRect(QRectF(3, 4, 18, 16), 2, 2); for (int i = 0; i < 4; ++i) { s.addRect(QRectF(4.5, 5.5 + i * 3.7, 2, 2)); s.addRect(QRectF(17.5, 5.5 + i * 3.7, 2, 2)); } s.addRect(QRectF(8, 6, 8, 12)); s.setFillRule(Qt::OddEvenFill); p.drawPath(s); }},
      {"music", [](QPainter& p, Pen& k) { k.fill(); p.drawEllipse(QPointF(7.5, 17.5), 3, 2.5); p.drawEllipse(QPointF(17.5, 15.5), 3, 2.5); p.drawRect(QRectF(9.3, 5, 1.8, 12.5)); p.drawRect(QRectF(19.3, 3, 1.8, 12.5)); p.drawPath(poly({{9.3, 5}, {21.1, 3}, {21.1, 6}, {9.3, 8}})); }},
      {"tv", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(2.5, 4.5, 19, 13), 1.5, 1.5); p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5)); }},
      {"computer", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(3.5, 4.5, 17, 11), 1.5, 1.5); p.drawLine(QPointF(1.5, 19), QPointF(22.5, 19)); }},
      {"phone", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2); k.fill(); p.drawEllipse(QPointF(12, 18.5), 1, 1); }},
      {"tablet", [](QPainter& p, Pen& k) { k.line(1.8); p.drawRoundedRect(QRectF(4.5, 2.5, 15, 19), 2, 2); k.fill(); p.drawEllipse(QPointF(12, 18.8), 1, 1); }},
      {"feedback", [](QPainter& p, Pen& k) { k.line(1.8); QPainterPath s; s.addRoundedRect(QRectF(3.5, 4.5, 17, 12), 3, 3); p.drawPath(s); p.drawLine(QPointF(8, 16.5), QPointF(7, 20.5)); p.drawLine(QPointF(7, 20.5), QPointF(12, 16.5)); k.fill(); for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(8 + i * 4, 10.5), 1.2, 1.2); }},
      {"convert", [](QPainter& p, Pen& k) { k.line(2); p.drawArc(QRectF(4, 4, 16, 16), 20 * 16, 140 * 16); p.drawArc(QRectF(4, 4, 16, 16), 200 * 16, 140 * 16); k.fill(); arrowHead(p, QPointF(19.6, 14.7), 100, 4.5); arrowHead(p, QPointF(4.4, 9.3), -80, 4.5); }},
      {"search-none", [](QPainter& p, Pen& k) { k.line(2); p.drawEllipse(QPointF(10, 10), 6.5, 6.5); p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5)); p.drawLine(QPointF(7.5, 7.5), QPointF(12.5, 12.5)); p.drawLine(QPointF(12.5, 7.5), QPointF(7.5, 12.5)); }},
      {"drop", [](QPainter& p, Pen& k) { p.setPen(QPen(k.c, 1.2, Qt::DashLine, Qt::RoundCap)); p.setBrush(Qt::NoBrush); p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 3, 3); k.line(2); p.drawLine(QPointF(12, 7), QPointF(12, 17)); p.drawLine(QPointF(7, 12), QPointF(17, 12)); }},
  };
  // The returned reference stays valid because t is static; a plain local map would be destroyed
  // on return.
  return t;
}

}  // namespace

// Draws the icon undistorted in the largest centred square that fits in box, and returns whether
// the name was found. Matching is exact and case-sensitive. No clip is set, so a shape that leaves
// the 24 unit grid would also paint outside that square.
bool drawGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
  // Covers everything changed below and inside the drawing functions: hints, transform, pen, brush
  // and font. It must be matched by the restore() at the end, so any early return added between
  // them would have to restore as well.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  // The shorter side sets the size, which keeps circles round in a box that is not square. A box
  // 40 wide and 20 high gives 20.
  const qreal side = qMin(box.width(), box.height());
  // Puts the grid's origin at the top left of the centred square. For a 40 by 20 box at (0, 0) the
  // centre is (20, 10) and the origin lands at (10, 0).
  p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  // The scale has to follow the translation, because Qt applies each new transform in the
  // coordinates left by the previous ones. In the same example the factor is 20 / 24, so grid
  // point (12, 12) lands on (20, 10), the centre of the box. Scaling first would shrink the offset
  // as well.
  p.scale(side / 24.0, side / 24.0);
  // Refers to the same painter that is handed over separately, which is why style calls on one
  // affect shapes drawn through the other.
  Pen pen{p, color};
  const auto& t = table();
  const auto it = t.find(name);
  // Kept as a flag because it both picks the branch and becomes the result; the iterator may be
  // dereferenced only when it is true.
  const bool known = it != t.end();
  if (known) {
    it->second(p, pen);
  } else {
    // Fallback for a name that is not in the map: a dot 10 units across in the requested colour.
    // The spot stays visibly marked, and the caller can still detect the miss from the false
    // result.
    pen.fill();
    p.drawEllipse(QPointF(12, 12), 5, 5);
  }
  // Runs for known and unknown names alike, giving the caller back the painter state it had on
  // entry.
  p.restore();
  return known;
}
