#pragma once
// Who receives the camcorder browser's result (the conversion list).

#include "IM_MediaItem.h"

class MTVideoBrowserWindowControllerProtocal {
 public:
  virtual ~MTVideoBrowserWindowControllerProtocal() = default;
  // Copies of the ticked videos, newest day first; not sent when none is ticked.
  virtual void loadItemsWithThumbmail(const IM_MediaItemList& items) { (void)items; }
  virtual void windowDidClose() {}
};
