#pragma once
// The one dialog that asks before entries of a finished-files list go away:
// "Delete" removes them from the list, "Delete" with "Delete original
// file(s) as well." checked also removes their files, "Cancel" keeps all.
// Each showing places the dialog over the calling window, resets the
// message and turns the check box off.

#include <QDialog>
#include <QRect>

class BackgroundView;
class MGCheckButton;
class MGHoverButton;
class QLabel;

class DeleteModalWindowCtr : public QDialog {
  Q_OBJECT
 public:
  enum Answer : int { kAnswerCancel = 0, kAnswerDelete = 1, kAnswerDeleteFiles = 2 };

  // The shared dialog, made on first use.
  static DeleteModalWindowCtr* shareDeleteModalWindowCtr();

  // Each places the dialog over parentRect (global coordinates; an empty
  // rectangle centres it on the screen), shows it modally and answers.
  static int showDeleteOneItemTip(const QRect& parentRect);
  static int showDeleteItemsTip(const QRect& parentRect);
  static int showDeleteAllItemsTip(const QRect& parentRect);
  static int showDeleteItemsTipHiddenCheck(const QRect& parentRect);
  static int showDeleteAllItemsTipHiddenCheck(const QRect& parentRect);

  // 1: the message about all items; anything else: the selected items.
  void setDisplayType(int type);
  void setFrameOriginWithParentRect(const QRect& parentRect);
  int runModal();

  void cancelButton();
  void deleteButtion();

  QLabel* lblTip() const { return lblTip_; }
  MGCheckButton* checkButton() const { return checkButton_; }
  MGHoverButton* cancelButtonControl() const { return cancelButton_; }
  MGHoverButton* deleteButton() const { return deleteButton_; }
  QObject* delegate() const { return delegate_; }
  void setDelegate(QObject* delegate) { delegate_ = delegate; }

  static QColor bodyTextColor() { return QColor(52, 49, 58); }

 protected:
  void reject() override;

 private:
  explicit DeleteModalWindowCtr(QWidget* parent = nullptr);
  static int showModal(const QRect& parentRect, int type, bool checkVisible);

  BackgroundView* titleStrip_ = nullptr;
  QLabel* titleText_ = nullptr;
  QLabel* iconView_ = nullptr;
  QLabel* lblTip_ = nullptr;
  MGCheckButton* checkButton_ = nullptr;
  MGHoverButton* cancelButton_ = nullptr;
  MGHoverButton* deleteButton_ = nullptr;
  QObject* delegate_ = nullptr;
};
