#pragma once
// What a tool bar (OVToolBar) asks its owner. The operation is optional: a
// delegate that answers it overrides both functions below; the bar asks only
// when implementsToolBarShouldSelectItem() says so.

class OVToolBar;
class OVToolBarItem;

class OVToolBarDelegate {
 public:
  virtual ~OVToolBarDelegate() = default;

  // Whether the delegate answers toolBarShouldSelectItem().
  virtual bool implementsToolBarShouldSelectItem() const { return false; }
  // Asked before a click selects `item`; false vetoes the selection (and
  // the item's action).
  virtual bool toolBarShouldSelectItem(OVToolBar* bar, OVToolBarItem* item) {
    (void)bar;
    (void)item;
    return true;
  }
};
