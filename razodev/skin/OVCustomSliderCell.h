#pragma once
// An image-skinned horizontal slider look: a track from a three-part image,
// a filled part from the track's start to the knob and a knob image (a
// pressed one while the mouse is down, dimmed to 0.6 when disabled). By
// default the images are slices of the main atlas.
//
// A plain object: the slider that owns it copies its value, range, enabled
// state and tick marks in and asks it for geometry and drawing. Geometry is
// in the slider's flipped coordinates (y down), the cell frame at (0, 0).
// A vertical cell exchanges the axes: the track image is centred across the
// width and inset by half the knob's height; the fill runs from the track's
// bottom up to the knob's centre.
// The standard knob is the knob image's size (15 x 15 without one), moved
// across the frame by the value's share of the range; an empty range keeps
// the knob at the start.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QVector>

class QPainter;

class OVCustomSliderCell {
 public:
  // The control sizes of the platform's sliders: regular 0, small 1, mini 2.
  static constexpr int kSmallControlSize = 1;
  static constexpr int kTickMarkBelow = 0;

  OVCustomSliderCell();
  virtual ~OVCustomSliderCell() = default;
  OVCustomSliderCell(const OVCustomSliderCell&) = delete;
  OVCustomSliderCell& operator=(const OVCustomSliderCell&) = delete;

  // Takes the default slices, clears the pressed flag.
  void initDefaultParam();

  QImage sliderTrackImage() const { return sliderTrackImage_; }
  void setSliderTrackImage(const QImage& image) { sliderTrackImage_ = image; }
  QImage knobFocusImage() const { return knobFocusImage_; }
  void setKnobFocusImage(const QImage& image) { knobFocusImage_ = image; }
  QImage knobNormalImage() const { return knobNormalImage_; }
  void setKnobNormalImage(const QImage& image) { knobNormalImage_ = image; }
  QImage sliderTrackPosImage() const { return sliderTrackPosImage_; }
  void setSliderTrackPosImage(const QImage& image) { sliderTrackPosImage_ = image; }

  bool usesCustomTrackImage() const { return true; }
  // Always small; neither the size nor the tick position can be changed.
  int controlSize() const { return kSmallControlSize; }
  void setControlSize(int size) { (void)size; }
  int tickMarkPosition() const { return kTickMarkBelow; }
  void setTickMarkPosition(int position) { (void)position; }
  // Every image is composited source-over.
  static int drawImageOperation() { return 2; }
  // The layout rules of current systems apply on this platform.
  static bool isOsGreaterthanOrEqualOSX12() { return true; }

  // --- the slider's state, copied in by the owner --------------------------
  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  double doubleValue() const { return doubleValue_; }
  void setRange(double minValue, double maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
  }
  void setDoubleValue(double value) { doubleValue_ = value; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  int numberOfTickMarks() const { return numberOfTickMarks_; }
  void setNumberOfTickMarks(int count) { numberOfTickMarks_ = count < 0 ? 0 : count; }
  // A vertical slider runs from the bottom (minimum) to the top.
  bool isVertical() const { return vertical_; }
  void setVertical(bool on) { vertical_ = on; }
  // The cell frame's size (the slider's bounds).
  QSizeF cellSize() const { return cellSize_; }
  void setCellSize(const QSizeF& size) { cellSize_ = size; }

  bool isPressed() const { return isPressed_; }
  void startTracking() { isPressed_ = true; }
  void stopTracking() { isPressed_ = false; }

  // --- geometry -------------------------------------------------------------
  // The value's share of the range, 0 for an empty range.
  double valueFraction() const;
  QRectF trackRect() const { return QRectF(QPointF(0, 0), cellSize_); }
  // The standard knob (see above), then 2 taller and 2 lower with tick marks.
  QRectF knobRectFlipped(bool flipped = true) const;
  QRectF rectOfTickMarkAtIndex(int index) const;
  // The inset of the track from the knob's width.
  int trackInset() const;
  // The track after steps of inset and centring.
  QRectF insetTrackRect() const;

  struct Piece {
    QRectF source;  // image points, x from the left
    QRectF target;  // flipped view coordinates
  };
  // Left cap, stretched one-point column, right cap of the track.
  QVector<Piece> trackPieces() const;
  // Left cap and stretched column of the filled part up to the knob centre
  // (none when it has no width, with tick marks or when disabled).
  QVector<Piece> fillPieces(const QRectF& knobRect) const;
  // Where the knob image goes.
  QRectF knobImageRect(const QRectF& knobRect) const;
  const QImage& currentKnobImage() const { return isPressed_ ? knobFocusImage_ : knobNormalImage_; }
  qreal knobFraction() const { return enabled_ ? 1.0 : 0.6; }

  // --- drawing ----------------------------------------------------------------
  void drawBarInside(QPainter* painter, const QRectF& rect, bool flipped = true) const;
  void drawKnob(QPainter* painter, const QRectF& knobRect) const;
  // Bar then knob.
  void drawWithFrame(QPainter* painter) const;

 private:
  QImage sliderTrackImage_;
  QImage knobFocusImage_;
  QImage knobNormalImage_;
  QImage sliderTrackPosImage_;
  bool isPressed_ = false;
  double minValue_ = 0.0;
  double maxValue_ = 1.0;
  double doubleValue_ = 0.0;
  bool enabled_ = true;
  int numberOfTickMarks_ = 0;
  QSizeF cellSize_;
  bool vertical_ = false;
};
