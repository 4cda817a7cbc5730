#pragma once
// The question asked before running downloads leave the queue (types 0 one
// task, 1 several, 2 all) or before quitting with tasks running (type 5),
// with "Don't ask me again", which switches that question off in the user
// defaults. Made anew for each question.

#include <QDialog>

class BackgroundView;
class MGCheckButton;
class MGHoverButton;
class QLabel;

class QuitCheckDialogboxController : public QDialog {
  Q_OBJECT
 public:
  enum Answer : int { kAnswerConfirmed = 0, kAnswerCancelled = 1 };

  explicit QuitCheckDialogboxController(QWidget* parent = nullptr);
  ~QuitCheckDialogboxController() override;

  // Shows the question of that type modally; 0 confirmed, 1 cancelled.
  int runModalForType(int type);
  // The user-defaults key "Don't ask me again" turns off for a type.
  static QString defaultsKeyForType(int type);

  void clickQuit();
  void clickCancel();

  QLabel* messageField() const { return message_; }
  MGCheckButton* checkButton() const { return checkButton_; }
  MGHoverButton* okButton() const { return okButton_; }
  MGHoverButton* cancelButton() const { return cancelButton_; }
  int answer() const { return answer_; }

  static constexpr int kHeight = 170;

 protected:
  void reject() override;

 private:
  BackgroundView* titleStrip_ = nullptr;
  QLabel* titleText_ = nullptr;
  QLabel* iconView_ = nullptr;
  QLabel* message_ = nullptr;
  MGCheckButton* checkButton_ = nullptr;
  MGHoverButton* okButton_ = nullptr;
  MGHoverButton* cancelButton_ = nullptr;
  int answer_ = kAnswerCancelled;
  int type_ = 0;
};
