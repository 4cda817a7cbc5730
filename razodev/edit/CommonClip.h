#pragma once
// One clip of the trim timeline: a kept range (TrimSection) of the media
// item shown at a position on the timeline. All times are milliseconds.
//
// Seconds become milliseconds by x 1000 truncated toward zero; a value that
// lies within a hair below a whole millisecond (the result of ms / 1000.0
// read back) counts as that millisecond, so a round trip never loses one.

#include <QImage>
#include <atomic>
#include <memory>
#include <mutex>

#include "ComObject.h"
#include "TrimSection.h"

class CommonClip;
using CommonClipPtr = std::shared_ptr<CommonClip>;
using CommonClipList = QList<CommonClipPtr>;

class CommonClip : public ComObject {
 public:
  enum ClipType { kClipTypeNone = -1, kClipTypeVideo = 0, kClipTypeAudio = 1 };
  // The shortest clip a trim or a split may leave.
  static constexpr qint64 kMinClipDuration = 40;

  // initClipWithMediaItem:trimSection: (clip type -1).
  CommonClip(const IM_MediaItemPtr& item, const TrimSectionPtr& section);
  ~CommonClip() override = default;

  // Seconds -> ms (see above) and ms -> seconds.
  static qint64 msFromSeconds(double seconds);
  static double secondsFromMs(qint64 ms) { return double(ms) / 1000.0; }

  TrimSectionPtr trimSection() const;
  void setTrimSection(const TrimSectionPtr& section);
  qint64 position() const { return position_.load(); }
  virtual void setPosition(qint64 position) { position_.store(position); }
  int clipType() const { return clipType_; }
  void setClipType(int type) { clipType_ = type; }
  bool focus() const { return focus_; }
  void setFocus(bool focus) { focus_ = focus; }

  qint64 duration() const;       // section length
  qint64 clipStartTime() const;  // section start; 0 for a clip type other than 0/1
  qint64 trimBeginTime() const { return clipStartTime(); }
  qint64 clipEndTime() const;        // section end
  qint64 clipOrignDuration() const;  // the whole source
  qint64 maxDuration() const { return clipOrignDuration(); }
  // Moves the section's start keeping its end (clip types 0 and 1 only).
  void setClipStartTime(qint64 t);
  void setClipEndTime(qint64 t);

  qint64 maxLeftTrim() const { return duration() - kMinClipDuration; }
  qint64 minLeftTrim() const;
  qint64 maxRightTrim() const;
  qint64 minRightTrim() const { return kMinClipDuration - duration(); }

  // The clip's badge picture; null without an item or for an unknown type.
  QImage image() const;
  QString name() const;      // item's dstTitle
  QString filePath() const;  // item's mediaPath
  bool isValid() const { return bool(mediaItem()); }

  // A new clip of the same class over a copy of the section, the same item,
  // type, position and focus.
  virtual CommonClipPtr copy() const;

  QStringList archiveClassHierarchy() const override;

 protected:
  void copyStateTo(CommonClip& other) const;

 private:
  mutable std::mutex sectionMutex_;
  TrimSectionPtr trimSection_;
  std::atomic<qint64> position_{0};
  int clipType_ = kClipTypeNone;
  bool focus_ = false;
};
