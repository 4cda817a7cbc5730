#include "ThumbnailServerWraper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include "IM_Logger.h"

namespace {
bool exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }
}  // namespace

ThumbnailServerWraper* ThumbnailServerWraper::share() {
  // Made once, on first use, and kept for the whole run.
  static ThumbnailServerWraper* shared = new ThumbnailServerWraper;
  return shared;
}

ThumbnailServerWraper::ThumbnailServerWraper() {
  toolPath_ = QCoreApplication::applicationDirPath() + QStringLiteral("/Tallowmux");
  establishConnection();
}

void ThumbnailServerWraper::setMediaFilePathForThumbnail(const QString& path, int videoID,
                                                         bool priority, int typeID) {
  if (!exists(path)) return;
  QVariantMap request{{QLatin1String(kKeyVideoID), videoID},
                      {QLatin1String(kKeyVideoPath), path},
                      {QLatin1String(kKeyTypeID), typeID}};
  if (!busy_) {
    request.insert(QLatin1String(kKeyVideoTime), 1);
    current_ = request;
    connectThumbnailProcessToStart(path);
    return;
  }
  request.insert(QLatin1String(kKeyVideoTime), 0);
  if (priority)
    queue_.prepend(request);
  else
    queue_.append(request);
}

void ThumbnailServerWraper::connectThumbnailProcessToStart(const QString& path) {
  (void)path;
  busy_ = true;
  if (!timer_ || !timer_->isActive()) {
    timeout_ = false;
    startThumbnailTimer();
  }
}

void ThumbnailServerWraper::startThumbnailTimer() {
  if (!timer_) {
    timer_ = new QTimer(this);
    timer_->setInterval(kTimeoutMs);
    connect(timer_, &QTimer::timeout, this, &ThumbnailServerWraper::doThumbnailtimeOut);
  }
  timer_->start();
}

void ThumbnailServerWraper::stopThumbnailTimer() {
  if (timer_) timer_->stop();
}

void ThumbnailServerWraper::doThumbnailtimeOut() {
  busy_ = false;
  stopThumbnailTimer();
  timeout_ = true;
  selectVideoToThumbnail(false);
  IM_Logger::share().info("doThumbnailtimeOut");
}

void ThumbnailServerWraper::selectVideoToThumbnail(bool next) {
  if (queue_.isEmpty()) return;
  if (next) {
    while (!queue_.isEmpty()) {
      current_ = queue_.takeFirst();
      const QString path = current_.value(QLatin1String(kKeyVideoPath)).toString();
      if (!exists(path)) continue;
      connectThumbnailProcessToStart(path);
      return;
    }
    return;
  }
  if (current_.isEmpty()) return;
  const int tries = current_.value(QLatin1String(kKeyVideoTime)).toInt();
  if (tries >= kMaxTries) {
    stopProcess();
    establishConnection();
    return;
  }
  current_.insert(QLatin1String(kKeyVideoTime), tries + 1);
  IM_Logger::share().info(QStringLiteral("==>> starting Thumbnail try time = %1").arg(tries + 1));
  const QString path = current_.value(QLatin1String(kKeyVideoPath)).toString();
  if (exists(path)) connectThumbnailProcessToStart(path);
}

void ThumbnailServerWraper::thumbnailDidCapturedTo(const QString& thumbnailPath,
                                                   const QString& mediaPath) {
  const QString thumb = thumbnailPath;
  const QString media = mediaPath;
  QPointer<ThumbnailServerWraper> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, thumb, media] {
        if (self) self->deliver(thumb, media);
      },
      Qt::AutoConnection);
}

void ThumbnailServerWraper::deliver(const QString& thumbnailPath, const QString& mediaPath) {
  stopThumbnailTimer();
  busy_ = false;
  if (!exists(thumbnailPath)) {
    selectVideoToThumbnail(false);
    return;
  }
  const int type = current_.value(QLatin1String(kKeyTypeID), -1).toInt();
  const int id = current_.value(QLatin1String(kKeyVideoID), -1).toInt();
  if (type == kTypeDownloading) {
    if (downloadingDelegate_)
      downloadingDelegate_->getThumbnailPath(thumbnailPath, mediaPath, id, type);
  } else if (type == kTypeDownloaded) {
    for (ThumbnailServerWraperDelegate* d :
         {downloadedDelegate_, recordDelegate_, converterDelegate_, transferDelegate_})
      if (d) d->getThumbnailPath(thumbnailPath, mediaPath, id, type);
  }
  selectVideoToThumbnail(true);
}

void ThumbnailServerWraper::thumbnailDidConnected(const QString& name) {
  IM_Logger::share().info(QStringLiteral("thumbnail child process sever name = %1").arg(name));
}

int ThumbnailServerWraper::videoPathForID(const QString& path) const {
  if (queue_.isEmpty()) return -1;
  const QVariantMap& first = queue_.first();
  if (first.value(QLatin1String(kKeyVideoPath)).toString() != path) return -1;
  return first.value(QLatin1String(kKeyVideoID), -1).toInt();
}

int ThumbnailServerWraper::videoPathForTypeID(const QString& path) const {
  if (queue_.isEmpty()) return -1;
  const QVariantMap& first = queue_.first();
  if (first.value(QLatin1String(kKeyVideoPath)).toString() != path) return -1;
  return first.value(QLatin1String(kKeyTypeID), -1).toInt();
}

void ThumbnailServerWraper::terminateThumbnailProc() {
  if (!hasProcess_) return;
  downloadedDelegate_ = nullptr;
  downloadingDelegate_ = nullptr;
  stopProcess();
}

void ThumbnailServerWraper::stopProcess() {
  busy_ = false;
  hasProcess_ = false;
}

void ThumbnailServerWraper::detachDelegate(ThumbnailServerWraperDelegate* d) {
  for (ThumbnailServerWraperDelegate** role :
       {&downloadingDelegate_, &downloadedDelegate_, &recordDelegate_, &converterDelegate_,
        &transferDelegate_})
    if (*role == d) *role = nullptr;
}
