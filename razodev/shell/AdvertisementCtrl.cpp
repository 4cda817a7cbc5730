#include "AdvertisementCtrl.h"

#include "Bundle.h"
#include "IM_Logger.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// One request that callers asking about the same address share.
struct Flight {
  bool finished = false;
  bool haveResponse = false;
  bool answer = false;
  QWaitCondition done;  // waited on with g_lock held
};

// Guards everything below: the answers, the requests under way, the host.
QMutex g_lock;
QHash<QString, bool>* g_cache = nullptr;  // created on first use, never emptied
QHash<QString, std::shared_ptr<Flight>> g_inFlight;
QString g_switchHost;
std::atomic<int> g_timeoutMs{AdvertisementCtrl::kDefaultRequestTimeoutMs};

// At most this many redirections are followed from one address.
constexpr int kMaxRedirections = 16;

struct Hop {
  bool answered = false;  // a final header (status 200 and above) came in
  int status = 0;
  QUrl location;          // Location of a redirection, resolved
};

// One GET, ended as soon as the answer's header is in: only the status and
// a redirection's target are wanted. Aborting the transfer also closes its
// connection, so the next hop never lands on a connection that the server
// is about to close.
Hop loadHeader(QNetworkAccessManager& nam, const QUrl& url, const QDeadlineTimer& deadline) {
  Hop hop;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = nam.get(request);
  QEventLoop loop;
  auto capture = [&] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Interim answers (1xx) are not the answer.
    if (status < 200) return false;
    hop.answered = true;
    hop.status = status;
    const QByteArray location = reply->rawHeader("Location");
    if (!location.isEmpty()) hop.location = url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    return true;
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    if (!hop.answered && capture()) reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
  timer.start(std::max<qint64>(deadline.remainingTime(), 0));
  if (!reply->isFinished()) loop.exec();
  timer.stop();
  // A header that came in with the end of the transfer.
  if (!hop.answered && reply->error() == QNetworkReply::NoError) capture();
  delete reply;
  return hop;
}

// Runs on the worker thread: the address of the final answer, following
// redirections; empty when there is none.
QUrl loadFinalUrl(const QUrl& url, int timeoutMs) {
  QNetworkAccessManager nam;
  const QDeadlineTimer deadline(timeoutMs);
  QUrl current = url;
  for (int redirections = 0;; ++redirections) {
    const Hop hop = loadHeader(nam, current, deadline);
    if (!hop.answered) return {};
    const bool redirect = hop.status >= 300 && hop.status < 400 && hop.location.isValid();
    if (!redirect) return current;
    // Every redirection to a web address is followed, also from https to
    // http: only the final address is read, nothing is sent along.
    const QString scheme = hop.location.scheme().toLower();
    if (redirections >= kMaxRedirections || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
      return {};
    current = hop.location;
    if (deadline.hasExpired()) return {};
  }
}

AdvertisementError switchError() {
  return AdvertisementError{QStringLiteral("NSCocoaErrorDomain"), -1,
                            platform::LocalizedString(QStringLiteral("Invalid url or network error"))};
}

}  // namespace

QUrl AdvertisementCtrl::syncRequestResponseURL(const QString& address) {
  // Characters that may not stand in an address are escaped as UTF-8;
  // escapes already there are kept.
  const QUrl url(address, QUrl::TolerantMode);
  QUrl response;
  if (url.isValid() && !url.isRelative() && !url.host().isEmpty()) {
    const int timeoutMs = requestTimeoutMs();
    // The caller may be the main thread: the request gets a thread and an
    // event loop of its own, and the caller only waits for it to end.
    std::unique_ptr<QThread> worker(QThread::create([&] { response = loadFinalUrl(url, timeoutMs); }));
    worker->start();
    worker->wait();
  }
  IM_Logger::share().info(QStringLiteral("response:%1").arg(response.toString()));
  return response;
}

bool AdvertisementCtrl::zazSwitchWithURL(const QString& address, AdvertisementError* error) {
  if (address.isEmpty()) return false;
  QMutexLocker lock(&g_lock);
  if (!g_cache) g_cache = new QHash<QString, bool>;
  const auto cached = g_cache->constFind(address);
  if (cached != g_cache->constEnd()) return cached.value();
  if (const std::shared_ptr<Flight> shared = g_inFlight.value(address)) {
    // Another caller is asking already: its answer is this caller's too.
    while (!shared->finished) shared->done.wait(&g_lock);
    if (shared->haveResponse) return shared->answer;
    if (error) *error = switchError();
    return false;
  }
  auto flight = std::make_shared<Flight>();
  g_inFlight.insert(address, flight);
  lock.unlock();

  const QUrl response = syncRequestResponseURL(address);
  const QString designated = switchHost();
  const bool haveResponse = !response.isEmpty();
  const bool answer =
      haveResponse && !designated.isEmpty() && response.host().compare(designated, Qt::CaseInsensitive) == 0;

  lock.relock();
  if (haveResponse) g_cache->insert(address, answer);
  flight->haveResponse = haveResponse;
  flight->answer = answer;
  flight->finished = true;
  g_inFlight.remove(address);
  flight->done.wakeAll();
  lock.unlock();
  if (!haveResponse && error) *error = switchError();
  return answer;
}

bool AdvertisementCtrl::zazSwitchWithURL(const QString& address) {
  AdvertisementError error;
  const bool answer = zazSwitchWithURL(address, &error);
  return error.code != 0 ? true : answer;
}

QString AdvertisementCtrl::switchHost() {
  {
    QMutexLocker lock(&g_lock);
    if (!g_switchHost.isEmpty()) return g_switchHost;
  }
  return platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("ZazSwitchHost")).toString();
}

void AdvertisementCtrl::setSwitchHost(const QString& host) {
  QMutexLocker lock(&g_lock);
  g_switchHost = host;
}

int AdvertisementCtrl::requestTimeoutMs() { return g_timeoutMs.load(); }

void AdvertisementCtrl::setRequestTimeoutMs(int ms) { g_timeoutMs.store(ms > 0 ? ms : kDefaultRequestTimeoutMs); }
