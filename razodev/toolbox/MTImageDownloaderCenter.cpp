#include "MTImageDownloaderCenter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "IM_Logger.h"
#include "MainThread.h"
#include "Paths.h"

namespace {

std::atomic<int> gSendCount{0};
std::atomic<int> gReceiveCount{0};

// Makes one folder of the cache path private to the user: created with mode
// 0700 when missing; an existing one must be a real folder (no link) owned
// by the user, and is brought to 0700.
bool makePrivateFolder(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0) return false;
  return true;
}

bool isPicture(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer);
  if (!reader.canRead()) return false;
  return !reader.read().isNull();
}

}  // namespace

MTImageDownloaderCenterDelegate::~MTImageDownloaderCenterDelegate() {
  MTImageDownloaderCenter::shareInstance().detach(this);
}

// The network side: one thread with one access manager. Requests wait in
// `queue` in the order they were accepted and start while fewer than the
// limit are in flight. Everything here but the constructor and stop() runs
// on the thread.
struct MTImageDownloaderCenter::Worker {
  MTImageDownloaderCenter* center = nullptr;
  QThread thread;
  QObject* context = nullptr;  // lives on `thread`
  QNetworkAccessManager* manager = nullptr;
  QStringList queue;
  int inFlight = 0;
  std::atomic<bool> stopping{false};

  explicit Worker(MTImageDownloaderCenter* c) : center(c) {
    thread.setObjectName(QStringLiteral("com.zidivuv.imagedownload"));
    context = new QObject;
    context->moveToThread(&thread);
    thread.start();
  }

  void enqueue(const QString& url) {
    QMetaObject::invokeMethod(context, [this, url] {
      queue << url;
      pump();
    });
  }

  void pump() {
    while (!stopping && inFlight < center->maxConcurrentDownloads() && !queue.isEmpty())
      start(queue.takeFirst());
  }

  void start(const QString& url) {
    if (!manager) manager = new QNetworkAccessManager(context);
    const int sent = ++gSendCount;
    IM_Logger::share().info(QStringLiteral("send imageDownloadCount:%1--%2").arg(sent).arg(url));
    MTImageDownloaderCenter* c = center;
    platform::MainThread::post([c, url] { c->deliverStarted(url); });
    center->markStarted(url);

    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    const int timeout = center->timeoutInterval();
    request.setTransferTimeout(timeout);
    QNetworkReply* reply = manager->get(request);
    ++inFlight;

    struct State {
      QByteArray body;
      bool tooLarge = false;
      bool timedOut = false;
    };
    auto state = std::make_shared<State>();
    const qint64 cap = center->maxImageBytes();
    QPointer<QNetworkReply> guarded(reply);
    // The whole answer must come within the time-out, not just each part.
    QTimer::singleShot(timeout, reply, [guarded, state] {
      if (!guarded || guarded->isFinished()) return;
      state->timedOut = true;
      guarded->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, cap] {
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      if (length.isValid() && length.toLongLong() > cap) {
        state->tooLarge = true;
        reply->abort();
      }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, cap] {
      if (state->tooLarge) return;
      state->body += reply->readAll();
      if (state->body.size() > cap) {
        state->tooLarge = true;
        state->body.clear();
        reply->abort();
      }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, state, url] {
      if (!state->tooLarge) state->body += reply->readAll();
      const int received = ++gReceiveCount;
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      bool ok = reply->error() == QNetworkReply::NoError && status == 200 && !state->tooLarge &&
                !state->timedOut && isPicture(state->body);
      if (!ok) {
        IM_Logger::share().info(QStringLiteral("recv Failed imageDownloadCount:%1--%2%3")
                                    .arg(received)
                                    .arg(url)
                                    .arg(state->timedOut   ? QStringLiteral(" (timed out)")
                                         : state->tooLarge ? QStringLiteral(" (too large)")
                                                           : QString()));
        state->body.clear();
      } else {
        const QString name = QStringLiteral("%1.%2").arg(received).arg(safeImageExtension(url));
        const QString path = center->saveThumbnailToFile(state->body, center->cacheFileName(name));
        if (!path.isEmpty()) center->recordImageLocalPath(url, path);
        IM_Logger::share().info(
            QStringLiteral("recv success imageDownloadCount:%1--%2--ImageView:%3")
                .arg(received)
                .arg(url, path));
      }
      reply->deleteLater();
      --inFlight;
      if (!stopping) {
        MTImageDownloaderCenter* c = center;
        QByteArray data = ok ? state->body : QByteArray();
        platform::MainThread::post([c, url, ok, data] { c->deliverFinished(url, ok, data); });
      }
      pump();
    });
  }

  // Ends the thread before the application object goes: running requests
  // are aborted without telling anyone.
  void stop() {
    stopping = true;
    QMetaObject::invokeMethod(
        context,
        [this] {
          queue.clear();
          if (manager) {
            for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
              QObject::disconnect(reply, nullptr, nullptr, nullptr);
              reply->abort();
            }
          }
          delete manager;  // aborts and deletes its replies
          manager = nullptr;
          delete context;
          context = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }
};

MTImageDownloaderCenter& MTImageDownloaderCenter::shareInstance() {
  // Never destroyed: requests may still be answered while the program ends.
  static MTImageDownloaderCenter* instance = new MTImageDownloaderCenter;
  return *instance;
}

MTImageDownloaderCenter::MTImageDownloaderCenter() {
  maxConcurrent_.store(std::max(1, QThread::idealThreadCount()));
}

MTImageDownloaderCenter::~MTImageDownloaderCenter() = default;

namespace {
void stopImageDownloads() { MTImageDownloaderCenter::shareInstance().stopForExit(); }
}  // namespace

void MTImageDownloaderCenter::stopForExit() {
  std::unique_ptr<Worker> worker;
  {
    QMutexLocker l(&requestLock_);
    worker = std::move(worker_);
    _requestArray.clear();
    listeners_.clear();
    attached_.clear();
    active_.clear();
    running_.clear();
  }
  if (worker) worker->stop();
}

bool MTImageDownloaderCenter::isLocalFile(const QString& path) {
  return !path.isEmpty() && QFileInfo::exists(path);
}

void MTImageDownloaderCenter::addToImageDownloadQueue(const QString& text,
                                                      MTImageDownloaderCenterDelegate* delegate) {
  const QString url = text.trimmed();
  if (url.isEmpty()) return;
  const QUrl parsed(url, QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  const bool valid = parsed.isValid() && !parsed.host().isEmpty() &&
                     (scheme == QLatin1String("http") || scheme == QLatin1String("https"));

  QMutexLocker l(&requestLock_);
  quint64 ticket = 0;
  if (delegate) {
    ticket = ++nextTicket_;
    attached_.insert(ticket, delegate);
    listeners_[url] << ticket;
  }
  if (!valid) {
    // Not an address we can fetch: it fails at once.
    l.unlock();
    platform::MainThread::post([this, url, ticket] {
      QList<quint64> one{ticket};
      deliverTo(one, url, false, QByteArray(), /*consume=*/true);
    });
    return;
  }
  if (active_.contains(url)) {
    // Joins the download already waiting or running for this address.
    if (ticket && running_.contains(url)) {
      platform::MainThread::post([this, url, ticket] {
        QMutexLocker lock(&requestLock_);
        MTImageDownloaderCenterDelegate* d = attached_.value(ticket);
        lock.unlock();
        if (d) d->imageDownloaderDidStartDownloadImage(url);
      });
    }
    return;
  }
  if (!worker_) {
    if (!QCoreApplication::instance()) {
      l.unlock();
      platform::MainThread::post([this, url] { deliverFinished(url, false, QByteArray()); });
      return;
    }
    worker_ = std::make_unique<Worker>(this);
    static bool routineAdded = false;
    if (!routineAdded) {
      routineAdded = true;
      qAddPostRoutine(stopImageDownloads);
    }
  }
  active_.insert(url);
  _requestArray << url;
  worker_->enqueue(url);
}

QString MTImageDownloaderCenter::getImageSavePathByDownloadPath(const QString& url) const {
  QMutexLocker l(&pathsLock_);
  return _imageLocalDictionnary.value(url.trimmed());
}

void MTImageDownloaderCenter::recordImageLocalPath(const QString& url, const QString& path) {
  QMutexLocker l(&pathsLock_);
  _imageLocalDictionnary.insert(url, path);
}

void MTImageDownloaderCenter::clearImageLocalPaths() {
  QMutexLocker l(&pathsLock_);
  _imageLocalDictionnary.clear();
}

void MTImageDownloaderCenter::cancelImageDownloadPath(const QString& url) {
  QMutexLocker l(&requestLock_);
  _requestArray.removeAll(url.trimmed());
}

void MTImageDownloaderCenter::markStarted(const QString& url) {
  QMutexLocker l(&requestLock_);
  _requestArray.removeAll(url);
  running_.insert(url);
}

QStringList MTImageDownloaderCenter::pendingRequests() const {
  QMutexLocker l(&requestLock_);
  return _requestArray;
}

int MTImageDownloaderCenter::activeDownloadCount() const {
  QMutexLocker l(&requestLock_);
  return active_.size();
}

void MTImageDownloaderCenter::setMaxConcurrentDownloads(int n) {
  maxConcurrent_.store(n > 0 ? n : std::max(1, QThread::idealThreadCount()));
}

void MTImageDownloaderCenter::removeDelegate(MTImageDownloaderCenterDelegate* delegate) {
  detach(delegate);
}

void MTImageDownloaderCenter::detach(MTImageDownloaderCenterDelegate* delegate) {
  if (!delegate) return;
  QMutexLocker l(&requestLock_);
  for (auto it = attached_.begin(); it != attached_.end();) {
    if (it.value() == delegate)
      it = attached_.erase(it);
    else
      ++it;
  }
}

void MTImageDownloaderCenter::deliverStarted(const QString& url) {
  QList<quint64> tickets;
  {
    QMutexLocker l(&requestLock_);
    tickets = listeners_.value(url);
  }
  deliverTo(tickets, url, false, QByteArray(), /*consume=*/false, /*started=*/true);
}

void MTImageDownloaderCenter::deliverFinished(const QString& url, bool ok, const QByteArray& data) {
  QList<quint64> tickets;
  {
    QMutexLocker l(&requestLock_);
    tickets = listeners_.take(url);
    active_.remove(url);
    running_.remove(url);
  }
  deliverTo(tickets, url, ok, data, /*consume=*/true);
}

void MTImageDownloaderCenter::deliverTo(const QList<quint64>& tickets, const QString& url, bool ok,
                                        const QByteArray& data, bool consume, bool started) {
  for (quint64 ticket : tickets) {
    if (!ticket) continue;
    MTImageDownloaderCenterDelegate* d = nullptr;
    {
      // Looked up one at a time: an earlier delegate's callback may destroy
      // a later one (which detaches it).
      QMutexLocker l(&requestLock_);
      d = consume ? attached_.take(ticket) : attached_.value(ticket);
    }
    if (!d) continue;
    if (started)
      d->imageDownloaderDidStartDownloadImage(url);
    else if (ok)
      d->imageDownloaderDidSuccessDownloadImageData(data, url);
    else
      d->imageDownloaderDidFailedDownloadImage(url);
  }
}

QString MTImageDownloaderCenter::cacheFileName(const QString& name) const {
  return QStringLiteral("%1-%2-%3")
      .arg(QDateTime::currentSecsSinceEpoch())
      .arg(QRandomGenerator::global()->bounded(9999))
      .arg(name);
}

QString MTImageDownloaderCenter::generateImageSavePathWithTIFFType() {
  return generateImageSavePathWithJPEGType();
}

QString MTImageDownloaderCenter::generateImageSavePathWithJPEGType() {
  ++gSendCount;
  const int received = ++gReceiveCount;
  const QString folder = getTempImagePath();
  if (folder.isEmpty()) return QString();
  const QString path = QDir::cleanPath(folder + QLatin1Char('/') +
                                       cacheFileName(QStringLiteral("%1.jpg").arg(received)));
  QMutexLocker l(&pathsLock_);
  ownFiles_.insert(path);
  return path;
}

QString MTImageDownloaderCenter::saveThumbnailToFile(const QByteArray& data,
                                                     const QString& fileName) {
  if (data.isNull()) return QString();
  const QString name = QFileInfo(fileName).fileName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QString();
  const QString folder = getTempImagePath();
  if (folder.isEmpty()) return QString();
  const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
  {
    QMutexLocker l(&pathsLock_);
    // Only a file of our own is ever written over.
    if (QFileInfo::exists(path) && !ownFiles_.contains(path)) return QString();
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    IM_Logger::share().info(
        QStringLiteral("==>> could not write the picture %1: %2").arg(path, file.errorString()));
    return QString();
  }
  QMutexLocker l(&pathsLock_);
  ownFiles_.insert(path);
  return path;
}

QString MTImageDownloaderCenter::getTempImagePath() {
  QMutexLocker l(&folderLock_);
  if (!folder_.isEmpty() && QFileInfo(folder_).isDir()) return folder_;
  folder_.clear();
  const QString caches = platform::Paths::caches();
  if (!QDir().mkpath(caches)) return QString();
  const QString top = caches + QStringLiteral("/ZezadavezErevada");
  const QString folder = top + QStringLiteral("/Process%1").arg(::getpid());
  if (!makePrivateFolder(top) || !makePrivateFolder(folder)) {
    IM_Logger::share().info(
        QStringLiteral("==>> could not make the artwork cache folder %1").arg(folder));
    return QString();
  }
  folder_ = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  return folder_;
}

bool MTImageDownloaderCenter::isCacheFile(const QString& path) const {
  if (path.isEmpty()) return false;
  QMutexLocker l(&pathsLock_);
  return ownFiles_.contains(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QString MTImageDownloaderCenter::safeImageExtension(const QString& url) {
  static const QSet<QString> kKnown{
      QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
      QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("tif"), QStringLiteral("tiff")};
  const QString path = QUrl(url.trimmed()).path();
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  const QString last = path.mid(slash + 1);
  const int dot = last.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot > 0 ? last.mid(dot + 1).toLower() : QString();
  return kKnown.contains(ext) ? ext : QStringLiteral("jpg");
}

int MTImageDownloaderCenter::sendCount() { return gSendCount.load(); }
int MTImageDownloaderCenter::receiveCount() { return gReceiveCount.load(); }
