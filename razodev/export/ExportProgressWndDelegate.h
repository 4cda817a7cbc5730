#pragma once
// What the progress window tells its owner (the export window). Both
// operations are optional: the default bodies do nothing.

class ExportProgressWndController;

class ExportProgressWndDelegate {
 public:
  virtual ~ExportProgressWndDelegate() = default;
  // The user pressed Cancel or the window's close button during a run.
  virtual void cancelTask(ExportProgressWndController* sender) { (void)sender; }
  // The user pressed the pause button.
  virtual void pauseTask(ExportProgressWndController* sender) { (void)sender; }
};
