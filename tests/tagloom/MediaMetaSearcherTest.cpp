// MediaMetaSearcher against the loopback fake of the movie/TV and music
// services: searches, detail fills, the language and the keyword on the
// wire, the unconfigured service, hostile answers and calls from threads.

#include "FakeMetadataService.h"
#include "MediaMetaSearcher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

using testsupport::FakeMetadataService;
using testsupport::HttpRequest;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Each test gets its own fake service and searcher. The service values are set through a static
// call, so searchers made inside a test, also on other threads, reach the same fake.
class MediaMetaSearcherTest : public ::testing::Test {
 protected:
  void SetUp() override { fake.configureSearcher(); }

  // Gives null for an empty list and for a record of another type, so one ASSERT_TRUE in the test
  // covers both.
  template <class Record>
  std::shared_ptr<Record> first(const QList<MediaMetaDataPtr>& list) {
    if (list.isEmpty()) return nullptr;
    return std::dynamic_pointer_cast<Record>(list.first());
  }

  // Fetches an address and waits until the reply has finished. Errors aren't reported: an empty
  // body makes a null image, which is what the callers check for.
  QByteArray get(const QString& url) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
    testsupport::waitFor([reply] { return reply->isFinished(); });
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
  }

  // Members are destroyed in reverse order, so the searcher goes first, while the service it talks
  // to still exists.
  FakeMetadataService fake;
  MediaMetaSearcher searcher;
};

// The two steps of a lookup: the search gives candidates with a few fields and a serviceId, then
// the details call uses that identity to fill the same record in place.
TEST_F(MediaMetaSearcherTest, MovieSearchListsCandidatesAndDetailsFillTheRecord) {
  const QList<MediaMetaDataPtr> found = searcher.searchMoviesWithKeyword(QStringLiteral("harbour"));
  ASSERT_EQ(found.size(), 3) << searcher.lastError().toStdString();
  EXPECT_EQ(searcher.lastError(), QString());
  auto movie = first<VideoMediaMetaData>(found);
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->mediaType, 9);
  EXPECT_EQ(movie->serviceId, s(FakeMetadataService::kMovieId));
  EXPECT_EQ(movie->title, s(FakeMetadataService::kMovieTitle));
  EXPECT_EQ(movie->releaseDate, s(FakeMetadataService::kMovieReleaseDate));
  EXPECT_EQ(movie->banner, fake.moviePosterUrl());
  EXPECT_TRUE(movie->actors.isEmpty());  // a candidate, not yet the details
  // The third candidate has neither date nor poster; both fields must stay empty rather than hold
  // a partial address.
  auto noDate = std::dynamic_pointer_cast<VideoMediaMetaData>(found[2]);
  EXPECT_EQ(noDate->title, s(FakeMetadataService::kMovieNoDateTitle));
  EXPECT_EQ(noDate->releaseDate, QString());
  EXPECT_EQ(noDate->banner, QString());

  ASSERT_TRUE(searcher.requestMovieDetailsMetaDataWithAndFill(*movie))
      << searcher.lastError().toStdString();
  EXPECT_EQ(movie->title, s(FakeMetadataService::kMovieTitle));
  EXPECT_EQ(movie->genre, s(FakeMetadataService::kMovieGenre));
  EXPECT_EQ(movie->releaseDate, s(FakeMetadataService::kMovieReleaseDate));
  EXPECT_EQ(movie->tagLine, s(FakeMetadataService::kMovieTagLine));
  EXPECT_EQ(movie->overview, s(FakeMetadataService::kMovieOverview));
  EXPECT_EQ(movie->actors, FakeMetadataService::movieActors());
  EXPECT_EQ(movie->directors, FakeMetadataService::movieDirectors());
  EXPECT_EQ(movie->screenWriters, FakeMetadataService::movieWriters());
  EXPECT_EQ(movie->contentRating, s(FakeMetadataService::kMovieContentRating));
  EXPECT_EQ(movie->banner, fake.moviePosterUrl());
  EXPECT_EQ(movie->serviceId, s(FakeMetadataService::kMovieId));

  // The poster address answers with a picture.
  EXPECT_FALSE(QImage::fromData(get(movie->banner)).isNull());

  // The key and the language went with every request.
  const QList<HttpRequest> requests = fake.requestsTo("/3/");
  // One search and one details request: people, genre and content rating must all arrive with the
  // single details answer. A separate request for the credits would make this three.
  ASSERT_EQ(requests.size(), 2);
  for (const HttpRequest& r : requests) {
    EXPECT_EQ(FakeMetadataService::query(r).queryItemValue(QStringLiteral("api_key")),
              s(FakeMetadataService::kApiKey));
    EXPECT_EQ(FakeMetadataService::query(r).queryItemValue(QStringLiteral("language")),
              QStringLiteral("en"));
  }
}

TEST_F(MediaMetaSearcherTest, LanguageIsSentAndChangesTheAnswer) {
  EXPECT_EQ(searcher.language(), QStringLiteral("en"));  // from the service values
  searcher.setLanguage(QStringLiteral("fr"));
  EXPECT_EQ(searcher.language(), QStringLiteral("fr"));
  auto movie = first<VideoMediaMetaData>(searcher.searchMoviesWithKeyword(QStringLiteral("port")));
  ASSERT_TRUE(movie) << searcher.lastError().toStdString();
  EXPECT_EQ(movie->title, s(FakeMetadataService::kMovieTitleFrench));
  // With the title cleared, the French one below can only come from the details answer and not
  // from the search.
  movie->title.clear();
  ASSERT_TRUE(searcher.requestMovieDetailsMetaDataWithAndFill(*movie));
  EXPECT_EQ(movie->title, s(FakeMetadataService::kMovieTitleFrench));
  for (const HttpRequest& r : fake.requestsTo("/3/"))
    EXPECT_EQ(FakeMetadataService::query(r).queryItemValue(QStringLiteral("language")),
              QStringLiteral("fr"));
}

// Season and episode are texts, as a user may type them. The flag says whether the episode's own
// data is expected, or the show's alone.
struct EpisodeCase {
  const char* season;
  const char* episode;
  bool episodeFilled;
};

// An episode that can't be found is not an error: the details call still returns true and the
// record keeps the show's data. Each case starts from a new search, so nothing carries over from
// the one before.
TEST_F(MediaMetaSearcherTest, TVSearchAndDetailsFillShowAndEpisode) {
  const EpisodeCase cases[] = {
      {"1", "2", true},    // the episode the service knows
      {"01", " 2", true},  // written loosely
      {"", "", false},     // no episode asked: the show alone
      {"9", "9", false},   // unknown to the service: the show alone
      {"1", "x", false},   // not a number: the show alone
  };
  for (const EpisodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.season) + "/" + c.episode);
    auto show = first<VideoMediaMetaData>(
        searcher.searchTVSeriesWithKeyword(QStringLiteral("Harbour Watch")));
    ASSERT_TRUE(show) << searcher.lastError().toStdString();
    EXPECT_EQ(show->mediaType, 10);
    EXPECT_EQ(show->serviceId, s(FakeMetadataService::kShowId));
    EXPECT_EQ(show->tvname, s(FakeMetadataService::kShowName));
    EXPECT_EQ(show->releaseDate, s(FakeMetadataService::kShowFirstAirDate));
    EXPECT_EQ(show->banner, fake.showPosterUrl());

    ASSERT_TRUE(searcher.requestTVShowDetailsMetaDataWithAndFill(*show, s(c.season), s(c.episode)))
        << searcher.lastError().toStdString();
    EXPECT_EQ(show->mediaType, 10);
    EXPECT_EQ(show->tvname, s(FakeMetadataService::kShowName));
    EXPECT_EQ(show->genre, s(FakeMetadataService::kShowGenre));
    EXPECT_EQ(show->contentRating, s(FakeMetadataService::kShowContentRating));
    EXPECT_EQ(show->banner, fake.showPosterUrl());
    // A found episode replaces the show's date and cast with its own, and its season and number
    // come back in the service's form: "01" and " 2" give the same result as "1" and "2".
    if (c.episodeFilled) {
      EXPECT_EQ(show->title, s(FakeMetadataService::kEpisodeTitle));
      EXPECT_EQ(show->season, s(FakeMetadataService::kEpisodeSeason));
      EXPECT_EQ(show->episode, s(FakeMetadataService::kEpisodeNumber));
      EXPECT_EQ(show->releaseDate, s(FakeMetadataService::kEpisodeAirDate));
      EXPECT_EQ(show->overview, s(FakeMetadataService::kEpisodeOverview));
      EXPECT_EQ(show->actors, FakeMetadataService::episodeActors());
      EXPECT_EQ(show->directors, FakeMetadataService::episodeDirectors());
      EXPECT_EQ(show->screenWriters, FakeMetadataService::episodeWriters());
    } else {
      // The show's name goes into tvname and never into the title. The season stays empty even
      // when "9" was asked for, so a number the service doesn't know is not copied into the
      // record.
      EXPECT_EQ(show->title, QString());
      EXPECT_EQ(show->season, QString());
      EXPECT_EQ(show->releaseDate, s(FakeMetadataService::kShowFirstAirDate));
      // Without an episode the cast is the show's own.
      EXPECT_EQ(show->actors, QStringList({"Jon Brandt", "Sofia Reyes"}));
      EXPECT_TRUE(show->directors.isEmpty());
    }
  }
}

// Takes two releases from one search, one with a front cover and one without, and fills both
// through the details call.
TEST_F(MediaMetaSearcherTest, MusicSearchAndDetailsFillTheRecordAndTheCover) {
  const QList<MediaMetaDataPtr> found =
      searcher.searchMusicWithKeyword(QStringLiteral("harbour songs"));
  ASSERT_EQ(found.size(), 2) << searcher.lastError().toStdString();
  auto album = first<AudioMediaMetaData>(found);
  ASSERT_TRUE(album);
  EXPECT_EQ(album->mediaType, 1);
  EXPECT_EQ(album->serviceId, s(FakeMetadataService::kMusicReleaseId));
  EXPECT_EQ(album->title, s(FakeMetadataService::kMusicTitle));
  EXPECT_EQ(album->releaseDate, s(FakeMetadataService::kMusicDate));
  EXPECT_EQ(album->artworkUrl, fake.musicCoverUrl());

  ASSERT_TRUE(searcher.requestMusicDetailsMetaDataWithAndFill(*album))
      << searcher.lastError().toStdString();
  EXPECT_EQ(album->title, s(FakeMetadataService::kMusicTitle));
  EXPECT_EQ(album->album, s(FakeMetadataService::kMusicTitle));
  EXPECT_EQ(album->artist, s(FakeMetadataService::kMusicArtist));
  EXPECT_EQ(album->albumArtist, s(FakeMetadataService::kMusicArtist));
  EXPECT_EQ(album->genre, s(FakeMetadataService::kMusicGenre));
  EXPECT_EQ(album->year, 2004);
  EXPECT_EQ(album->trackCount, FakeMetadataService::kMusicTrackCount);
  EXPECT_EQ(album->discCount, FakeMetadataService::kMusicDiscCount);
  EXPECT_EQ(album->artworkUrl, fake.musicCoverUrl());
  EXPECT_FALSE(QImage::fromData(get(album->artworkUrl)).isNull());

  // A release without a front cover loses the guessed address; its genres
  // come from its release group.
  auto live = std::dynamic_pointer_cast<AudioMediaMetaData>(found[1]);
  // The search result already carries a cover address, before anything has confirmed that the
  // picture exists. The details call must clear it.
  EXPECT_FALSE(live->artworkUrl.isEmpty());
  ASSERT_TRUE(searcher.requestMusicDetailsMetaDataWithAndFill(*live));
  EXPECT_EQ(live->album, s(FakeMetadataService::kMusicLiveTitle));
  EXPECT_EQ(live->artworkUrl, QString());
  EXPECT_EQ(live->genre, QStringLiteral("live folk"));

  // Every request says who asks, as the music service wants.
  const QList<HttpRequest> requests = fake.requestsTo("/ws/2/");
  // One search and two details requests. The second release's genres come from its release group,
  // and this count proves that they need no request of their own.
  ASSERT_EQ(requests.size(), 3);
  // The pattern wants a name and version joined by a slash, then a contact in spaced brackets,
  // such as "name/1.0 ( contact )".
  for (const HttpRequest& r : requests)
    EXPECT_TRUE(QString::fromUtf8(r.headers.value("user-agent"))
                    .contains(QRegularExpression(QStringLiteral("^\\S+/\\S+ \\( .+ \\)$"))))
        << r.headers.value("user-agent").toStdString();
  // Index 0 is the search, so index 1 is the first details request.
  EXPECT_EQ(FakeMetadataService::query(requests[1]).queryItemValue(QStringLiteral("inc")),
            QStringLiteral("artist-credits+recordings+release-groups+genres"));
}

// Three music requests are made through two searcher objects, one of them on another thread, so
// spacing kept per object would not pass.
TEST_F(MediaMetaSearcherTest, MusicRequestsAreSpacedAsTheServiceAsks) {
  // The interval is in milliseconds and given as text. The call is static, so it also holds for
  // the searcher made in the thread.
  MediaMetaSearcher::setServiceValue(QStringLiteral("MetadataMusicRequestInterval"),
                                     QStringLiteral("300"));
  QElapsedTimer clock;
  clock.start();
  // From two threads at once: the spacing holds for the whole process.
  std::thread other([] { MediaMetaSearcher().searchMusicWithKeyword(QStringLiteral("songs")); });
  auto album =
      first<AudioMediaMetaData>(searcher.searchMusicWithKeyword(QStringLiteral("harbour")));
  // The join comes before the count, so the other thread's request is sure to be in it.
  other.join();
  ASSERT_TRUE(album);
  ASSERT_TRUE(searcher.requestMusicDetailsMetaDataWithAndFill(*album));
  EXPECT_EQ(fake.requestsTo("/ws/2/").size(), 3);
  // Three requests have two gaps between them, at least 600 ms in all. If each searcher kept its
  // own spacing, the two searches could start together and the details follow after 300 ms, which
  // is too early.
  EXPECT_GE(clock.elapsed(), 2 * 300);
}

TEST_F(MediaMetaSearcherTest, KeywordTravelsIntactWhateverItHolds) {
  // These hold characters that mean something in an address ("&", "#", "?", "="), in percent
  // encoding ("%20" and the invalid "%zz") or in a search syntax (quotes, brackets, backslash),
  // and a character outside the basic Unicode plane.
  const QString keywords[] = {
      QStringLiteral("the quiet harbour"),
      QStringLiteral("Harbour & Lights #1 ?x=1"),
      QStringLiteral("C++ a=b;c/%20%zz"),
      QString::fromUtf8("Amélie 東京 \xF0\x9F\x8E\xAC \\ \"q\" (x)"),
  };
  for (const QString& keyword : keywords) {
    SCOPED_TRACE(keyword.toStdString());
    // The fake keeps the requests of earlier rounds, so the count taken here lets mid() pick out
    // the three of this keyword.
    const int before = fake.requests().size();
    searcher.searchMoviesWithKeyword(keyword);
    searcher.searchTVSeriesWithKeyword(keyword);
    searcher.searchMusicWithKeyword(keyword);
    const QList<HttpRequest> requests = fake.requests().mid(before);
    ASSERT_EQ(requests.size(), 3);
    for (const HttpRequest& r : requests) {
      const QUrlQuery q = FakeMetadataService::query(r);
      // Decoding is done once, as a server would do it. For the typed text "%20" to come out
      // unchanged, it must have travelled as "%2520".
      QString received = q.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
      if (r.path.startsWith("/ws/2/")) {
        // The music service's search syntax: every special character escaped.
        received.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
        // The number of query items shows whether the keyword stayed in one piece. A bare "&" in
        // "Harbour & Lights" would start another item and raise the count, here from 3 and for the
        // other service from 4.
        EXPECT_EQ(q.queryItems().size(), 3) << r.path.toStdString();
      } else {
        EXPECT_EQ(q.queryItems().size(), 4) << r.path.toStdString();
      }
      EXPECT_EQ(received, keyword) << r.path.toStdString();
    }
  }
  // A keyword with spaces and an ampersand still finds what it names.
  EXPECT_EQ(searcher.searchMoviesWithKeyword(QStringLiteral("  quiet harbour ")).size(), 2);
}

TEST_F(MediaMetaSearcherTest, WithoutAKeyTheVideoSearchSaysItIsNotConfigured) {
  // Configures the service again, replacing the key that SetUp gave it.
  fake.configureSearcher(QString());
  const QString notConfigured =
      QStringLiteral("Online search for movies and TV shows is not configured: add a service key.");
  EXPECT_TRUE(searcher.searchMoviesWithKeyword(QStringLiteral("harbour")).isEmpty());
  EXPECT_EQ(searcher.lastError(), notConfigured);
  // The music search clears the error in between, so the message checked after the TV search was
  // set by that search and isn't left over from the movies.
  searcher.searchMusicWithKeyword(QStringLiteral("nothing at all"));
  EXPECT_EQ(searcher.lastError(), QString());
  EXPECT_TRUE(searcher.searchTVSeriesWithKeyword(QStringLiteral("harbour")).isEmpty());
  EXPECT_EQ(searcher.lastError(), notConfigured);
  // The identity is one the service knows, so the missing key is what makes these calls fail. The
  // title shows that a refused call leaves the record as it was.
  VideoMediaMetaData record;
  record.serviceId = s(FakeMetadataService::kMovieId);
  record.title = QStringLiteral("kept");
  EXPECT_FALSE(searcher.requestMovieDetailsMetaDataWithAndFill(record));
  EXPECT_FALSE(searcher.requestTVShowDetailsMetaDataWithAndFill(record, "1", "2"));
  EXPECT_EQ(record.title, QStringLiteral("kept"));
  EXPECT_EQ(searcher.lastError(), notConfigured);
  // The refusal comes before anything is sent.
  EXPECT_TRUE(fake.requestsTo("/3/").isEmpty());
  // Music needs no key.
  EXPECT_EQ(searcher.searchMusicWithKeyword(QStringLiteral("harbour")).size(), 2);
}

TEST_F(MediaMetaSearcherTest, DetailRequestsTakeOnlyTheServicesIdentities) {
  // Apart from the empty one, these wrap the number 101 in something that would change the path or
  // query of the request, or in a space. They must be refused whole, not trimmed to the number: a
  // leading space is accepted in an episode but not in an identity.
  const char* identities[] = {"", "../101", "101?append_to_response=x", "101/../102", " 101"};
  for (const char* id : identities) {
    SCOPED_TRACE(id);
    VideoMediaMetaData video;
    video.serviceId = s(id);
    video.title = QStringLiteral("kept");
    EXPECT_FALSE(searcher.requestMovieDetailsMetaDataWithAndFill(video));
    EXPECT_FALSE(searcher.lastError().isEmpty());
    EXPECT_FALSE(searcher.requestTVShowDetailsMetaDataWithAndFill(video, "1", "2"));
    AudioMediaMetaData audio;
    audio.serviceId = s(id);
    EXPECT_FALSE(searcher.requestMusicDetailsMetaDataWithAndFill(audio));
    EXPECT_EQ(video.title, QStringLiteral("kept"));
    EXPECT_TRUE(audio.album.isEmpty());
  }
  // Counted over all identities and all three kinds of call: the check happens before the network
  // is used.
  EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(MediaMetaSearcherTest, AWrongKeyIsReported) {
  // Here the key is present, so the request does go out and the refusal is the service's answer.
  // The message must differ from the one for a missing key.
  fake.configureSearcher(QStringLiteral("not-the-key"));
  EXPECT_TRUE(searcher.searchMoviesWithKeyword(QStringLiteral("harbour")).isEmpty());
  EXPECT_EQ(searcher.lastError(), QStringLiteral("The metadata service refused the service key."));
}

// The anonymous namespace keeps this apart from the struct of the same name in
// HostileInputTest.cpp.
struct HostileCase {
  FakeMetadataService::Mode mode;
  const char* name;
  const char* error;  // part of lastError()
  int timeoutMs;      // the request deadline for the case
};

TEST_F(MediaMetaSearcherTest, HostileAnswersGiveNothingAndSayWhyInBoundedTime) {
  // Only the hang is meant to run into its deadline, so it gets a short one: six calls of 400 ms
  // take about 2.4 s. The other cases get ten seconds, so that a slow machine doesn't turn their
  // error into a timeout.
  const HostileCase cases[] = {
      {FakeMetadataService::Mode::NotJson, "not JSON", "could not be read", 10000},
      {FakeMetadataService::Mode::WrongShape, "wrong shape", "could not be read", 10000},
      {FakeMetadataService::Mode::Huge, "huge", "too large", 10000},
      {FakeMetadataService::Mode::HugeUnannounced, "huge, no length", "too large", 10000},
      {FakeMetadataService::Mode::HttpError, "HTTP 500", "HTTP 500", 10000},
      {FakeMetadataService::Mode::Hang, "hang", "did not answer in time", 400},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    MediaMetaSearcher::setServiceValue(QStringLiteral("MetadataRequestTimeout"),
                                       QString::number(c.timeoutMs));
    fake.setMode(c.mode);
    QElapsedTimer clock;
    clock.start();
    // The call is made while the argument is evaluated, before the body runs, so lastError() here
    // belongs to that call. The service key travels in the request address, so an error text that
    // quoted the address would reveal it.
    auto expectFailure = [&](bool nothing, const char* call) {
      EXPECT_TRUE(nothing) << call;
      EXPECT_TRUE(searcher.lastError().contains(QLatin1String(c.error)))
          << call << ": " << searcher.lastError().toStdString();
      EXPECT_FALSE(searcher.lastError().contains(s(FakeMetadataService::kApiKey)));
    };
    expectFailure(searcher.searchMoviesWithKeyword(QStringLiteral("harbour")).isEmpty(), "movies");
    expectFailure(searcher.searchTVSeriesWithKeyword(QStringLiteral("harbour")).isEmpty(), "tv");
    expectFailure(searcher.searchMusicWithKeyword(QStringLiteral("harbour")).isEmpty(), "music");

    // The same record goes through both details calls, so neither may leave a part of a bad answer
    // in it.
    VideoMediaMetaData movie;
    movie.serviceId = s(FakeMetadataService::kMovieId);
    movie.title = QStringLiteral("kept");
    expectFailure(!searcher.requestMovieDetailsMetaDataWithAndFill(movie), "movie details");
    expectFailure(!searcher.requestTVShowDetailsMetaDataWithAndFill(movie, "1", "2"), "tv details");
    EXPECT_EQ(movie.title, QStringLiteral("kept"));
    EXPECT_TRUE(movie.genre.isEmpty() && movie.actors.isEmpty() && movie.tvname.isEmpty());

    AudioMediaMetaData song;
    song.serviceId = s(FakeMetadataService::kMusicReleaseId);
    song.title = QStringLiteral("kept");
    expectFailure(!searcher.requestMusicDetailsMetaDataWithAndFill(song), "music details");
    EXPECT_EQ(song.title, QStringLiteral("kept"));
    EXPECT_TRUE(song.album.isEmpty() && song.artworkUrl.isEmpty());

    // Six requests, each ended by its deadline at the latest. One that
    // missed it would wait out the default deadline or the service's hang
    // of a minute: allowed on top of the six deadlines is half the default.
    EXPECT_LT(clock.elapsed(),
              6 * c.timeoutMs + testsupport::stallBound(MediaMetaSearcher::kRequestTimeoutMs));
  }
  // One good answer must be enough to recover: the same searcher finds its results again and the
  // old error is gone. This search still runs under the 400 ms deadline set for the last case.
  fake.setMode(FakeMetadataService::Mode::Normal);
  EXPECT_EQ(searcher.searchMoviesWithKeyword(QStringLiteral("harbour")).size(), 3);
  EXPECT_EQ(searcher.lastError(), QString());
}

TEST_F(MediaMetaSearcherTest, CallsWorkFromWorkerThreadsAndNeverRunTheCallersEvents) {
  // The editor searches on a worker thread; two editors may do so at once.
  QList<MediaMetaDataPtr> movies, music;
  QString tvName;
  // This thread uses the fixture's searcher and the other one makes its own, so no searcher is
  // used by two threads at once.
  std::thread a([&] { movies = searcher.searchMoviesWithKeyword(QStringLiteral("harbour")); });
  std::thread b([&] {
    MediaMetaSearcher other;
    music = other.searchMusicWithKeyword(QStringLiteral("harbour"));
    // value(0) gives a null pointer for an empty list and the cast keeps it null, so a failed
    // search skips the details and leaves tvName empty for the check on the main thread.
    auto show = other.searchTVSeriesWithKeyword(QStringLiteral("watch")).value(0);
    auto video = std::dynamic_pointer_cast<VideoMediaMetaData>(show);
    if (video && other.requestTVShowDetailsMetaDataWithAndFill(*video, "1", "2"))
      tvName = video->title;
  });
  // After both joins the results can be read and the searcher used again on this thread.
  a.join();
  b.join();
  EXPECT_EQ(movies.size(), 3);
  EXPECT_EQ(music.size(), 2);
  EXPECT_EQ(tvName, s(FakeMetadataService::kEpisodeTitle));

  // A detail request on the main thread blocks it without dispatching its
  // events: nothing of the window can run in the middle of the request.
  bool timerRan = false;
  // A zero timer fires as soon as this thread dispatches events. It is set before the request, so
  // an event loop run inside the request would set the flag.
  QTimer::singleShot(0, [&timerRan] { timerRan = true; });
  auto movie = std::dynamic_pointer_cast<VideoMediaMetaData>(movies.value(0));
  ASSERT_TRUE(movie);
  ASSERT_TRUE(searcher.requestMovieDetailsMetaDataWithAndFill(*movie));
  EXPECT_FALSE(timerRan);
  // Shows that the timer was really pending. Without this, the check above would also pass for a
  // timer that could never fire.
  EXPECT_TRUE(testsupport::waitFor([&timerRan] { return timerRan; }, 2000));
}

}  // namespace

namespace {

// Processor time of all threads of the process, in milliseconds: 1 s and 500,000,000 ns give 1500.
// Time spent waiting isn't counted, so a busy machine disturbs the measurement less than it would
// a wall clock.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// `count` people named prefix0, prefix1, ... (with a job when one is given).
QByteArray people(const QByteArray& prefix, int count, const QByteArray& job = {}) {
  // Builds the JSON by hand: "writer", 2 and "Writer" give
  // [{"name":"writer0","job":"Writer"},{"name":"writer1","job":"Writer"}], and a count of 0 gives
  // []. Nothing is escaped, so the prefix and job must not contain quotes or backslashes.
  QByteArray out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    out += "{\"name\":\"" + prefix + QByteArray::number(i) + "\"";
    if (!job.isEmpty()) out += ",\"job\":\"" + job + "\"";
    out += '}';
  }
  return out + "]";
}

}  // namespace

TEST_F(MediaMetaSearcherTest, LongCastsAndCrewsAreReadInTimeLinearInTheAnswer) {
  // Details whose cast, crew and guest stars name 30,000 people each: the
  // names are taken once each, in order, in a bounded amount of processor
  // time for the size of the answers.
  const int many = 30000;
  // The numbers in the handler's paths have to match kMovieId and kShowId, which the records below
  // carry; otherwise the handler answers 404 and the details calls fail.
  const QByteArray movie = "{\"id\":101,\"title\":\"Crowd\",\"credits\":{\"cast\":" +
                           people("actor", many) + ",\"crew\":" +
                           people("director", many, "Director") + "}}";
  const QByteArray show = "{\"id\":201,\"name\":\"Crowds\",\"credits\":{\"cast\":" +
                          people("regular", many) + "}}";
  const QByteArray episode = "{\"id\":7,\"name\":\"Crowded\",\"credits\":{\"cast\":" +
                             people("actor", many) + ",\"guest_stars\":" + people("guest", many) +
                             ",\"crew\":" + people("writer", many, "Writer") + "}}";
  // Replaces the fake's usual answers. The lambda captures by value, so it holds its own
  // references to the shared byte arrays and doesn't depend on the locals of this test.
  fake.server().setHandler([=](const HttpRequest& request) {
    testsupport::HttpResponse r;
    r.headers.insert("Content-Type", "application/json");
    // The key and language follow the "?", so they are cut off and the comparison is on the path
    // alone.
    const QByteArray path = request.path.left(request.path.indexOf('?'));
    if (path == "/3/movie/101")
      r.body = movie;
    else if (path == "/3/tv/201")
      r.body = show;
    else if (path == "/3/tv/201/season/1/episode/2")
      r.body = episode;
    else
      r.status = 404;
    return r;
  });
  const qsizetype bytes = movie.size() + show.size() + episode.size();

  // The least of three runs: the first ones also pay for the memory the
  // process gets from the system.
  VideoMediaMetaData film, series;
  double spent = 0;
  for (int run = 0; run < 3; ++run) {
    const double start = processCpuMs();
    // Both records start empty in every run, so each run does the full work and the last one
    // leaves the values checked at the end.
    film = VideoMediaMetaData();
    film.serviceId = s(FakeMetadataService::kMovieId);
    ASSERT_TRUE(searcher.requestMovieDetailsMetaDataWithAndFill(film))
        << searcher.lastError().toStdString();
    series = VideoMediaMetaData();
    series.serviceId = s(FakeMetadataService::kShowId);
    ASSERT_TRUE(searcher.requestTVShowDetailsMetaDataWithAndFill(series, "1", "2"))
        << searcher.lastError().toStdString();
    const double ms = processCpuMs() - start;
    // The first run sets the value; taking the minimum with the initial 0 would keep it at 0.
    spent = run == 0 ? ms : std::min(spent, ms);
  }
  // Allows 100 ms for each 300 KB of answers and never less than 100 ms: 3,072,000 bytes get 1000
  // ms. Comparing each of 30,000 names with those before it takes about 450 million comparisons a
  // list, a cost that grows with the square of the count while this bound grows in line with the
  // size.
  double bound = 100.0 * std::max(1.0, double(bytes) / (300.0 * 1024));
#if defined(__SANITIZE_ADDRESS__)
  // Instrumented memory accesses are far slower, so the bound is widened for AddressSanitizer
  // builds.
  bound *= 20;
#endif
  std::printf("%lld bytes of answers read in %.1f ms of processor time\n",
              static_cast<long long>(bytes), spent);
  EXPECT_LE(spent, bound);

  // Actors are cut to the first 20, while directors and writers are kept in full. The last
  // director, "director29999", shows that the order holds to the end.
  EXPECT_EQ(film.actors.size(), 20);
  EXPECT_EQ(film.actors.first(), "actor0");
  EXPECT_EQ(film.directors.size(), many);
  EXPECT_EQ(film.directors.last(), QStringLiteral("director%1").arg(many - 1));
  EXPECT_EQ(series.actors.size(), 20);
  // The first actor comes from the episode's cast; "regular0" would mean that the show's cast had
  // been left in place.
  EXPECT_EQ(series.actors.first(), "actor0");
  EXPECT_EQ(series.screenWriters.size(), many);
  EXPECT_EQ(series.screenWriters.first(), "writer0");
}
