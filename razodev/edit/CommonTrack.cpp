/*
 * Turns a media item's trim sections into a list of clips and keeps the two in step. The initial
 * build reads the sections, or adds one when there are none, and lays the clips end to end in
 * milliseconds. After that, adding or removing a clip also inserts or removes its section in the
 * item, while moves and trims go through the clip's own setters. Positions after an edit are the
 * caller's job: no method here shifts the neighbouring clips.
 */
#include "CommonTrack.h"

#include <algorithm>
#include <cmath>

#include "IM_Logger.h"

// A null item gives an audio track, and the clip build then returns without adding anything.
CommonTrack::CommonTrack(const IM_MediaItemPtr& item)
    : ComObject(item), trackType_(item && item->hasVideo() ? kTrackTypeVideo : kTrackTypeAudio) {}

// Clips are shared and can outlive the track, so each audio clip lets go of the plot before the
// track drops its own reference.
CommonTrack::~CommonTrack() {
  for (const auto& clip : arrClips_)
    if (auto audio = std::dynamic_pointer_cast<AudioClip>(clip)) audio->setWaveformPlot({});
  waveformPlot_.reset();
}

void CommonTrack::initClipsFormMediaItemTrimSections() {
  const auto item = mediaItem();
  if (!item) return;
  // The plot must exist before the loop below, because createClipWithMediaItem() hands it to each
  // audio clip.
  if (trackType_ == kTrackTypeAudio) {
    waveformPlot_ = IM_WaveformPlot::initWithMediaItem(item);
    waveformPlot_->start();
  }
  const QList<TrimSectionPtr> sections = item->trimSections();
  if (!sections.isEmpty()) {
    double position = 0.0;
    for (const auto& section : sections) {
      const auto clip = createClipWithMediaItem(item, section);
      if (!clip) {
        IM_Logger::share().info("%s TrimSection to CommonClip:trackType=%d failed!", __func__,
                                trackType_);
        continue;
      }
      // The running sum stays fractional and only the stored value is cut to whole ms, so rounding
      // does not pile up: sections of 1.0006 s start at 0, 1000 and 2001, not 2000.
      clip->setPosition(qint64(std::trunc(position)));
      {
        std::lock_guard lock(arrClipCondition_);
        arrClips_.append(clip);
      }
      position += section->length() * 1000.0;
    }
  } else {
    const auto section = TrimSection::initWithStart(0.0, item->length());
    item->addTrimSection(section);
    if (const auto clip = createClipWithMediaItem(item, section)) {
      clip->setPosition(0);
      std::lock_guard lock(arrClipCondition_);
      arrClips_.append(clip);
    }
  }
  if (!arrClips_.isEmpty()) arrClips_.first()->setFocus(true);
}

CommonClipList CommonTrack::focusClips() const {
  CommonClipList focused;
  for (const auto& clip : arrClips_)
    if (clip->focus()) focused.append(clip);
  return focused;
}

CommonClipPtr CommonTrack::createClipWithMediaItem(const IM_MediaItemPtr& item,
                                                   const TrimSectionPtr& section) const {
  if (!item || !section) return {};
  CommonClipPtr clip;
  if (trackType_ == kTrackTypeAudio) {
    clip = std::make_shared<AudioClip>(item, section, waveformPlot_);
    clip->setClipType(CommonClip::kClipTypeAudio);
  } else if (trackType_ == kTrackTypeVideo) {
    clip = std::make_shared<VideoClip>(item, section);
    clip->setClipType(CommonClip::kClipTypeVideo);
  }
  return clip;
}

// Compares by identity: another clip object over the same section is not found and gives -1.
int CommonTrack::indexOfClip(const CommonClipPtr& clip) const {
  for (int i = 0; i < arrClips_.size(); ++i)
    if (arrClips_[i].get() == clip.get()) return i;
  return -1;
}

void CommonTrack::removeClip(const CommonClipPtr& clip) {
  // A clip that is not in this track must not cost the item a section.
  if (!clip || indexOfClip(clip) < 0) return;
  if (const auto item = mediaItem()) item->removeTrimSection(clip->trimSection());
  std::lock_guard lock(arrClipCondition_);
  arrClips_.removeAt(indexOfClip(clip));
}

void CommonTrack::addClipEx(const CommonClipPtr& clip, qint64 position, int index) {
  if (!clip) return;
  resetAllFocusClips();
  clip->setFocus(true);
  // With three clips, index -1 inserts at the front and 7 appends. The same clamped index serves
  // the item and the list, so both keep one order.
  const int at = std::clamp(index, 0, int(arrClips_.size()));
  if (const auto item = mediaItem()) item->insertTrimSection(clip->trimSection(), at);
  clip->setPosition(position);
  std::lock_guard lock(arrClipCondition_);
  arrClips_.insert(at, clip);
}

void CommonTrack::setClipExPosition(const CommonClipPtr& clip, qint64 position) {
  if (clip) clip->setPosition(position);
}

// A move changes only the position; `index` is ignored and the list order stays.
void CommonTrack::addOrMoveClip(const CommonClipPtr& clip, qint64 position, int index,
                                bool isAddClip) {
  if (isAddClip)
    addClipEx(clip, position, index);
  else
    setClipExPosition(clip, position);
}

void CommonTrack::setClipStartTime(const CommonClipPtr& clip, qint64 t) {
  if (clip) clip->setClipStartTime(t);
}
void CommonTrack::setClipExStartTime(const CommonClipPtr& clip, qint64 t) {
  setClipStartTime(clip, t);
}
void CommonTrack::setClipEndTime(const CommonClipPtr& clip, qint64 t) {
  if (clip) clip->setClipEndTime(t);
}
void CommonTrack::setClipExEndTime(const CommonClipPtr& clip, qint64 t) { setClipEndTime(clip, t); }

void CommonTrack::leftTrimClip(const CommonClipPtr& clip, qint64 d) {
  if (!clip) return;
  // End minus duration is the old start: with end 5000, duration 4000 and d 500 the new start is
  // 1500.
  setClipExStartTime(clip, d - clip->duration() + clip->clipEndTime());
  setClipExPosition(clip, clip->position() + d);
}

void CommonTrack::rightTrimClip(const CommonClipPtr& clip, qint64 d) {
  if (!clip) return;
  setClipExEndTime(clip, clip->clipStartTime() + clip->duration() + d);
}

void CommonTrack::resetAllFocusClips() {
  for (const auto& clip : arrClips_) clip->setFocus(false);
}
