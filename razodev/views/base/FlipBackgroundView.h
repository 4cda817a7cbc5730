#pragma once

#include "BackgroundView.h"

// A background in flipped coordinates: the mask bits and the bottom line
// refer to the flipped edges (minimum y is the top).
class FlipBackgroundView : public BackgroundView {
 public:
  using BackgroundView::BackgroundView;
  bool isFlipped() const override { return true; }
};
