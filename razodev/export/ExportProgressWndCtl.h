#pragma once
// The export window's progress window: up while files are converted and
// uploaded. While it is attached to the application's main window as a
// child window, the conversion list sends its reports to the export window.

class QWidget;

class ExportProgressWndCtl {
 public:
  virtual ~ExportProgressWndCtl();
  // The progress window; nullptr before it is made.
  virtual QWidget* window() const = 0;
};
