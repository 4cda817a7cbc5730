#pragma once
// The strip of action buttons a finished-file row shows while the pointer
// rests on it: delete, "Converter", "Add to Edit List", and for a running
// conversion pause/resume and stop. One strip is shared by a list and moved
// into the row under the pointer; the row becomes its delegate.

#include <QPointer>
#include <QWidget>

class DownloadedActionDelegate;
class MGHoverButton;
class OVHoverButton;

class DownloadedActionViewCtrl : public QWidget {
  Q_OBJECT
 public:
  enum ActionType {
    kActionDelete = 1,
    kActionConvert = 2,
    kActionTransfer = 3,
    kActionResume = 4,
    kActionPause = 5,
    kActionStop = 6,
  };

  explicit DownloadedActionViewCtrl(QWidget* parent = nullptr);
  ~DownloadedActionViewCtrl() override;

  DownloadedActionDelegate* delegate() const { return delegate_; }
  void setDelegate(DownloadedActionDelegate* delegate) { delegate_ = delegate; }

  // Which of delete, convert and transfer are visible.
  void displayWithDownloaed();        // all three
  void displayWithOnlyDelete();       // delete
  void displayWithConverter();        // delete
  void displayWithConverterFinish();  // delete
  void displayWithConvertering();     // none

  // The pause button pauses (reporting 5, then offering resume) or resumes
  // (reporting 4, then offering pause).
  void setPauseAction();
  void setStartAction();
  bool isPauseAction() const { return pauseAction_; }
  void pauseConverter();
  void resumeConverter();

  OVHoverButton* deleteButton() const { return deleteButton_; }
  MGHoverButton* converterButton() const { return converterButton_; }
  MGHoverButton* transferButton() const { return transferButton_; }
  OVHoverButton* pauseButton() const { return pauseButton_; }
  OVHoverButton* deleteConverterButton() const { return deleteConverterButton_; }

  static constexpr int kWidth = 270;
  static constexpr int kHeight = 81;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void report(int type);
  void layoutButtons();

  OVHoverButton* deleteButton_ = nullptr;
  MGHoverButton* converterButton_ = nullptr;
  MGHoverButton* transferButton_ = nullptr;
  OVHoverButton* pauseButton_ = nullptr;
  OVHoverButton* deleteConverterButton_ = nullptr;
  DownloadedActionDelegate* delegate_ = nullptr;
  bool pauseAction_ = true;
};
