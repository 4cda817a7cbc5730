#pragma once
// Items and checks shared by the timeline model tests.

#include <gtest/gtest.h>

#include <vector>

#include "CommonTimeline.h"
#include "EngineRecords.h"

namespace timelinetest {

// A video item of `lengthSec` seconds whose trim sections are the given
// (start, length) pairs in ms.
inline IM_MediaItemPtr videoItem(double lengthSec,
                                 const std::vector<std::pair<qint64, qint64>>& sectionsMs = {}) {
  tagMediaInfo info{};
  info.nHasVideo = 1;
  info.nWidth = 320;
  info.nHeight = 240;
  auto item = IM_MediaItem::initWithMediaInfo(&info);
  item->setLength(lengthSec);
  for (const auto& [start, length] : sectionsMs)
    item->addTrimSection(TrimSection::initWithStart(start / 1000.0, length / 1000.0));
  return item;
}

// (start, end) in ms of each of the item's sections, in order.
inline std::vector<std::pair<qint64, qint64>> sectionRanges(const IM_MediaItemPtr& item) {
  std::vector<std::pair<qint64, qint64>> ranges;
  for (const auto& s : item->trimSections())
    ranges.emplace_back(CommonClip::msFromSeconds(s->start()), CommonClip::msFromSeconds(s->end()));
  return ranges;
}

// Every invariant of the ripple timeline over `item`: one clip per section in
// the same order (the same objects), clips end to end from 0, each inside
// the source and at least 40 ms long, durations equal to the section lengths.
inline ::testing::AssertionResult timelineIsSound(const CommonTimeline& timeline,
                                                  const IM_MediaItemPtr& item) {
  const auto track = timeline.mediaTrack();
  if (!track) return ::testing::AssertionFailure() << "no track";
  const CommonClipList& clips = track->getAllClips();
  const auto& sections = item->trimSections();
  if (clips.size() != sections.size())
    return ::testing::AssertionFailure()
           << clips.size() << " clips for " << sections.size() << " sections";
  const qint64 sourceMs = CommonClip::msFromSeconds(item->length());
  qint64 end = 0;
  for (int i = 0; i < clips.size(); ++i) {
    const auto& clip = clips[i];
    if (clip->trimSection() != sections[i])
      return ::testing::AssertionFailure() << "clip " << i << " is not over section " << i;
    const qint64 start = clip->clipStartTime();
    const qint64 stop = clip->clipEndTime();
    if (start < 0 || stop > sourceMs)
      return ::testing::AssertionFailure() << "clip " << i << " [" << start << ", " << stop
                                           << "] outside the source of " << sourceMs;
    if (clip->duration() != stop - start)
      return ::testing::AssertionFailure() << "clip " << i << " duration " << clip->duration()
                                           << " but section " << start << ".." << stop;
    if (clip->duration() < CommonClip::kMinClipDuration)
      return ::testing::AssertionFailure() << "clip " << i << " of " << clip->duration() << " ms";
    if (clip->position() != end)
      return ::testing::AssertionFailure()
             << "clip " << i << " at " << clip->position() << ", expected " << end;
    end += clip->duration();
  }
  if (timeline.timelineLength() != end)
    return ::testing::AssertionFailure()
           << "length " << timeline.timelineLength() << " not " << end;
  return ::testing::AssertionSuccess();
}

class RecordingDelegate : public CommonTimelineDelegate {
 public:
  void commonTimelineDataChanged(bool isPlaying) override { notices.push_back(isPlaying); }
  std::vector<bool> notices;
};

// Resets the shared timeline around each test.
class TimelineTest : public ::testing::Test {
 protected:
  CommonTimeline& timeline = CommonTimeline::defaultCommonTimeline();
  RecordingDelegate delegate;

  void SetUp() override {
    timeline.clearAllObjects();
    timeline.setDisableNoteChanged(false);
    timeline.setDelegate(&delegate);
  }
  void TearDown() override {
    timeline.setDelegate(nullptr);
    timeline.setDisableNoteChanged(false);
    timeline.clearAllObjects();
  }
  CommonClipList clips() const { return timeline.mediaTrack()->getAllClips(); }
  void focusOnly(int index) { timeline.setIndexClipFocus(index, true, 0, 0, true); }
};

}  // namespace timelinetest
