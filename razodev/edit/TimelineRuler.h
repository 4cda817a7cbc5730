#pragma once
// Turns timeline milliseconds into pixels and back for one zoom value. The
// zoom falls into six bands, each with a time unit (ms between two labelled
// ticks) and the pixels one unit takes; a larger zoom shows more time.
// Above zoom 780 both units are 0 and the conversions return 0.

#include <QtGlobal>
#include <atomic>

class TimelineRuler {
 public:
  static constexpr double kMaxZoom = 780.0;

  double zoom() const { return zoom_.load(); }
  void setZoom(double zoom) { zoom_.store(zoom); }

  qint64 timeUnit() const;   // ms of the current band; 0 above 780
  double rulerUnit() const;  // pixels per unit; 0 above 780

  // Rounded to nearest, ties to even.
  int timeToPixel(qint64 timeMs) const;
  // Rounded to nearest, halves away from zero.
  qint64 pixelToTime(int pixel) const;
  // The zoom that shows `timeMs` over `pixel` pixels, or -1.0 when none.
  double findZoomWithTime(qint64 timeMs, int pixel) const;

 private:
  std::atomic<double> zoom_{0.0};
};
