#pragma once

#include "BackgroundView.h"

// A background a press on which never drags its window.
class NoMoveBackgroundView : public BackgroundView {
 public:
  using BackgroundView::BackgroundView;
  bool mouseDownCanMoveWindow() const override { return false; }
};
