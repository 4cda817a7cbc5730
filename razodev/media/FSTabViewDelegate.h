#pragma once
// What a tab strip (FSTabView) tells or asks its owner. Every operation is
// optional: the bodies here are what a delegate that does not answer gives.

class FSTabView;
class FSTabViewItem;

class FSTabViewDelegate {
 public:
  virtual ~FSTabViewDelegate() = default;

  // Asked before a click selects `item`; false keeps the old selection.
  virtual bool tabviewShouldSelectItem(FSTabView* tabView, FSTabViewItem* item) {
    (void)tabView;
    (void)item;
    return true;
  }
  // Told before and after `item` becomes the selected tab.
  virtual void tabviewWillSelectItem(FSTabView* tabView, FSTabViewItem* item) {
    (void)tabView;
    (void)item;
  }
  virtual void tabviewDidSelectItem(FSTabView* tabView, FSTabViewItem* item) {
    (void)tabView;
    (void)item;
  }
};
