/*
 * Each call builds its own window, runs it modally and destroys it on return, so a run starts from
 * fresh window state; a null item opens nothing and gives 0 or an empty list.
 */
#include "EditModuleWindows.h"

#include "EffectWindowController.h"
#include "IM_MediaItem.h"
#include "TrimWindowController.h"

int EditModuleWindows::runTrimWindow(const std::shared_ptr<IM_MediaItem>& item,
                                     const QRect& parentRect, bool isEditList) {
  if (!item) return 0;
  TrimWindowController window;
  return window.runModalWithMediaItem(item, parentRect, isEditList);
}

QList<std::shared_ptr<IM_MediaItem>> EditModuleWindows::runEffectWindow(
    int type, const QList<std::shared_ptr<IM_MediaItem>>& items,
    const std::shared_ptr<IM_MediaItem>& item, const QRect& parentRect, bool isEditList) {
  if (!item) return {};
  EffectWindowController window(type);
  // The list goes in first, because runModalWithMediaItem() returns only after the window has
  // closed.
  window.resetMediaItemArray(items);
  window.runModalWithMediaItem(item, type, parentRect, isEditList);
  return window.changedMediaItemArray();
}

EditModuleWindows& EditModuleWindows::share() {
  static EditModuleWindows windows;
  return windows;
}

void EditModuleWindows::registerInApplication() { EditingWindows::registerWindows(&share()); }
