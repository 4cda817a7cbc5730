#pragma once
// Told by CommonTimeline when a split or a delete changed the clips.

class CommonTimelineDelegate {
 public:
  virtual ~CommonTimelineDelegate() = default;
  virtual void commonTimelineDataChanged(bool isPlaying) = 0;
};
