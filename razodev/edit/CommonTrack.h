#pragma once
// The one track of the trim timeline: the item's clips laid end to end, in
// the order of the item's trim sections.

#include <mutex>

#include "AudioClip.h"
#include "CommonClip.h"
#include "VideoClip.h"

class CommonTrack;
using CommonTrackPtr = std::shared_ptr<CommonTrack>;
using CommonTrackList = QList<CommonTrackPtr>;

class CommonTrack : public ComObject {
 public:
  enum TrackType { kTrackTypeVideo = 0, kTrackTypeAudio = 1 };

  // initTrackWithMediaItem: type 0 when the item has video, else 1.
  explicit CommonTrack(const IM_MediaItemPtr& item);
  ~CommonTrack() override;

  // One clip per trim section (one whole-length section is added to an
  // item without any); the first clip gets the focus.
  void initClipsFormMediaItemTrimSections();

  int trackType() const { return trackType_; }
  const CommonClipList& getAllClips() const { return arrClips_; }
  // The focused clips in order; empty when none is focused.
  CommonClipList focusClips() const;
  std::shared_ptr<IM_WaveformPlot> waveformPlot() const { return waveformPlot_; }

  // A clip of the track's kind over the section; null for a null argument.
  CommonClipPtr createClipWithMediaItem(const IM_MediaItemPtr& item,
                                        const TrimSectionPtr& section) const;
  // Removes the clip's section from the item and the clip from the track.
  void removeClip(const CommonClipPtr& clip);
  // Focuses only the clip, inserts its section into the item and the clip
  // into the track at `index`, at `position`.
  void addClipEx(const CommonClipPtr& clip, qint64 position, int index);
  void setClipExPosition(const CommonClipPtr& clip, qint64 position);
  void addOrMoveClip(const CommonClipPtr& clip, qint64 position, int index, bool isAddClip);
  void setClipStartTime(const CommonClipPtr& clip, qint64 t);
  void setClipExStartTime(const CommonClipPtr& clip, qint64 t);
  void setClipEndTime(const CommonClipPtr& clip, qint64 t);
  void setClipExEndTime(const CommonClipPtr& clip, qint64 t);
  // Moves the clip's source start by d and its position by +d.
  void leftTrimClip(const CommonClipPtr& clip, qint64 d);
  // Moves the clip's source end by d.
  void rightTrimClip(const CommonClipPtr& clip, qint64 d);
  void resetAllFocusClips();
  int indexOfClip(const CommonClipPtr& clip) const;

 private:
  int trackType_ = kTrackTypeVideo;
  CommonClipList arrClips_;
  std::mutex arrClipCondition_;  // guards every insertion and removal
  std::shared_ptr<IM_WaveformPlot> waveformPlot_;
};
