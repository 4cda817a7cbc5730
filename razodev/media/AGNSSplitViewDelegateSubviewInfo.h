#pragma once
// What the general split view delegate (AGNSSplitViewDelegate) keeps for
// one subview: its least and greatest size along the axis (0: none) and
// whether it may collapse.

class AGNSSplitViewDelegateSubviewInfo {
 public:
  float minSize() const { return minSize_; }
  void setMinSize(float size) { minSize_ = size; }
  float maxSize() const { return maxSize_; }
  void setMaxSize(float size) { maxSize_ = size; }
  bool canCollapse() const { return canCollapse_; }
  void setCanCollapse(bool can) { canCollapse_ = can; }

  // Whether either limit is set.
  bool constrainSize() const { return minSize_ > 0 || maxSize_ > 0; }

 private:
  float minSize_ = 0;
  float maxSize_ = 0;
  bool canCollapse_ = false;
};
