#pragma once
// Receiver of a CustomSliderBar's reports. Every operation is optional: the
// default bodies do nothing, so a receiver overrides only what it needs.

#include <cstdint>

class CustomSliderBar;

class CustomSliderBarDelegate {
 public:
  virtual ~CustomSliderBarDelegate() = default;

  // The user asks for this position.
  virtual void customSliderBarChangePosValue(CustomSliderBar* bar, int64_t value) {
    (void)bar;
    (void)value;
  }
  // A drag begins (true) or ends (false) at this position.
  virtual void customSliderBarDragStateChanged(CustomSliderBar* bar, bool dragging, int64_t value) {
    (void)bar;
    (void)dragging;
    (void)value;
  }
  // A trim range shown on the bar has changed.
  virtual void customSliderBarTrimChanged(CustomSliderBar* bar) { (void)bar; }
};
