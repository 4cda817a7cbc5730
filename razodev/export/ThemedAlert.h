#pragma once
// The export window's alert: an icon, a message in bold, an informative
// text below it, an optional accessory view under the texts and a row of
// buttons, the first button at the right being the default one. It runs as
// an application-modal window (runModal) and answers which button ended it.
//
// Buttons are added in order: the first answers DefaultReturn, the second
// AlternateReturn, the third OtherReturn. Closing the window (Escape, the
// window's close button) answers the alternate button's code when there is
// one (nothing is accepted by closing), else the default one. abortModal()
// ends a running alert with AbortReturn.
//
// The look can be themed afterwards (AlertDarkTheme.h): the theme works
// with the button row (buttonRow()) and the title strip of the window.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

class ThemedAlert : public QDialog {
  Q_OBJECT

 public:
  enum Response : int {
    DefaultReturn = 1,
    AlternateReturn = 0,
    OtherReturn = -1,
    AbortReturn = -1001,
  };

  explicit ThemedAlert(QWidget* parent = nullptr);
  ~ThemedAlert() override;

  // An alert with the message, the informative text and up to three buttons
  // (empty titles are left out; an empty default title gives "OK").
  static ThemedAlert* alertWithMessageText(const QString& message, const QString& defaultButton,
                                           const QString& alternateButton,
                                           const QString& otherButton,
                                           const QString& informativeText,
                                           QWidget* parent = nullptr);

  QString messageText() const;
  void setMessageText(const QString& text);
  QString informativeText() const;
  void setInformativeText(const QString& text);

  QImage icon() const { return icon_; }
  void setIcon(const QImage& icon);

  // The view shown under the texts; the alert takes it (the former one is
  // deleted). nullptr removes it.
  QWidget* accessoryView() const { return accessoryView_; }
  void setAccessoryView(QWidget* view);

  // Adds a button (see the top of this file for its answer).
  QPushButton* addButtonWithTitle(const QString& title);
  // The alert's own buttons, in the order they were added.
  QList<QPushButton*> buttons() const;
  // The row the buttons sit in (its layout holds them right-aligned).
  QWidget* buttonRow() const { return buttonRow_; }

  // Shows the alert application-modal and waits for its end; answers the
  // response. A second call while it runs answers AbortReturn at once.
  int runModal();
  bool isRunning() const { return running_; }
  // Ends a running alert with AbortReturn; nothing when it does not run.
  void abortModal();
  // The response of the last run (AlternateReturn before any).
  int lastResponse() const { return lastResponse_; }

  // Sizes the window to its contents at its fixed width (runModal does it
  // too; for callers that place the window first).
  void fitToContents();

  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* informativeLabel() const { return informativeLabel_; }
  QLabel* iconView() const { return iconView_; }

  // The window's width; wider when the accessory view needs it.
  static constexpr int kWidth = 460;

 protected:
  // Closing (Escape, the close button) answers closeResponse().
  void reject() override;
  // Return and Enter press the first button, also while the theme hides it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void answer(int response);
  int closeResponse() const;

  QLabel* iconView_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  QLabel* informativeLabel_ = nullptr;
  QVBoxLayout* textColumn_ = nullptr;
  QWidget* buttonRow_ = nullptr;
  QHBoxLayout* buttonLayout_ = nullptr;
  QPointer<QWidget> accessoryView_;
  QList<QPushButton*> buttons_;
  QImage icon_;
  bool running_ = false;
  int lastResponse_ = AlternateReturn;
};
