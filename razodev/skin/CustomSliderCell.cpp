/*
 * Computes where the track and knob lie from the copied value, range and view width, then paints
 * them in plain colours. The value's share of the range sets the knob's x, and the knob's centre
 * sets the length of the part painted before it.
 */
#include "CustomSliderCell.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

double CustomSliderCell::valueFraction() const {
  const double range = maxValue_ - minValue_;
  if (range == 0.0) return 0.0;
  const double p = (doubleValue_ - minValue_) / range;
  return std::isfinite(p) ? p : 0.0;
}

// In a view 112 wide, a share of 0.25 puts the knob at x = 25; at full share it spans 100 to 110,
// 2 short of the edge.
QRectF CustomSliderCell::knobRectFlipped(bool flipped) const {
  (void)flipped;
  // The standard knob spans the cell from its top; this one sits 5 lower.
  return QRectF(valueFraction() * (controlViewWidth_ - 12), 0 + 5, 10, 10);
}

QRectF CustomSliderCell::trackRect(const QRectF& r) {
  // Any height up to 21 gives y = 9.5.
  return QRectF(r.x(), (std::max<qreal>(r.height(), 21) - 2) / 2, r.width(), 2);
}

void CustomSliderCell::drawBarInside(QPainter* painter, const QRectF& rect, bool flipped) const {
  (void)flipped;
  const QRectF track = trackRect(rect);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(track, 2, 2);
  painter->fillPath(path, trackColor());
  // The part before the knob, in the track's own colour.
  const QRectF knob = knobRectFlipped(flipped);
  // Measured from the track's start to the knob's centre, and cut to the track's width below.
  const qreal before = knob.x() + knob.width() / 2 - track.x();
  if (before > 0) {
    QPainterPath done;
    done.addRoundedRect(QRectF(track.x(), track.y(), std::min(before, track.width()), track.height()), 2, 2);
    painter->fillPath(done, trackColor());
  }
  painter->restore();
}

void CustomSliderCell::drawKnob(QPainter* painter, const QRectF& knobRect) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(Qt::white);
  painter->drawEllipse(knobRect);
  painter->restore();
}

void CustomSliderCell::drawWithFrame(QPainter* painter, const QSizeF& size) const {
  drawBarInside(painter, QRectF(QPointF(0, 0), size), true);
  drawKnob(painter, knobRectFlipped(true));
}
