#pragma once

#include <QPainterPath>
#include <QSizeF>
#include <QWidget>

// A blue speech bubble pointing down: a rounded body with a small triangle
// under its centre. Scrolling over it is logged and goes no further.
class ATBorderView : public QWidget {
 public:
  static QColor bubbleColor() { return QColor(9, 141, 255); }

  explicit ATBorderView(QWidget* parent = nullptr);

  // The bubble's outline in the view's unflipped coordinates (y up): the
  // body is the bounds less the 10-point strip at the bottom, where the
  // 20-point-wide pointer sits with its tip on the bottom edge.
  static QPainterPath bubblePath(const QSizeF& bounds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};
