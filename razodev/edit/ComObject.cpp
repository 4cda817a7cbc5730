/*
 * Archives and restores the media item that a timeline object refers to; the writing and reading
 * sides must use the same key.
 */
#include "ComObject.h"

QStringList ComObject::archiveClassHierarchy() const {
  return {QStringLiteral("ComObject"), QStringLiteral("NSObject")};
}

void ComObject::encodeWithCoder(platform::KeyedArchiver& coder) const {
  if (mediaItem_) coder.encodeObject(platform::CodingPtr(mediaItem_), QStringLiteral("mediaItem"));
}

// A missing value, or an archived object of a class other than IM_MediaItem, leaves the item null.
void ComObject::initWithCoder(platform::KeyedUnarchiver& coder) {
  const QVariant value = coder.decodeObject(QStringLiteral("mediaItem"));
  mediaItem_ = value.canConvert<platform::CodingPtr>()
                   ? std::dynamic_pointer_cast<IM_MediaItem>(value.value<platform::CodingPtr>())
                   : IM_MediaItemPtr();
}
