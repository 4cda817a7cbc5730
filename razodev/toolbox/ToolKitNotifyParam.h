#pragma once
// A record a tool can be handed: media items, a device and the tool's code.
// Plain data; nothing in the application makes one yet.

#include <QList>
#include <QVariant>

#include "IM_MediaItem.h"

struct ToolKitNotifyParam {
  QList<IM_MediaItemPtr> mediaItems;
  QVariant deviceItem;    // the mobile device the tool works on; none when invalid
  unsigned itemType = 0;  // the tool's code (ToolBoxViewCtrl::ToolType)
};
