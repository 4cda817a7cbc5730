#pragma once
// One entry of the camcorder browser's grid: a loaded media item and whether
// the user has it ticked for loading.

#include <memory>

#include "IM_MediaItem.h"

class MTMediaItem {
 public:
  MTMediaItem() = default;
  explicit MTMediaItem(IM_MediaItemPtr item, bool checked = true)
      : mediaItem_(std::move(item)), checked_(checked) {}

  IM_MediaItemPtr mediaItem() const { return mediaItem_; }
  void setMediaItem(IM_MediaItemPtr item) { mediaItem_ = std::move(item); }
  bool checked() const { return checked_; }
  void setChecked(bool checked) { checked_ = checked; }

 private:
  IM_MediaItemPtr mediaItem_;
  bool checked_ = false;
};

using MTMediaItemPtr = std::shared_ptr<MTMediaItem>;

#include <QList>
#include <QMap>
#include <QString>

// One camera's videos by recording day: "yyyy-MM-dd" to that day's entries.
using MTVideoDayMap = QMap<QString, QList<MTMediaItemPtr>>;
using MTVideoDayMapPtr = std::shared_ptr<MTVideoDayMap>;
