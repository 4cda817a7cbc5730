#pragma once
// The look of the player's volume slider, from slices of the main atlas:
// the bar "Slice-picture-310_" stretched across the track at its own
// height, and the knob "Slice-picture-313_" ("Slice-picture-310_" while
// the slider is pressed) at its own size.
//
// A plain object: the slider that owns it copies its range, value, size
// and pressed state in. Geometry is in the slider's own coordinates
// (y down); the cell's track rectangle is the slider's bounds.
//   bar   from the given rectangle's x, as wide as the track, centred
//         vertically in the rectangle
//   knob  x = (track width - 3) / (maximum - minimum) x (value - minimum) - 6,
//         rectangle (x, 0, 15, track height); an empty range puts x at -6
//   slice centred horizontally in the knob, (knob height - slice height) / 2
//         from its top

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

class MediaPlayerVolumeSliderCell {
 public:
  static constexpr qreal kKnobWidth = 15;
  static QString barSliceName() { return QStringLiteral("Slice-picture-310_"); }
  static QString knobSliceName() { return QStringLiteral("Slice-picture-313_"); }
  static QString pressedKnobSliceName() { return QStringLiteral("Slice-picture-310_"); }

  MediaPlayerVolumeSliderCell() = default;
  virtual ~MediaPlayerVolumeSliderCell() = default;

  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  double doubleValue() const { return doubleValue_; }
  void setRange(double minValue, double maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
  }
  void setDoubleValue(double value) { doubleValue_ = value; }
  QRectF trackRect() const { return trackRect_; }
  void setTrackRect(const QRectF& rect) { trackRect_ = rect; }
  // Whether the slider is pressed (the knob shows its pressed slice).
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  bool usesCustomTrackImage() const { return true; }

  QRectF knobRectFlipped(bool flipped = true) const;
  // Where the bar slice goes for `rect`.
  QRectF barRect(const QRectF& rect) const;
  // Where the knob slice goes in `knobRect`.
  QRectF knobImageRect(const QRectF& knobRect) const;
  QString currentKnobSliceName() const { return highlighted_ ? pressedKnobSliceName() : knobSliceName(); }

  void drawBarInside(QPainter* painter, const QRectF& rect, bool flipped = true) const;
  void drawKnob(QPainter* painter, const QRectF& knobRect) const;
  void drawWithFrame(QPainter* painter) const;

 private:
  double minValue_ = 0.0;
  double maxValue_ = 100.0;
  double doubleValue_ = 0.0;
  bool highlighted_ = false;
  QRectF trackRect_;
};
