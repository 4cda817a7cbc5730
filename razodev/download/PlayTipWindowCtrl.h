#pragma once
// A small modal window that asks before playback goes on: a tip, a check
// box and the buttons "Cancel" and "Play". Either button ends the modal
// run, hides the window and tells the delegate.

#include <QDialog>

class MGCheckButton;
class MGHoverButton;
class QLabel;
class PlayTipWindowCtrl;

class PlayTipWindowCtrlDelegate {
 public:
  virtual ~PlayTipWindowCtrlDelegate() = default;
  virtual void cancelWillEndPlay(QWidget* window) { (void)window; }
  virtual void resumeWillPlay(QWidget* window) { (void)window; }
};

class PlayTipWindowCtrl : public QDialog {
  Q_OBJECT
 public:
  explicit PlayTipWindowCtrl(QWidget* parent = nullptr);

  QLabel* lblTip() const { return lblTip_; }
  MGCheckButton* checkBtn() const { return checkBtn_; }
  MGHoverButton* cancelBtn() const { return cancelBtn_; }
  MGHoverButton* playBtn() const { return playBtn_; }
  PlayTipWindowCtrlDelegate* delegate() const { return delegate_; }
  void setDelegate(PlayTipWindowCtrlDelegate* delegate) { delegate_ = delegate; }

  void cancelAction();
  void playAction();

 protected:
  void reject() override { cancelAction(); }

 private:
  QLabel* lblTip_ = nullptr;
  MGCheckButton* checkBtn_ = nullptr;
  MGHoverButton* cancelBtn_ = nullptr;
  MGHoverButton* playBtn_ = nullptr;
  PlayTipWindowCtrlDelegate* delegate_ = nullptr;
};
