#pragma once
// The content of the media information window's scrolling column: the base
// block at its top and the stream panels below, laid out from the top edge
// down (y = 0 is the top).

#include "BackgroundView.h"

class MediaInfomationView : public BackgroundView {
 public:
  using BackgroundView::BackgroundView;
  bool isFlipped() const override { return true; }
};
