#pragma once
// What a PlaySliderBar reports while the user works it. Every operation is
// optional. The slider holds its delegate without owning it; a delegate
// detaches itself before it goes away.

class PlaySliderBar;

class PlaySliderBarDelegate {
 public:
  virtual ~PlaySliderBarDelegate() = default;
  virtual void playSliderBarDidMouseDown(PlaySliderBar* slider) { (void)slider; }
  virtual void playSliderBarDidStartDragging(PlaySliderBar* slider) { (void)slider; }
  // The value the user moved the slider to (already inside 0..maximum).
  virtual void playSliderBarDidChangeValue(PlaySliderBar* slider, float value) {
    (void)slider, (void)value;
  }
  virtual void playSliderBarDidStopDragging(PlaySliderBar* slider) { (void)slider; }
};
