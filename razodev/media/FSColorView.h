#pragma once
// A view filled with one colour: the plain strip the tab indicator and its
// bar are made of.
//
// Frames in the tab classes are given in the described drawing coordinates
// of the view they lie in: x grows to the right from the left edge and y
// grows upwards from the BOTTOM edge. flipRect() turns such a rectangle into
// the widget's own (top-down) coordinates and back; it is its own inverse.

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QWidget>

class FSColorView : public QWidget {
  Q_OBJECT

 public:
  explicit FSColorView(QWidget* parent = nullptr);

  // The fill; an invalid colour (the default) fills nothing, so the view is
  // clear. Setting it redraws the view.
  QColor color() const { return color_; }
  void setColor(const QColor& color);

  // `rect` of bottom-up coordinates in a view `height` high, in top-down
  // coordinates (and the other way round).
  static QRectF flipRect(const QRectF& rect, qreal height);
  // The whole-pixel rectangle a widget takes for `rect`: each edge rounded
  // to the nearest pixel, so that rectangles that meet still meet.
  static QRect pixelRect(const QRectF& rect);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};
