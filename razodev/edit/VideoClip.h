#pragma once
// A clip of an item with video; its pictures come from the shared snapshot
// stream manager.

#include <QSize>

#include "CommonClip.h"

class VideoClip : public CommonClip {
 public:
  VideoClip(const IM_MediaItemPtr& item, const TrimSectionPtr& section);

  // The fixed size of one picture of the strip, 79 x 49 (the argument is
  // not looked at).
  QSize thumbnailRealSize(QSize size) const;
  // The item's picture size.
  QSize getOriginSize() const;
  // The picture at `timeMs` (source time) within `searchRangeMs`; null while
  // it is being made on the stream's thread.
  QImage thumbnailOfTime(qint64 timeMs, QSize thumbSize, qint64 searchRangeMs,
                         bool startThreadToGetThumb) const;
  // Frees the item's picture decoder.
  void UninitThumbDecode() const;

  CommonClipPtr copy() const override;
  QStringList archiveClassHierarchy() const override;
};
