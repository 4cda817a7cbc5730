#include "OVHPWebRequestQueue.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include "IM_Logger.h"
#include "MultipartFileBody.h"
#include "OVHPWebResponseParser.h"

namespace {

bool isWebScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == u"http" || scheme == u"https";
}

OVHPWebError networkError(int code, const QString& text) {
  return OVHPWebError::network(code, text);
}

OVHPWebError errorOf(QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid() && status.toInt() >= 400)
    return networkError(OVHPWebErrorCode::BadServerResponse,
                        QStringLiteral("the service answered HTTP %1").arg(status.toInt()));
  switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
      return networkError(OVHPWebErrorCode::CannotConnectToHost, reply->errorString());
    case QNetworkReply::RemoteHostClosedError:
      return networkError(OVHPWebErrorCode::NetworkConnectionLost, reply->errorString());
    case QNetworkReply::HostNotFoundError:
      return networkError(OVHPWebErrorCode::CannotFindHost, reply->errorString());
    case QNetworkReply::TimeoutError:
      return networkError(OVHPWebErrorCode::TimedOut, reply->errorString());
    case QNetworkReply::ProtocolUnknownError:
      return networkError(OVHPWebErrorCode::UnsupportedURL, reply->errorString());
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
      return networkError(OVHPWebErrorCode::RedirectToNonExistentLocation, reply->errorString());
    default:
      return networkError(OVHPWebErrorCode::Unknown, reply->errorString());
  }
}

}  // namespace

OVHPWebRequestQueue::OVHPWebRequestQueue(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
  inactivityTimer_.setSingleShot(true);
  totalTimer_.setSingleShot(true);
  // Never early: a coarse timer may fire a little before its time.
  inactivityTimer_.setTimerType(Qt::PreciseTimer);
  totalTimer_.setTimerType(Qt::PreciseTimer);
  connect(&inactivityTimer_, &QTimer::timeout, this, [this] {
    failCurrent(networkError(
        OVHPWebErrorCode::TimedOut,
        QStringLiteral("the service sent nothing for %1 ms").arg(inactivityTimer_.interval())));
  });
  connect(&totalTimer_, &QTimer::timeout, this, [this] {
    failCurrent(networkError(
        OVHPWebErrorCode::TimedOut,
        QStringLiteral("the answer took longer than %1 ms").arg(totalTimer_.interval())));
  });
}

OVHPWebRequestQueue::~OVHPWebRequestQueue() {
  // Nothing is handed on any more: the exchange in flight just ends.
  if (QNetworkReply* reply = connection_) {
    reply->disconnect(this);
    reply->abort();
    delete reply;
  }
}

bool OVHPWebRequestQueue::addNewRequestParserPair(std::shared_ptr<OVHPWebRequestPair> pair) {
  if (!pair || !pair->objectValue()) return false;
  requestList_.append(std::move(pair));
  return checkStartNextRequest();
}

bool OVHPWebRequestQueue::checkStartNextRequest() {
  if (!isCurrentRequestFinish_) return false;
  if (curRequestPair_) removeFinishRequestParserPair(curRequestPair_);
  if (requestList_.isEmpty()) return false;
  startPair(requestList_.constFirst());
  return true;
}

void OVHPWebRequestQueue::removeFinishRequestParserPair(
    const std::shared_ptr<OVHPWebRequestPair>& pair) {
  if (!pair || requestList_.isEmpty()) return;
  if (requestList_.constFirst() == pair && pair == curRequestPair_) {
    requestList_.removeFirst();
    curRequestPair_.reset();
  }
}

void OVHPWebRequestQueue::startPair(const std::shared_ptr<OVHPWebRequestPair>& pair) {
  curRequestPair_ = pair;
  receivedData_.clear();
  isCurrentRequestFinish_ = false;

  const int inactivityMs = std::max(1, pair->inactivityTimeoutMs());
  inactivityTimer_.setInterval(inactivityMs);
  // Six times the inactivity time-out, bounded to what a timer takes.
  totalTimer_.setInterval(int(std::min<qint64>(qint64(inactivityMs) * 6, INT_MAX)));

  QNetworkRequest request = pair->request();
  if (!isWebScheme(request.url())) {
    // Reported from the event loop like every other answer, never from
    // inside the caller's own call.
    const QString text = QStringLiteral("not a web address: %1")
                             .arg(request.url().toDisplayString(QUrl::RemoveUserInfo));
    QMetaObject::invokeMethod(
        this,
        [this, pair, text] {
          if (curRequestPair_ == pair && !isCurrentRequestFinish_ && !connection_)
            finishCurrent(networkError(OVHPWebErrorCode::UnsupportedURL, text));
        },
        Qt::QueuedConnection);
    return;
  }
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(0);

  QNetworkReply* reply = nullptr;
  if (pair->method() == "GET" && !pair->body())
    reply = manager_->get(request);
  else if (pair->method() == "POST")
    reply = manager_->post(request, pair->body().value_or(QByteArray()));
  else
    reply =
        manager_->sendCustomRequest(request, pair->method(), pair->body().value_or(QByteArray()));
  connection_ = reply;

  auto currentUrl = std::make_shared<QUrl>(request.url());
  connect(reply, &QNetworkReply::readyRead, this, &OVHPWebRequestQueue::onReadyRead);
  connect(reply, &QNetworkReply::finished, this, &OVHPWebRequestQueue::onFinished);
  connect(reply, &QNetworkReply::downloadProgress, this, [this] { touch(); });
  connect(reply, &QNetworkReply::uploadProgress, this, [this] { touch(); });
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
    if (reply != connection_) return;
    touch();
    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && length > maximumAnswerBytes_)
      failCurrent(networkError(OVHPWebErrorCode::DataLengthExceedsMaximum,
                               QStringLiteral("the answer announces %1 bytes, more than %2")
                                   .arg(length)
                                   .arg(maximumAnswerBytes_)));
  });
  // Whether the request still carries its body: a redirect that keeps the
  // method (307, 308) sends it again, only ever within its origin.
  auto carriesBody = std::make_shared<bool>(pair->body().has_value() && !pair->body()->isEmpty());
  connect(reply, &QNetworkReply::redirected, this, [=, this](const QUrl& target) {
    if (reply != connection_) return;
    const QUrl next = currentUrl->resolved(target);
    const bool downgrade =
        currentUrl->scheme().toLower() == u"https" && next.scheme().toLower() != u"https";
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool resendsBodyElsewhere =
        *carriesBody && !MultipartFileBody::mayFollowRedirect(status, *currentUrl, next);
    if (!isWebScheme(next) || downgrade || resendsBodyElsewhere) {
      failCurrent(networkError(OVHPWebErrorCode::RedirectToNonExistentLocation,
                               QStringLiteral("refused redirect to %1")
                                   .arg(next.toDisplayString(QUrl::RemoveUserInfo))));
      return;
    }
    *currentUrl = next;
    if (status == 301 || status == 302 || status == 303) *carriesBody = false;
    touch();
    emit reply->redirectAllowed();
  });

  inactivityTimer_.start();
  totalTimer_.start();
}

void OVHPWebRequestQueue::touch() {
  if (!isCurrentRequestFinish_) inactivityTimer_.start();
}

void OVHPWebRequestQueue::onReadyRead() {
  QNetworkReply* reply = connection_;
  if (!reply || sender() != reply) return;
  touch();
  const QByteArray chunk = reply->readAll();
  if (receivedData_.size() + chunk.size() > maximumAnswerBytes_) {
    failCurrent(networkError(
        OVHPWebErrorCode::DataLengthExceedsMaximum,
        QStringLiteral("the answer is longer than %1 bytes").arg(maximumAnswerBytes_)));
    return;
  }
  receivedData_ += chunk;
}

void OVHPWebRequestQueue::onFinished() {
  QNetworkReply* reply = connection_;
  if (!reply || sender() != reply) return;
  const QByteArray rest = reply->readAll();
  OVHPWebErrorOpt error;
  if (receivedData_.size() + rest.size() > maximumAnswerBytes_)
    error =
        networkError(OVHPWebErrorCode::DataLengthExceedsMaximum,
                     QStringLiteral("the answer is longer than %1 bytes").arg(maximumAnswerBytes_));
  else
    receivedData_ += rest;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!error &&
      (reply->error() != QNetworkReply::NoError || (status.isValid() && status.toInt() >= 400)))
    error = errorOf(reply);
  reply->disconnect(this);
  reply->deleteLater();
  connection_ = nullptr;
  finishCurrent(error);
}

void OVHPWebRequestQueue::failCurrent(const OVHPWebError& error) {
  if (isCurrentRequestFinish_) return;
  if (QNetworkReply* reply = connection_) {
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    connection_ = nullptr;
  }
  finishCurrent(error);
}

void OVHPWebRequestQueue::finishCurrent(const OVHPWebErrorOpt& error) {
  inactivityTimer_.stop();
  totalTimer_.stop();
  const std::shared_ptr<OVHPWebRequestPair> pair = curRequestPair_;
  const QByteArray data = std::exchange(receivedData_, QByteArray());
  if (error)
    IM_Logger::share().error(QStringLiteral("web request %1 failed: %2")
                                 .arg(pair->request().url().toDisplayString(QUrl::RemoveQuery))
                                 .arg(error->description));
  fireRequestResponse(pair->objectValue(), data, error);
  isCurrentRequestFinish_ = true;
  emit exchangeFinished();
  checkStartNextRequest();
  if (isIdle()) emit becameIdle();
}

void OVHPWebRequestQueue::fireRequestResponse(const std::shared_ptr<OVHPWebResponseParser>& parser,
                                              const QByteArray& data,
                                              const OVHPWebErrorOpt& error) {
  if (responseDelegate_) responseDelegate_->requestResponse(parser, data, error);
}
