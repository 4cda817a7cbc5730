#pragma once
// The metadata records of the metadata service: what a file's tags hold
// (MediaFileItem::metaData()) and what an online search answers
// (MediaMetaSearcher). A record is a video record or an audio record; the
// editor tells them apart by class (std::dynamic_pointer_cast).
//
// mediaType: 1 music, 9 movie, 10 TV show, 25 home video. Search results
// for movies may also carry 0 (read as a movie).
//
// Texts are never null for a filled record; a field the source does not
// have is "" (numbers 0).

#include <QString>
#include <QStringList>

#include <memory>

class MediaMetaData {
 public:
  virtual ~MediaMetaData();

  int mediaType = 0;
  QString title;
  QString genre;        // may hold several genres separated by "|"
  QString releaseDate;  // as stored: "2004", "2004-05-01", …
  QString comment;
  // Local picture file to embed when the record is saved ("" none): the
  // editor puts the artwork well's saved picture here.
  QString artworkPath;
  // The online service's identity of a search result (used by the detail
  // requests); "" for records read from a file.
  QString serviceId;

  virtual std::shared_ptr<MediaMetaData> clone() const = 0;
};

class VideoMediaMetaData : public MediaMetaData {
 public:
  // TV shows (mediaType 10): tvname is the show's name and title the
  // episode's; for other kinds title is the name and tvname the episode
  // name.
  QString tvname;
  QString season;    // text, "" unknown
  QString episode;   // text, "" unknown
  QStringList actors, directors, screenWriters;
  QString tagLine;
  QString overview;  // the description
  // Content rating as text: "G", "PG", "PG-13", "R", "NC-17", "TV-Y",
  // "TV-Y7", "TV-G", "TV-PG", "TV-14", "TV-MA", "Unrated", "" none
  // (MediaMetaRating maps it to the editor's menu tags).
  QString contentRating;
  int hdVideo = 0;   // 0 SD, 1 HD (720p), 2 full HD (1080p)
  // The picture to show: a local file (the embedded picture written out
  // into the artwork cache) or a web address (a search result's poster).
  QString banner;

  std::shared_ptr<MediaMetaData> clone() const override;
};

class AudioMediaMetaData : public MediaMetaData {
 public:
  QString artist, album, albumArtist;
  int year = 0;
  int trackNumber = 0, trackCount = 0, discNumber = 0, discCount = 0;
  QString rating;     // "0" … "5" (text, read as an integer)
  int bitrate = 0;    // kb/s; 0 unknown (read-only, from the file)
  // The picture to show: a local file or a web address (see banner).
  QString artworkUrl;

  std::shared_ptr<MediaMetaData> clone() const override;
};

using MediaMetaDataPtr = std::shared_ptr<MediaMetaData>;
using VideoMediaMetaDataPtr = std::shared_ptr<VideoMediaMetaData>;
using AudioMediaMetaDataPtr = std::shared_ptr<AudioMediaMetaData>;
