#include "ShareViewController.h"

ShareViewController* ShareViewController::sharedShareViewController() {
  static ShareViewController* shared = new ShareViewController;
  return shared;
}

ShareViewController::ShareViewController() {
  window_ = new QDialog;
  host_ = new QWidget(window_);
}
