#pragma once
// The dialog that asks for the name of a customised format. runModal
// empties the name field and answers 1 after OK with a name, 0 after Cancel
// or the close box. OK with an empty name does nothing and the dialog stays
// open. Each accepted name counts one use of a custom format.

#include <QDialog>
#include <QString>

class MGHoverButton;
class QLabel;
class QLineEdit;

class CustomNameWndCtl : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kOK = 1;
  static constexpr int kCancel = 0;

  // The dialog with its controls (initFromNameNib); the name field starts empty.
  explicit CustomNameWndCtl(QWidget* parent = nullptr);
  ~CustomNameWndCtl() override;

  int runModal();
  QString customName() const;

  void clickBtnOK(QObject* sender = nullptr);
  void clickBtCancel(QObject* sender = nullptr);
  // Stops the run with 0 and orders the window out; true.
  bool windowShouldClose();

  QLineEdit* txtEncSaveName() const { return txtEncSaveName_; }
  QLabel* lblCustomCaption() const { return lblCustomCaption_; }
  MGHoverButton* btnOK() const { return btnOK_; }
  MGHoverButton* btnCancel() const { return btnCancel_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void awakeFromNib();
  void windowDidLoad();

  QLineEdit* txtEncSaveName_ = nullptr;
  QLabel* lblCustomCaption_ = nullptr;
  MGHoverButton* btnOK_ = nullptr;
  MGHoverButton* btnCancel_ = nullptr;
};
