#pragma once
// The seek slider of the camcorder preview: a PlaySliderBar whose track is
// one picture stretched over its whole length, and whose played part is the
// played picture cut to the played length (stretched beyond its own width).

#include "PlaySliderBar.h"

class MTPlaySliderBar : public PlaySliderBar {
  Q_OBJECT

 public:
  using PlaySliderBar::PlaySliderBar;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
