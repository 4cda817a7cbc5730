/*
 * Turns one slice description into a picture: the entry point makes a transparent image of the
 * slice's size times the scale, scales the painter so that drawing is done in points, and hands
 * over to one paint function chosen by the slice's kind. The painter, slice, scale and full
 * rectangle travel together in one context object. The paint functions read tone, state and other
 * hints from the slice and share helpers for colours, rounded boxes and hairlines. Pen, brush and
 * transform stay on the shared painter from one step to the next, so each step sets what it needs
 * before it draws. Unknown kinds are drawn as buttons, and most unknown hint values also fall back
 * to a default look.
 */
#include "SlicePainter.h"

#include "Glyphs.h"

#include <QFont>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <QtMath>

namespace {

const QColor kAccent(9, 141, 255);
const QColor kText(52, 49, 58);
const QColor kGrey(132, 132, 132);
const QColor kOrange(255, 113, 0);
const QColor kGreen(46, 176, 88);
const QColor kRed(230, 45, 40);
const QColor kTeal(26, 183, 234);
const QColor kBorder(196, 196, 202);

// Maps a tone hint to its colour. An empty or unlisted tone, such as the "dark" and "light" faces
// that other functions handle themselves, comes out as the text colour.
QColor toneColor(const QString& tone) {
  if (tone == QLatin1String("blue")) return kAccent;
  if (tone == QLatin1String("orange")) return kOrange;
  if (tone == QLatin1String("green")) return kGreen;
  if (tone == QLatin1String("red")) return kRed;
  if (tone == QLatin1String("teal")) return kTeal;
  if (tone == QLatin1String("white")) return QColor(255, 255, 255);
  if (tone == QLatin1String("gray")) return kGrey;
  return kText;
}

// Disabled: desaturated and at half contrast against a light background.
QColor disabled(const QColor& c) {
  // Averages the grey value with 235, so results lie between 117 for black and 245 for white.
  // kAccent has grey 113 and becomes (174, 174, 174). Alpha is kept, so translucent colours stay
  // translucent.
  const int g = qGray(c.rgb());
  const int v = (g + 235) / 2;
  QColor d(v, v, v);
  d.setAlpha(c.alpha());
  return d;
}

// Shades a colour for a state: hover is 12 percent brighter, down is darker, disabled is greyed.
// Every other state, "normal" and "selected" included, returns the colour unchanged.
QColor forState(const QColor& c, const QString& state) {
  if (state == QLatin1String("hover")) return c.lighter(112);
  if (state == QLatin1String("down")) return c.darker(118);
  if (state == QLatin1String("disabled")) return disabled(c);
  return c;
}

// A one-device-pixel line, whatever the scale.
QPen hairline(const QColor& c) {
  QPen pen(c);
  // A cosmetic pen ignores the painter's scale, so the width of 1.0 means one device pixel at
  // scale 2 as well. Without it the line would grow with the scale.
  pen.setCosmetic(true);
  pen.setWidthF(1.0);
  return pen;
}

// What a paint function needs for one slice. It holds references to the painter and the slice, so
// it must not outlive the paint() call that builds it.
struct Ctx {
  QPainter& p;
  const SliceSpec& s;
  int scale;
  QRectF r;  // the slice's full rectangle in points
  QString tone() const { return s.hint(QStringLiteral("tone")); }
  QString glyph() const { return s.hint(QStringLiteral("glyph")); }
  QString value() const { return s.hint(QStringLiteral("value")); }
  // Half a device pixel inside, so hairlines land on whole pixels.
  QRectF inner() const { const qreal h = 0.5 / scale; return r.adjusted(h, h, -h, -h); }
};

// Fills a rounded rectangle with a top-to-bottom gradient and outlines it. A border colour with
// zero alpha means no outline. The gradient spans the given rectangle, not the slice, so a
// rectangle that runs past the image shows just part of it.
void roundedBox(Ctx& c, const QRectF& rect, qreal radius, QColor top, QColor bottom, QColor border) {
  QLinearGradient g(rect.topLeft(), rect.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  c.p.setBrush(g);
  c.p.setPen(border.alpha() ? hairline(border) : QPen(Qt::NoPen));
  c.p.drawRoundedRect(rect, radius, radius);
}

// Limits a corner radius so that the curve ends one point inside the caps, which keeps it out of
// the part between them. With caps of 4 on all sides a wanted 5 becomes 3. If either of two
// opposite caps is zero, that direction sets no limit. The result never exceeds half the shorter
// side, except that it is at least 1.
qreal capRadius(const Ctx& c, qreal wanted) {
  qreal r = wanted;
  if (c.s.hasCaps) {
    const int horizontal = qMin(c.s.caps.left(), c.s.caps.right());
    if (horizontal > 0) r = qMin(r, qreal(horizontal) - 1);
    const int vertical = qMin(c.s.caps.top(), c.s.caps.bottom());
    if (vertical > 0) r = qMin(r, qreal(vertical) - 1);
  }
  return qMax<qreal>(1.0, qMin(r, qMin(c.r.width(), c.r.height()) / 2));
}

// Picks the three face colours by tone first and then adapts them to the state. Any tone not
// listed gets the light face, which is also what a slice of an unknown kind without a tone
// receives.
void paintButton(Ctx& c) {
  const QString tone = c.tone();
  QColor top, bottom, border;
  if (tone == QLatin1String("blue")) {
    top = QColor(45, 160, 255); bottom = kAccent; border = QColor(0, 112, 214);
  } else if (tone == QLatin1String("orange")) {
    top = QColor(255, 142, 54); bottom = kOrange; border = QColor(214, 90, 0);
  } else if (tone == QLatin1String("dark")) {
    top = QColor(72, 68, 70); bottom = QColor(52, 48, 50); border = QColor(36, 33, 35);
  } else if (tone == QLatin1String("white") || tone == QLatin1String("field")) {
    top = QColor(255, 255, 255); bottom = QColor(247, 247, 249); border = kBorder;
  } else if (tone == QLatin1String("gray")) {
    top = QColor(238, 238, 241); bottom = QColor(224, 224, 228); border = QColor(186, 186, 192);
  } else {  // light
    top = QColor(250, 250, 252); bottom = QColor(236, 236, 240); border = kBorder;
  }
  const QString st = c.s.state;
  if (tone == QLatin1String("field")) {
    // Fields and pull-downs keep a white face; the pointer and the press show in the edge.
    if (st == QLatin1String("hover")) border = QColor(120, 185, 255);
    if (st == QLatin1String("down")) { border = kAccent; top = QColor(240, 247, 255); bottom = QColor(232, 242, 255); }
    if (st == QLatin1String("disabled")) { top = bottom = QColor(244, 244, 246); border = QColor(214, 214, 218); }
  } else {
    // The whole face shifts together here, while the field tone above replaces single colours and
    // never goes through forState().
    top = forState(top, st);
    bottom = forState(bottom, st);
    border = forState(border, st);
  }
  roundedBox(c, c.inner(), capRadius(c, 4), top, bottom, border);
  if (st != QLatin1String("down") && st != QLatin1String("disabled")) {
    // A faint highlight along the top edge.
    c.p.setPen(hairline(QColor(255, 255, 255, tone == QLatin1String("blue") || tone == QLatin1String("orange") ? 70 : 160)));
    const qreal rad = capRadius(c, 4);
    // The border takes the first device row, so this is the middle of the second one: at scale 2
    // it gives 0.75 points, or 1.5 device pixels. The line starts and ends one radius in, clear of
    // the rounded corners.
    const qreal y = c.r.top() + 1.0 / c.scale + 0.5 / c.scale;
    c.p.drawLine(QPointF(c.r.left() + rad, y), QPointF(c.r.right() - rad, y));
  }
}

// Only "selected" changes the look; every other state shares the grey face.
void paintTab(Ctx& c) {
  const bool selected = c.s.state == QLatin1String("selected");
  if (selected)
    roundedBox(c, c.inner(), capRadius(c, 5), QColor(255, 255, 255), QColor(250, 250, 252), kAccent);
  else
    roundedBox(c, c.inner(), capRadius(c, 5), QColor(232, 232, 236), QColor(222, 222, 227), QColor(200, 200, 206));
  if (selected) {
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(kAccent);
    // The accent strip is 2 points high, ends half a point above the bottom edge and stays one
    // corner radius away from both sides, so it does not stick out past the rounded corners.
    const qreal rad = capRadius(c, 5);
    c.p.drawRect(QRectF(c.r.left() + rad, c.r.bottom() - 2.5, c.r.width() - 2 * rad, 2));
  }
}

// The caller's fallback applies to an empty, "flat" or "overlay" tone. Other tones go through
// toneColor(), so an unlisted one gives the text colour whatever the fallback is. The state
// shading comes last, on top of either choice.
QColor glyphColor(const Ctx& c, const QColor& fallback) {
  const QString tone = c.tone();
  QColor col = tone.isEmpty() || tone == QLatin1String("flat") || tone == QLatin1String("overlay") ? fallback : toneColor(tone);
  return forState(col, c.s.state);
}

// Three looks share this function. The "overlay" and "white" tones draw their own ground and
// return early; all others fall through to the accent-tinted version at the end, where the tone no
// longer matters.
void paintIconButton(Ctx& c) {
  const QString st = c.s.state;
  const bool round = c.s.hints.value(QStringLiteral("round")).toBool();
  const QRectF box = c.inner();
  // A round button uses half its width, which makes a circle when the slice is square. Otherwise
  // the radius is a fifth of the width, at most 5 points.
  const qreal radius = round ? box.width() / 2 : qMin<qreal>(5, box.width() / 5);
  QColor glyph = kText;
  if (c.tone() == QLatin1String("overlay")) {
    c.p.setPen(hairline(QColor(255, 255, 255, 200)));
    // The overlay has just two faces, pressed and not pressed; hover and disabled look like
    // normal.
    c.p.setBrush(st == QLatin1String("down") ? QColor(9, 141, 255, 220) : QColor(0, 0, 0, 140));
    c.p.drawEllipse(box);
    // The right inset is smaller than the left one, which moves the glyph to the right by 0.025 of
    // the width.
    drawGlyph(c.p, c.glyph(), box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.15, -box.height() * 0.2), Qt::white);
    return;
  }
  if (c.tone() == QLatin1String("white")) {
    // A white glyph for a coloured ground (the main window's header); the
    // pointer and the press lighten the ground behind it.
    glyph = st == QLatin1String("down") ? QColor(225, 225, 225) : QColor(255, 255, 255);
    if (st == QLatin1String("disabled")) glyph = QColor(255, 255, 255, 110);
    if (st == QLatin1String("hover") || st == QLatin1String("down")) {
      c.p.setPen(Qt::NoPen);
      c.p.setBrush(QColor(255, 255, 255, st == QLatin1String("down") ? 70 : 40));
      c.p.drawRoundedRect(box, radius, radius);
    }
    // The test uses the inner box, which is one device pixel narrower than the slice. At scale 1 a
    // 28-point slice measures 27 and takes 0.14, while a 29-point slice measures 28 and takes 0.2,
    // an inset of 5.6 points. The inset comes from the width but is applied to all four sides.
    const qreal inset = box.width() * (box.width() >= 28 ? 0.2 : 0.14);
    drawGlyph(c.p, c.glyph(), box.adjusted(inset, inset, -inset, -inset), glyph);
    return;
  }
  if (st == QLatin1String("hover")) {
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(9, 141, 255, 28));
    c.p.drawRoundedRect(box, radius, radius);
    glyph = kAccent;
  } else if (st == QLatin1String("down")) {
    c.p.setPen(hairline(QColor(9, 141, 255, 90)));
    c.p.setBrush(QColor(9, 141, 255, 52));
    c.p.drawRoundedRect(box, radius, radius);
    glyph = kAccent.darker(125);
  } else if (st == QLatin1String("disabled")) {
    // A disabled button gets no ground at all, while the normal state below has a barely visible
    // one.
    glyph = disabled(kText);
  } else {
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(0, 0, 0, 10));
    c.p.drawRoundedRect(box, radius, radius);
  }
  const qreal inset = box.width() * (box.width() >= 28 ? 0.2 : 0.14);
  drawGlyph(c.p, c.glyph(), box.adjusted(inset, inset, -inset, -inset), glyph);
}

void paintIcon(Ctx& c) {
  drawGlyph(c.p, c.glyph(), c.r, glyphColor(c, kText));
}

void paintArrow(Ctx& c) {
  QColor col = glyphColor(c, kText);
  // The glyph gets a centred square with the slice's shorter side, where paintIcon() passes on the
  // whole rectangle. A long, narrow arrow slice therefore keeps a square drawing area.
  const qreal side = qMin(c.r.width(), c.r.height());
  QRectF box(0, 0, side, side);
  box.moveCenter(c.r.center());
  drawGlyph(c.p, c.glyph(), box, col);
}

// Draws both check boxes and radio buttons. The value "mixed" counts as on for the face; a check
// box then shows a bar in place of the tick, and a radio button shows the same dot as for "on".
// Any other value is off.
void paintCheck(Ctx& c, bool radio) {
  const QString st = c.s.state;
  const QString v = c.value();
  const bool on = v == QLatin1String("on") || v == QLatin1String("mixed");
  const QRectF box = c.inner();
  QColor face = on ? kAccent : QColor(255, 255, 255);
  QColor edge = on ? kAccent.darker(112) : QColor(170, 170, 178);
  // Each state line overrides the default pair of face and edge. A slice has a single state, so at
  // most one of the three applies.
  if (st == QLatin1String("hover")) { edge = kAccent; if (on) face = kAccent.lighter(112); }
  if (st == QLatin1String("down")) { face = on ? kAccent.darker(118) : QColor(226, 238, 252); edge = kAccent.darker(118); }
  if (st == QLatin1String("disabled")) { face = on ? disabled(kAccent) : QColor(244, 244, 246); edge = QColor(206, 206, 212); }
  c.p.setPen(hairline(edge));
  c.p.setBrush(face);
  if (radio) c.p.drawEllipse(box); else c.p.drawRoundedRect(box, 3, 3);
  // The off state is finished here: it is just the empty face. What follows draws the white mark
  // over the filled one.
  if (!on) return;
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(Qt::white);
  if (radio) {
    c.p.drawEllipse(box.center(), box.width() * 0.2, box.width() * 0.2);
  } else if (v == QLatin1String("mixed")) {
    c.p.drawRoundedRect(QRectF(box.left() + box.width() * 0.25, box.center().y() - 1, box.width() * 0.5, 2), 1, 1);
  } else {
    drawGlyph(c.p, QStringLiteral("check"), box.adjusted(1, 1, -1, -1), Qt::white);
  }
}

void paintSwitch(Ctx& c) {
  const bool on = c.value() == QLatin1String("on");
  const QRectF box = c.inner();
  const qreal rad = box.height() / 2;
  QColor track = on ? kAccent : QColor(200, 200, 206);
  track = forState(track, c.s.state);
  c.p.setPen(hairline(track.darker(110)));
  c.p.setBrush(track);
  c.p.drawRoundedRect(box, rad, rad);
  // The thumb leaves 2 points of track around it. Its centre is 2 + d / 2 from the end, which
  // equals half the track height, so it shares its centre with the track's rounded end: a track 19
  // high gives d = 15 and a centre 9.5 points in. The height has to be more than 4 for a thumb to
  // appear.
  const qreal d = box.height() - 4;
  const QPointF centre(on ? box.right() - 2 - d / 2 : box.left() + 2 + d / 2, box.center().y());
  c.p.setPen(hairline(QColor(0, 0, 0, 40)));
  c.p.setBrush(Qt::white);
  c.p.drawEllipse(centre, d / 2, d / 2);
}

void paintProgress(Ctx& c) {
  const bool fill = c.s.hint(QStringLiteral("part")) == QLatin1String("fill");
  const QRectF box = c.inner();
  // Starts from fully round ends and lets the caps reduce them. The outer qMin matters for very
  // thin bars, because capRadius() never goes below 1: a 2-point slice at scale 1 has an inner
  // height of 1 and needs a radius of 0.5.
  const qreal rad = qMin(box.height() / 2, capRadius(c, box.height() / 2));
  if (fill)
    roundedBox(c, box, rad, QColor(64, 170, 255), kAccent, kAccent.darker(110));
  else
    roundedBox(c, box, rad, QColor(214, 214, 220), QColor(226, 226, 231), QColor(192, 192, 198));
}

// The shape hint selects a plain bar, a pointer or, for any other value, a round knob. The first
// two return early, and the pointer looks the same in every state.
void paintKnob(Ctx& c) {
  const QString shape = c.s.hint(QStringLiteral("shape"));
  const QRectF box = c.inner();
  if (shape == QLatin1String("bar")) {
    const QColor col = c.s.state == QLatin1String("hover") ? QColor(110, 110, 118) : QColor(160, 160, 168);
    const qreal rad = qMin(box.width(), box.height()) / 2;
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(col);
    // Shrinking the bar by 1 on each side takes 1 off half its shorter side, so the radius drops
    // by 1 as well and the ends stay half circles.
    c.p.drawRoundedRect(box.adjusted(1, 1, -1, -1), rad - 1, rad - 1);
    return;
  }
  if (shape == QLatin1String("vernier")) {
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right(), box.top());
    // The sides run straight down for 60 percent of the height and then slope to a point at the
    // bottom centre.
    path.lineTo(box.right(), box.top() + box.height() * 0.6);
    path.lineTo(box.center().x(), box.bottom());
    path.lineTo(box.left(), box.top() + box.height() * 0.6);
    path.closeSubpath();
    c.p.setPen(hairline(kAccent.darker(125)));
    c.p.setBrush(kAccent);
    c.p.drawPath(path);
    return;
  }
  const bool down = c.s.state == QLatin1String("down");
  // The bright centre sits a fifth of the height above the middle, so the knob looks lit from
  // above. When pressed, the edge turns to the accent colour and the dot grows.
  QRadialGradient g(box.center() - QPointF(0, box.height() * 0.2), box.width() * 0.7);
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, QColor(236, 236, 240));
  c.p.setPen(hairline(down ? kAccent : QColor(160, 160, 168)));
  c.p.setBrush(g);
  c.p.drawEllipse(box);
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(kAccent);
  c.p.drawEllipse(box.center(), box.width() * (down ? 0.22 : 0.16), box.width() * (down ? 0.22 : 0.16));
}

// The tone decides which part is drawn, and an unlisted one gives the drop highlight. The state
// has an effect for "darkbar" alone.
void paintPanel(Ctx& c) {
  const QString tone = c.tone();
  const QRectF box = c.inner();
  const qreal rad = capRadius(c, 5);
  if (tone == QLatin1String("darkbar")) {
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(c.s.state == QLatin1String("down") ? QColor(0, 0, 0, 70) : QColor(255, 255, 255, 40));
    c.p.drawRoundedRect(box, rad, rad);
  } else if (tone == QLatin1String("track")) {
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(238, 238, 241));
    c.p.drawRoundedRect(box, rad, rad);
  } else if (tone == QLatin1String("playhead")) {
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(kOrange);
    const qreal cx = box.center().x();
    // The 1.5-point stem starts 4 points down, inside the head whose tip reaches 6 points down, so
    // no gap shows between the two.
    c.p.drawRect(QRectF(cx - 0.75, box.top() + 4, 1.5, box.height() - 4));
    QPainterPath head;
    head.moveTo(box.left(), box.top());
    head.lineTo(box.right(), box.top());
    head.lineTo(box.right(), box.top() + 3);
    head.lineTo(cx, box.top() + 6);
    head.lineTo(box.left(), box.top() + 3);
    head.closeSubpath();
    c.p.drawPath(head);
  } else if (tone == QLatin1String("flag")) {
    c.p.setPen(hairline(kAccent));
    c.p.setBrush(QColor(9, 141, 255, 80));
    c.p.drawRoundedRect(box, rad, rad);
  } else if (tone == QLatin1String("clip")) {
    // Unlike a hairline this pen is 2 points wide and grows with the scale. The rectangle is inset
    // by 1, half that width, so the stroke's outer edge falls on the box instead of being cut off.
    c.p.setPen(QPen(kOrange, 2));
    c.p.setBrush(QColor(255, 113, 0, 36));
    c.p.drawRoundedRect(box.adjusted(1, 1, -1, -1), rad, rad);
  } else {  // drop highlight
    c.p.setPen(hairline(kAccent));
    c.p.setBrush(QColor(9, 141, 255, 60));
    c.p.drawRoundedRect(box, rad, rad);
  }
}

void paintSplit(Ctx& c) {
  const QString st = c.s.state;
  QColor top(255, 255, 255), bottom(247, 247, 249), border = kBorder;
  if (st == QLatin1String("hover")) border = QColor(120, 185, 255);
  if (st == QLatin1String("down")) { top = QColor(240, 247, 255); bottom = QColor(230, 241, 255); border = kAccent; }
  const QRectF box = c.inner();
  roundedBox(c, box, 1.5, top, bottom, border);
  // The arrow strip takes 30 points at the right, or less when the slice is too narrow for that.
  const qreal strip = qMin<qreal>(30, box.width() - 4);
  // The extra half device pixel puts the separator in the middle of a pixel column. For a slice
  // 100 wide at scale 2, x is 70.25 points, which is device position 140.5.
  const qreal x = c.r.right() - strip + 0.5 / c.scale;
  c.p.setPen(hairline(border));
  c.p.drawLine(QPointF(x, box.top() + 4), QPointF(x, box.bottom() - 4));
  QRectF arrow(0, 0, 14, 14);
  arrow.moveCenter(QPointF(c.r.right() - strip / 2, c.r.center().y()));
  drawGlyph(c.p, QStringLiteral("chevron-down"), arrow, st == QLatin1String("down") ? kAccent : kText);
}

// Draws one of three pieces that stack into a speech bubble: the head with its pointer, the tail
// with the lower corners, and for any other part the straight middle. Each piece runs 1 point past
// the sides where it meets another, so no edge line appears at the joints.
void paintBubble(Ctx& c) {
  const QString part = c.s.hint(QStringLiteral("part"));
  const QRectF box = c.inner();
  const QColor fill(255, 255, 255), edge(200, 200, 206);
  QPainterPath path;
  if (part == QLatin1String("head")) {
    const qreal top = box.top() + 6;
    const qreal cx = box.center().x();
    // The path begins and ends below the image and is left open there. The pointer is 12 points
    // wide and uses the top 6 points of the box, so the body starts beneath it.
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), top + 4);
    path.quadTo(box.left(), top, box.left() + 4, top);
    path.lineTo(cx - 6, top);
    path.lineTo(cx, box.top());
    path.lineTo(cx + 6, top);
    path.lineTo(box.right() - 4, top);
    path.quadTo(box.right(), top, box.right(), top + 4);
    path.lineTo(box.right(), box.bottom() + 1);
  } else if (part == QLatin1String("tail")) {
    path.moveTo(box.left(), box.top() - 1);
    path.lineTo(box.left(), box.bottom() - 4);
    path.quadTo(box.left(), box.bottom(), box.left() + 4, box.bottom());
    path.lineTo(box.right() - 4, box.bottom());
    path.quadTo(box.right(), box.bottom(), box.right(), box.bottom() - 4);
    path.lineTo(box.right(), box.top() - 1);
  } else {
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(fill);
    c.p.drawRect(box.adjusted(0, -1, 0, 1));
    c.p.setPen(hairline(edge));
    c.p.drawLine(box.topLeft() - QPointF(0, 1), box.bottomLeft() + QPointF(0, 1));
    c.p.drawLine(box.topRight() - QPointF(0, 1), box.bottomRight() + QPointF(0, 1));
    return;
  }
  // Filling and stroking are separate steps on the same open path. The fill closes the path by
  // itself, while the stroke leaves the joint side without a line.
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(fill);
  c.p.drawPath(path);
  c.p.setPen(hairline(edge));
  c.p.setBrush(Qt::NoBrush);
  c.p.drawPath(path);
}

void paintBadge(Ctx& c) {
  const QRectF box = c.inner();
  const qreal rad = box.height() / 2;
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(toneColor(c.tone()));
  c.p.drawRoundedRect(box, rad, rad);
  // A badge without a glyph is a plain shape (count badges and masks).
  if (c.glyph().isEmpty()) return;
  // The glyph gets a centred square 2 points smaller than the badge's height, so a wide badge does
  // not stretch its drawing area.
  QRectF g(0, 0, box.height() - 2, box.height() - 2);
  g.moveCenter(box.center());
  drawGlyph(c.p, c.glyph(), g, Qt::white);
}

void paintCursor(Ctx& c) {
  // A white halo keeps the cursor readable over any track colour.
  QImage halo(c.p.device()->width(), c.p.device()->height(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be cleared before the halo is drawn.
  halo.fill(Qt::transparent);
  {
    // The inner block ends this painter before the halo image is used below. It is a painter of
    // its own, so it needs the same scale set again. The glyph is drawn nine times, shifted by up
    // to 0.9 points each way, and the 2-point inset leaves room for those shifts.
    QPainter hp(&halo);
    hp.setRenderHint(QPainter::Antialiasing);
    hp.scale(c.scale, c.scale);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        drawGlyph(hp, c.glyph(), c.r.translated(dx * 0.9, dy * 0.9).adjusted(2, 2, -2, -2), Qt::white);
  }
  c.p.save();
  // The halo is already in device pixels. Under the scaled transform it would be enlarged a second
  // time: at scale 2 a 64-pixel halo would cover 128. The restore brings the scale back for the
  // glyph drawn on top.
  c.p.resetTransform();
  c.p.drawImage(0, 0, halo);
  c.p.restore();
  const QColor col = c.glyph() == QLatin1String("forbidden") ? kRed : kText;
  drawGlyph(c.p, c.glyph(), c.r.adjusted(2, 2, -2, -2), col);
}

void paintTile(Ctx& c) {
  const QRectF box = c.inner();
  roundedBox(c, box, box.width() * 0.22, QColor(56, 166, 255), QColor(9, 120, 230), QColor(0, 100, 200));
  const qreal inset = box.width() * 0.22;
  drawGlyph(c.p, c.glyph(), box.adjusted(inset, inset, -inset, -inset), Qt::white);
}

void paintPicture(Ctx& c) {
  const QRectF box = c.inner();
  const QString g = c.glyph();
  // The "drop" picture is a dashed card with the download symbol, not a glyph called "drop". It
  // returns before the ordinary card is drawn.
  if (g == QLatin1String("drop")) {
    c.p.setPen(QPen(QColor(170, 190, 215), 2, Qt::DashLine, Qt::RoundCap));
    c.p.setBrush(QColor(246, 249, 253));
    c.p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 12, 12);
    const qreal side = qMin(box.width(), box.height()) * 0.4;
    QRectF icon(0, 0, side, side);
    icon.moveCenter(box.center());
    drawGlyph(c.p, QStringLiteral("download"), icon, kAccent);
    return;
  }
  roundedBox(c, box, qMin<qreal>(8, box.height() / 6), QColor(244, 246, 250), QColor(228, 232, 240), QColor(208, 214, 224));
  const qreal side = qMin(box.width(), box.height()) * 0.55;
  QRectF icon(0, 0, side, side);
  icon.moveCenter(box.center());
  // Most symbols are a muted blue-grey; a warning is orange, and the three device and disc symbols
  // take the accent colour.
  QColor col = g == QLatin1String("warning") ? kOrange : QColor(150, 164, 186);
  if (g == QLatin1String("tv") || g == QLatin1String("computer") || g == QLatin1String("disc")) col = kAccent;
  drawGlyph(c.p, g, icon, col);
}

void paintFrame(Ctx& c) {
  const QString anim = c.s.hint(QStringLiteral("anim"));
  // The hint is a pair of frame index and frame count. Anything but a list of two is treated as
  // frame 0 of 1, and a count below 1 is raised to 1. The index is not limited, so the manifest
  // has to keep it from 0 to count - 1.
  const auto frame = c.s.hints.value(QStringLiteral("frame")).toArray();
  const int index = frame.size() == 2 ? frame[0].toInt() : 0;
  const int count = frame.size() == 2 ? qMax(1, frame[1].toInt()) : 1;
  const QRectF box = c.inner();
  const QPointF centre = box.center();
  if (anim == QLatin1String("spinner")) {
    // Twelve spokes; the brightest one steps round by one spoke a frame.
    const qreal outer = qMin(box.width(), box.height()) / 2;
    for (int i = 0; i < 12; ++i) {
      // Age is how many steps ago the bright spot passed this spoke; adding 12 keeps the remainder
      // from going negative. In frame 0, spoke 0 has age 0 and alpha 255, spoke 11 has age 1 and
      // alpha 237, and spoke 1 has age 11 and alpha 57. The frame count is not used, so a full
      // turn takes twelve frames.
      const int age = (index - i + 12) % 12;
      QColor col = kAccent;
      col.setAlpha(255 - age * 18);
      // Saving and restoring around each spoke makes every rotation start from the same position
      // instead of adding to the last one.
      c.p.save();
      c.p.translate(centre);
      c.p.rotate(i * 30.0);
      c.p.setPen(QPen(col, outer * 0.2, Qt::SolidLine, Qt::RoundCap));
      c.p.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer * 0.85));
      c.p.restore();
    }
  } else if (anim == QLatin1String("download")) {
    // An arrow dropping into a tray, a step lower each frame.
    const qreal drop = (box.height() * 0.3) * index / qMax(1, count - 1);
    QRectF icon = box.adjusted(0, -box.height() * 0.15 + drop, 0, -box.height() * 0.15 + drop);
    c.p.setPen(QPen(kAccent, 1.6, Qt::SolidLine, Qt::RoundCap));
    c.p.drawLine(QPointF(box.left() + 2, box.bottom() - 1), QPointF(box.right() - 2, box.bottom() - 1));
    QColor arrow = kAccent;
    // The arrow fades as it drops. The alpha stays in range up to index 10, where it is 5.
    arrow.setAlpha(255 - index * 25);
    drawGlyph(c.p, QStringLiteral("triangle-down"), icon.adjusted(2, 2, -2, -2), arrow);
  } else if (anim == QLatin1String("light")) {
    // Four brightness steps of a small lamp: 0 brightest, 3 resting.
    const qreal level = 1.0 - index / qreal(qMax(1, count - 1)) * 0.8;
    QRadialGradient g(centre, qMin(box.width(), box.height()) / 2);
    QColor core = kAccent.lighter(100 + int(60 * level));
    core.setAlphaF(0.25 + 0.75 * level);
    QColor rim = kAccent;
    rim.setAlpha(int(60 * level));
    g.setColorAt(0, core);
    g.setColorAt(0.45, core);
    g.setColorAt(1, rim);
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(g);
    c.p.drawEllipse(centre, box.height() / 2, box.height() / 2);
  } else {
    // Speed gauge: the arc fills and the needle sweeps as the frames advance.
    const qreal t = count > 1 ? qreal(index) / (count - 1) : 1.0;
    const qreal radius = qMin(box.width() / 2, box.height() * 0.8) - 4;
    const QPointF hub(centre.x(), box.bottom() - box.height() * 0.15);
    const QRectF arcBox(hub.x() - radius, hub.y() - radius, 2 * radius, 2 * radius);
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(QPen(QColor(220, 224, 232), radius * 0.16, Qt::SolidLine, Qt::FlatCap));
    // Qt measures arcs in sixteenths of a degree. The start at 180 degrees is the left end, and
    // the negative span runs clockwise over the top to the right.
    c.p.drawArc(arcBox, 180 * 16, -180 * 16);
    // The gradient spans the whole arc, so a colour belongs to a place on the gauge: a half-filled
    // arc stops at the middle tint and does not yet reach orange.
    QLinearGradient g(arcBox.topLeft(), arcBox.topRight());
    g.setColorAt(0, kAccent);
    g.setColorAt(1, kOrange);
    c.p.setPen(QPen(QBrush(g), radius * 0.16, Qt::SolidLine, Qt::FlatCap));
    c.p.drawArc(arcBox, 180 * 16, -int(180 * 16 * t));
    // The angle goes from pi at the left to 0 at the right. The sine is subtracted because y grows
    // downward: at t = 0.5 the needle points straight up.
    const qreal a = M_PI - M_PI * t;
    const QPointF tip(hub.x() + qCos(a) * radius * 0.8, hub.y() - qSin(a) * radius * 0.8);
    c.p.setPen(QPen(kText, 2.4, Qt::SolidLine, Qt::RoundCap));
    c.p.drawLine(hub, tip);
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(kText);
    c.p.drawEllipse(hub, 4, 4);
  }
}

// A VR video layout: the eye pictures of the source (one for 2D, two side by
// side for left-right, two stacked for top-bottom), each a half dome for 180
// degrees or a whole globe for 360, with the layout's caption below. The
// selected state is drawn in the accent colour on a light blue card.
void paintVRMode(Ctx& c) {
  const bool selected = c.s.state == QLatin1String("selected");
  const QString layout = c.s.hint(QStringLiteral("layout"));
  const bool whole = c.s.hint(QStringLiteral("span")) == QLatin1String("360");
  const QRectF card = c.inner().adjusted(0.5, 0.5, -0.5, -0.5);
  if (selected)
    roundedBox(c, card, 6, QColor(236, 245, 255), QColor(218, 235, 255), kAccent);
  else
    roundedBox(c, card, 6, QColor(252, 252, 253), QColor(238, 240, 244), kBorder);
  const QColor ink = selected ? kAccent : QColor(108, 118, 134);
  const qreal captionHeight = 14;
  // The bottom 16 points of the card are kept for the caption and the space above it.
  const QRectF picture = card.adjusted(7, 6, -7, -(captionHeight + 2));
  QList<QRectF> eyes;
  if (layout == QLatin1String("lr")) {
    // Both eye pictures give up half of a 3-point gap; a picture area 56 wide makes two panes of
    // 26.5.
    const qreal w = (picture.width() - 3) / 2;
    eyes << QRectF(picture.left(), picture.top(), w, picture.height())
         << QRectF(picture.right() - w, picture.top(), w, picture.height());
  } else if (layout == QLatin1String("tb")) {
    const qreal h = (picture.height() - 3) / 2;
    eyes << QRectF(picture.left(), picture.top(), picture.width(), h)
         << QRectF(picture.left(), picture.bottom() - h, picture.width(), h);
  } else {
    eyes << picture;
  }
  for (const QRectF& eye : eyes) {
    // The tinted panes show where one eye's picture ends and the other begins, so a single picture
    // has none.
    if (eyes.size() > 1) {
      QColor paneFill = ink;
      paneFill.setAlpha(selected ? 34 : 22);
      c.p.setPen(Qt::NoPen);
      c.p.setBrush(paneFill);
      c.p.drawRoundedRect(eye, 2, 2);
    }
    // A dome needs just its radius in height, so twice the height counts for it. A top-bottom pane
    // of 56 by 16.5 holds a dome of radius 15 but a globe of only 6.75. The 1.5 leaves room for
    // the pen.
    const qreal radius = qMin(eye.width(), whole ? eye.height() : eye.height() * 2) / 2 - 1.5;
    // A pane too small for any figure keeps its tint and is otherwise left empty.
    if (radius <= 0) continue;
    QPen pen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(pen);
    if (whole) {
      const QPointF centre = eye.center();
      c.p.drawEllipse(centre, radius, radius);
      pen.setWidthF(0.8);
      c.p.setPen(pen);
      // A flat and a narrow ellipse inside the outline stand for the globe's equator and a
      // meridian, in a thinner pen.
      c.p.drawEllipse(centre, radius, radius * 0.35);
      c.p.drawEllipse(centre, radius * 0.4, radius);
    } else {
      // The dome stands on the eye picture's bottom edge.
      const QPointF base(eye.center().x(), eye.bottom() - 1.5);
      // The rectangle encloses the full circle, as arcTo() expects, although only the upper half
      // is drawn: the arc starts at the left and sweeps clockwise to the right. closeSubpath()
      // then adds the base line.
      const QRectF full(base.x() - radius, base.y() - radius, 2 * radius, 2 * radius);
      QPainterPath dome;
      dome.moveTo(base.x() - radius, base.y());
      dome.arcTo(full, 180, -180);
      dome.closeSubpath();
      c.p.drawPath(dome);
      pen.setWidthF(0.8);
      c.p.setPen(pen);
      QPainterPath meridian;
      const QRectF inner(base.x() - radius * 0.4, base.y() - radius, radius * 0.8, 2 * radius);
      meridian.moveTo(base.x() - radius * 0.4, base.y());
      meridian.arcTo(inner, 180, -180);
      c.p.drawPath(meridian);
      QPainterPath parallel;
      // At 0.55 of the radius above the base the dome is about 0.835 of the radius wide to each
      // side, so 0.84 makes the line end on its outline. A change to one factor needs the other
      // recalculated.
      parallel.moveTo(base.x() - radius * 0.84, base.y() - radius * 0.55);
      parallel.lineTo(base.x() + radius * 0.84, base.y() - radius * 0.55);
      c.p.drawPath(parallel);
    }
  }
  QFont font(QStringLiteral("DejaVu Sans"));
  // The size is in the painter's units, so 9 gives 9 points and becomes 18 device pixels at scale
  // 2.
  font.setPixelSize(9);
  font.setBold(selected);
  c.p.setFont(font);
  c.p.setPen(selected ? kAccent : kText);
  const QRectF caption(card.left(), card.bottom() - captionHeight - 1, card.width(), captionHeight);
  c.p.drawText(caption, Qt::AlignCenter, c.s.hint(QStringLiteral("label")));
}

// Draws a format badge: the label picks the colour group and, shortened, becomes the text. A label
// in none of the three lists counts as video and stays blue. The match is exact, including upper
// and lower case.
void paintFormat(Ctx& c) {
  const bool selected = c.s.state == QLatin1String("selected");
  const QString label = c.s.hint(QStringLiteral("label"));
  QColor base = kAccent;
  static const QStringList audio = {QStringLiteral("AAC"), QStringLiteral("AC3"), QStringLiteral("AIFF"), QStringLiteral("Audio"),
                                    QStringLiteral("FLAC"), QStringLiteral("M4A"), QStringLiteral("M4R"), QStringLiteral("MKA"),
                                    QStringLiteral("MP2"), QStringLiteral("MP3"), QStringLiteral("OGG"), QStringLiteral("OPUS"),
                                    QStringLiteral("WAV"), QStringLiteral("WMA"), QStringLiteral("AudioCustom")};
  static const QStringList devices = {QStringLiteral("Android"), QStringLiteral("AndroidTablet"), QStringLiteral("AppleTV"),
                                      QStringLiteral("Device"), QStringLiteral("Game"), QStringLiteral("TV"), QStringLiteral("iPad"),
                                      QStringLiteral("iPhone"), QStringLiteral("VR")};
  static const QStringList web = {QStringLiteral("Facebook"), QStringLiteral("Instagram"), QStringLiteral("TikTok"),
                                  QStringLiteral("Twitter"), QStringLiteral("Vimeo"), QStringLiteral("Web"), QStringLiteral("WebMP4"),
                                  QStringLiteral("YouTube")};
  if (audio.contains(label)) base = kOrange;
  else if (devices.contains(label)) base = QColor(88, 86, 110);
  else if (web.contains(label)) base = kGreen;
  const QRectF box = c.inner().adjusted(1, 1, -1, -1);
  // Selection swaps the colours: a white face with the group's colour as text, instead of white
  // text on the colour.
  if (selected) {
    c.p.setPen(hairline(QColor(255, 255, 255)));
    c.p.setBrush(QColor(255, 255, 255));
  } else {
    c.p.setPen(hairline(base.darker(115)));
    c.p.setBrush(base);
  }
  c.p.drawRoundedRect(box, 5, 5);
  // The colour was chosen from the full label, so shortening works on a copy. Special names come
  // first, because the last rule cuts anything longer than four characters: "Instagram" would show
  // as "Inst", and "AndroidTablet" without its own rule as "Andr".
  QString shown = label;
  if (shown == QLatin1String("AudioCustom") || shown == QLatin1String("VideoCustom")) shown = QStringLiteral("\u2605");
  else if (shown == QLatin1String("AndroidTablet")) shown = QStringLiteral("Tab");
  else if (shown == QLatin1String("Android")) shown = QStringLiteral("And");
  else if (shown == QLatin1String("AppleTV")) shown = QStringLiteral("ATV");
  else if (shown.size() > 4) shown = shown.left(4);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  // Shorter texts get larger letters: "FLAC" uses 8, "MP3" uses 9, and "TV" or the star uses 11.
  f.setPixelSize(shown.size() >= 4 ? 8 : (shown.size() == 3 ? 9 : 11));
  c.p.setFont(f);
  c.p.setPen(selected ? base : QColor(255, 255, 255));
  c.p.drawText(box, Qt::AlignCenter, shown);
}

// Pieces of stretched images (scroller knobs, pop-up faces) are cut from one
// whole shape: the shape runs on past every side that joins another piece,
// so the seams line up whatever length the middle is stretched to.
QRectF pieceShape(const QRectF& box, const QString& piece, bool vertical) {
  // The extension only has to exceed the corner radius, so that the rounded end falls outside the
  // image and is clipped. A "start" piece 10 points long is drawn as a shape 34 long. A missing or
  // unknown piece has both ends closed and is a complete shape.
  constexpr qreal kRunOn = 24;
  const bool open0 = piece == QLatin1String("middle") || piece == QLatin1String("end");
  const bool open1 = piece == QLatin1String("middle") || piece == QLatin1String("start");
  if (vertical) return box.adjusted(0, open0 ? -kRunOn : 0, 0, open1 ? kRunOn : 0);
  return box.adjusted(open0 ? -kRunOn : 0, 0, open1 ? kRunOn : 0, 0);
}

// Scroller images are drawn upright (the long axis going down); the
// horizontal ones are the same drawing mirrored over the diagonal, so the top
// of the upright image becomes the left end.
struct AxisFrame {
  QRectF r;  // the upright rectangle
};

// Returns the rectangle to draw in and, for the horizontal axis, changes the painter's transform
// to match. Callers have to use the returned rectangle instead of the context's own, and call this
// once before drawing, since a second call would swap the axes back.
AxisFrame uprightFrame(Ctx& c) {
  if (c.s.hint(QStringLiteral("axis")) != QLatin1String("h")) return {c.r};
  // This matrix exchanges x and y, and the final true combines it with the scale already set
  // instead of replacing it. For a slice 40 wide and 16 high the upright frame is 16 by 40, and
  // its point (0, 39) lands at (39, 0).
  c.p.setTransform(QTransform(0, 1, 1, 0, 0, 0), true);
  return {QRectF(0, 0, c.r.height(), c.r.width())};
}

void scrollTrack(Ctx& c, const QRectF& r) {
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, QColor(236, 236, 240));
  g.setColorAt(1, QColor(246, 246, 248));
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(g);
  c.p.drawRect(r);
  // The edge toward the content.
  c.p.setPen(hairline(QColor(218, 218, 224)));
  // The line lies along the upright left side, which becomes the top side in a horizontal
  // scroller.
  const qreal x = r.left() + 0.5 / c.scale;
  c.p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
}

void paintScrollTrack(Ctx& c) {
  const AxisFrame f = uprightFrame(c);
  scrollTrack(c, f.r);
}

void paintScrollCap(Ctx& c) {
  const AxisFrame f = uprightFrame(c);
  scrollTrack(c, f.r);
  // Closes the near end of the track.
  c.p.setPen(hairline(QColor(218, 218, 224)));
  const qreal y = f.r.top() + 0.5 / c.scale;
  c.p.drawLine(QPointF(f.r.left(), y), QPointF(f.r.right(), y));
}

void paintScrollKnob(Ctx& c) {
  const AxisFrame f = uprightFrame(c);
  const bool hover = c.s.state == QLatin1String("hover") || c.s.state == QLatin1String("down");
  // The bar is at most 8 points thick; in a narrower track it leaves 2 points free on each side.
  const qreal across = qMin<qreal>(8, f.r.width() - 4);
  QRectF bar(f.r.center().x() - across / 2, f.r.top() + 1, across, f.r.height() - 2);
  // The long axis is always vertical here, even for horizontal scrollers, because the frame is
  // already upright. The run-on also covers the 1-point gap left at each end above, so that gap
  // remains at closed ends only.
  bar = pieceShape(bar, c.s.hint(QStringLiteral("part")), true);
  QLinearGradient g(bar.topLeft(), bar.topRight());
  g.setColorAt(0, hover ? QColor(140, 140, 150) : QColor(184, 184, 192));
  g.setColorAt(1, hover ? QColor(122, 122, 132) : QColor(166, 166, 174));
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(g);
  c.p.drawRoundedRect(bar, across / 2, across / 2);
}

void paintScrollArrow(Ctx& c) {
  const AxisFrame f = uprightFrame(c);
  const bool down = c.s.state == QLatin1String("down");
  // Anything but "decrement" points down. Through the mirrored frame, up becomes left and down
  // becomes right.
  const bool up = c.s.hint(QStringLiteral("direction")) == QLatin1String("decrement");
  scrollTrack(c, f.r);
  if (down) {
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(9, 141, 255, 46));
    // The pressed tint starts one device pixel in, so the track's edge line stays visible.
    c.p.drawRect(f.r.adjusted(1.0 / c.scale, 0, 0, 0));
  }
  if (c.s.hint(QStringLiteral("arrangement")) == QLatin1String("together")) {
    // A seam toward the slot or the other arrow.
    c.p.setPen(hairline(QColor(218, 218, 224)));
    const qreal y = f.r.top() + 0.5 / c.scale;
    c.p.drawLine(QPointF(f.r.left(), y), QPointF(f.r.right(), y));
  }
  const QPointF mid(f.r.center().x() + 0.5, f.r.center().y());
  // The size follows the shorter side: a 16-point square gives a half width of 3.84 and a rise of
  // 2.88.
  const qreal half = qMin(f.r.width(), f.r.height()) * 0.24, rise = half * 0.75;
  QPainterPath tri;
  if (up) {
    tri.moveTo(mid.x() - half, mid.y() + rise / 2);
    tri.lineTo(mid.x() + half, mid.y() + rise / 2);
    tri.lineTo(mid.x(), mid.y() - rise / 2 - 0.5);
  } else {
    tri.moveTo(mid.x() - half, mid.y() - rise / 2);
    tri.lineTo(mid.x() + half, mid.y() - rise / 2);
    tri.lineTo(mid.x(), mid.y() + rise / 2 + 0.5);
  }
  tri.closeSubpath();
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(down ? kAccent.darker(110) : QColor(112, 112, 122));
  c.p.drawPath(tri);
}

// A three-part pop-up face: white field with a soft edge; the end piece holds
// the arrows behind a thin separator.
void paintPopupPiece(Ctx& c) {
  const QString piece = c.s.hint(QStringLiteral("part"));
  // The dark face carries white titles (pop-ups on dark panels).
  const bool dark = c.tone() == QLatin1String("dark");
  // The shape runs on sideways only; the seams of the three pieces are vertical.
  const QRectF shape = pieceShape(c.inner().adjusted(0, 0.5, 0, -0.5), piece, false);
  if (dark)
    roundedBox(c, shape, 4, QColor(92, 88, 96), QColor(70, 66, 74), QColor(50, 47, 54));
  else
    roundedBox(c, shape, 4, QColor(255, 255, 255), QColor(244, 244, 247), kBorder);
  // Start and middle pieces are just the face, and so is a slice without a part hint.
  if (piece != QLatin1String("end")) return;
  const QRectF box = c.inner();
  c.p.setPen(hairline(dark ? QColor(110, 106, 114) : QColor(216, 216, 222)));
  const qreal x = box.left() + 1.0 / c.scale + 0.5 / c.scale;
  c.p.drawLine(QPointF(x, box.top() + 5), QPointF(x, box.bottom() - 5));
  // Centres the arrows between the separator, taken as 2 points in, and the right edge.
  const QPointF mid((box.left() + 2 + box.right()) / 2, box.center().y());
  const qreal half = 3.2, rise = 2.6, gap = 1.6;
  QPen pen(dark ? QColor(Qt::white) : kText, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  c.p.setPen(pen);
  c.p.setBrush(Qt::NoBrush);
  QPainterPath arrows;
  arrows.moveTo(mid.x() - half, mid.y() - gap);
  arrows.lineTo(mid.x(), mid.y() - gap - rise);
  arrows.lineTo(mid.x() + half, mid.y() - gap);
  // The second moveTo() starts a new line, so both chevrons sit in one path without a stroke
  // joining them.
  arrows.moveTo(mid.x() - half, mid.y() + gap);
  arrows.lineTo(mid.x(), mid.y() + gap + rise);
  arrows.lineTo(mid.x() + half, mid.y() + gap);
  c.p.drawPath(arrows);
}

// Art of the media browser and its preview player (kind "browser"; part:
// thumbframe, rule, playoverlay, hud, footer).
void paintBrowserArt(Ctx& c) {
  const QString part = c.s.hint(QStringLiteral("part"));
  const QRectF box = c.inner();
  if (part == QLatin1String("thumbframe")) {
    // A white mat with a fine grey edge; the thumbnail sits inside it.
    c.p.setPen(hairline(QColor(200, 200, 206)));
    c.p.setBrush(QColor(255, 255, 255));
    c.p.drawRoundedRect(box, 2, 2);
  } else if (part == QLatin1String("rule")) {
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(214, 214, 218));
    // Uses the full rectangle, so the two bands reach the slice's edges. A rule 2 points high is 1
    // point of grey over 1 point of white.
    c.p.drawRect(QRectF(c.r.left(), c.r.top(), c.r.width(), c.r.height() / 2));
    c.p.setBrush(QColor(255, 255, 255));
    c.p.drawRect(QRectF(c.r.left(), c.r.center().y(), c.r.width(), c.r.height() / 2));
  } else if (part == QLatin1String("playoverlay")) {
    const bool down = c.s.state == QLatin1String("down");
    const qreal side = qMin(box.width(), box.height()) - 2;
    QRectF disc(0, 0, side, side);
    disc.moveCenter(box.center());
    c.p.setPen(QPen(QColor(255, 255, 255, 230), 2));
    c.p.setBrush(down ? QColor(9, 141, 255, 230) : QColor(0, 0, 0, 150));
    c.p.drawEllipse(disc);
    const qreal inset = side * 0.27;
    // The 0.04 is added to both the left and the right adjustment, so the triangle moves right
    // without changing size.
    drawGlyph(c.p, QStringLiteral("play"), disc.adjusted(inset + side * 0.04, inset, -inset + side * 0.04, -inset),
              Qt::white);
  } else if (part == QLatin1String("hud")) {
    // The control bar over the picture: light and nearly opaque, so the
    // dark time texts and glyphs read over any picture.
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, QColor(248, 248, 250, 240));
    g.setColorAt(1, QColor(228, 228, 233, 240));
    c.p.setPen(hairline(QColor(0, 0, 0, 60)));
    c.p.setBrush(g);
    c.p.drawRoundedRect(box, 8, 8);
  } else if (part == QLatin1String("footer")) {
    QLinearGradient g(c.r.topLeft(), c.r.bottomLeft());
    g.setColorAt(0, QColor(236, 236, 239));
    g.setColorAt(1, QColor(222, 222, 226));
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(g);
    c.p.drawRect(c.r);
    c.p.setPen(hairline(QColor(196, 196, 202)));
    const qreal y = c.r.top() + 0.5 / c.scale;
    c.p.drawLine(QPointF(c.r.left(), y), QPointF(c.r.right(), y));
  }
}

}  // namespace

// The only way into this file's drawing. The scale has to be at least 1, because several helpers
// divide by it, and the slice needs a positive size, which the manifest reader ensures.
QImage SlicePainter::paint(const SliceSpec& slice, int scale) {
  QImage image(slice.size * scale, QImage::Format_ARGB32_Premultiplied);
  // Sets every pixel to transparent first, since a new image has undefined contents and many kinds
  // leave parts of it unpainted.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // From here on all coordinates are points; only cosmetic pens and the cursor's halo work in
  // device pixels.
  p.scale(scale, scale);
  Ctx c{p, slice, scale, QRectF(QPointF(0, 0), QSizeF(slice.size))};
  const QString& k = slice.kind;
  if (k == QLatin1String("button")) paintButton(c);
  else if (k == QLatin1String("tab")) paintTab(c);
  else if (k == QLatin1String("iconbutton")) paintIconButton(c);
  else if (k == QLatin1String("icon")) paintIcon(c);
  else if (k == QLatin1String("arrow")) paintArrow(c);
  else if (k == QLatin1String("check")) paintCheck(c, false);
  else if (k == QLatin1String("radio")) paintCheck(c, true);
  else if (k == QLatin1String("switch")) paintSwitch(c);
  else if (k == QLatin1String("progress")) paintProgress(c);
  else if (k == QLatin1String("knob")) paintKnob(c);
  else if (k == QLatin1String("panel")) paintPanel(c);
  else if (k == QLatin1String("split")) paintSplit(c);
  else if (k == QLatin1String("bubble")) paintBubble(c);
  else if (k == QLatin1String("badge")) paintBadge(c);
  else if (k == QLatin1String("cursor")) paintCursor(c);
  else if (k == QLatin1String("tile")) paintTile(c);
  else if (k == QLatin1String("picture")) paintPicture(c);
  else if (k == QLatin1String("frame")) paintFrame(c);
  else if (k == QLatin1String("format")) paintFormat(c);
  else if (k == QLatin1String("vrmode")) paintVRMode(c);
  else if (k == QLatin1String("scrolltrack")) paintScrollTrack(c);
  else if (k == QLatin1String("scrollcap")) paintScrollCap(c);
  else if (k == QLatin1String("scrollknob")) paintScrollKnob(c);
  else if (k == QLatin1String("scrollarrow")) paintScrollArrow(c);
  else if (k == QLatin1String("popup")) paintPopupPiece(c);
  else if (k == QLatin1String("browser")) paintBrowserArt(c);
  else paintButton(c);
  // Ends painting before the image is returned, so no painter is still active on it.
  p.end();
  return image;
}
