#pragma once
// Receiver of a PlayerBackgroundView's keys, clicks and full-screen steps.
// Every operation is optional. Those that return bool answer whether the
// delegate handled (implements) them: a key that is not handled goes on up
// the widget chain, a mouse-down that is not handled goes to the view's own
// handling. The delegate detaches itself before it is destroyed.

class PlayerBackgroundView;
class QMouseEvent;

class PlayerBackgroundViewDelegate {
 public:
  virtual ~PlayerBackgroundViewDelegate() = default;

  // Keys: left arrow, right arrow, space, escape.
  virtual bool back(PlayerBackgroundView* view) { return (void)view, false; }
  virtual bool next(PlayerBackgroundView* view) { return (void)view, false; }
  virtual bool play(PlayerBackgroundView* view) { return (void)view, false; }
  virtual bool exitscreen(PlayerBackgroundView* view) { return (void)view, false; }

  virtual bool backgroundViewMouseDownClick(QMouseEvent* event) { return (void)event, false; }
  virtual void backgroundViewMouseDragged(QMouseEvent* event) { (void)event; }
  virtual void backgroundViewMouseUp(QMouseEvent* event) { (void)event; }

  virtual void backgroundViewEnterFullScreenMode() {}
  // The pointer moved over the view in full screen.
  virtual void showFullScreenControllerView() {}
  // Full screen was entered or left (isFullScreenMode() answers the new state).
  virtual void playerFullScreenChange() {}
  // Before leaving full screen: true when the delegate paused playback (it
  // is then asked to resume once full screen is left).
  virtual bool backgroundViewWillExitFullScreenToPausePlayer() { return false; }
  virtual void backgroundViewExitFullScreenMode() {}
  virtual void backgroundViewToResumePlayerAfterExitFullScreenMode() {}
};
