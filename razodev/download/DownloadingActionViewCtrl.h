#pragma once
// The strip of action buttons a running download's row shows while the
// pointer rests on it: delete, pause, retry, resume and stop, shown by the
// state of the download task (0-9).

#include <QWidget>

class DownloadingActionDelegate;
class OVHoverButton;

class DownloadingActionViewCtrl : public QWidget {
  Q_OBJECT
 public:
  enum ActionType {
    kActionDelete = 1,
    kActionPause = 2,
    kActionRetry = 3,
    kActionResume = 4,
    kActionStop = 5
  };

  explicit DownloadingActionViewCtrl(QWidget* parent = nullptr);
  ~DownloadingActionViewCtrl() override;

  DownloadingActionDelegate* delegate() const { return delegate_; }
  void setDelegate(DownloadingActionDelegate* delegate) { delegate_ = delegate; }

  // Shows the delete button.
  void displayWithMediaDownloadTask();
  // Shown buttons are enabled, hidden ones disabled: 0, 1 delete and stop;
  // 2 delete and retry; 3, 7 delete; 4, 5 delete and pause; 6 delete and
  // resume; 8, 9 none; above 9 only the retry button goes.
  void setButtonStateWithTaskState(int state);

  OVHoverButton* deleteButton() const { return deleteButton_; }
  OVHoverButton* pauseButton() const { return pauseButton_; }
  OVHoverButton* retryButton() const { return retryButton_; }
  OVHoverButton* resumeButton() const { return resumeButton_; }
  OVHoverButton* stopButton() const { return stopButton_; }

  static constexpr int kWidth = 120;
  static constexpr int kHeight = 81;
  // Where the rows keep their own buttons, counted from the right edge to a
  // button's left side, in the bottom 81 points of the row: pause, resume
  // and retry; stop; delete. The strip puts its buttons on the same places,
  // so that the row's button a state shows is never half covered.
  static constexpr int kButtonSize = 24;
  static constexpr int kStateSlotFromRight = 50;
  static constexpr int kStopSlotFromRight = 84;
  static constexpr int kDeleteSlotFromRight = 118;
  static constexpr int kSlotTopInRow = (kHeight - kButtonSize) / 2;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void report(int type);
  void layoutButtons();

  OVHoverButton* deleteButton_ = nullptr;
  OVHoverButton* pauseButton_ = nullptr;
  OVHoverButton* retryButton_ = nullptr;
  OVHoverButton* resumeButton_ = nullptr;
  OVHoverButton* stopButton_ = nullptr;
  DownloadingActionDelegate* delegate_ = nullptr;
};
