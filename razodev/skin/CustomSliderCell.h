#pragma once
// A flat slider look from colours alone: a thin blue rounded track and a
// small white circular knob.
//
// A plain object: the slider that owns it copies its value and range in.
// Geometry is in the slider's flipped coordinates (y down). An empty range
// (minimum equal to maximum) keeps the knob at the start.

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

class CustomSliderCell {
 public:
  CustomSliderCell() = default;
  virtual ~CustomSliderCell() = default;

  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  double doubleValue() const { return doubleValue_; }
  void setRange(double minValue, double maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
  }
  void setDoubleValue(double value) { doubleValue_ = value; }
  // The width of the slider the cell draws in.
  qreal controlViewWidth() const { return controlViewWidth_; }
  void setControlViewWidth(qreal width) { controlViewWidth_ = width; }

  bool usesCustomTrackImage() const { return true; }

  static QColor trackColor() { return QColor::fromRgbF(0.0352941f, 0.5529412f, 1.0f); }

  // The value's share of the range, 0 for an empty range.
  double valueFraction() const;
  // 10 x 10 at x = share x (view width - 12), y = 5.
  QRectF knobRectFlipped(bool flipped = true) const;
  // A 2-point line centred in a height of at least 21.
  static QRectF trackRect(const QRectF& barRect);

  void drawBarInside(QPainter* painter, const QRectF& rect, bool flipped = true) const;
  void drawKnob(QPainter* painter, const QRectF& knobRect) const;
  // Bar in (0, 0, width, height), then the knob.
  void drawWithFrame(QPainter* painter, const QSizeF& size) const;

 private:
  double minValue_ = 0.0;
  double maxValue_ = 1.0;
  double doubleValue_ = 0.0;
  qreal controlViewWidth_ = 0.0;
};
