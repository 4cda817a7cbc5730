#pragma once
// The editing subsystem's windows as the pages reach them (EditingWindows):
// the trim window runs for real; the edit window (crop and effect pages) is
// not part of this subsystem yet, so such a request is logged and changes
// nothing.

#include "EditingWindows.h"

class EditModuleWindows : public EditingWindows {
 public:
  // Runs a new trim window over the item and answers its code (0, 1 or 2).
  int runTrimWindow(const std::shared_ptr<IM_MediaItem>& item, const QRect& parentRect,
                    bool isEditList) override;
  // Logs that the effect window is not available; answers no items.
  QList<std::shared_ptr<IM_MediaItem>> runEffectWindow(
      int type, const QList<std::shared_ptr<IM_MediaItem>>& items,
      const std::shared_ptr<IM_MediaItem>& item, const QRect& parentRect, bool isEditList) override;

  // The process-wide instance.
  static EditModuleWindows& share();
  // Registers share() with EditingWindows (once, before the pages run).
  static void registerInApplication();
};
