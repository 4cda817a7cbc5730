#pragma once
// What the time scale and play-head view of the trim timeline asks of and
// tells its owner (the timeline controller). Every operation has a default
// body; optional queries answer std::nullopt ("not answered") by default.

#include <QPointF>
#include <cstdint>
#include <optional>

class ScaleAndVernierViewDelegate {
 public:
  virtual ~ScaleAndVernierViewDelegate() = default;

  // The play-head grid in pixels; no answer, or 0 or less: no grid.
  virtual std::optional<int> minOffSetDistOfVernierMoving() { return std::nullopt; }
  // A mouse-down on the play-head knob.
  virtual void startDragVernier() {}
  // The latest time the play-head may take; no answer: no limit.
  virtual std::optional<int64_t> maxVernierPosition() { return std::nullopt; }
  // The play-head moved (scrub step or click off the knob).
  virtual void vernierCurrrentTime(int64_t currentTime, int vernierPosition) {
    (void)currentTime, (void)vernierPosition;
  }
  // The mouse-up after a knob press.
  virtual void onceDragVernierOverCurrentTime(int64_t currentTime) { (void)currentTime; }
  // The zoom changed: `vernierPos` is (play-head pixel, 0), `visiblePosition`
  // the play-head's offset from the visible area's left edge before the change.
  virtual void scaleZoomIsChange(const QPointF& vernierPos, float visiblePosition) {
    (void)vernierPos, (void)visiblePosition;
  }
};
