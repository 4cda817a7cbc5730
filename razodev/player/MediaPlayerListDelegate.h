#pragma once
// What the shared player window asks the page that opened it: the file
// after or before the one playing, and whether playback goes on by itself
// at the end of a file or after an error. The pages wrap around their lists.
//
// The window holds the delegate without owning it; a page that goes away
// first clears it (MediaPlayerWinCtrl::setListDelegate(nullptr)).

#include "IM_MediaItem.h"
#include "MediaPlayerItem.h"

class MediaPlayerListDelegate {
 public:
  virtual ~MediaPlayerListDelegate() = default;

  // The request after the current one; nullptr when there is none.
  virtual MediaPlayerItemPtr nextPlayItem() { return nullptr; }
  // The request before the current one; nullptr when there is none.
  virtual MediaPlayerItemPtr previousItem() { return nullptr; }
  // Whether playback goes on with nextPlayItem() at the end of a file and
  // after an error.
  virtual bool nextPlayItemEnabled() { return false; }

  // Optional: the media item that goes with the request nextPlayItem() or
  // previousItem() has just answered. A delegate that answers it overrides
  // both functions.
  virtual bool answersNextMediaItem() const { return false; }
  virtual IM_MediaItemPtr nextMediaItem() { return nullptr; }
};
