#pragma once

#include "BackgroundView.h"

#include <QVector>

// A dark panel with a soft shade along its minimum-y edge: the background
// colour (else (70, 66, 67)) and five two-point bands stacked from that edge.
// Mask, radius, margin and line colours are not used.
class GradientBackgroundView : public BackgroundView {
 public:
  using BackgroundView::BackgroundView;
  static QColor defaultGradientColor() { return QColor(70, 66, 67); }
  struct Band {
    QRectF rect;  // drawing coordinates
    QColor color;
  };
  static QVector<Band> gradientBands(const QSizeF& bounds);

 protected:
  void drawBackground(QPainter& painter) override;
};
