#pragma once
// The owner of the Effect tab (the edit window). Every operation is optional:
// the defaults do nothing.

#include "IM_MediaItem.h"

class EffectViewControllerDelegate {
 public:
  virtual ~EffectViewControllerDelegate() = default;
  // "Apply to All" copied the current item's effect settings into `item`.
  virtual void applyEffectToMediaItem(const IM_MediaItemPtr& item) { (void)item; }
};
