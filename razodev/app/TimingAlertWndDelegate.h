#pragma once
// Told how the when-finished countdown ends. Both operations are optional.

class TimingAlertWndDelegate {
 public:
  virtual ~TimingAlertWndDelegate() = default;
  // The count ran out or the user chose to act at once: do what `code` says
  // (2 shut down, 3 sleep, 4 quit the application).
  virtual void excuteTaskRightNowByCode(int code) { (void)code; }
  // The user cancelled; the chosen mode stays as it was.
  virtual void cancelTimingTask() {}
};
