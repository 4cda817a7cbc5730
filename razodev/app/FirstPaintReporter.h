#pragma once
// Reports the moment a window has been drawn for the first time, for
// measuring how long the program takes to show its main window. Installed
// on the main window when the environment variable RAZODEV_REPORT_FIRST_PAINT
// is set; writes one line to standard error once the first paint pass is
// over:
//
//   razodev-first-paint: monotonic_ns=<CLOCK_MONOTONIC> since_process_start_ms=<ms>
//
// `monotonic_ns` lets a starter that noted the clock before it started the
// process work out the time to the window; `since_process_start_ms` is
// measured from the process's start time in /proc/self/stat (in steps of the
// kernel's clock tick, usually 10 ms); -1 when it cannot be read.

#include <QObject>

class QWidget;

class FirstPaintReporter : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kEnvironmentVariable = "RAZODEV_REPORT_FIRST_PAINT";

  // Watches `window` when the environment asks for it (the reporter belongs
  // to the window); nothing otherwise.
  static void installIfRequested(QWidget* window);

  // Milliseconds since this process started, from /proc/self/stat and
  // CLOCK_BOOTTIME; -1 when they cannot be read.
  static double millisecondsSinceProcessStart();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit FirstPaintReporter(QWidget* window);
  void report();
  bool painted_ = false;
};
