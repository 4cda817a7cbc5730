#pragma once
// Interim: the shared sign-in sheet, until the real one lands.
#include <QDialog>
#include <QWidget>

class ShareViewController {
 public:
  static ShareViewController* sharedShareViewController();
  QDialog* authWindow() const { return window_; }
  QWidget* authWebView() const { return host_; }

 private:
  ShareViewController();
  QDialog* window_ = nullptr;
  QWidget* host_ = nullptr;
};
