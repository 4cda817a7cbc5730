#pragma once
// The help popup of the encoding settings window: what "Smart Fit" and
// "Create Custom" mean. Grey window, blue title strip, four texts. The
// settings window makes one per request, runs it over itself and drops it;
// the close box (or Escape) aborts the run.

#include <QDialog>

class BackgroundView;
class QLabel;

class QuestionMaskWndCtl : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kAbortCode = -1001;

  // Loads the window at once (initFromNib).
  explicit QuestionMaskWndCtl(QWidget* parent = nullptr);
  ~QuestionMaskWndCtl() override;

  // Placed over the parent (see DialogPlacement.h; without a parent the
  // dialog stays where it is), then run application-modal; the run's code.
  int runModal(QWidget* parentWindow);
  // Aborts the modal run and orders the window out; true.
  bool windowShouldClose();

  QLabel* questionSmartFit() const { return questionSmartFit_; }
  QLabel* keySmartFit() const { return keySmartFit_; }
  QLabel* questionCustom() const { return questionCustom_; }
  QLabel* keyCustom() const { return keyCustom_; }
  BackgroundView* titleBarView() const { return titleBarView_; }
  QLabel* lblTitle() const { return lblTitle_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void awakeFromNib();

  QLabel* questionSmartFit_ = nullptr;
  QLabel* keySmartFit_ = nullptr;
  QLabel* questionCustom_ = nullptr;
  QLabel* keyCustom_ = nullptr;
  BackgroundView* titleBarView_ = nullptr;
  QLabel* lblTitle_ = nullptr;
};
