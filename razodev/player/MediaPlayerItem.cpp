/*
 * Fills in a new request field by field; the selected external subtitle is not set here and stays
 * empty.
 */
#include "MediaPlayerItem.h"

MediaPlayerItemPtr MediaPlayerItem::playItemWithFilePath(const QString& path, const QStringList& exSubtitles) {
  auto item = std::make_shared<MediaPlayerItem>();
  item->setSelectedInnerSubtitleId(-1);
  item->setFilePath(path);
  item->setExternalSubtitles(exSubtitles);  // a copy of its own
  item->setSourceType(kSourceTypeFile);
  item->setProgramID(-1);
  item->setAudioStreamID(-1);
  return item;
}
