#pragma once
// What the camcorder grid's controller tells the browser window.

#include "IM_MediaItem.h"

class MTMediaBrowserViewControllerDelegate {
 public:
  virtual ~MTMediaBrowserViewControllerDelegate() = default;
  // Every entry is ticked again.
  virtual void allVideoDidSelected() {}
  // The user unticked an entry.
  virtual void anyVideoDidDiselected() {}
  // The play button of an entry was clicked.
  virtual void playMediaItem(const IM_MediaItemPtr& item) { (void)item; }
};
