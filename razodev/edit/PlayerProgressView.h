#pragma once
// The preview player's progress bar: a CustomSliderBar that starts with
// length 1 (so that it never maps over an empty range), in milliseconds of
// the trimmed time line.

#include "CustomSliderBar.h"

class PlayerProgressView : public CustomSliderBar {
  Q_OBJECT

 public:
  explicit PlayerProgressView(QWidget* parent = nullptr);
};
