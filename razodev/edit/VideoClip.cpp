/*
 * Answers picture requests for one clip by looking up the item's stream in the shared snapshot
 * manager and asking it for a frame, and duplicates the clip. The item is fetched on each call,
 * and a clip without one yields an empty size or a null image instead of failing.
 */
#include "VideoClip.h"

#include "IM_SnapshotStreamMgr.h"

VideoClip::VideoClip(const IM_MediaItemPtr& item, const TrimSectionPtr& section)
    : CommonClip(item, section) {}

QSize VideoClip::thumbnailRealSize(QSize) const { return QSize(79, 49); }

QSize VideoClip::getOriginSize() const {
  const auto item = mediaItem();
  return item ? QSize(item->width(), item->height()) : QSize();
}

QImage VideoClip::thumbnailOfTime(qint64 timeMs, QSize thumbSize, qint64 searchRangeMs,
                                  bool startThreadToGetThumb) const {
  const auto item = mediaItem();
  if (!item) return {};
  QSize size = thumbSize;
  const auto stream =
      IM_SnapshotStreamMgr::commonSnapshotStreamMgr().snapshotStreamOfMediaItem(item, &size);
  if (!stream) return {};
  return stream->thumbnailAtTime(timeMs, searchRangeMs, startThreadToGetThumb);
}

void VideoClip::UninitThumbDecode() const {
  if (const auto item = mediaItem())
    IM_SnapshotStreamMgr::commonSnapshotStreamMgr().UninitThumbDecodeOfMediaItem(item);
}

CommonClipPtr VideoClip::copy() const {
  const auto s = trimSection();
  // The copy shares the media item but gets its own section through s->copy(); a clip without a
  // section stays without one.
  auto clip = std::make_shared<VideoClip>(mediaItem(), s ? s->copy() : TrimSectionPtr());
  copyStateTo(*clip);
  return clip;
}

QStringList VideoClip::archiveClassHierarchy() const {
  return {QStringLiteral("VideoClip"), QStringLiteral("CommonClip"), QStringLiteral("ComObject"),
          QStringLiteral("NSObject")};
}
