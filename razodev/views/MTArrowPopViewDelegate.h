#pragma once
// What an arrow pop view reports. Optional (empty by default). The view
// holds its delegate without owning it; a delegate detaches itself before
// it goes away.

class MTArrowPopView;

class MTArrowPopViewDelegate {
 public:
  virtual ~MTArrowPopViewDelegate() = default;
  // A press on a row: its index in the order the rows were added (0 = the
  // first added) and the view's type.
  virtual void popView(MTArrowPopView* view, int row, int type) {
    (void)view;
    (void)row;
    (void)type;
  }
};
