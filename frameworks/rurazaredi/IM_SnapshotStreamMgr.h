#pragma once
// Small pictures along a media item's timeline for the trim window's clips.
// One stream per item keeps its decoder open; pictures are made on the
// stream's thread and "ThumbnailDataChanged" is posted (main thread, object
// nil) when one is ready.

#include "IM_MediaItem.h"

#include <QImage>
#include <QSize>

#include <memory>

class IM_SnapshotStream {
 public:
  virtual ~IM_SnapshotStream() = default;
  // The picture nearest to `timeMs` (source time) within `searchRangeMs`, or
  // a null image while it is being made; with startThreadToGetThumb the
  // stream starts making it.
  virtual QImage thumbnailAtTime(qint64 timeMs, qint64 searchRangeMs, bool startThreadToGetThumb) = 0;
  virtual QSize thumbSize() const = 0;
  // Opens the decoder on the stream's thread now, before the first wish, so
  // that the first picture asked for is not also waiting for the file to be
  // opened (a long film's index takes a while to read).
  virtual void prepare() {}
};

class IM_SnapshotStreamMgr {
 public:
  static IM_SnapshotStreamMgr& commonSnapshotStreamMgr();

  // The item's stream; `thumbSize` in: the wanted size, out: the size the
  // pictures will have (the item's aspect ratio kept).
  std::shared_ptr<IM_SnapshotStream> snapshotStreamOfMediaItem(const IM_MediaItemPtr& item,
                                                               QSize* thumbSize);
  // Frees that item's decoder (and its stream).
  void UninitThumbDecodeOfMediaItem(const IM_MediaItemPtr& item);

  IM_SnapshotStreamMgr();
  ~IM_SnapshotStreamMgr();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

inline const QString kThumbnailDataChangedNotification = QStringLiteral("ThumbnailDataChanged");
