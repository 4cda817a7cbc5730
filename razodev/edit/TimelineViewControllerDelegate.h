#pragma once
// What the timeline controller tells its owner, the trim window. Every
// operation is optional: the defaults do nothing. The controller holds a
// non-owning pointer; the owner detaches itself (setDelegate(nullptr))
// before it goes.

class TimelineViewControllerDelegate {
 public:
  virtual ~TimelineViewControllerDelegate() = default;

  // A trim of a clip's edge ended (the timeline's length may have changed).
  virtual void timelineUpdateTrimed() {}
  // Whether a split at the play-head is possible now (Cut button).
  virtual void timelineUpdateSplitEnabled(bool enabled) { (void)enabled; }
  // The smallest scale value (780 - the widest zoom: the whole timeline
  // fits the width) changed.
  virtual void timelineScaleMinValueChanged(double value) { (void)value; }
  // The zoom changed (read it back with timelineScaleValue()).
  virtual void timelineScaleValueChanged() {}
};
