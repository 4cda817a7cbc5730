#pragma once
// Online lookup of movie, TV and music metadata.
//
// Movies and TV shows come from a TMDB-style JSON service, music from a
// MusicBrainz-style service with its cover-art archive. The addresses, the
// default language and the movie service's key come from the information
// list (keys below) or from setServiceValue(); without a movie key the
// movie and TV searches answer nothing and lastError() says the search is
// not configured.
//
//   "MetadataMovieServiceURL"   base address of the movie/TV service
//   "MetadataMovieImageURL"     base address of its posters
//   "MetadataMovieAPIKey"       its key ("" = not configured)
//   "MetadataMusicServiceURL"   base address of the music service
//   "MetadataCoverArtURL"       base address of the cover-art archive
//   "MetadataLanguage"          default language code ("en")
//   "MetadataRequestTimeout"    total time allowed for one request, in ms
//                               (default kRequestTimeoutMs)
//
// Every call is synchronous and bounded in time (a hanging or huge answer
// ends with an empty result); it may run on any thread, one call at a time
// per searcher. The network work of a call runs on a short-lived thread of
// its own while the calling thread waits, so a call from the main thread
// dispatches no events (no re-entry into the caller) and the searcher keeps
// no network object between calls.

#include <QList>
#include <QString>
#include <memory>

#include "MediaMetaData.h"

class MediaMetaSearcher {
 public:
  // Every request (one HTTP exchange, redirects included) ends within this
  // time, answered or not.
  static constexpr int kRequestTimeoutMs = 15000;
  // Answers larger than this are refused (the service's answers are a few
  // kilobytes; nothing it sends is legitimately this big).
  static constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

  MediaMetaSearcher();
  ~MediaMetaSearcher();

  void setLanguage(const QString& code);
  QString language() const;

  // Candidates (search results carry serviceId, title/tvname, releaseDate
  // and the picture address); empty when nothing was found or the search
  // failed (see lastError()).
  QList<MediaMetaDataPtr> searchMoviesWithKeyword(const QString& keyword);
  QList<MediaMetaDataPtr> searchTVSeriesWithKeyword(const QString& keyword);
  QList<MediaMetaDataPtr> searchMusicWithKeyword(const QString& keyword);

  // Complete the given record in place before returning; false when the
  // request failed (the record keeps what it had).
  bool requestMovieDetailsMetaDataWithAndFill(VideoMediaMetaData& record);
  bool requestTVShowDetailsMetaDataWithAndFill(VideoMediaMetaData& record, const QString& season,
                                               const QString& episode);
  bool requestMusicDetailsMetaDataWithAndFill(AudioMediaMetaData& record);

  // Why the last call gave nothing ("" when it worked).
  QString lastError() const;

  // Overrides an information-list key for this process (tests point the
  // searcher at loopback servers this way); an empty value removes it.
  static void setServiceValue(const QString& key, const QString& value);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
