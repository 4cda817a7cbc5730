#pragma once
// The H.264 profile and level dialog of the encoding settings window: two
// pop-ups whose item tags are the record's profile and level numbers
// (profile 0, 66, 77, 100; level 0, 30, 31, 40, 41, 42, 50, 51; 0 means
// automatic). The caller selects by tag before the run and reads the
// selected tags after it. The only way out is the close box (or Escape),
// which aborts the run.

#include <QDialog>

class MGPullDownButton;

class ProfileLevelWndCtl : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kAbortCode = -1001;

  explicit ProfileLevelWndCtl(QWidget* parent = nullptr);
  ~ProfileLevelWndCtl() override;

  // Builds the window's controls; the caller loads the window before it
  // touches the pop-ups. Loading twice does nothing.
  void loadWindow();
  bool isWindowLoaded() const { return loaded_; }

  // nullptr until the window is loaded.
  MGPullDownButton* cbxProfile() const { return cbxProfile_; }
  MGPullDownButton* cbxLevel() const { return cbxLevel_; }

  // Placed over the parent (see DialogPlacement.h; without a parent the
  // dialog stays where it is), then run application-modal; the run's code.
  int runModal(QWidget* parentWindow);
  // Aborts the modal run and orders the window out; true.
  bool windowShouldClose();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool loaded_ = false;
  MGPullDownButton* cbxProfile_ = nullptr;
  MGPullDownButton* cbxLevel_ = nullptr;
};
