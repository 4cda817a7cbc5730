#pragma once
// The small modal window that asks for a page address when a paste on the
// Download page found no usable one on the clipboard. It only checks that
// the text looks like a web address and hands it back; the page normalises
// and queues it.
//
// Main thread only.

#include <QDialog>
#include <QString>

class BackgroundView;
class MGHoverButton;
class QLabel;
class QLineEdit;

class PasteURLWndCtrl : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 200;

  explicit PasteURLWndCtrl(QWidget* parent = nullptr);
  ~PasteURLWndCtrl() override;

  // Centred on the screen, run modally: 1 once a valid address was
  // submitted, 0 when the window was closed.
  int showModal();
  // The address field's text, unchanged.
  QString getURL() const;
  // The Download button: a valid address ends the window with 1; anything
  // else shows the invalid-address message and keeps the window open.
  void clickDownload();
  // At least 9 characters beginning (in any case) with "http://",
  // "https://" or "www.".
  static bool isAcceptableURL(const QString& text);

  QLineEdit* urlField() const { return txtURL_; }
  QLabel* invalidURLLabel() const { return lblInvalidURL_; }
  MGHoverButton* downloadButton() const { return btnDownload_; }

 protected:
  void reject() override;

 private:
  void setupControlUI();

  BackgroundView* titleBarView_ = nullptr;
  QLabel* lblWinTitle_ = nullptr;
  QLabel* lblCopyURL_ = nullptr;
  QLineEdit* txtURL_ = nullptr;
  QLabel* lblInvalidURL_ = nullptr;
  MGHoverButton* btnDownload_ = nullptr;
};
