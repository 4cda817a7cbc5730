/*
 * Replaces the painting of scroll bars and forwards other complex controls to the base style. For
 * a scroll bar it draws the track, then the arrows, then the knob, so the knob ends up on top.
 * Rectangles come from subControlRect, which keeps the painting in line with the geometry used for
 * hit testing. Track and knob are drawn from CustomizeScroller's slices, or as rounded bars in
 * fixed colours when there are none.
 */
#include "ScrollerStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include "CustomizeScroller.h"

namespace {

// An image of 40 by 20 pixels with a device pixel ratio of 2 measures 20 by 10 points.
QSizeF pointSize(const QImage& image) {
  if (image.isNull()) return {};
  return QSizeF(image.size()) / image.devicePixelRatio();
}

// Thickness of the knob and the track when they are drawn without slices.
constexpr qreal kPlainThickness = 8;

// Keeps the full length and narrows only the thickness: a horizontal bar 16 high with thickness 8
// gets a strip 8 high, 4 below its top. A bar thinner than that is used whole.
QRectF centredAcross(const QRectF& r, bool horizontal, qreal thickness) {
  if (horizontal) {
    const qreal t = std::min(thickness, r.height());
    return QRectF(r.x(), r.y() + (r.height() - t) / 2, r.width(), t);
  }
  const qreal t = std::min(thickness, r.width());
  return QRectF(r.x() + (r.width() - t) / 2, r.y(), t, r.height());
}

// Half the shorter side as radius gives fully round ends.
void fillRounded(QPainter* painter, const QRectF& r, const QColor& color) {
  if (r.width() <= 0 || r.height() <= 0) return;
  const qreal radius = std::min(r.width(), r.height()) / 2;
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->fillPath(path, color);
  painter->restore();
}

}  // namespace

ScrollerStyle::ScrollerStyle(QStyle* base) : QProxyStyle(base) {}

void ScrollerStyle::install() {
  // Stops a second call from stacking one ScrollerStyle on another.
  if (qobject_cast<ScrollerStyle*>(QApplication::style())) return;
  // The proxy owns its base: it gets a fresh copy of the current style.
  QStyle* base = QStyleFactory::create(QApplication::style()->name());
  // The application takes ownership of the new style and deletes the one it owned before, so that
  // one could not serve as the base.
  QApplication::setStyle(new ScrollerStyle(base));
}

QColor ScrollerStyle::trackColor() { return QColor(238, 238, 241); }

QColor ScrollerStyle::knobColor(bool lit) {
  return lit ? QColor(110, 110, 118) : QColor(160, 160, 168);
}

void ScrollerStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || !bar) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const bool horizontal = bar->orientation == Qt::Horizontal;

  // The track, under the knob's whole way.
  if (bar->subControls & (SC_ScrollBarGroove | SC_ScrollBarAddPage | SC_ScrollBarSubPage)) {
    const QRectF groove = subControlRect(control, bar, SC_ScrollBarGroove, widget);
    const QImage track = CustomizeScroller::trackSlice(horizontal);
    if (!track.isNull() && !groove.isEmpty()) {
      painter->save();
      // slotPieces gets only the groove's size, so the painter's origin is moved to the groove's
      // corner. knobPieces gets the whole rectangle and needs no such move.
      painter->translate(groove.topLeft());
      CustomizeScroller::drawPieces(
          painter, track,
          CustomizeScroller::slotPieces(pointSize(track), groove.size(), horizontal, 1));
      painter->restore();
    } else {
      fillRounded(painter, groove, trackColor());
    }
  }

  // The arrows as the underlying style draws them.
  const SubControls arrows = bar->subControls & (SC_ScrollBarAddLine | SC_ScrollBarSubLine);
  if (arrows) {
    // Asking for the arrows alone keeps the base style from painting its own groove and knob over
    // the track.
    QStyleOptionSlider copy(*bar);
    copy.subControls = arrows;
    copy.activeSubControls &= arrows;
    QProxyStyle::drawComplexControl(control, &copy, painter, widget);
  }

  // The knob; content that fits leaves nothing to scroll and no knob.
  if ((bar->subControls & SC_ScrollBarSlider) && bar->maximum > bar->minimum) {
    const QRectF knob = subControlRect(control, bar, SC_ScrollBarSlider, widget);
    // The knob must itself be the active part: a pointer over the groove or an arrow does not
    // light it.
    const bool lit = (bar->activeSubControls & SC_ScrollBarSlider) &&
                     (bar->state & (State_MouseOver | State_Sunken));
    const QImage image = CustomizeScroller::knobSlice(lit);
    // A missing image and an empty list of pieces both end in the plain rounded knob below.
    const QVector<CustomizeScroller::Piece> pieces =
        image.isNull() ? QVector<CustomizeScroller::Piece>()
                       : CustomizeScroller::knobPieces(pointSize(image), knob, horizontal);
    if (!pieces.isEmpty())
      CustomizeScroller::drawPieces(painter, image, pieces);
    else
      fillRounded(painter, centredAcross(knob, horizontal, kPlainThickness), knobColor(lit));
  }
}
