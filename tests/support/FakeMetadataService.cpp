/*
 * Answers HTTP requests for movies, TV, music and pictures from a small fixed catalogue. The
 * constructor starts a loopback server whose handler passes each request to answer(), which serves
 * pictures first, applies the current mode, then routes by path prefix to answerMovie() or
 * answerMusic(). These build JSON from the header's constants and the helpers below, so tests can
 * compare results with the same constants. Call configureSearcher() before the searcher makes
 * requests. Its settings are shared by the whole process, so they stay in force until
 * resetSearcher() or the destructor clears them.
 */
#include "FakeMetadataService.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>

#include "MediaMetaSearcher.h"

namespace testsupport {

namespace {

// resetSearcher() clears exactly these keys. A key newly set in configureSearcher() must be added
// here too, or its override outlives the server it points to.
const QStringList kServiceKeys = {
    QStringLiteral("MetadataMovieServiceURL"), QStringLiteral("MetadataMovieImageURL"),
    QStringLiteral("MetadataMovieAPIKey"),     QStringLiteral("MetadataMusicServiceURL"),
    QStringLiteral("MetadataCoverArtURL"),     QStringLiteral("MetadataLanguage"),
    QStringLiteral("MetadataRequestTimeout"),
};

QString s(const char* text) { return QString::fromUtf8(text); }

// The reason text knows 200 and 401; each other status gets "Not Found", so a caller with another
// status, such as the 500 of HttpError, must replace it.
HttpResponse json(const QJsonObject& object, int status = 200) {
  HttpResponse r;
  r.status = status;
  r.reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : "Not Found";
  r.headers.insert("Content-Type", "application/json;charset=utf-8");
  r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return r;
}

HttpResponse notFound() {
  return json(
      {{"status_code", 34}, {"status_message", "The resource you requested could not be found."}},
      404);
}

HttpResponse jpeg() {
  HttpResponse r;
  r.headers.insert("Content-Type", "image/jpeg");
  r.body = FakeMetadataService::pictureJpeg();
  return r;
}

// Ids and order follow the list position, so a person listed twice gets two ids and separate lists
// reuse the same ones. When extraValues is shorter than list, the remaining entries get an empty
// string: three actors with two characters leave the third character empty.
QJsonArray names(const QStringList& list, const char* extraKey = nullptr,
                 const QStringList& extraValues = {}) {
  QJsonArray out;
  for (int i = 0; i < list.size(); ++i) {
    QJsonObject o{{"name", list[i]}, {"order", i}, {"id", 1000 + i}};
    if (extraKey) o.insert(QLatin1String(extraKey), extraValues.value(i));
    out.append(o);
  }
  return out;
}

// Ids count up from 18: "Drama|Mystery" gives Drama 18 and Mystery 19. An empty string would still
// give one genre with an empty name, so entries without genres use an empty array instead.
QJsonArray genres(const QString& joined) {
  QJsonArray out;
  int id = 18;
  for (const QString& g : joined.split('|')) out.append(QJsonObject{{"id", id++}, {"name", g}});
  return out;
}

struct Movie {
  int id;
  // An empty string means the movie lacks that value; titleIn() and orNull() rely on this.
  QString title, titleFrench, date, poster;
};

QList<Movie> movies() {
  return {
      {101, s(FakeMetadataService::kMovieTitle), s(FakeMetadataService::kMovieTitleFrench),
       s(FakeMetadataService::kMovieReleaseDate), QStringLiteral("/quiet-harbour.jpg")},
      {102, s(FakeMetadataService::kMovieSequelTitle), QString(), QStringLiteral("2008-11-20"),
       QStringLiteral("/quiet-harbour-returns.jpg")},
      {103, s(FakeMetadataService::kMovieNoDateTitle), QString(), QString(), QString()},
  };
}

// The language must be exactly "fr"; "fr-FR" gets the main title, as does a movie without a French
// one.
QString titleIn(const Movie& m, const QString& language) {
  return language == QLatin1String("fr") && !m.titleFrench.isEmpty() ? m.titleFrench : m.title;
}

QJsonValue orNull(const QString& text) {
  return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The candidate must contain the whole keyword, ignoring case: "quiet harbour" finds movies 101
// and 102 but not 103, while a keyword longer than the title finds nothing. A blank keyword is
// refused first because every string contains the empty one.
bool matches(const QString& keyword, const QStringList& candidates) {
  const QString k = keyword.trimmed();
  if (k.isEmpty()) return false;
  for (const QString& c : candidates)
    if (c.contains(k, Qt::CaseInsensitive)) return true;
  return false;
}

// Names and join phrases put together in order must give kMusicArtist, "The Quiet Ones feat. Mara
// Lind".
QJsonArray artistCredit() {
  return {QJsonObject{{"name", "The Quiet Ones"},
                      {"joinphrase", " feat. "},
                      {"artist", QJsonObject{{"id", "a1"}, {"name", "The Quiet Ones"}}}},
          QJsonObject{{"name", "Mara Lind"},
                      {"joinphrase", ""},
                      {"artist", QJsonObject{{"id", "a2"}, {"name", "Mara Lind"}}}}};
}

// Search results use the short form (full false); a lookup by id adds discs, genres and cover
// details. The live release has just a year as its date, which exercises incomplete dates.
QJsonObject release(bool live, bool full) {
  QJsonObject o{
      {"id",
       s(live ? FakeMetadataService::kMusicLiveReleaseId : FakeMetadataService::kMusicReleaseId)},
      {"title", s(live ? FakeMetadataService::kMusicLiveTitle : FakeMetadataService::kMusicTitle)},
      {"date", live ? QStringLiteral("2006") : s(FakeMetadataService::kMusicDate)},
      {"artist-credit", artistCredit()},
      {"score", live ? 90 : 100}};
  if (!full) return o;
  auto track = [](int position, const QString& title) {
    return QJsonObject{
        {"position", position}, {"number", QString::number(position)}, {"title", title}};
  };
  // Track positions restart at 1 on each disc. The 3 + 2 tracks must agree with kMusicTrackCount
  // and kMusicDiscCount.
  QJsonArray media{
      QJsonObject{
          {"position", 1},
          {"track-count", 3},
          {"tracks", QJsonArray{track(1, "Low Water"), track(2, "Salt"), track(3, "The Keeper")}}},
      QJsonObject{{"position", 2},
                  {"track-count", 2},
                  {"tracks", QJsonArray{track(1, "Fog Bell"), track(2, "Home Port")}}}};
  o.insert("media", media);
  // The live release has no genres of its own, leaving "live folk" of its release group as the
  // sole genre to be found. The other release has both, and kMusicGenre expects its own.
  o.insert("genres", live ? QJsonArray{}
                          : QJsonArray{QJsonObject{{"name", "folk"}, {"count", 3}},
                                       QJsonObject{{"name", "indie"}, {"count", 1}}});
  o.insert("release-group",
           QJsonObject{{"id", "rg1"},
                       {"primary-type", "Album"},
                       {"genres", QJsonArray{QJsonObject{{"name", "live folk"}}}}});
  // Must agree with answer(), which serves a front cover for kMusicReleaseId and 404 for the live
  // release.
  o.insert("cover-art-archive", QJsonObject{{"front", !live}, {"count", live ? 0 : 1}});
  return o;
}

}  // namespace

// answerMovie() builds the cast of movie 101 from this list, but writes out crew and episode names
// itself. Change those there and in the lists below together.
QStringList FakeMetadataService::movieActors() {
  return {"Mara Lind", "Tobias Crane", "Ines Salo"};
}
QStringList FakeMetadataService::movieDirectors() { return {"Ruth Okafor"}; }
QStringList FakeMetadataService::movieWriters() { return {"Ruth Okafor", "Paul Hemming"}; }
QStringList FakeMetadataService::episodeActors() {
  return {"Jon Brandt", "Sofia Reyes", "Guest Hale"};
}
QStringList FakeMetadataService::episodeDirectors() { return {"Lena Vos"}; }
QStringList FakeMetadataService::episodeWriters() { return {"Omar Haddad"}; }

struct FakeMetadataService::Impl {
  // Guards mode and hangMs, which setMode() writes while requests may be being answered.
  mutable QMutex lock;
  Mode mode = Mode::Normal;
  int hangMs = 60000;
  std::unique_ptr<LoopbackHttpServer> server;

  HttpResponse answer(const HttpRequest& request) {
    // request.path still carries the query string, so it is cut off before paths are compared.
    const int q = request.path.indexOf('?');
    const QByteArray path = q < 0 ? request.path : request.path.left(q);
    const QUrlQuery query = FakeMetadataService::query(request);

    // Pictures come before the mode switch, so no mode affects them. Any file name under this
    // prefix gets the same picture.
    if (path.startsWith("/t/p/w500/")) return jpeg();
    if (path.startsWith("/coverart/")) {
      if (path == QByteArray("/coverart/release/") + kMusicReleaseId + "/front-500") return jpeg();
      return notFound();
    }
    const bool movieService = path.startsWith("/3/");
    const bool musicService = path.startsWith("/ws/2/");
    // Unknown paths leave here with 404 in every mode.
    if (!movieService && !musicService) return notFound();

    Mode m;
    int delay;
    {
      // Copying both values under the lock keeps them a matching pair and leaves the lock free
      // while the answer is built.
      QMutexLocker l(&lock);
      m = mode;
      delay = hangMs;
    }
    switch (m) {
      case Mode::Normal:
        break;
      case Mode::NotJson: {
        HttpResponse r;
        r.headers.insert("Content-Type", "text/html");
        r.body = "<html><body>Service temporarily unavailable</body></html>";
        return r;
      }
      // Valid JSON in which keys the readers look up hold the wrong type, such as a string where
      // "results" should be an array.
      case Mode::WrongShape:
        return json({{"results", "none"},
                     {"releases", 7},
                     {"title", QJsonArray{1, 2}},
                     {"credits", "x"},
                     {"genres", QJsonObject{{"name", 3}}}});
      case Mode::Huge: {
        HttpResponse r;
        r.headers.insert("Content-Type", "application/json");
        // Built on first use and then shared. It is well-formed and has the shape of a search
        // result, so size is what sets it apart: the title alone takes 6 << 20 = 6291456 bytes.
        static const QByteArray huge =
            "{\"results\":[{\"title\":\"" + QByteArray(kHugeBodyBytes, 'x') + "\"}]}";
        r.body = huge;
        return r;
      }
      case Mode::HttpError: {
        HttpResponse r = json({{"status_message", "Internal error"}}, 500);
        r.reason = "Internal Server Error";
        return r;
      }
      case Mode::Hang: {
        // The answer is complete before the delay is set, so a wrong key still gives 401, just
        // later.
        HttpResponse r = movieService ? answerMovie(path, query) : answerMusic(path, query);
        r.delayMs = delay;
        return r;
      }
    }
    return movieService ? answerMovie(path, query) : answerMusic(path, query);
  }

  HttpResponse answerMovie(const QByteArray& path, const QUrlQuery& query) {
    // The key is checked before the path, so a wrong or absent key gives 401 even for an unknown
    // address.
    if (query.queryItemValue("api_key") != QLatin1String(kApiKey))
      return json({{"status_code", 7},
                   {"status_message", "Invalid API key: You must be granted a valid key."},
                   {"success", false}},
                  401);
    const QString language = query.queryItemValue("language");
    // Full decoding turns %20 into a space, but "+" stays a plus sign, so "quiet+harbour" matches
    // no title.
    const QString keyword = query.queryItemValue("query", QUrl::FullyDecoded);
    const QStringList append = query.queryItemValue("append_to_response").split(',');
    // "/3/movie/101" becomes {movie, 101}; "/3/tv/201/season/1/episode/2" becomes six parts.
    const QList<QByteArray> parts = path.mid(3).split('/');  // after "/3/"

    if (path == "/3/search/movie") {
      QJsonArray results;
      for (const Movie& m : movies())
        if (matches(keyword, {m.title, m.titleFrench}))
          results.append(QJsonObject{{"id", m.id},
                                     {"title", titleIn(m, language)},
                                     {"original_title", m.title},
                                     {"release_date", m.date},
                                     {"poster_path", orNull(m.poster)},
                                     {"overview", ""}});
      return json({{"page", 1}, {"results", results}, {"total_results", results.size()}});
    }
    if (path == "/3/search/tv") {
      QJsonArray results;
      if (matches(keyword, {s(kShowName)}))
        results.append(QJsonObject{{"id", 201},
                                   {"name", s(kShowName)},
                                   {"first_air_date", s(kShowFirstAirDate)},
                                   {"poster_path", "/harbour-watch.jpg"}});
      return json({{"page", 1}, {"results", results}, {"total_results", results.size()}});
    }
    if (parts.size() == 2 && parts[0] == "movie") {
      for (const Movie& m : movies()) {
        // Ids are compared as text, so "0101" is not movie 101.
        if (QByteArray::number(m.id) != parts[1]) continue;
        QJsonObject o{{"id", m.id},
                      {"title", titleIn(m, language)},
                      {"release_date", m.date},
                      {"poster_path", orNull(m.poster)},
                      {"genres", m.id == 101 ? genres(s(kMovieGenre)) : QJsonArray{}},
                      {"tagline", m.id == 101 ? s(kMovieTagLine) : QString()},
                      {"overview", m.id == 101 ? s(kMovieOverview) : QString()}};
        // Extra sections appear when append_to_response names them, and just for movie 101. One
        // person is both Director and Screenplay, and the Producer belongs in neither
        // movieDirectors() nor movieWriters().
        if (append.contains("credits") && m.id == 101)
          o.insert("credits",
                   QJsonObject{
                       {"cast", names(movieActors(), "character", {"Keeper", "Mate"})},
                       {"crew", names({"Ruth Okafor", "Ruth Okafor", "Paul Hemming", "Ana Cole"},
                                      "job", {"Director", "Screenplay", "Writer", "Producer"})}});
        // The wanted rating is placed last: a French entry comes first, then a US one with an
        // empty certification, then US "PG-13". Taking the first entry found would give "U".
        if (append.contains("release_dates") && m.id == 101)
          o.insert(
              "release_dates",
              QJsonObject{
                  {"results",
                   QJsonArray{
                       QJsonObject{{"iso_3166_1", "FR"},
                                   {"release_dates",
                                    QJsonArray{QJsonObject{{"certification", "U"}, {"type", 3}}}}},
                       QJsonObject{
                           {"iso_3166_1", "US"},
                           {"release_dates",
                            QJsonArray{QJsonObject{{"certification", ""}, {"type", 1}},
                                       QJsonObject{{"certification", s(kMovieContentRating)},
                                                   {"type", 3}}}}}}}});
        return json(o);
      }
      return notFound();
    }
    if (parts.size() >= 2 && parts[0] == "tv" && parts[1] == kShowId) {
      if (parts.size() == 2) {
        QJsonObject o{{"id", 201},
                      {"name", s(kShowName)},
                      {"first_air_date", s(kShowFirstAirDate)},
                      {"poster_path", "/harbour-watch.jpg"},
                      {"genres", genres(s(kShowGenre))},
                      {"tagline", ""},
                      {"overview", "Coast guards on a small island."},
                      {"number_of_seasons", 1}};
        // The German rating precedes the US one, so a reader must select by country to get
        // kShowContentRating.
        if (append.contains("content_ratings"))
          o.insert("content_ratings",
                   QJsonObject{
                       {"results", QJsonArray{QJsonObject{{"iso_3166_1", "DE"}, {"rating", "12"}},
                                              QJsonObject{{"iso_3166_1", "US"},
                                                          {"rating", s(kShowContentRating)}}}}});
        if (append.contains("credits"))
          o.insert("credits", QJsonObject{{"cast", names({"Jon Brandt", "Sofia Reyes"})},
                                          {"crew", QJsonArray{}}});
        return json(o);
      }
      // Season and episode are compared as text: "1" and "2" match, "01" and "02" fall through to
      // 404.
      if (parts.size() == 6 && parts[2] == "season" && parts[4] == "episode" &&
          parts[3] == kEpisodeSeason && parts[5] == kEpisodeNumber) {
        const QJsonArray crew = names({"Lena Vos", "Omar Haddad"}, "job", {"Director", "Writer"});
        const QJsonArray guests = names({"Guest Hale"});
        QJsonObject o{{"id", 2012},
                      {"name", s(kEpisodeTitle)},
                      {"air_date", s(kEpisodeAirDate)},
                      {"overview", s(kEpisodeOverview)},
                      {"season_number", 1},
                      {"episode_number", 2},
                      {"crew", crew},
                      {"guest_stars", guests}};
        // Guests stand beside the cast, not in it; cast followed by guest_stars gives the order of
        // episodeActors(). Their numbering restarts, so Guest Hale shares id 1000 with Jon Brandt.
        if (append.contains("credits"))
          o.insert("credits", QJsonObject{{"cast", names({"Jon Brandt", "Sofia Reyes"})},
                                          {"crew", crew},
                                          {"guest_stars", guests}});
        return json(o);
      }
    }
    return notFound();
  }

  HttpResponse answerMusic(const QByteArray& path, const QUrlQuery& query) {
    // JSON must be asked for with fmt=json; without it each music path, known or not, gets an XML
    // document.
    if (query.queryItemValue("fmt") != QLatin1String("json")) {
      HttpResponse r;
      r.headers.insert("Content-Type", "application/xml");
      r.body = "<?xml version=\"1.0\"?><metadata/>";
      return r;
    }
    if (path == "/ws/2/release" || path == "/ws/2/release/") {
      // The query is in the search engine's syntax: drop its escapes.
      QString keyword = query.queryItemValue("query", QUrl::FullyDecoded);
      // Each backslash is dropped and the character after it kept: "Songs\!" becomes "Songs!".
      // Field names and quotes are not interpreted, so a query such as release:"Harbour Songs"
      // matches nothing.
      keyword.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
      QJsonArray releases;
      // The studio release comes first, in line with its higher score of 100 against 90. "harbour
      // songs" finds both, "live" just the second.
      for (bool live : {false, true}) {
        const QJsonObject r = release(live, false);
        if (matches(keyword, {r.value("title").toString()})) releases.append(r);
      }
      return json({{"created", "2026-12-12T00:00:00.000Z"},
                   {"count", releases.size()},
                   {"offset", 0},
                   {"releases", releases}});
    }
    if (path == QByteArray("/ws/2/release/") + kMusicReleaseId) return json(release(false, true));
    if (path == QByteArray("/ws/2/release/") + kMusicLiveReleaseId)
      return json(release(true, true));
    return json({{"error", "Not Found"}}, 404);
  }
};

FakeMetadataService::FakeMetadataService() : d(std::make_unique<Impl>()) {
  // The handler keeps a plain pointer to Impl, so Impl must exist before the server starts and
  // outlive it.
  d->server = std::make_unique<LoopbackHttpServer>(
      [impl = d.get()](const HttpRequest& request) { return impl->answer(request); });
}

FakeMetadataService::~FakeMetadataService() {
  // Clear the settings while the server still exists, then stop it while Impl, which its handler
  // uses, is still alive. The settings are shared, so destroying one instance also clears those
  // made by another.
  resetSearcher();
  d->server.reset();
}

QString FakeMetadataService::movieServiceUrl() const {
  return d->server->url(QStringLiteral("/3")).toString();
}
QString FakeMetadataService::movieImageUrl() const {
  return d->server->url(QStringLiteral("/t/p/w500")).toString();
}
QString FakeMetadataService::musicServiceUrl() const {
  return d->server->url(QStringLiteral("/ws/2")).toString();
}
QString FakeMetadataService::coverArtUrl() const {
  return d->server->url(QStringLiteral("/coverart")).toString();
}
QString FakeMetadataService::moviePosterUrl() const {
  // The file name must equal the poster_path of movie 101 in movies(), since tests compare whole
  // addresses.
  return movieImageUrl() + QStringLiteral("/quiet-harbour.jpg");
}
QString FakeMetadataService::showPosterUrl() const {
  return movieImageUrl() + QStringLiteral("/harbour-watch.jpg");
}
QString FakeMetadataService::musicCoverUrl() const {
  return coverArtUrl() + QStringLiteral("/release/") + s(kMusicReleaseId) +
         QStringLiteral("/front-500");
}

QByteArray FakeMetadataService::pictureJpeg() {
  // Encoded once, so repeated calls return identical bytes that can be compared with a downloaded
  // picture.
  static const QByteArray bytes = [] {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    {
      // The inner block ends the painter before the image is saved.
      QPainter p(&image);
      p.fillRect(16, 16, 32, 32, QColor(230, 200, 60));
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return out;
  }();
  return bytes;
}

// The request time-out is left alone; a test that needs a short one sets it itself, and
// resetSearcher() clears it.
void FakeMetadataService::configureSearcher(const QString& apiKey) const {
  MediaMetaSearcher::setServiceValue(QStringLiteral("MetadataMovieServiceURL"), movieServiceUrl());
  MediaMetaSearcher::setServiceValue(QStringLiteral("MetadataMovieImageURL"), movieImageUrl());
  MediaMetaSearcher::setServiceValue(QStringLiteral("MetadataMovieAPIKey"), apiKey);
  MediaMetaSearcher::setServiceValue(QStringLiteral("MetadataMusicServiceURL"), musicServiceUrl());
  MediaMetaSearcher::setServiceValue(QStringLiteral("MetadataCoverArtURL"), coverArtUrl());
  MediaMetaSearcher::setServiceValue(QStringLiteral("MetadataLanguage"), QStringLiteral("en"));
}

void FakeMetadataService::resetSearcher() {
  for (const QString& key : kServiceKeys) MediaMetaSearcher::setServiceValue(key, QString());
}

void FakeMetadataService::setMode(Mode mode, int hangMs) {
  // Both values change under one lock, so answer() cannot pair a new mode with an old delay.
  // Answers already built keep theirs.
  QMutexLocker l(&d->lock);
  d->mode = mode;
  d->hangMs = hangMs;
}

LoopbackHttpServer& FakeMetadataService::server() { return *d->server; }

QList<HttpRequest> FakeMetadataService::requests() const { return d->server->requests(); }

// The prefix is compared with the path including its query, so "/3/movie/10" would count movies
// 101, 102 and 103 together.
QList<HttpRequest> FakeMetadataService::requestsTo(const QByteArray& prefix) const {
  QList<HttpRequest> out;
  for (const HttpRequest& r : d->server->requests())
    if (r.path.startsWith(prefix)) out << r;
  return out;
}

QUrlQuery FakeMetadataService::query(const HttpRequest& request) {
  const int q = request.path.indexOf('?');
  // Without a query each lookup gives an empty value, which answerMovie() answers with 401.
  if (q < 0) return {};
  return QUrlQuery(QString::fromUtf8(request.path.mid(q + 1)));
}

}  // namespace testsupport
