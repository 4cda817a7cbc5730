#pragma once
// What the camcorder preview tells the window that shows it. Optional.

class MTPlayerViewController;

class MTPlayerViewControllerDelegate {
 public:
  virtual ~MTPlayerViewControllerDelegate() = default;
  // The preview was closed: the window shows its own content again. Sent
  // once per close, after the controller is done with the call; a delegate
  // that disposes of the controller here uses deleteLater().
  virtual void playDidStop() {}
};
