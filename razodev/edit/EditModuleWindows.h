#pragma once
// The editing subsystem's windows as the pages reach them (EditingWindows):
// the trim window and the edit window (crop, effect, watermark, subtitle and
// audio tabs) each run modally over the row's item.

#include "EditingWindows.h"

class EditModuleWindows : public EditingWindows {
 public:
  // Runs a new trim window over the item and answers its code (0, 1 or 2).
  int runTrimWindow(const std::shared_ptr<IM_MediaItem>& item, const QRect& parentRect,
                    bool isEditList) override;
  // Runs a new edit window on the tab of `type` over `item`, stepping through
  // `items`; answers the items whose edits were kept.
  QList<std::shared_ptr<IM_MediaItem>> runEffectWindow(
      int type, const QList<std::shared_ptr<IM_MediaItem>>& items,
      const std::shared_ptr<IM_MediaItem>& item, const QRect& parentRect, bool isEditList) override;

  // The process-wide instance.
  static EditModuleWindows& share();
  // Registers share() with EditingWindows (once, before the pages run).
  static void registerInApplication();
};
