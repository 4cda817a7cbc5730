/*
 * Answers a clip's times, trim limits and labels from its trim section and media item, turning
 * their seconds into milliseconds through msFromSeconds. Nothing is cached, so a changed section
 * shows in the next answer. The position on the timeline is separate from the section: changing
 * the start or end here does not move the clip.
 */
#include "CommonClip.h"

#include <cmath>

#include "UIManager.h"

namespace {
// Seconds written from whole milliseconds (ms / 1000.0) may read back a hair
// below the millisecond; this much is taken as that millisecond.
constexpr double kMsEpsilon = 1e-6;
}  // namespace

CommonClip::CommonClip(const IM_MediaItemPtr& item, const TrimSectionPtr& section)
    : ComObject(item), trimSection_(section) {}

qint64 CommonClip::msFromSeconds(double seconds) {
  const double ms = seconds * 1000.0;
  if (!std::isfinite(ms)) return 0;
  // The nudge comes before truncation: a product of 289.9999999999 becomes 290, while 289.9 still
  // becomes 289. Negative values are nudged away from zero for the same reason.
  const double nudged = ms >= 0 ? ms + kMsEpsilon : ms - kMsEpsilon;
  return qint64(std::trunc(nudged));
}

// The lock covers only the pointer. The returned shared pointer keeps the section alive even if
// another thread replaces it meanwhile, so callers fetch it once and test that copy.
TrimSectionPtr CommonClip::trimSection() const {
  std::lock_guard lock(sectionMutex_);
  return trimSection_;
}

void CommonClip::setTrimSection(const TrimSectionPtr& section) {
  std::lock_guard lock(sectionMutex_);
  trimSection_ = section;
}

static bool isKnownType(int type) {
  return type == CommonClip::kClipTypeVideo || type == CommonClip::kClipTypeAudio;
}

qint64 CommonClip::duration() const {
  const auto s = trimSection();
  return s ? msFromSeconds(s->length()) : 0;
}

qint64 CommonClip::clipStartTime() const {
  const auto s = trimSection();
  if (!s || !isKnownType(clipType_)) return 0;
  return msFromSeconds(s->start());
}

qint64 CommonClip::clipEndTime() const {
  const auto s = trimSection();
  return s ? msFromSeconds(s->end()) : 0;
}

qint64 CommonClip::clipOrignDuration() const {
  const auto item = mediaItem();
  return item ? msFromSeconds(item->length()) : 0;
}

void CommonClip::setClipStartTime(qint64 t) {
  const auto s = trimSection();
  if (!s || !isKnownType(clipType_)) return;
  // Both old values are read before the section is written, since the new length depends on them.
  // With start 1000, length 5000 and t 1500, the length becomes 4500 and the end stays at 6000.
  const qint64 oldStart = clipStartTime();
  const qint64 oldLength = duration();
  s->setStart(secondsFromMs(t));
  s->setLength(secondsFromMs(oldStart - t + oldLength));
}

void CommonClip::setClipEndTime(qint64 t) {
  if (const auto s = trimSection()) s->setEnd(secondsFromMs(t));
}

// Zero or negative: the clip can grow leftwards only by the source time cut off before its start.
qint64 CommonClip::minLeftTrim() const { return isKnownType(clipType_) ? -clipStartTime() : 0; }

qint64 CommonClip::maxRightTrim() const {
  return isKnownType(clipType_) ? clipOrignDuration() - clipEndTime() : 0;
}

QImage CommonClip::image() const {
  if (!mediaItem()) return {};
  if (clipType_ == kClipTypeVideo)
    return UIManager::sliceNamedInIllustration(QStringLiteral("illustration-244_"));
  if (clipType_ == kClipTypeAudio)
    return UIManager::sliceNamedInIllustration(QStringLiteral("illustration-246_"));
  return {};
}

QString CommonClip::name() const {
  const auto item = mediaItem();
  return item ? item->dstTitle() : QString();
}

QString CommonClip::filePath() const {
  const auto item = mediaItem();
  return item ? item->mediaPath() : QString();
}

void CommonClip::copyStateTo(CommonClip& other) const {
  other.setClipType(clipType_);
  other.setPosition(position());
  other.setFocus(focus_);
}

CommonClipPtr CommonClip::copy() const {
  const auto s = trimSection();
  // The section is duplicated so that trimming one clip leaves the other alone; the media item
  // stays shared.
  auto clip = std::make_shared<CommonClip>(mediaItem(), s ? s->copy() : TrimSectionPtr());
  copyStateTo(*clip);
  return clip;
}

QStringList CommonClip::archiveClassHierarchy() const {
  return {QStringLiteral("CommonClip"), QStringLiteral("ComObject"), QStringLiteral("NSObject")};
}
