#pragma once
// The shared sign-in sheet: a dialog shown window-modal over the export
// window, with a host widget into which the upload bridge puts the sign-in
// page and a Quit button that ends the sheet. One per process, made on first
// use and never freed.
//
// While it is shown the sheet is a child of the window it covers. A window
// that goes hands it back first (releaseSheetFrom); should a sheet go with
// its window all the same, the next call makes a new one.

#include <QObject>
#include <QPointer>

class MGHoverButton;
class QDialog;
class QWidget;

class ShareViewController : public QObject {
  Q_OBJECT
 public:
  static ShareViewController* sharedShareViewController();

  // The sheet window.
  QDialog* authWindow();
  // The host widget into which the sign-in page is put.
  QWidget* authWebView();
  MGHoverButton* quitButton();

  // Ends the sheet with code 0 and hides it.
  void closeShareViewWindow();

  // `window` is going: when the sheet lies in it, the sheet is ended and
  // becomes a window of its own again, so that it outlives `window`.
  static void releaseSheetFrom(QWidget* window);

 private:
  ShareViewController();
  void buildSheet();
  void awakeFromNib();

  static ShareViewController* existing;

  QPointer<QDialog> authorWnd_;
  QPointer<QWidget> authorbkView_;
  QPointer<MGHoverButton> quitShareViewBtn_;
};
