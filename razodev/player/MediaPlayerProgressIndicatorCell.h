#pragma once
// The look of the player's seek bar: a 3-point track in (45, 41, 42) across
// the bar, the played part up to the knob in blue (9, 141, 255) and the
// knob slice "Player_Knob" of the main atlas.
//
// A plain object: the slider that owns it copies its range, value and size
// in. Geometry is in the slider's own coordinates (y down); the cell's
// track rectangle is the slider's bounds.
//   bar     drawn in the given rectangle, or in (0, 0, its width, 21) when
//           that is less than 21 high; the track is the full width, 3 high,
//           at y (height - 3) / 2
//   played  the track up to the knob: as wide as the knob's x (as high as
//           the knob's y for a vertical bar)
//   knob    x = (track width - 12) / (maximum - minimum) x (value - minimum),
//           rectangle (x, 0, 12, track height); an empty range puts it at 0
//   slice   drawn at its own size centred in the knob, never left of it and
//           cut at its right edge

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

class MediaPlayerProgressIndicatorCell {
 public:
  static constexpr qreal kMinimumBarHeight = 21;
  static constexpr qreal kTrackHeight = 3;
  static constexpr qreal kKnobWidth = 12;
  static QColor trackColor() { return QColor(45, 41, 42); }
  static QColor playedColor() { return QColor(9, 141, 255); }
  static QString knobSliceName() { return QStringLiteral("Player_Knob"); }

  MediaPlayerProgressIndicatorCell() = default;
  virtual ~MediaPlayerProgressIndicatorCell() = default;

  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  double doubleValue() const { return doubleValue_; }
  void setRange(double minValue, double maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
  }
  void setDoubleValue(double value) { doubleValue_ = value; }
  bool isVertical() const { return vertical_; }
  void setVertical(bool vertical) { vertical_ = vertical; }
  // The slider's bounds.
  QRectF trackRect() const { return trackRect_; }
  void setTrackRect(const QRectF& rect) { trackRect_ = rect; }

  bool usesCustomTrackImage() const { return true; }

  QRectF knobRectFlipped(bool flipped = true) const;
  // Where drawBarInside draws the track and the played part.
  static QRectF barRect(const QRectF& rect);
  static QRectF barTrack(const QRectF& rect);
  QRectF playedRect(const QRectF& rect) const;

  void drawBarInside(QPainter* painter, const QRectF& rect, bool flipped = true) const;
  void drawKnob(QPainter* painter, const QRectF& knobRect) const;
  // Bar in the track rectangle, then the knob.
  void drawWithFrame(QPainter* painter) const;

  // Where a slice of `sliceSize` goes centred in `rect` (see above).
  static QRectF sliceRectCenterInRect(const QSizeF& sliceSize, const QRectF& rect);
  // Draws the main atlas's slice there (source-over, full opacity); the cut
  // keeps the slice's left part. Answers the rectangle drawn (empty when
  // the atlas has no such slice).
  static QRectF drawSliceNamedCenterInRect(QPainter* painter, const QString& name, const QRectF& rect);

 private:
  double minValue_ = 0.0;
  double maxValue_ = 1.0;
  double doubleValue_ = 0.0;
  bool vertical_ = false;
  QRectF trackRect_;
};
