#pragma once
// Paints one slice of the manifest at a given scale: buttons and fields in
// their states, check marks, arrows, bars, knobs, symbols, pictures, the
// frames of the skin's animations, scroller pieces and pop-up faces. Pure vector drawing, so the 1x and 2x
// bitmaps are each drawn at their own resolution.

#include "Manifest.h"

#include <QImage>

class SlicePainter {
 public:
  // A transparent image of the slice's size times `scale`, painted.
  static QImage paint(const SliceSpec& slice, int scale);
};
