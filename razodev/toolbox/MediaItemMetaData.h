#pragma once
// The metadata category of a media item: whether the metadata editor has
// filled the item's ID3 information (then the editor shows it instead of
// reading the file again).

#include "IM_MediaItem.h"

bool hasLoadID3Info(const IM_MediaItem& item);
void setHasLoadID3Info(IM_MediaItem& item, bool loaded);
