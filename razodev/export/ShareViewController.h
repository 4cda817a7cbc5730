#pragma once
// The shared sign-in sheet: a dialog shown window-modal over the export
// window, with a host widget into which the upload bridge puts the sign-in
// page and a Quit button that ends the sheet. One per process, made on first
// use and never freed.

#include <QObject>

class MGHoverButton;
class QDialog;
class QWidget;

class ShareViewController : public QObject {
  Q_OBJECT
 public:
  static ShareViewController* sharedShareViewController();

  // The sheet window.
  QDialog* authWindow() const { return authorWnd_; }
  // The host widget into which the sign-in page is put.
  QWidget* authWebView() const { return authorbkView_; }
  MGHoverButton* quitButton() const { return quitShareViewBtn_; }

  // Ends the sheet with code 0 and hides it.
  void closeShareViewWindow();

 private:
  ShareViewController();
  void awakeFromNib();

  QDialog* authorWnd_ = nullptr;
  QWidget* authorbkView_ = nullptr;
  MGHoverButton* quitShareViewBtn_ = nullptr;
};
