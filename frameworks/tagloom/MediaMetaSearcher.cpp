/*
 * Looks up movies, TV shows and music releases at web services and turns their JSON answers into
 * metadata records. A search returns candidate records that carry a serviceId; a details request
 * takes such a record, asks for that identity and overwrites the fields the answer fills.
 * makeUrl() builds the address and fetch() blocks the caller while a short-lived thread does the
 * exchange; music requests wait for their turn first. Addresses, keys and intervals come from
 * serviceValue(), where a process-wide override wins over the bundle. A failed request leaves its
 * sentence in lastError.
 */
#include "MediaMetaSearcher.h"

#include "Bundle.h"
#include "IM_Logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace {

// The names under which serviceValue() finds each setting. The same name works for an override and
// for the bundle's information list.
const QString kMovieServiceKey = QStringLiteral("MetadataMovieServiceURL");
const QString kMovieImageKey = QStringLiteral("MetadataMovieImageURL");
const QString kMovieApiKey = QStringLiteral("MetadataMovieAPIKey");
const QString kMusicServiceKey = QStringLiteral("MetadataMusicServiceURL");
const QString kCoverArtKey = QStringLiteral("MetadataCoverArtURL");
const QString kLanguageKey = QStringLiteral("MetadataLanguage");
const QString kTimeoutKey = QStringLiteral("MetadataRequestTimeout");
const QString kMusicIntervalKey = QStringLiteral("MetadataMusicRequestInterval");

// Music searches ask for this many candidates (the movie service pages by 20).
constexpr int kMusicSearchLimit = 25;
// A token field of a hundred names helps nobody: keep the top-billed cast.
constexpr int kMaxActors = 20;

// A sentence for the user, in the user's language.
QString localized(const char* english) {
  return platform::LocalizedString(QString::fromUtf8(english));
}

// Guards the map returned by overrides(), which all searchers in the process share; hold it for
// every access to that map.
QMutex& overridesLock() {
  static QMutex lock;
  return lock;
}

QHash<QString, QString>& overrides() {
  static QHash<QString, QString> map;
  return map;
}

QString serviceValue(const QString& key) {
  {
    // The inner block releases the lock before the bundle is read, so only the map lookup is
    // serialised. The value is returned as a copy, which stays valid when another thread changes
    // the map.
    QMutexLocker l(&overridesLock());
    auto it = overrides().constFind(key);
    if (it != overrides().constEnd()) return it.value();
  }
  // Only the bundle's value is trimmed here; an override is returned exactly as it was set. A
  // missing entry becomes "".
  return platform::Bundle::main().objectForInfoDictionaryKey(key).toString().trimmed();
}

// Trailing slashes are dropped because makeUrl() and posterAddress() put their own "/" after the
// base: "host/3//" becomes "host/3".
QString baseAddress(const QString& key) {
  QString base = serviceValue(key);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

// The music service allows about one request a second from a program and
// refuses the rest: its requests leave this process at least this far apart.
constexpr int kMusicRequestIntervalMs = 1000;

// Spaces out the music requests of the whole process, whichever searcher or thread sends them. A
// setting of 0 turns the waiting off; text that is no number, or a negative one, gives the default
// of 1000 ms.
void waitForMusicServiceTurn() {
  bool ok = false;
  int interval = serviceValue(kMusicIntervalKey).toInt(&ok);
  if (!ok || interval < 0) interval = kMusicRequestIntervalMs;
  static QMutex lock;
  static QElapsedTimer last;
  // The lock is held during the sleep on purpose: other callers queue behind it and then measure
  // from the start time this caller sets. If it were released first, two threads could work out
  // the same wait and leave together.
  QMutexLocker l(&lock);
  if (last.isValid()) {
    // With an interval of 1000 ms and the last request 300 ms ago, this sleeps 700 ms. The first
    // request finds the timer not valid and leaves at once.
    const qint64 wait = interval - last.elapsed();
    if (wait > 0) QThread::msleep(static_cast<unsigned long>(wait));
  }
  // Restarted after the sleep, so the next caller counts from the moment this request leaves and
  // not from the moment it asked.
  last.start();
}

// A missing, non-numeric, zero or negative setting falls back to the built-in limit, so a request
// cannot run without one.
int requestTimeoutMs() {
  bool ok = false;
  const int ms = serviceValue(kTimeoutKey).toInt(&ok);
  return ok && ms > 0 ? ms : MediaMetaSearcher::kRequestTimeoutMs;
}

QByteArray userAgent() {
  const platform::Bundle& bundle = platform::Bundle::main();
  QString name = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
  QString version =
      bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
  QString contact = bundle.objectForInfoDictionaryKey(QStringLiteral("HomePageURL")).toString();
  if (name.isEmpty()) name = QStringLiteral("Razodev");
  if (version.isEmpty()) version = QStringLiteral("1.0");
  if (contact.isEmpty()) contact = QStringLiteral("metadata editor");
  // A product name in a User-Agent header may not contain spaces, so "My App" is sent as
  // "MyApp/1.0 ( contact )".
  name.remove(QLatin1Char(' '));
  // The three values are filled in by one arg() call, so a "%1" inside a name or contact stays
  // text and is not replaced in turn.
  return QStringLiteral("%1/%2 ( %3 )").arg(name, version, contact).toUtf8();
}

// One query item, both halves percent-encoded as RFC 3986 wants (everything
// but the unreserved characters), so "&", "#", "+", "=" and non-ASCII text
// in a keyword stay data.
QByteArray queryItem(const QString& name, const QString& value) {
  return QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
}

using QueryItems = QList<std::pair<QString, QString>>;

// base + path segments (each encoded) + query, parsed strictly. rawQuery is
// a constant part written as the services document it ("a+b", "a,b").
QUrl makeUrl(const QString& base, const QStringList& segments, const QueryItems& items,
             const QByteArray& rawQuery = QByteArray()) {
  QByteArray text = base.toUtf8();
  // The "/" inside a segment is encoded too, so one segment stays one path level. An empty segment
  // adds just the slash: "release" followed by "" ends in "/release/".
  for (const QString& segment : segments) text += '/' + QUrl::toPercentEncoding(segment);
  QByteArrayList query;
  for (const auto& [name, value] : items) query << queryItem(name, value);
  // rawQuery skips the encoding because queryItem() would turn its "+" into "%2B" and its "," into
  // "%2C".
  if (!rawQuery.isEmpty()) query << rawQuery;
  if (!query.isEmpty()) text += '?' + query.join('&');
  // Strict parsing makes a malformed base address give an invalid QUrl instead of a repaired one;
  // fetch() then refuses it before any network work.
  return QUrl::fromEncoded(text, QUrl::StrictMode);
}

// A text without the movie service's key, for log lines and messages.
QString withoutKey(QString text) {
  // Matches up to the next "&" or white space, so the other parameters stay readable in the log.
  static const QRegularExpression key(QStringLiteral("(api_key=)[^&\\s]*"));
  return text.replace(key, QStringLiteral("\\1…"));
}

// The outcome of one exchange. A default Answer counts as failed. status is kept on failure as
// well (0 when no HTTP response came), which lets the TV details request tell an unknown episode
// (404) from other failures.
struct Answer {
  bool ok = false;
  int status = 0;
  QString error;  // a sentence for the user when !ok
  QJsonObject object;
};

// The HTTP exchange itself, on the calling thread's event loop: used only
// on the short-lived thread fetch() starts.
Answer fetchOnThisThread(const QUrl& url, const QByteArray& agent, int timeoutMs) {
  Answer answer;
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, agent);
  request.setRawHeader("Accept", "application/json");
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  // This ends a transfer that stalls. The deadline timer below limits the whole exchange, which a
  // slow but steady answer could otherwise stretch far beyond timeoutMs.
  request.setTransferTimeout(timeoutMs);

  // The order of these locals matters. They are destroyed in reverse: the loop goes first and
  // drops the connections whose lambdas use the locals, then the reply, and last the manager,
  // which would otherwise delete its child reply before the unique_ptr does.
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  bool timedOut = false;
  bool tooLarge = false;
  QByteArray body;

  auto refuseIfTooLarge = [&](qint64 size) {
    if (size <= MediaMetaSearcher::kMaxAnswerBytes || tooLarge) return;
    // Set before abort(), which emits finished() at once. An abort for size also ends as
    // OperationCanceledError, and this flag is what keeps it from being reported as a time-out.
    tooLarge = true;
    reply->abort();
  };
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  // A declared length above the limit ends the exchange early. An answer without that header is
  // still caught by the count in the readyRead handler.
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) refuseIfTooLarge(length.toLongLong());
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    if (tooLarge) return;
    // With a limit of L bytes, at most L + 1 are ever kept: the one byte too many is enough to
    // show that the limit was passed.
    body += reply->read(MediaMetaSearcher::kMaxAnswerBytes + 1 - body.size());
    refuseIfTooLarge(body.size() + reply->bytesAvailable());
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  deadline.start(timeoutMs);
  // When the reply has already finished, its finished() signal is gone and a loop started now
  // would have nothing left to end it.
  if (!reply->isFinished()) loop.exec();
  deadline.stop();

  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (timedOut || (reply->error() == QNetworkReply::OperationCanceledError && !tooLarge)) {
    // A transfer time-out also ends as a cancelled operation.
    answer.error = localized("The metadata service did not answer in time.");
    return answer;
  }
  if (tooLarge) {
    answer.error = localized("The metadata service's answer was too large to be read.");
    return answer;
  }
  // Takes what arrived after the last readyRead. The size is checked again because this remainder
  // may be what passes the limit.
  body += reply->read(MediaMetaSearcher::kMaxAnswerBytes + 1 - body.size());
  if (body.size() > MediaMetaSearcher::kMaxAnswerBytes) {
    answer.error = localized("The metadata service's answer was too large to be read.");
    return answer;
  }
  // Qt also reports HTTP error statuses through reply->error(), so the status is looked at first;
  // otherwise these cases would end in the general "could not be reached" sentence.
  if (answer.status == 401) {
    answer.error = localized("The metadata service refused the service key.");
    return answer;
  }
  if (answer.status >= 400) {
    answer.error =
        localized("The metadata service answered with an error (HTTP %1).").arg(answer.status);
    return answer;
  }
  if (reply->error() != QNetworkReply::NoError) {
    // Qt's error text can contain the full address, so the service key is masked before the
    // sentence is shown or logged.
    answer.error = localized("The metadata service could not be reached: %1")
                       .arg(withoutKey(reply->errorString()));
    return answer;
  }
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
  // A valid document whose top level is an array is refused as well, because the readers below all
  // start from an object.
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
    answer.error = localized("The metadata service sent an answer that could not be read.");
    return answer;
  }
  answer.object = document.object();
  answer.ok = true;
  return answer;
}

// One bounded GET answering a JSON object. The exchange runs on a thread of
// its own (its own network manager and event loop) while this thread waits:
// safe from any thread, and the caller's event loop never runs meanwhile.
Answer fetch(const QUrl& url) {
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    Answer a;
    a.error = localized("The metadata service's address is not valid.");
    return a;
  }
  // Qt's network classes need the application object, so a call made too early gets an error
  // sentence instead of a thread that cannot work.
  if (!QCoreApplication::instance()) {
    Answer a;
    a.error = localized("The metadata service cannot be used before the application starts.");
    return a;
  }
  // The settings are read here, on the calling thread, and handed over as plain values.
  const int timeoutMs = requestTimeoutMs();
  const QByteArray agent = userAgent();
  Answer answer;
  // The lambda refers to this function's locals. That holds only because wait() below blocks until
  // the thread has ended; after it, answer can be read without a lock.
  std::unique_ptr<QThread> worker(QThread::create(
      [&answer, &url, &agent, timeoutMs] { answer = fetchOnThisThread(url, agent, timeoutMs); }));
  worker->setObjectName(QStringLiteral("MediaMetaSearcher"));
  worker->start();
  worker->wait();
  // Every failed exchange is logged here once, so callers only pass the sentence on through
  // lastError.
  if (!answer.ok)
    IM_Logger::share().error(QStringLiteral("Metadata request %1 failed: %2")
                                 .arg(withoutKey(url.toString(QUrl::FullyEncoded)), answer.error));
  return answer;
}

// Both music requests go through here so that neither misses the spacing. Unlike movieRequest(),
// this does not set lastError; the callers do.
Answer fetchFromMusicService(const QUrl& url) {
  waitForMusicServiceTurn();
  return fetch(url);
}

// ---- Reading the answers (tolerant: a missing or mistyped field is "") ----

QString text(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (v.isString()) return v.toString().trimmed();
  return QString();
}

// An identity: the movie service uses numbers, the music service strings.
QString identity(const QJsonObject& o) {
  const QJsonValue v = o.value(QStringLiteral("id"));
  if (v.isString()) return v.toString().trimmed();
  if (v.isDouble()) {
    const double n = v.toDouble();
    if (n >= 0 && n < 9e15 && n == static_cast<double>(static_cast<qint64>(n)))
      return QString::number(static_cast<qint64>(n));
  }
  return QString();
}

// A value that is missing or no array gives an empty list, and entries that are not objects are
// skipped, so callers can loop over the result without checks.
QList<QJsonObject> objects(const QJsonValue& v) {
  QList<QJsonObject> out;
  const QJsonArray array = v.toArray();
  for (const QJsonValue& item : array)
    if (item.isObject()) out << item.toObject();
  return out;
}

// Appends the names not in `out` yet, each once: a set keeps the check
// linear, as an answer may list many thousands.
void appendNew(QStringList& out, const QStringList& names) {
  // Starts with the names already in the list: ["A", "B"] plus ["B", "", "C", "C"] becomes ["A",
  // "B", "C"], with the order kept.
  QSet<QString> seen(out.cbegin(), out.cend());
  for (const QString& name : names)
    if (!name.isEmpty() && !seen.contains(name)) {
      seen.insert(name);
      out << name;
    }
}

QStringList namesOf(const QJsonValue& list, const QString& key = QStringLiteral("name")) {
  QStringList names;
  for (const QJsonObject& o : objects(list)) names << text(o, key);
  QStringList out;
  appendNew(out, names);
  return out;
}

// Jobs are compared exactly, case included. A person listed once as "Screenplay" and once as
// "Writer" appears a single time when both jobs are asked for.
QStringList crewWithJobs(const QJsonValue& crew, const QStringList& jobs) {
  QStringList names;
  for (const QJsonObject& o : objects(crew))
    if (jobs.contains(text(o, QStringLiteral("job")))) names << text(o, QStringLiteral("name"));
  QStringList out;
  appendNew(out, names);
  return out;
}

// Fills a field only when the answer has something for it, so a details request does not blank out
// what the search or the user had already put in the record.
void assignIfAny(QString& field, const QString& value) {
  if (!value.isEmpty()) field = value;
}
void assignIfAny(QStringList& field, const QStringList& value) {
  if (!value.isEmpty()) field = value;
}

QString posterAddress(const QJsonObject& o) {
  const QString path = text(o, QStringLiteral("poster_path"));
  const QString base = baseAddress(kMovieImageKey);
  if (path.isEmpty() || base.isEmpty()) return QString();
  // The service's path normally brings its own leading slash; one is added when it does not, as
  // the base never ends in one.
  return base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

// Only builds the address and asks nobody whether a picture exists there. "" when no archive
// address is configured.
QString coverAddress(const QString& mbid) {
  const QString base = baseAddress(kCoverArtKey);
  if (base.isEmpty() || mbid.isEmpty()) return QString();
  return makeUrl(base, {QStringLiteral("release"), mbid, QStringLiteral("front-500")}, {})
      .toString(QUrl::FullyEncoded);
}

// The movie service's certifications as the records hold them.
QString normalisedRating(const QString& certification) {
  const QString c = certification.trimmed();
  if (c.compare(QLatin1String("NR"), Qt::CaseInsensitive) == 0 ||
      c.compare(QLatin1String("Not Rated"), Qt::CaseInsensitive) == 0 ||
      c.compare(QLatin1String("Unrated"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("Unrated");
  return c;
}

// The US certification of a movie: the theatrical release's when it has
// one, else the first given.
QString movieRating(const QJsonObject& movie) {
  for (const QJsonObject& country : objects(movie.value(QStringLiteral("release_dates"))
                                                .toObject()
                                                .value(QStringLiteral("results")))) {
    if (text(country, QStringLiteral("iso_3166_1")) != QLatin1String("US")) continue;
    QString first;
    for (const QJsonObject& release : objects(country.value(QStringLiteral("release_dates")))) {
      const QString c = text(release, QStringLiteral("certification"));
      if (c.isEmpty()) continue;
      // In the movie service's answers release type 3 is the theatrical one. With "" for type 1,
      // "R" for type 4 and "PG-13" for type 3, the result is "PG-13"; without the last entry it
      // would be "R".
      if (release.value(QStringLiteral("type")).toInt() == 3) return normalisedRating(c);
      if (first.isEmpty()) first = c;
    }
    // The search ends with the first US entry, even when none of its releases has a certification.
    return normalisedRating(first);
  }
  return QString();
}

QString showRating(const QJsonObject& show) {
  for (const QJsonObject& country : objects(show.value(QStringLiteral("content_ratings"))
                                                .toObject()
                                                .value(QStringLiteral("results"))))
    if (text(country, QStringLiteral("iso_3166_1")) == QLatin1String("US"))
      return normalisedRating(text(country, QStringLiteral("rating")));
  return QString();
}

QString artistCredit(const QJsonObject& release) {
  QString out;
  for (const QJsonObject& credit : objects(release.value(QStringLiteral("artist-credit")))) {
    QString name = text(credit, QStringLiteral("name"));
    if (name.isEmpty())
      name = text(credit.value(QStringLiteral("artist")).toObject(), QStringLiteral("name"));
    // The join phrase carries its own spaces (" feat. ", " & ").
    const QJsonValue join = credit.value(QStringLiteral("joinphrase"));
    out += name + (join.isString() ? join.toString() : QString());
  }
  return out.trimmed();
}

// Takes the first four digits: "2004-05-01" and "2004" both give 2004. A date that does not begin
// with four digits gives 0, which the records read as unknown.
int yearOf(const QString& date) {
  static const QRegularExpression year(QStringLiteral("^(\\d{4})"));
  const QRegularExpressionMatch m = year.match(date);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The music service's search syntax gives meaning to these characters:
// escape them so that a keyword is searched as the text it is.
QString escapedSearchText(const QString& keyword) {
  static const QString special = QStringLiteral("+-&|!(){}[]^\"~*?:\\/");
  QString out;
  // Twice the length covers the extreme case in which each character gets a backslash. For
  // example, "AC/DC" becomes "AC\/DC".
  out.reserve(keyword.size() * 2);
  for (const QChar c : keyword) {
    if (special.contains(c)) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

// Identities go into addresses: only the forms the services give are taken.
bool isMovieServiceId(const QString& id) {
  static const QRegularExpression form(QStringLiteral("^\\d{1,12}$"));
  return form.match(id).hasMatch();
}

bool isMusicServiceId(const QString& id) {
  static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f-]{1,64}$"));
  return form.match(id).hasMatch();
}

// At most four digits, so the later toInt() cannot overflow. "" is refused, which is how a request
// without season or episode skips the episode lookup.
bool isCount(const QString& value) {
  static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
  return digits.match(value).hasMatch();
}

}  // namespace

struct MediaMetaSearcher::Impl {
  // Guards language and lastError. It is not recursive, so setError() must not be called while it
  // is held.
  mutable QMutex lock;
  QString language;  // "" = the information list's
  QString lastError;

  QString currentLanguage() const {
    QMutexLocker l(&lock);
    if (!language.isEmpty()) return language;
    // serviceValue() takes overridesLock() while lock is held here. Code that holds
    // overridesLock() must therefore not take lock, or two threads could block each other.
    const QString fromList = serviceValue(kLanguageKey);
    return fromList.isEmpty() ? QStringLiteral("en") : fromList;
  }

  void setError(const QString& error) {
    QMutexLocker l(&lock);
    lastError = error;
  }

  // The movie service's base address and key, or "" with lastError set.
  bool movieService(QString& base, QString& key) {
    base = baseAddress(kMovieServiceKey);
    key = serviceValue(kMovieApiKey);
    if (base.isEmpty() || key.isEmpty()) {
      setError(
          localized("Online search for movies and TV shows is not configured: add a service key."));
      return false;
    }
    return true;
  }

  bool musicService(QString& base) {
    base = baseAddress(kMusicServiceKey);
    if (base.isEmpty()) {
      setError(
          localized("Online search for music is not configured: add the music service's address."));
      return false;
    }
    return true;
  }

  Answer movieRequest(const QStringList& segments, QueryItems items,
                      const QByteArray& rawQuery = QByteArray()) {
    QString base, key;
    // movieService() has already set lastError, so this returns without touching it.
    if (!movieService(base, key)) return {};
    items.prepend({QStringLiteral("language"), currentLanguage()});
    // Prepended last and so placed first: the query reads api_key, language, then the caller's
    // items.
    items.prepend({QStringLiteral("api_key"), key});
    Answer answer = fetch(makeUrl(base, segments, items, rawQuery));
    // A success clears the message of an earlier failure. Callers that then find the content
    // unusable set their own message afterwards.
    setError(answer.ok ? QString() : answer.error);
    return answer;
  }

  // Movies and shows share this search and differ only in the address, the field names and
  // mediaType. An empty list with an empty lastError means that nothing was found; an empty list
  // with a message means that the search failed.
  QList<MediaMetaDataPtr> searchVideo(const QString& keyword, bool tv) {
    const QString k = keyword.trimmed();
    // A blank keyword is no error: it gives an empty list and a cleared message without a request,
    // even when no service key is set.
    if (k.isEmpty()) {
      setError(QString());
      return {};
    }
    const Answer answer = movieRequest(
        {QStringLiteral("search"), tv ? QStringLiteral("tv") : QStringLiteral("movie")},
        {{QStringLiteral("query"), k}, {QStringLiteral("include_adult"), QStringLiteral("false")}});
    if (!answer.ok) return {};
    const QJsonValue results = answer.object.value(QStringLiteral("results"));
    // An empty array is a valid answer with no hits. A missing or different value means that the
    // answer is not a search result at all.
    if (!results.isArray()) {
      setError(localized("The metadata service sent an answer that could not be read."));
      return {};
    }
    QList<MediaMetaDataPtr> out;
    for (const QJsonObject& o : objects(results)) {
      auto record = std::make_shared<VideoMediaMetaData>();
      record->serviceId = identity(o);
      // A hit without an identity could not be used for a details request later, so it is left
      // out, as are hits without a name.
      if (record->serviceId.isEmpty()) continue;
      if (tv) {
        record->mediaType = 10;
        // title stays "" for a show, since it is meant for the episode's name, which the details
        // request may fill in.
        record->tvname = text(o, QStringLiteral("name"));
        record->releaseDate = text(o, QStringLiteral("first_air_date"));
        if (record->tvname.isEmpty()) continue;
      } else {
        record->mediaType = 9;
        record->title = text(o, QStringLiteral("title"));
        record->releaseDate = text(o, QStringLiteral("release_date"));
        if (record->title.isEmpty()) continue;
      }
      record->banner = posterAddress(o);
      out << record;
    }
    return out;
  }
};

MediaMetaSearcher::MediaMetaSearcher() : d(std::make_unique<Impl>()) {}
MediaMetaSearcher::~MediaMetaSearcher() = default;

void MediaMetaSearcher::setLanguage(const QString& code) {
  QMutexLocker l(&d->lock);
  d->language = code.trimmed();
}

QString MediaMetaSearcher::language() const { return d->currentLanguage(); }

QString MediaMetaSearcher::lastError() const {
  QMutexLocker l(&d->lock);
  return d->lastError;
}

void MediaMetaSearcher::setServiceValue(const QString& key, const QString& value) {
  // Applies to all searchers in the process from their next request on; one that is already
  // running keeps the values it read at its start.
  QMutexLocker l(&overridesLock());
  // An empty value removes the override and brings the bundle's value back, so a setting cannot be
  // overridden with "".
  if (value.isEmpty())
    overrides().remove(key);
  else
    overrides().insert(key, value);
}

QList<MediaMetaDataPtr> MediaMetaSearcher::searchMoviesWithKeyword(const QString& keyword) {
  return d->searchVideo(keyword, false);
}

QList<MediaMetaDataPtr> MediaMetaSearcher::searchTVSeriesWithKeyword(const QString& keyword) {
  return d->searchVideo(keyword, true);
}

QList<MediaMetaDataPtr> MediaMetaSearcher::searchMusicWithKeyword(const QString& keyword) {
  const QString k = keyword.trimmed();
  QString base;
  // The service is checked before the keyword here, so a missing address is reported even for a
  // blank search.
  if (!d->musicService(base)) return {};
  if (k.isEmpty()) {
    d->setError(QString());
    return {};
  }
  const Answer answer = fetchFromMusicService(
      makeUrl(base, {QStringLiteral("release"), QString()},
              {{QStringLiteral("query"), escapedSearchText(k)},
               {QStringLiteral("fmt"), QStringLiteral("json")},
               {QStringLiteral("limit"), QString::number(kMusicSearchLimit)}}));
  if (!answer.ok) {
    d->setError(answer.error);
    return {};
  }
  const QJsonValue releases = answer.object.value(QStringLiteral("releases"));
  if (!releases.isArray()) {
    d->setError(localized("The metadata service sent an answer that could not be read."));
    return {};
  }
  d->setError(QString());
  QList<MediaMetaDataPtr> out;
  for (const QJsonObject& o : objects(releases)) {
    auto record = std::make_shared<AudioMediaMetaData>();
    record->mediaType = 1;
    record->serviceId = identity(o);
    record->title = text(o, QStringLiteral("title"));
    if (record->serviceId.isEmpty() || record->title.isEmpty()) continue;
    // A hit is a whole release, so its title serves both as the title and as the album.
    record->album = record->title;
    record->artist = artistCredit(o);
    record->releaseDate = text(o, QStringLiteral("date"));
    record->year = yearOf(record->releaseDate);
    // Set for each hit without knowing whether a cover exists; the details request clears it when
    // the archive says there is none.
    record->artworkUrl = coverAddress(record->serviceId);
    out << record;
  }
  return out;
}

// Nothing in the record changes until the answer has passed its checks, so after false it still
// holds what the search gave.
bool MediaMetaSearcher::requestMovieDetailsMetaDataWithAndFill(VideoMediaMetaData& record) {
  if (!isMovieServiceId(record.serviceId)) {
    d->setError(localized("This search result has no identity to look up."));
    return false;
  }
  // append_to_response brings the credits and the release dates along in the same answer, so one
  // request is enough.
  const Answer answer = d->movieRequest({QStringLiteral("movie"), record.serviceId}, {},
                                        "append_to_response=credits,release_dates");
  if (!answer.ok) return false;
  const QJsonObject& movie = answer.object;
  // Any JSON object gets this far, so an identity and a title are required before it is taken for
  // a movie.
  if (identity(movie).isEmpty() || text(movie, QStringLiteral("title")).isEmpty()) {
    d->setError(localized("The metadata service sent an answer that could not be read."));
    return false;
  }
  const QJsonObject credits = movie.value(QStringLiteral("credits")).toObject();
  if (record.mediaType != 9) record.mediaType = 9;
  assignIfAny(record.title, text(movie, QStringLiteral("title")));
  assignIfAny(record.genre, namesOf(movie.value(QStringLiteral("genres"))).join(QLatin1Char('|')));
  assignIfAny(record.releaseDate, text(movie, QStringLiteral("release_date")));
  assignIfAny(record.tagLine, text(movie, QStringLiteral("tagline")));
  assignIfAny(record.overview, text(movie, QStringLiteral("overview")));
  // The cast comes in billing order, so cutting the list from the front keeps the leading names.
  assignIfAny(record.actors, namesOf(credits.value(QStringLiteral("cast"))).mid(0, kMaxActors));
  assignIfAny(record.directors,
              crewWithJobs(credits.value(QStringLiteral("crew")), {QStringLiteral("Director")}));
  assignIfAny(record.screenWriters,
              crewWithJobs(credits.value(QStringLiteral("crew")),
                           {QStringLiteral("Screenplay"), QStringLiteral("Writer")}));
  assignIfAny(record.contentRating, movieRating(movie));
  assignIfAny(record.banner, posterAddress(movie));
  return true;
}

// Makes one request for the show and, when season and episode are both numbers, a second one for
// the episode. Both are finished before the record is touched, so a failure of either leaves it
// unchanged.
bool MediaMetaSearcher::requestTVShowDetailsMetaDataWithAndFill(VideoMediaMetaData& record,
                                                                const QString& season,
                                                                const QString& episode) {
  if (!isMovieServiceId(record.serviceId)) {
    d->setError(localized("This search result has no identity to look up."));
    return false;
  }
  const Answer show = d->movieRequest({QStringLiteral("tv"), record.serviceId}, {},
                                      "append_to_response=content_ratings,credits");
  if (!show.ok) return false;
  if (identity(show.object).isEmpty() || text(show.object, QStringLiteral("name")).isEmpty()) {
    d->setError(localized("The metadata service sent an answer that could not be read."));
    return false;
  }

  // The episode, when the season and episode are numbers. An episode the
  // service does not know leaves the show's details alone; any other failure
  // fails the request and the record keeps what it had.
  QJsonObject episodeObject;
  const QString s = season.trimmed(), e = episode.trimmed();
  if (isCount(s) && isCount(e)) {
    // Going through int drops leading zeros: season "01" is asked for, and stored later, as "1".
    const QString seasonNumber = QString::number(s.toInt());
    const QString episodeNumber = QString::number(e.toInt());
    const Answer ep =
        d->movieRequest({QStringLiteral("tv"), record.serviceId, QStringLiteral("season"),
                         seasonNumber, QStringLiteral("episode"), episodeNumber},
                        {}, "append_to_response=credits");
    if (ep.ok) {
      episodeObject = ep.object;
    } else if (ep.status == 404) {
      IM_Logger::share().info(QStringLiteral("Season %1 episode %2 of show %3 is not known")
                                  .arg(seasonNumber, episodeNumber, record.serviceId));
      // movieRequest() has stored the 404 as lastError. It is cleared because the request as a
      // whole still succeeds with the show's details.
      d->setError(QString());
    } else {
      return false;
    }
  }

  const QJsonObject& o = show.object;
  record.mediaType = 10;
  assignIfAny(record.tvname, text(o, QStringLiteral("name")));
  assignIfAny(record.genre, namesOf(o.value(QStringLiteral("genres"))).join(QLatin1Char('|')));
  assignIfAny(record.releaseDate, text(o, QStringLiteral("first_air_date")));
  assignIfAny(record.tagLine, text(o, QStringLiteral("tagline")));
  assignIfAny(record.overview, text(o, QStringLiteral("overview")));
  assignIfAny(record.contentRating, showRating(o));
  assignIfAny(record.banner, posterAddress(o));
  const QJsonObject showCredits = o.value(QStringLiteral("credits")).toObject();
  assignIfAny(record.actors, namesOf(showCredits.value(QStringLiteral("cast"))).mid(0, kMaxActors));
  // Empty when no episode was asked for or the service does not know it. season, episode and title
  // then keep what the record had.
  if (!episodeObject.isEmpty()) {
    const QJsonObject credits = episodeObject.value(QStringLiteral("credits")).toObject();
    QJsonValue crew = credits.value(QStringLiteral("crew"));
    // The crew is taken from the episode's credits when there is an array, otherwise from the list
    // on the episode itself; the guest stars below follow the same rule.
    if (!crew.isArray()) crew = episodeObject.value(QStringLiteral("crew"));
    QJsonValue guests = credits.value(QStringLiteral("guest_stars"));
    if (!guests.isArray()) guests = episodeObject.value(QStringLiteral("guest_stars"));
    QStringList actors = namesOf(credits.value(QStringLiteral("cast")));
    // Guests go after the regular cast, so the limit of 20 cuts guests first: 15 regulars and 9
    // new guests leave the first 5 guests.
    appendNew(actors, namesOf(guests));
    record.season = QString::number(s.toInt());
    record.episode = QString::number(e.toInt());
    assignIfAny(record.title, text(episodeObject, QStringLiteral("name")));
    // These assignments come after the show's so that the episode's date, description and cast
    // replace them. Where the episode has none, the show's values stay.
    assignIfAny(record.releaseDate, text(episodeObject, QStringLiteral("air_date")));
    assignIfAny(record.overview, text(episodeObject, QStringLiteral("overview")));
    assignIfAny(record.actors, actors.mid(0, kMaxActors));
    assignIfAny(record.directors, crewWithJobs(crew, {QStringLiteral("Director")}));
    assignIfAny(record.screenWriters,
                crewWithJobs(crew, {QStringLiteral("Writer"), QStringLiteral("Screenplay"),
                                    QStringLiteral("Teleplay")}));
  }
  return true;
}

// Fills the record from one release. As with the movie details, the record stays as it was when
// this returns false.
bool MediaMetaSearcher::requestMusicDetailsMetaDataWithAndFill(AudioMediaMetaData& record) {
  QString base;
  if (!d->musicService(base)) return false;
  if (!isMusicServiceId(record.serviceId)) {
    d->setError(localized("This search result has no identity to look up."));
    return false;
  }
  const Answer answer =
      fetchFromMusicService(makeUrl(base, {QStringLiteral("release"), record.serviceId},
                                    {{QStringLiteral("fmt"), QStringLiteral("json")}},
                                    "inc=artist-credits+recordings+release-groups+genres"));
  if (!answer.ok) {
    d->setError(answer.error);
    return false;
  }
  const QJsonObject& o = answer.object;
  const QString title = text(o, QStringLiteral("title"));
  if (identity(o).isEmpty() || title.isEmpty()) {
    d->setError(localized("The metadata service sent an answer that could not be read."));
    return false;
  }
  d->setError(QString());
  record.mediaType = 1;
  // A title already in the record is kept, as it may name a single track; the album is always
  // replaced by the release's title.
  if (record.title.isEmpty()) record.title = title;
  record.album = title;
  const QString artist = artistCredit(o);
  assignIfAny(record.artist, artist);
  assignIfAny(record.albumArtist, artist);
  assignIfAny(record.releaseDate, text(o, QStringLiteral("date")));
  // Read from the record's date, which is the old one when the answer has none. A date without a
  // year gives 0 and leaves record.year alone.
  if (const int year = yearOf(record.releaseDate)) record.year = year;
  QStringList genres = namesOf(o.value(QStringLiteral("genres")));
  // The release's own genres come first; those of its release group are used only when it has
  // none.
  if (genres.isEmpty())
    genres = namesOf(
        o.value(QStringLiteral("release-group")).toObject().value(QStringLiteral("genres")));
  assignIfAny(record.genre, genres.join(QLatin1Char('|')));
  const QList<QJsonObject> media = objects(o.value(QStringLiteral("media")));
  if (!media.isEmpty()) {
    // Adds up all media: two discs with 12 and 10 tracks give trackCount 22 and discCount 2.
    // Without a media list both fields keep their values.
    int tracks = 0;
    for (const QJsonObject& medium : media) {
      const QJsonValue count = medium.value(QStringLiteral("track-count"));
      // A stated count is held between 0 and 10000, so a wild number cannot distort the sum much;
      // without one, the listed tracks are counted.
      tracks += count.isDouble()
                    ? qBound(0, count.toInt(), 10000)
                    : static_cast<int>(medium.value(QStringLiteral("tracks")).toArray().size());
    }
    record.trackCount = tracks;
    record.discCount = static_cast<int>(media.size());
  }
  // The archive's flag says whether there is a front cover at all.
  const QJsonValue front =
      o.value(QStringLiteral("cover-art-archive")).toObject().value(QStringLiteral("front"));
  // Only an explicit false clears the address, including the one the search had set. When the flag
  // is missing or not a boolean, the cover address is still offered.
  if (front.isBool() && !front.toBool())
    record.artworkUrl.clear();
  else
    assignIfAny(record.artworkUrl, coverAddress(record.serviceId));
  return true;
}
