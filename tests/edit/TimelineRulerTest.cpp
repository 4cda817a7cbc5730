#include <gtest/gtest.h>

#include <limits>

#include "TimelineRuler.h"

namespace {

TEST(TimelineRuler, BandsGiveUnitsAndBoundariesBelongToTheFinerBand) {
  struct Case {
    double zoom;
    qint64 timeUnit;
    double rulerUnit;
  } cases[] = {
      {0, 200, 150},      {-10, 200, 160},      {120, 200, 30},     {120.5, 1000, 149.5},
      {240, 1000, 30},    {240.5, 5000, 149.5}, {304, 5000, 86},    {360, 5000, 30},
      {361, 30000, 179},  {510, 30000, 30},     {511, 150000, 149}, {630, 150000, 30},
      {631, 900000, 179}, {780, 900000, 30},    {780.5, 0, 0},      {5000, 0, 0},
  };
  TimelineRuler ruler;
  EXPECT_EQ(ruler.zoom(), 0.0);
  for (const auto& c : cases) {
    ruler.setZoom(c.zoom);
    EXPECT_EQ(ruler.timeUnit(), c.timeUnit) << c.zoom;
    EXPECT_DOUBLE_EQ(ruler.rulerUnit(), c.rulerUnit) << c.zoom;
  }
}

TEST(TimelineRuler, ConversionsRoundAsTheTimeScaleExpects) {
  struct Case {
    double zoom;
    qint64 timeMs;
    int pixel;  // timeToPixel(timeMs)
  } toPixel[] = {
      {304, 5000, 86},  {304, 0, 0},        {304, -5000, -86},
      {120, 200, 30},   {120.5, 1000, 150},  // 149.5 rounds to the even 150
      {130, 1000, 140}, {125, 100, 14},      // 14.5 -> 14 (even)
      {125, 300, 44},                        // 43.5 -> 44 (even)
      {780.5, 5000, 0}, {1e9, 123456, 0},    // no band: 0, no division by zero
  };
  TimelineRuler ruler;
  for (const auto& c : toPixel) {
    ruler.setZoom(c.zoom);
    EXPECT_EQ(ruler.timeToPixel(c.timeMs), c.pixel) << c.zoom << " " << c.timeMs;
  }
  struct Back {
    double zoom;
    int pixel;
    qint64 timeMs;  // pixelToTime(pixel)
  } toTime[] = {
      {304, 86, 5000}, {304, 0, 0},    {304, -86, -5000},
      {110, 1, 5},     {110, -1, -5},  // 200/40 = 5 exactly
      {230, 1, 25},    {190, 1, 13},   // 1000/80 = 12.5 -> 13 (away from zero)
      {190, -1, -13},  {780.5, 86, 0}, {std::numeric_limits<double>::infinity(), 5, 0},
  };
  for (const auto& c : toTime) {
    ruler.setZoom(c.zoom);
    EXPECT_EQ(ruler.pixelToTime(c.pixel), c.timeMs) << c.zoom << " " << c.pixel;
  }
  ruler.setZoom(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(ruler.timeToPixel(1000), 0);
  EXPECT_EQ(ruler.pixelToTime(1000), 0);
  // A time too large for a pixel count saturates instead of overflowing.
  ruler.setZoom(0);
  EXPECT_EQ(ruler.timeToPixel(std::numeric_limits<qint64>::max()), std::numeric_limits<int>::max());
}

TEST(TimelineRuler, ZoomForASpanPicksTheFirstBandThatFits) {
  struct Case {
    qint64 timeMs;
    int pixel;
    double zoom;
  } cases[] = {
      {10000, 600, 210},    // band 1 gives 12 px per unit, band 2 gives 60
      {1000, 600, 30},      // band 1: 120 px per 200 ms
      {800, 600, 0},        // band 1: exactly 150
      {4000, 600, 120},     // band 1: exactly 30
      {60000, 600, 340},    // band 3: 50 px per 5 s
      {100000, 600, 360},   // band 3: exactly 30 px per 5 s
      {3600000, 600, 660},  // band 5 gives 25 px, band 6 150 px per 15 min
      {0, 600, -1},          {-5, 600, -1}, {100, 600, -1},  // too short: 1200 px per 200 ms
      {1000000000, 600, -1},                                 // too long even for band 6
      {10000, 0, -1},
  };
  TimelineRuler ruler;
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ruler.findZoomWithTime(c.timeMs, c.pixel), c.zoom)
        << c.timeMs << " ms over " << c.pixel;
}

}  // namespace
