#pragma once
// Base of the timeline's model objects: the media item they belong to.
// Archived with the item under the key "mediaItem".

#include "IM_MediaItem.h"
#include "KeyedArchiver.h"

class ComObject : public platform::Coding {
 public:
  ComObject() = default;
  explicit ComObject(const IM_MediaItemPtr& item) : mediaItem_(item) {}
  ~ComObject() override = default;

  IM_MediaItemPtr mediaItem() const { return mediaItem_; }
  void setMediaItem(const IM_MediaItemPtr& item) { mediaItem_ = item; }

  QStringList archiveClassHierarchy() const override;
  // Writes the item under "mediaItem" when there is one.
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // Reads the item back from "mediaItem" (nil when absent).
  void initWithCoder(platform::KeyedUnarchiver& coder);

 private:
  IM_MediaItemPtr mediaItem_;
};
