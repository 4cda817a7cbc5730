#pragma once
// The subtitle menu of a list row and the mapping between its positions and
// subtitle indexes.
//
// For a plain file the menu reads: 0 "No Subtitle", 1 "Load Subtitle",
// 2 separator, then the external subtitle files, those in the source's
// folder first; a second separator stands before the first file elsewhere.
// So file d sits at d + 3, or d + 4 once past that separator. For a source
// with subtitle streams (or a DVD): "No Subtitle", then one entry per stream.

#include "IM_MediaItem.h"

#include <QImage>
#include <QSize>

class QMenu;
class QObject;

// Appends the entries for the item. Every entry's triggered() is connected
// to `action` (a SLOT(...) of `target`; the slot finds the entry through
// sender()). Entry data: -1 for "No Subtitle" and the stream index for a
// stream; the localised title for "No Subtitle"/"Load Subtitle" of a plain
// file; the full path for an external file.
void appendSubtitleList(QMenu* menu, QObject* target, const char* action, const IM_MediaItem& item);
// The menu takes no encode settings.
void applyEncSettingOfMediaItem(QMenu* menu, const IM_MediaItem& item);
// The menu has no picture: a null image.
QImage getImageWithMediaItemAndSize(const QMenu* menu, const QSize& size);

// Menu position -> index into the item's external subtitle paths (negative:
// not a file).
int esMenuIndexToDataIndex(int menuIndex, const IM_MediaItem& item);
// Index into the external subtitle paths -> menu position (negative stays).
int esDataIndexToMenuIndex(int dataIndex, const IM_MediaItem& item);
