#pragma once
// The trim window and the crop/effect window as the pages see them. The
// editing subsystem registers its implementation; until one is registered
// an edit request is logged and changes nothing.

#include <QList>
#include <QRect>
#include <memory>

class IM_MediaItem;

class EditingWindows {
 public:
  virtual ~EditingWindows() = default;

  // Runs the trim window over the item (its trim sections change in place):
  // 0 nothing changed, 1 changed with the sections kept in one output, 2
  // changed with one output per section.
  virtual int runTrimWindow(const std::shared_ptr<IM_MediaItem>& item, const QRect& parentRect,
                            bool isEditList) = 0;
  // Runs the edit window on its crop (type 1) or effect (type 2) page over
  // `item`, stepping through `items`; the items' effect records change in
  // place. Answers the items whose edits were saved.
  virtual QList<std::shared_ptr<IM_MediaItem>> runEffectWindow(
      int type, const QList<std::shared_ptr<IM_MediaItem>>& items,
      const std::shared_ptr<IM_MediaItem>& item, const QRect& parentRect, bool isEditList) = 0;

  // The registered windows, or nullptr.
  static EditingWindows* registered();
  // Registers the windows (not owned); nullptr unregisters.
  static void registerWindows(EditingWindows* windows);
};
