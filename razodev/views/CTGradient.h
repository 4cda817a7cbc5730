#pragma once
// A gradient: an ordered list of colour stops, a blending mode saying how
// colours between two stops are mixed (straight in RGB, or around the hue
// circle one way or the other), and drawing that fills a rectangle with an
// axial gradient at any angle or a radial one from the rectangle's centre.
//
// A gradient is a value that never changes once made: every editing
// operation returns a new gradient and leaves the receiver as it was.
// Operations that name a stop which is not there (removing or reading a
// stop by index, removing one by position) log the failure and answer an
// empty optional; the receiver is unchanged.
//
// Stops are sorted by position; a stop added at the position of existing
// ones goes after them, so two stops at one position make a hard edge (the
// first is used up to that position, the later one above it).

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <array>
#include <optional>
#include <vector>

#include "KeyedArchiver.h"

class QPainter;

// One colour stop: components and position from 0 to 1.
struct CTGradientElement {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 0;
  float position = 0;  // NaN marks "no stop" in the answers of the removals
};

class CTGradient : public platform::Coding {
 public:
  enum BlendingMode : qint32 {
    CTLinearBlendingMode = 0,
    CTChromaticBlendingMode = 1,         // the hue rises from one stop to the next
    CTInverseChromaticBlendingMode = 2,  // the hue falls
  };
  // Red, green, blue, alpha (or hue in degrees, saturation, value, alpha).
  using Components = std::array<float, 4>;

  // No stops (opaque white everywhere), linear blending.
  CTGradient();

  // ---- creation and presets ----
  // From one colour at 0 to the other at 1, linear.
  static CTGradient gradientWithBeginningColor(const QColor& begin, const QColor& end);
  static CTGradient aquaSelectedGradient();
  static CTGradient aquaNormalGradient();
  static CTGradient aquaPressedGradient();
  static CTGradient unifiedSelectedGradient();
  static CTGradient unifiedNormalGradient();
  static CTGradient unifiedPressedGradient();
  static CTGradient unifiedDarkGradient();
  static CTGradient sourceListSelectedGradient();
  static CTGradient sourceListUnselectedGradient();
  static CTGradient rainbowGradient();
  static CTGradient hydrogenSpectrumGradient();

  // ---- derivations (the receiver is never changed) ----
  // Every stop with its alpha replaced; linear whatever this gradient's mode.
  CTGradient gradientWithAlphaComponent(float alpha) const;
  CTGradient gradientWithBlendingMode(int mode) const;
  CTGradient addColorStop(const QColor& color, float position) const;
  // Empty (and a log line) when there is no stop at that index.
  std::optional<CTGradient> removeColorStopAtIndex(int index) const;
  // Without the first stop at exactly that position; empty (and a log line)
  // when no stop has it.
  std::optional<CTGradient> removeColorStopAtPosition(float position) const;

  // ---- queries ----
  // Empty (and a log line) when there is no stop at that index.
  std::optional<QColor> colorStopAtIndex(int index) const;
  QColor colorAtPosition(float position) const;
  int blendingMode() const { return blendingMode_; }

  // ---- drawing ----
  // An axial fill of the rectangle (painter coordinates) along the angle in
  // degrees, counter-clockwise from the x axis as seen on screen: 0 runs
  // left to right, 90 from the bottom edge up. With `flipped` the angle is
  // taken in top-down coordinates instead (90 runs from the top edge down),
  // for drawing into surfaces whose y grows downwards.
  void fillRect(QPainter* painter, const QRectF& rect, float angle, bool flipped = false) const;
  // A radial fill from a circle of radius 1 at the rectangle's centre out to
  // half the rectangle's larger side; the end colours continue beyond.
  void radialFillRect(QPainter* painter, const QRectF& rect) const;
  // fillRect at 45 degrees.
  void drawSwatchInRect(QPainter* painter, const QRectF& rect) const;

  // The axis of fillRect in coordinates with y upwards: from `start` to
  // `end`, spanning the rectangle's extent along the angle (a corner to the
  // opposite one for 45 degrees on a square).
  struct Axis {
    QPointF start;
    QPointF end;
  };
  static Axis axialEndPoints(const QRectF& rect, float angle);

  // ---- evaluation, as the drawing samples it ----
  // Opaque white without stops; a stop's own colour before the first and
  // after the last stop.
  static Components linearEvaluation(const std::vector<CTGradientElement>& stops, float t);
  static Components chromaticEvaluation(const std::vector<CTGradientElement>& stops, float t);
  static Components inverseChromaticEvaluation(const std::vector<CTGradientElement>& stops,
                                               float t);
  // In place on the first three components. The hue of a grey is NaN
  // (undefined).
  static void transformRGB_HSV(float* components);
  // In place; the hue is taken modulo 359 before the conversion.
  static void transformHSV_RGB(float* components);

  // ---- archiving ----
  // Keyed archives only: each stop's red, green, blue, alpha and position as
  // numbers under consecutive sequence keys in stop order, then the stop
  // count under "CTGradientElementCount" and the mode under
  // "CTGradientBlendingMode".
  QStringList archiveClassHierarchy() const override;
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  static CTGradient initWithCoder(platform::KeyedUnarchiver& coder);
  // Makes "CTGradient" known to the unarchiver.
  static void registerArchiveClass();

 private:
  using Evaluator = Components (*)(const std::vector<CTGradientElement>&, float);

  void setBlendingMode(int mode);
  void addElement(const CTGradientElement& element);
  CTGradientElement removeElementAtIndex(int index);
  CTGradientElement removeElementAtPosition(float position);
  const CTGradientElement* elementAtIndex(int index) const;
  static CTGradientElement elementWithColor(const QColor& color, float position);
  static CTGradientElement noElement();
  Components evaluate(float t) const { return gradientFunction_(elementList_, t); }
  // Stops for Qt's gradients: the evaluation sampled densely, with a pair of
  // samples around every stop so hard edges stay hard.
  std::vector<std::pair<qreal, QColor>> sampledStops() const;

  std::vector<CTGradientElement> elementList_;
  qint32 blendingMode_ = CTLinearBlendingMode;
  Evaluator gradientFunction_ = &CTGradient::linearEvaluation;
};
