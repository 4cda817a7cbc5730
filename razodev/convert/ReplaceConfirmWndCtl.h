#pragma once
// The question asked before an output file that already exists is replaced:
// the message, a hint about automatic serial numbers, an "Apply to all" box
// and the buttons "Replace", "Don't Replace" and "Stop". One dialog is kept
// per conversion list and reused for every question.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QCheckBox;
class QLabel;
class QPushButton;

class ReplaceConfirmWndCtl : public QDialog {
  Q_OBJECT
 public:
  // Answers (result()).
  enum Result : int {
    kResultStop = 0,        // "Stop": convert nothing
    kResultSkip = 1,        // "Don't Replace"
    kResultReplaceAll = 2,  // "Replace" with "Apply to all"
    kResultReplace = 3,     // "Replace"
    kResultSkipAll = 4,     // "Don't Replace" with "Apply to all"
  };

  explicit ReplaceConfirmWndCtl(QWidget* parent = nullptr);
  ~ReplaceConfirmWndCtl() override;

  // Sets the question and fits the window's height to it; a null text
  // changes nothing.
  void setMessage(const QString& message);
  void setApplyToAllState(bool on);
  // Hides (true) or shows both "Apply to all" and "Don't Replace": a single
  // file leaves the choice between "Replace" and "Stop". With
  // `offerDontReplace` only the box is hidden: a question about one file
  // that may also be saved under a free name.
  void hideApplyToAllButton(bool hide, bool offerDontReplace = false);
  // Runs the dialog: as a sheet (window-modal) on a parent that has none
  // attached, else as an application-modal window. Returns the response of
  // the modal run; the answer is result().
  int showCustomDialog(QWidget* parentWindow);
  int result() const { return _result; }

  void clickYes();
  void clickNo();
  void clickCancel();

  QLabel* messageLabel() const { return _lblMessage; }
  QLabel* renameTipLabel() const { return _lblRenameTip; }
  QCheckBox* applyToAllButton() const { return _btnApplyToAll; }
  QPushButton* stopButton() const { return _btnCancel; }
  QPushButton* replaceButton() const { return _btnYes; }
  QPushButton* dontReplaceButton() const { return _btnNO; }

  // The laid-out geometry the fitting starts from.
  static constexpr int kWindowWidth = 460;
  static constexpr int kWindowHeight = 170;
  static constexpr int kHiddenRowHeight = 30;

 private:
  void awakeFromNib();
  void answer(int code);
  void layoutBottom(int height);

  QLabel* _lblMessage = nullptr;
  QLabel* _lblRenameTip = nullptr;
  QCheckBox* _btnApplyToAll = nullptr;
  QPushButton* _btnCancel = nullptr;
  QPushButton* _btnYes = nullptr;
  QPushButton* _btnNO = nullptr;
  QRect _rectOriginMessageFrame;
  QSize _sizeOriginWindow;
  QPoint _pointOriginRenameTip;
  int _result = 0;
};
