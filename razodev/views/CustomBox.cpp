#include "CustomBox.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "BackgroundView.h"

CustomBox::Layout CustomBox::boxLayout(const QSizeF& bounds, quint32 mask, qreal cornerRadius,
                                       bool hasTopLineColor) {
  Layout layout;
  const QRectF r(0, 0, std::max<qreal>(0, bounds.width()), std::max<qreal>(0, bounds.height()));
  layout.area = r;
  if (mask != 0) {
    layout.rounded = true;
    layout.radius = cornerRadius > 0 ? cornerRadius : BackgroundView::kDefaultCornerRadius;
    if (mask != 15) layout.patch = BackgroundView::maskPatch(r, mask, layout.radius);
  }
  if (hasTopLineColor)
    layout.topLine = QRectF(r.x() + 0.5, r.y() + r.height() - 1 + 0.5, r.width(), 1);
  return layout;
}

CustomBox::CustomBox(QWidget* parent) : QWidget(parent) {}

QRectF CustomBox::toWidget(const QRectF& r) const {
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

void CustomBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawBox(painter);
}

void CustomBox::drawBox(QPainter& painter) {
  const QColor fill =
      backgroundColor_.isValid() ? backgroundColor_ : BackgroundView::defaultBackgroundColor();
  const Layout layout = boxLayout(size(), boundsToMask_, cornerRadius_, topLineColor_.isValid());
  if (!layout.rounded) {
    painter.fillRect(toWidget(layout.area), fill);
  } else {
    cornerRadius_ = float(layout.radius);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(toWidget(layout.area), layout.radius, layout.radius);
    painter.fillPath(path, fill);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (layout.patch) painter.fillRect(toWidget(*layout.patch), fill);
  }
  if (layout.topLine) painter.fillRect(toWidget(*layout.topLine), topLineColor_);
}
