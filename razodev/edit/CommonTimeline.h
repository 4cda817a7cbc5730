#pragma once
// The trim timeline's model: one process-wide instance holding one track
// over the media item. Every edit changes the item's trim sections at once.
// Used on the main thread; timelineLength() and deleteFocusClips() share the
// "GetInfoFromTimeline" lock so a length is never read mid-delete.

#include <mutex>

#include "CommonTimelineDelegate.h"
#include "CommonTrack.h"

class CommonTimeline {
 public:
  static CommonTimeline& defaultCommonTimeline();
  // The lock on "GetInfoFromTimeline" (also taken by the controller's rebuild).
  static std::recursive_mutex& getInfoFromTimelineLock();

  // clearAllObjects, then a new track over the item with its clips.
  void resetMediaItem(const IM_MediaItemPtr& item);
  // Drops the track and the lifted clips.
  void clearAllObjects();
  void releaseObjects() { clearAllObjects(); }

  CommonTrackPtr mediaTrack() const { return mediaTrack_; }
  int mediaTrackType() const;  // -1 without a track
  CommonTrackList allTrack() const;
  CommonTrackList allBandingAndVideoTracks() const { return allTrack(); }
  // The track's clips for index 0 or 1; empty for another index or no track.
  CommonClipList allClipByTrackType(int trackType, int trackIndex) const;
  CommonTrackPtr commonTrackByType(int trackType, int trackIndex) const;
  // The focused clip when exactly one is focused, else null.
  CommonClipPtr selectedClip() const;
  // End of the last clip (ms), 0 without clips.
  qint64 timelineLength() const;

  // Splits the focused clip containing `t`; nothing when a part would be
  // shorter than 40 ms. Gives the change notice with isPlaying.
  void splitFocusClipsAtPosition(qint64 t, bool isPlaying);
  // Removes the focused clips and closes the gaps; notice with false.
  void deleteFocusClips();
  void moveForwardClipsAfterRemovedClips();
  // Lifts the focused clips out for a drag (no notice).
  void removeFocusClipsFromTimeline();
  // Drops the lifted clips at offset `offsetTime` from where they were.
  void moveFocusClipsOffSetTime(qint64 offsetTime, int offSetTrackIndex);
  void addClipsAndMoveBackClipsInTacksIfNeed(const CommonClipList& clips, qint64 offsetTime);
  const CommonClipList& movedClips() const { return arrMovedClips_; }

  // Ripple trims (no notice); the offset is clamped to the source and 40 ms.
  void leftTrimClip(const CommonClipPtr& clip, qint64 offsetTime);
  void rightTrimClip(const CommonClipPtr& clip, qint64 offsetTime);

  void setIndexClipFocus(int index, bool focus, int trackType, int trackIndex, bool resetPreFocus);
  void resetAllFocusClips();
  CommonTrackPtr ownerOfClip(const CommonClipPtr& clip) const;
  static CommonClipPtr firstClipOfArray(const CommonClipList& clips);
  static CommonClipPtr lastClipOfArray(const CommonClipList& clips);

  void dataChangeNotification(bool isPlaying);
  CommonTimelineDelegate* delegate() const { return delegate_; }
  void setDelegate(CommonTimelineDelegate* delegate) { delegate_ = delegate; }
  bool disableNoteChanged() const { return disableNoteChanged_; }
  void setDisableNoteChanged(bool disable) { disableNoteChanged_ = disable; }

 private:
  CommonTimeline() = default;
  CommonTimeline(const CommonTimeline&) = delete;
  CommonTimeline& operator=(const CommonTimeline&) = delete;

  CommonTimelineDelegate* delegate_ = nullptr;
  CommonTrackPtr mediaTrack_;
  CommonClipList arrMovedClips_;
  bool disableNoteChanged_ = false;
};
