#pragma once

// Told when the pointer enters or leaves an MTImageView. Both operations
// are optional (empty by default). A delegate detaches itself
// (setDelegate(nullptr)) before it is destroyed.
class MTImageViewDelegate {
 public:
  virtual ~MTImageViewDelegate() = default;
  virtual void mtImageViewMouseEntered() {}
  virtual void mtImageViewMouseExited() {}
};
