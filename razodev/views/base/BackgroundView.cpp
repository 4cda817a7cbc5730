/*
 * Paints a flat background in two stages. backgroundLayout() turns size, mask, radius and margin
 * into a record of shapes in drawing coordinates, without touching the view; drawBackground() then
 * paints that record, passing each rectangle through toWidget(). Setters that take a display flag
 * request a repaint only when it is true.
 */
#include "BackgroundView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

BackgroundView::Layout BackgroundView::backgroundLayout(const QSizeF& bounds, quint32 mask,
                                                        qreal cornerRadius, qreal marginHeight,
                                                        bool hasBoundsLineColor,
                                                        bool hasBottomLineColor) {
  Layout layout;
  QRectF r(0, 0, std::max<qreal>(0, bounds.width()), std::max<qreal>(0, bounds.height()));
  // The origin stays at 0, so the margin is cut from the maximum-y end: height 100 with margin 10
  // fills y 0 to 90, leaving the strip at the top of an unflipped view.
  if (marginHeight > 0) r.setHeight(std::max<qreal>(0, r.height() - marginHeight));
  layout.area = r;
  const QRectF bottomLine(r.x(), r.y(), r.width(), 1);
  if (mask == 0) {
    if (hasBottomLineColor) layout.bottomLine = bottomLine;
    return layout;
  }
  layout.rounded = true;
  layout.radius = cornerRadius > 0 ? cornerRadius : kDefaultCornerRadius;
  // These two masks keep all four corners round: they get no patch, and a bottom line colour has
  // no effect with them. Only here can an outline be drawn.
  if (mask == 15 || mask == 3) {
    layout.outline = hasBoundsLineColor;
    return layout;
  }
  layout.patch = maskPatch(r, mask, layout.radius);
  if (hasBottomLineColor) layout.bottomLine = bottomLine;
  return layout;
}

std::optional<QRectF> BackgroundView::maskPatch(const QRectF& area, quint32 mask, qreal radius) {
  // The bits narrow one rectangle in turn, so combined bits select a corner: for a 100 x 50 area
  // with radius 4, mask 1 gives a 100 x 4 strip at y 0, while mask 5 gives the 4 x 4 square at x
  // 96, y 0.
  QRectF p = area;
  if (mask & MaskMinY) p.setHeight(radius);
  if (mask & MaskMaxY) {
    p.moveTop(area.y() + area.height() - radius);
    p.setHeight(radius);
  }
  if (mask & MaskMaxX) {
    p.moveLeft(area.x() + area.width() - radius);
    p.setWidth(radius);
  }
  if (mask & MaskMinX) p.setWidth(radius);
  // The patch only squares corners off: it never paints outside the area
  // (a large radius or margin would otherwise spill past the shape).
  p = p.intersected(area);
  if (p.isEmpty()) return std::nullopt;
  return p;
}

BackgroundView::BackgroundView(QWidget* parent) : QWidget(parent) {}

void BackgroundView::setBackgroundColor(const QColor& color, bool display) {
  backgroundColor_ = color;
  if (display) update();
}

void BackgroundView::setBoundsLineColor(const QColor& color, bool display) {
  boundsLineColor_ = color;
  if (display) update();
}

void BackgroundView::setBottomLineColor(const QColor& color, bool display) {
  bottomLineColor_ = color;
  if (display) update();
}

QRectF BackgroundView::toWidget(const QRectF& r) const {
  if (isFlipped()) return r;
  // Mirrors the rectangle vertically: in a view 80 high, the line at y 0 with height 1 lands on
  // widget y 79, the bottom row.
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

void BackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawBackground(painter);
}

void BackgroundView::drawBackground(QPainter& painter) {
  const QColor fill = backgroundColor_.isValid() ? backgroundColor_ : defaultBackgroundColor();
  const Layout layout = backgroundLayout(size(), boundsToMask_, cornerRadius_, marginHeight_,
                                         boundsLineColor_.isValid(), bottomLineColor_.isValid());
  // Drawing changes state here: a radius left at 0 becomes 4 after the first rounded pass, and
  // cornerRadius() reports 4 from then on.
  if (layout.rounded) cornerRadius_ = float(layout.radius);

  const QRectF area = toWidget(layout.area);
  if (!layout.rounded) {
    painter.fillRect(area, fill);
  } else {
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(area, layout.radius, layout.radius);
    painter.fillPath(path, fill);
    if (layout.outline) {
      painter.setPen(QPen(boundsLineColor_, 1.0));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(path);
    }
    // The patch goes over the finished shape in the same fill, with smoothing off so that its
    // edges stay hard.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (layout.patch) painter.fillRect(toWidget(*layout.patch), fill);
  }
  // Painted last, since the line lies inside the area and the fill or patch would cover it.
  if (layout.bottomLine) painter.fillRect(toWidget(*layout.bottomLine), bottomLineColor_);
}
