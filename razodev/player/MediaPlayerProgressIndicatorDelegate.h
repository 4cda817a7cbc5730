#pragma once
// What the seek bar tells its owner about a drag. Optional (empty by
// default). The bar holds its delegate without owning it; a delegate
// detaches itself before it goes away.

class MediaPlayerProgressIndicatorDelegate {
 public:
  virtual ~MediaPlayerProgressIndicatorDelegate() = default;
  // The left button went down on the bar; tracking starts.
  virtual void progressIndicatorWillStartToDrag() {}
  // Tracking is over: the button was released (or the bar was disabled or
  // hidden while the button was down).
  virtual void progressIndicatorDidEndToDrag() {}
};
