#pragma once
// The owner of a preview player (the trim window or the edit window). Every
// operation is optional: the defaults do nothing and answer "no". The owner
// detaches itself (setDelegate(nullptr)) before it is destroyed.

#include "IM_MediaItem.h"

class PlayerViewController;

class PlayerViewControllerDelegate {
 public:
  virtual ~PlayerViewControllerDelegate() = default;

  // The position on the trimmed time line changed (seconds); always on the
  // main thread.
  virtual void playerViewCtrlChangedProgressTime(PlayerViewController* ctrl, double seconds) {
    (void)ctrl;
    (void)seconds;
  }
  // The previous/next item buttons chose `item`; true when the owner switches
  // to it (it then loads it with resetMediaItem()). The default answers false.
  virtual bool playerViewCtrlChangedMediaItem(PlayerViewController* ctrl,
                                              const IM_MediaItemPtr& item) {
    (void)ctrl;
    (void)item;
    return false;
  }
  // The engine started playing the current item.
  virtual void playerViewCtrlDidStartPlay(PlayerViewController* ctrl) { (void)ctrl; }
};
