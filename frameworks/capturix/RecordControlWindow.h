#pragma once
// The small floating control shown while recording: the time recorded so
// far and a Stop button.

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class RecordControlWindow : public QWidget {
 public:
  explicit RecordControlWindow(std::function<void()> stop);

  // Places the control in a corner of the screen away from `area` (screen
  // pixels; empty = whole screen) and shows it.
  void showBeside(const QRect& area);
  void setElapsedSeconds(qint64 seconds);
  // While the file is being finished: no second Stop.
  void setStopping();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> stop_;
  QLabel* time_;
  QPushButton* stopButton_;
};
