#pragma once
// The owner of the edit window's Audio tab (the edit window). Optional
// operations with empty defaults; the owner detaches itself before it goes.

#include "IM_MediaItem.h"

class AudioViewControllerDelegate {
 public:
  virtual ~AudioViewControllerDelegate() = default;
  // "Apply to All" changed this item's records (the volume).
  virtual void applyEffectToMediaItem(const IM_MediaItemPtr& item) { (void)item; }
};
