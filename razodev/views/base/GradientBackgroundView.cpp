#include "GradientBackgroundView.h"

#include <QPainter>

QVector<GradientBackgroundView::Band> GradientBackgroundView::gradientBands(const QSizeF& bounds) {
  static const QColor colors[5] = {QColor(60, 56, 57), QColor(58, 54, 55), QColor(57, 53, 54), QColor(56, 52, 55),
                                   QColor(55, 51, 52)};
  QVector<Band> bands;
  for (int k = 0; k < 5; ++k) bands.push_back({QRectF(0, 2.0 * k, bounds.width(), 2), colors[k]});
  return bands;
}

void GradientBackgroundView::drawBackground(QPainter& painter) {
  painter.fillRect(rect(), backgroundColor().isValid() ? backgroundColor() : defaultGradientColor());
  for (const Band& band : gradientBands(size())) painter.fillRect(toWidget(band.rect), band.color);
}
