#pragma once
// A loopback stand-in for the online metadata services that
// MediaMetaSearcher talks to: a TMDB-style movie/TV service (v3 paths, key in
// "api_key"), its poster server, a MusicBrainz-style music service and its
// cover-art archive. All four live on one LoopbackHttpServer under different
// path prefixes; pictures are small real JPEG files.
//
// The catalogue (see the constants below):
//   movies  101 "The Quiet Harbour" (2004-05-01; "Le Port tranquille" in
//               French), 102 "The Quiet Harbour Returns" (2008-11-20),
//               103 "Harbour Lights" (no release date, no poster)
//   TV      201 "Harbour Watch" with season 1 episode 2 "The Second Tide"
//   music   release kMusicReleaseId "Harbour Songs" (with a front cover) and
//           kMusicLiveReleaseId "Harbour Songs Live" (no cover)
// A movie/TV request with a wrong key answers 401 like the real service.
//
// Modes make every answer of the JSON services misbehave (pictures are
// always served): not JSON, JSON of the wrong shape, a huge body, an HTTP
// error, or a delay (hang).
//
// Using it from a test (the program must link tagloom):
//   testsupport::FakeMetadataService fake;
//   fake.configureSearcher();          // every MediaMetaSearcher now asks the fake
//   ...
//   testsupport::FakeMetadataService::resetSearcher();   // or let the fake's
//                                                         // destructor do it

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <memory>

#include "LoopbackHttpServer.h"

namespace testsupport {

class FakeMetadataService {
 public:
  enum class Mode {
    Normal,
    NotJson,     // 200 with an HTML page
    WrongShape,  // 200 with JSON that is not what the service answers
    Huge,        // 200 with a body of kHugeBodyBytes
    HttpError,   // 500
    Hang,        // answers normally after hangMs
  };

  // The movie service's key the fake accepts.
  static constexpr const char* kApiKey = "fake-movie-key";

  static constexpr const char* kMovieId = "101";
  static constexpr const char* kMovieTitle = "The Quiet Harbour";
  static constexpr const char* kMovieTitleFrench = "Le Port tranquille";
  static constexpr const char* kMovieReleaseDate = "2004-05-01";
  static constexpr const char* kMovieGenre = "Drama|Mystery";
  static constexpr const char* kMovieTagLine = "Some tides never turn.";
  static constexpr const char* kMovieOverview =
      "A lighthouse keeper finds a letter that was never sent.";
  static constexpr const char* kMovieContentRating = "PG-13";
  static constexpr const char* kMovieSequelId = "102";
  static constexpr const char* kMovieSequelTitle = "The Quiet Harbour Returns";
  static constexpr const char* kMovieNoDateId = "103";
  static constexpr const char* kMovieNoDateTitle = "Harbour Lights";
  // Cast and crew of movie 101.
  static QStringList movieActors();     // "Mara Lind", "Tobias Crane", "Ines Salo"
  static QStringList movieDirectors();  // "Ruth Okafor"
  static QStringList movieWriters();    // "Ruth Okafor", "Paul Hemming" (Screenplay, Writer)

  static constexpr const char* kShowId = "201";
  static constexpr const char* kShowName = "Harbour Watch";
  static constexpr const char* kShowFirstAirDate = "2011-04-17";
  static constexpr const char* kShowGenre = "Crime|Drama";
  static constexpr const char* kShowContentRating = "TV-14";
  static constexpr const char* kEpisodeSeason = "1";
  static constexpr const char* kEpisodeNumber = "2";
  static constexpr const char* kEpisodeTitle = "The Second Tide";
  static constexpr const char* kEpisodeAirDate = "2011-04-24";
  static constexpr const char* kEpisodeOverview = "A storm keeps the whole crew ashore.";
  static QStringList episodeActors();     // cast then guest stars
  static QStringList episodeDirectors();  // "Lena Vos"
  static QStringList episodeWriters();    // "Omar Haddad"

  static constexpr const char* kMusicReleaseId = "5b1f0c8e-3d2a-4c71-9e0b-a1c2d3e4f501";
  static constexpr const char* kMusicLiveReleaseId = "5b1f0c8e-3d2a-4c71-9e0b-a1c2d3e4f502";
  static constexpr const char* kMusicTitle = "Harbour Songs";
  static constexpr const char* kMusicLiveTitle = "Harbour Songs Live";
  static constexpr const char* kMusicArtist = "The Quiet Ones feat. Mara Lind";
  static constexpr const char* kMusicDate = "2004-05-01";
  static constexpr const char* kMusicGenre = "folk|indie";
  static constexpr int kMusicTrackCount = 5;  // on two discs (3 + 2)
  static constexpr int kMusicDiscCount = 2;

  static constexpr qint64 kHugeBodyBytes = 6 << 20;

  FakeMetadataService();
  ~FakeMetadataService();  // also resetSearcher()
  FakeMetadataService(const FakeMetadataService&) = delete;
  FakeMetadataService& operator=(const FakeMetadataService&) = delete;

  // Base addresses, as the information list holds them (no trailing "/").
  QString movieServiceUrl() const;  // ".../3"
  QString movieImageUrl() const;    // ".../t/p/w500"
  QString musicServiceUrl() const;  // ".../ws/2"
  QString coverArtUrl() const;      // ".../coverart"

  // The address of the poster of movie 101 / show 201 and of the front cover
  // of kMusicReleaseId, as the searcher builds them.
  QString moviePosterUrl() const;
  QString showPosterUrl() const;
  QString musicCoverUrl() const;
  // The JPEG bytes every picture address answers with.
  static QByteArray pictureJpeg();

  // Sets every service key of MediaMetaSearcher (addresses, key, language
  // "en") to this fake; apiKey "" leaves the movie service without a key.
  void configureSearcher(const QString& apiKey = QString::fromLatin1(kApiKey)) const;
  // Removes every override configureSearcher() made (and the request time-out).
  static void resetSearcher();

  void setMode(Mode mode, int hangMs = 60000);

  LoopbackHttpServer& server();
  QList<HttpRequest> requests() const;
  // Requests whose path starts with prefix (e.g. "/3/search/movie").
  QList<HttpRequest> requestsTo(const QByteArray& prefix) const;
  // The decoded query of a request (percent-encoding undone, "+" kept).
  static QUrlQuery query(const HttpRequest& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace testsupport
