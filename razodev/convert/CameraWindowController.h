#pragma once
// The camcorder loading window: a small sheet saying "Load Camcorder
// Files..." with a running progress animation and, unless hidden, a
// "Cancel" button. Its owner shows it over a window while a camcorder's
// files load and closes it when loading ends; a delegate hears of a cancel.
//
// Main thread only.

#include <QDialog>
#include <QPointer>

class CameraWindowControllerDelegate;
class MGHoverButton;
class MGProgressIndicator;
class QLabel;
class QProgressBar;

class CameraWindowController : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 380;
  static constexpr int kHeight = 150;
  static constexpr int kHeightWithoutCancel = 120;

  // Cancel visible.
  explicit CameraWindowController(QWidget* parent = nullptr);
  ~CameraWindowController() override;

  // Hides the Cancel button for good; the window is then 120 points high.
  void setHiddenCancel();
  bool isHiddenCancel() const { return isHiddenCancle_; }

  // Shows the window as a sheet (window-modal) over the parent and brings it
  // to the front; it stays up until Cancel or closeWindow().
  void runModalWindow(QWidget* parentWindow);
  // Ends the sheet: loading is over.
  void closeWindow();
  // The Cancel button: tells the delegate, stops the animation and ends the
  // sheet.
  void cancelLoadCamraVideo();

  CameraWindowControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(CameraWindowControllerDelegate* delegate) { delegate_ = delegate; }

  bool isAnimating() const { return animating_; }
  QLabel* messageText() const { return messageText_; }
  MGHoverButton* cancelButton() const { return cancle_; }
  MGProgressIndicator* skinnedProgressIndicator() const { return mgProgressIndicator_; }
  QProgressBar* progressIndicator() const { return progressIndicator_; }

 protected:
  void reject() override;

 private:
  void startAnimation();
  void stopAnimation();

  QProgressBar* progressIndicator_ = nullptr;
  MGProgressIndicator* mgProgressIndicator_ = nullptr;
  MGHoverButton* cancle_ = nullptr;
  CameraWindowControllerDelegate* delegate_ = nullptr;
  QLabel* messageText_ = nullptr;
  bool isHiddenCancle_ = false;
  bool animating_ = false;
};
