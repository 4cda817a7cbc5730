#pragma once
// Told when the user chooses what happens once all tasks are done.

class TimeSchedulerViewCtrl;

class TimeSchedulerDelegate {
 public:
  virtual ~TimeSchedulerDelegate() = default;
  // The menu's mode changed (read it with scheduler->timeMode()). The pages
  // answer by skinning their button: scheduler->setupTimeSchedulerUI(button).
  virtual void timeSchedulerValueDidChange(TimeSchedulerViewCtrl* scheduler) { (void)scheduler; }
};
