/*
 * Each answer starts from the band of the current zoom in kBands, where the pixels per unit are
 * the band's base minus the zoom. The scale is continuous where bands meet: zoom 120 gives 30
 * pixels per 200 ms, and just above it about 150 pixels per 1000 ms. Changing one row must keep
 * this.
 */
#include "TimelineRuler.h"

#include <cmath>
#include <limits>

namespace {
struct Band {
  double upper;   // largest zoom of the band
  double base;    // zoom at which a unit would take 0 pixels
  qint64 unit;    // ms per unit
  double widest;  // most pixels per unit
};
constexpr Band kBands[] = {{120, 150, 200, 150},    {240, 270, 1000, 150},
                           {360, 390, 5000, 150},   {510, 540, 30000, 180},
                           {630, 660, 150000, 150}, {780, 810, 900000, 180}};

const Band* bandOfZoom(double zoom) {
  for (const Band& band : kBands)
    if (zoom <= band.upper) return &band;
  return nullptr;  // above 780 (or not a number)
}
}  // namespace

qint64 TimelineRuler::timeUnit() const {
  const Band* band = bandOfZoom(zoom());
  return band ? band->unit : 0;
}

double TimelineRuler::rulerUnit() const {
  const double z = zoom();
  const Band* band = bandOfZoom(z);
  return band ? band->base - z : 0.0;
}

int TimelineRuler::timeToPixel(qint64 timeMs) const {
  const qint64 unit = timeUnit();
  const double pixels = rulerUnit();
  if (unit == 0 || !(pixels > 0)) return 0;
  const double v = std::nearbyint(double(timeMs) * pixels / double(unit));
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  // Clamped before the cast, because converting an out-of-range double to int is undefined.
  if (!(v >= lo)) return std::numeric_limits<int>::min();
  if (!(v <= hi)) return std::numeric_limits<int>::max();
  return int(v);
}

qint64 TimelineRuler::pixelToTime(int pixel) const {
  const qint64 unit = timeUnit();
  const double pixels = rulerUnit();
  if (unit == 0 || !(pixels > 0)) return 0;
  return qint64(std::round(double(unit * qint64(pixel)) / pixels));
}

double TimelineRuler::findZoomWithTime(qint64 timeMs, int pixel) const {
  if (timeMs <= 0) return -1.0;
  for (const Band& band : kBands) {
    // For 10000 ms over 500 pixels the first band gives 10 pixels per unit, too few; the second
    // gives 50, so the zoom is 270 - 50 = 220.
    const double p = double(pixel) / (double(timeMs) / double(band.unit));
    if (p >= 30.0 && p <= band.widest) return band.base - p;
  }
  return -1.0;
}
