/*
 * Reads and sets the loaded flag in the item's ID3 record; without a record it reads as false and
 * setting does nothing.
 */
#include "MediaItemMetaData.h"

bool hasLoadID3Info(const IM_MediaItem& item) {
  const IM_ID3InfoPtr id3 = item.ID3Info();
  return id3 && id3->hasLoadID3Info;
}

void setHasLoadID3Info(IM_MediaItem& item, bool loaded) {
  if (const IM_ID3InfoPtr id3 = item.ID3Info()) id3->hasLoadID3Info = loaded;
}
