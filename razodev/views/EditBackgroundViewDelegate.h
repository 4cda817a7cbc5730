#pragma once

class EditBackgroundView;
class QEvent;

// Told when the pointer enters or leaves an EditBackgroundView. Both
// operations are optional (empty by default). A delegate detaches itself
// (setDelegate(nullptr)) before it is destroyed.
class EditBackgroundViewDelegate {
 public:
  virtual ~EditBackgroundViewDelegate() = default;
  virtual void viewMouseEntered(EditBackgroundView* view, QEvent* event) {
    (void)view;
    (void)event;
  }
  virtual void viewMouseExited(EditBackgroundView* view, QEvent* event) {
    (void)view;
    (void)event;
  }
};
