#pragma once
// What a DownloadedItem tells the objects that watch it (the tree node of
// its row). Every operation is optional: the default bodies do nothing.
// Calls come on the thread the item's conversion reports on.

class DownloadedItem;

class DownloadedItemObserver {
 public:
  virtual ~DownloadedItemObserver() = default;
  virtual void taskDidChangeProgress(DownloadedItem* item, int percent) {
    (void)item;
    (void)percent;
  }
  virtual void taskDidChangeState(DownloadedItem* item) { (void)item; }
  virtual void fileInfoItemDataChange(DownloadedItem* item) { (void)item; }
};
