#pragma once
// The metadata of a media item as the metadata editor and the list rows use
// it. setDataInfoToEncoding() turns it into the encode record's metadata block.

#include "EngineRecords.h"

#include <QString>
#include <QStringList>

#include <memory>

class IM_ID3Info {
 public:
  // Video
  QString title, show, tagline, description, comment, releaseDate, genre, contentRating, definition;
  QStringList actors, directors, screenwriters;
  int videoKind = 0;   // 0 home video, 9 movie, 10 TV show, 100 music
  int season = -1, episode = -1;
  // Audio
  QString artist, album, albumArtist, trackNumber, trackCount, discNumber, discCount;
  int year = 0, rating = 0, bitrate = 0;  // bitrate in kb/s
  QString picturePath;  // cover picture file; "" none
  // The metadata editor has filled these fields (they are shown as they are
  // instead of being read from the file again).
  bool hasLoadID3Info = false;

  // The encoding metadata block built by the last setDataInfoToEncoding().
  void setDataInfoToEncoding();
  const tagMetaDataInfo& encodingMetaData() const { return encoding_; }

 private:
  tagMetaDataInfo encoding_{};
};

using IM_ID3InfoPtr = std::shared_ptr<IM_ID3Info>;
