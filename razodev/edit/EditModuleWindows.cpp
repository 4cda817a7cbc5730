#include "EditModuleWindows.h"

#include "IM_Logger.h"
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
  (void)items;
  (void)parentRect;
  (void)isEditList;
  IM_Logger::share().info("%s The effect window is not available (type %d, file %s)", __func__,
                          type, item ? qPrintable(item->mediaPath()) : "");
  return {};
}

EditModuleWindows& EditModuleWindows::share() {
  static EditModuleWindows windows;
  return windows;
}

void EditModuleWindows::registerInApplication() { EditingWindows::registerWindows(&share()); }
