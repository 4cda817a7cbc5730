/*
 * Edits the clips of a single media track: it splits, deletes, trims and moves them while keeping
 * them back to back. A move takes two calls: removeFocusClipsFromTimeline lifts the focused clips
 * into arrMovedClips_ and closes the gaps, then moveFocusClipsOffSetTime inserts them at their new
 * place. Splitting and deleting notify the delegate themselves; lifting, dropping and trimming do
 * not. Position changes go through the track rather than straight to the clip.
 */
#include "CommonTimeline.h"

CommonTimeline& CommonTimeline::defaultCommonTimeline() {
  static CommonTimeline* timeline = new CommonTimeline;  // lives for the process
  return *timeline;
}

// One lock serves the whole process. Being recursive, it lets a thread that already holds it call
// timelineLength().
std::recursive_mutex& CommonTimeline::getInfoFromTimelineLock() {
  static std::recursive_mutex lock;  // "GetInfoFromTimeline"
  return lock;
}

void CommonTimeline::resetMediaItem(const IM_MediaItemPtr& item) {
  clearAllObjects();
  mediaTrack_ = std::make_shared<CommonTrack>(item);
  mediaTrack_->initClipsFormMediaItemTrimSections();
}

void CommonTimeline::clearAllObjects() {
  mediaTrack_.reset();
  arrMovedClips_.clear();
}

int CommonTimeline::mediaTrackType() const { return mediaTrack_ ? mediaTrack_->trackType() : -1; }

CommonTrackList CommonTimeline::allTrack() const {
  CommonTrackList tracks;
  if (mediaTrack_) tracks.append(mediaTrack_);
  return tracks;
}

// The track type is ignored, and track indexes 0 and 1 both answer the media track's clips.
CommonClipList CommonTimeline::allClipByTrackType(int, int trackIndex) const {
  if (!mediaTrack_ || trackIndex < 0 || trackIndex > 1) return {};
  return mediaTrack_->getAllClips();
}

CommonTrackPtr CommonTimeline::commonTrackByType(int, int trackIndex) const {
  if (trackIndex < 0 || trackIndex > 1) return {};
  return mediaTrack_;
}

// Answers a clip only when exactly one has focus; a second focused clip makes the answer null.
CommonClipPtr CommonTimeline::selectedClip() const {
  CommonClipPtr selected;
  for (const auto& track : allTrack())
    for (const auto& clip : track->getAllClips())
      if (clip->focus()) {
        if (selected) return {};
        selected = clip;
      }
  return selected;
}

qint64 CommonTimeline::timelineLength() const {
  std::lock_guard lock(getInfoFromTimelineLock());
  qint64 length = 0;
  for (const auto& track : allTrack()) {
    const CommonClipList& clips = track->getAllClips();
    if (clips.isEmpty()) continue;
    // Only the last clip in the list is measured, so the list must be in position order.
    length = std::max(length, clips.last()->position() + clips.last()->duration());
  }
  return length;
}

void CommonTimeline::splitFocusClipsAtPosition(qint64 t, bool isPlaying) {
  for (const auto& track : allTrack()) {
    const CommonClipList clips = track->getAllClips();
    for (int i = 0; i < clips.size(); ++i) {
      const CommonClipPtr& clip = clips[i];
      const qint64 position = clip->position();
      const qint64 duration = clip->duration();
      // The cut must fall strictly inside the clip; a time on either edge splits nothing.
      if (!clip->focus() || t <= position || t >= position + duration) continue;
      const qint64 d = t - position;
      // Neither part may be shorter than the shortest clip: such a cut is
      // not made, as one exactly at an edge.
      if (d < CommonClip::kMinClipDuration || duration - d < CommonClip::kMinClipDuration) break;
      // Copied before the trim below, because the copy still needs the full section to keep its
      // end. For a clip at 1000 with section 500 to 4500 and t 2500, d is 1500: the original keeps
      // 500 to 2000, the copy 2000 to 4500, placed at 2500. Both halves have focus.
      const CommonClipPtr copy = clip->copy();
      track->setClipExEndTime(clip, clip->clipStartTime() + d);
      track->setClipExStartTime(copy, copy->clipEndTime() - (duration - d));
      track->addOrMoveClip(copy, t, i + 1, true);
      break;
    }
  }
  // Sent even when no clip was cut.
  dataChangeNotification(isPlaying);
}

void CommonTimeline::deleteFocusClips() {
  {
    // Held across removal and closing up, so timelineLength() on another thread cannot measure the
    // track halfway. This guard ends before the delegate is called.
    std::lock_guard lock(getInfoFromTimelineLock());
    for (const auto& track : allTrack())
      for (const auto& clip : track->focusClips()) track->removeClip(clip);
    moveForwardClipsAfterRemovedClips();
    arrMovedClips_.clear();
  }
  dataChangeNotification(false);
}

// Packs each track from time 0. If clips of 1000, 2000 and 3000 lose the middle one, the last
// moves from 3000 to 1000.
void CommonTimeline::moveForwardClipsAfterRemovedClips() {
  for (const auto& track : allTrack()) {
    qint64 end = 0;
    for (const auto& clip : track->getAllClips()) {
      if (clip->position() != end) track->setClipExPosition(clip, end);
      end = clip->position() + clip->duration();
    }
  }
}

void CommonTimeline::removeFocusClipsFromTimeline() {
  arrMovedClips_.clear();
  for (const auto& track : allTrack())
    for (const auto& clip : track->focusClips()) {
      arrMovedClips_.append(clip);
      track->removeClip(clip);
    }
  moveForwardClipsAfterRemovedClips();
}

void CommonTimeline::moveFocusClipsOffSetTime(qint64 offsetTime, int offSetTrackIndex) {
  if (arrMovedClips_.isEmpty()) return;
  // Emptying the list as it is taken makes a second drop without a new lift do nothing.
  const CommonClipList lifted = std::exchange(arrMovedClips_, {});
  if (offSetTrackIndex == 0) addClipsAndMoveBackClipsInTacksIfNeed(lifted, offsetTime);
}

void CommonTimeline::addClipsAndMoveBackClipsInTacksIfNeed(const CommonClipList& clips,
                                                           qint64 offsetTime) {
  if (clips.isEmpty() || !mediaTrack_) return;
  const CommonClipPtr first = clips.first();
  // Only the first lifted clip's position decides the drop point; the others follow it.
  qint64 target = first->position() + offsetTime;

  const CommonClipList& trackClips = mediaTrack_->getAllClips();
  int index = 0;
  CommonClipPtr next;
  if (trackClips.isEmpty()) {
    target = 0;
  } else if (target < trackClips.first()->position()) {
    // Before the first clip: in front of it.
    target = trackClips.first()->position();
    next = trackClips.first();
  } else {
    const CommonClipPtr last = trackClips.last();
    bool placed = false;
    for (int i = 0; i < trackClips.size(); ++i) {
      const CommonClipPtr& c = trackClips[i];
      const qint64 position = c->position();
      const qint64 end = position + c->duration();
      // The half of the clip that is hit chooses the side. Over a clip from 0 to 4000, a target of
      // 1500 inserts before it at 0, and 2500 inserts after it at 4000.
      const qint64 mid = position + c->duration() / 2;
      const bool isLast = i == trackClips.size() - 1;
      if (target >= position && target < mid) {
        target = position;
        index = i;
        next = c;
        placed = true;
        break;
      }
      // The end itself counts only for the last clip; elsewhere that time is the start of the
      // following clip.
      if (target >= mid && ((!isLast && target < end) || (isLast && target <= end))) {
        target = end;
        index = i + 1;
        next = isLast ? CommonClipPtr() : trackClips[i + 1];
        placed = true;
        break;
      }
    }
    if (!placed) {
      // Beyond the end of the last clip: appended.
      target = last->position() + last->duration();
      index = int(trackClips.size());
    }
  }

  // The lifted clips go back to back from the target, so clips that were
  // apart before the lift leave no hole between them.
  qint64 span = 0;
  for (const auto& clip : clips) span += clip->duration();

  if (next) {
    // Read before the loop, which moves this clip too.
    const qint64 from = next->position();
    for (const auto& track : allTrack()) {
      const CommonClipList copy = track->getAllClips();
      // Going from the last clip backwards, each one moves into room already vacated, so clips do
      // not pass over each other on the way.
      for (auto it = copy.crbegin(); it != copy.crend(); ++it)
        if ((*it)->position() >= from) track->setClipExPosition(*it, (*it)->position() + span);
    }
  }

  qint64 position = target;
  for (int k = 0; k < clips.size(); ++k) {
    mediaTrack_->addOrMoveClip(clips[k], position, index + k, true);
    position += clips[k]->duration();
  }
}

void CommonTimeline::leftTrimClip(const CommonClipPtr& clip, qint64 offsetTime) {
  if (!clip) return;
  // With a section start of 300 and a duration of 1000, the offset is held between -300 and 960,
  // which leaves at least 40.
  const qint64 o = std::min(clip->maxLeftTrim(), std::max(clip->minLeftTrim(), offsetTime));
  const CommonTrackPtr track = ownerOfClip(clip);
  if (!track) return;
  if (clip->clipType() != CommonClip::kClipTypeVideo &&
      clip->clipType() != CommonClip::kClipTypeAudio) {
    track->leftTrimClip(clip, o);
    return;
  }
  const CommonClipList clips = track->getAllClips();
  const int at = track->indexOfClip(clip);
  if (at < 0) return;
  if (o > 0) {
    track->leftTrimClip(clip, o);
    // The shift includes the trimmed clip itself, not just those after it.
    for (int i = at; i < clips.size(); ++i)
      track->setClipExPosition(clips[i], clips[i]->position() - o);
  } else {
    // A growing clip needs room first, so the clips are shifted right from the last one back
    // before the trim.
    for (int i = int(clips.size()) - 1; i >= at; --i)
      track->setClipExPosition(clips[i], clips[i]->position() - o);
    track->leftTrimClip(clip, o);
  }
}

void CommonTimeline::rightTrimClip(const CommonClipPtr& clip, qint64 offsetTime) {
  if (!clip) return;
  // With a duration of 1000 and 500 of source left after the end, the offset is held between -960
  // and 500.
  const qint64 o = std::min(clip->maxRightTrim(), std::max(clip->minRightTrim(), offsetTime));
  const CommonTrackPtr track = ownerOfClip(clip);
  if (!track) return;
  if (clip->clipType() != CommonClip::kClipTypeVideo &&
      clip->clipType() != CommonClip::kClipTypeAudio) {
    track->rightTrimClip(clip, o);
    return;
  }
  const CommonClipList clips = track->getAllClips();
  const int at = track->indexOfClip(clip);
  if (at < 0) return;
  if (o <= 0) {
    track->rightTrimClip(clip, o);
    // Only the following clips move, since a right trim leaves the clip's own start in place.
    for (int i = at + 1; i < clips.size(); ++i)
      track->setClipExPosition(clips[i], clips[i]->position() + o);
  } else {
    for (int i = int(clips.size()) - 1; i > at; --i)
      track->setClipExPosition(clips[i], clips[i]->position() + o);
    track->rightTrimClip(clip, o);
  }
}

void CommonTimeline::setIndexClipFocus(int index, bool focus, int trackType, int trackIndex,
                                       bool resetPreFocus) {
  const CommonClipList clips = allClipByTrackType(trackType, trackIndex);
  // Tested before the reset, so a bad index leaves the present focus untouched.
  if (index < 0 || index >= clips.size()) return;
  if (resetPreFocus) resetAllFocusClips();
  clips[index]->setFocus(focus);
}

void CommonTimeline::resetAllFocusClips() {
  for (const auto& track : allTrack())
    for (const auto& clip : track->getAllClips())
      if (clip->focus()) clip->setFocus(false);
}

CommonTrackPtr CommonTimeline::ownerOfClip(const CommonClipPtr& clip) const {
  for (const auto& track : allTrack())
    if (track->indexOfClip(clip) >= 0) return track;
  // A clip found in no track gets the media track, which may be null; callers must check for that.
  return mediaTrack_;
}

CommonClipPtr CommonTimeline::firstClipOfArray(const CommonClipList& clips) {
  // An empty list is tested first because QList::first() requires an element.
  return clips.isEmpty() ? CommonClipPtr() : clips.first();
}

CommonClipPtr CommonTimeline::lastClipOfArray(const CommonClipList& clips) {
  return clips.isEmpty() ? CommonClipPtr() : clips.last();
}

void CommonTimeline::dataChangeNotification(bool isPlaying) {
  if (!disableNoteChanged_ && delegate_) delegate_->commonTimelineDataChanged(isPlaying);
}
