#include "OVHPFileUploader.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "IM_Logger.h"
#include "MultipartFileBody.h"
#include "OVHPConfig.h"
#include "OVHPWebRequestQueue.h"
#include "OVHPWebResponseParser.h"

OVHPFileUploader& OVHPFileUploader::shareFileUploader() {
  static OVHPFileUploader* instance = new OVHPFileUploader;
  return *instance;
}

OVHPFileUploader::OVHPFileUploader() : manager_(new QNetworkAccessManager(this)) {
  inactivity_.setSingleShot(true);
  connect(&inactivity_, &QTimer::timeout, this, [this] {
    if (!reply_) return;
    ownFailure_ =
        OVHPWebError::network(OVHPWebErrorCode::TimedOut, QStringLiteral("the upload stalled"));
    reply_->abort();
  });
}

OVHPFileUploader::~OVHPFileUploader() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    delete reply_.data();
  }
}

QByteArray OVHPFileUploader::multipartHead(const QByteArray& boundary, const QString& fileName) {
  QByteArray head;
  head += "--" + boundary + "\r\n";
  head += QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"\r\n\r\n")
              .arg(QStringLiteral("log"), fileName)
              .toUtf8();
  return head;
}

QByteArray OVHPFileUploader::multipartTail(const QByteArray& boundary) {
  QByteArray tail = "\r\n--" + boundary + "--\r\n";
  tail.append('\0');
  return tail;
}

bool OVHPFileUploader::uploadFile(const QString& url, const QString& filePath) {
  return uploadFile(nullptr, url, filePath);
}

bool OVHPFileUploader::uploadFile(std::shared_ptr<OVHPWebResponseParser> parser, const QString& url,
                                  const QString& filePath) {
  if (url.isEmpty() || filePath.isEmpty()) return false;
  const QFileInfo info(filePath);
  if (!info.isFile() || info.size() <= 0) return false;
  return enqueue(Upload{url, info.absoluteFilePath(), std::move(parser)});
}

bool OVHPFileUploader::enqueue(Upload upload) {
  pending_.append(std::move(upload));
  if (!current_) startNext();
  return true;
}

void OVHPFileUploader::startNext() {
  if (current_ || pending_.isEmpty()) return;
  current_ = std::make_unique<Upload>(pending_.takeFirst());
  received_.clear();
  ownFailure_.reset();
  const QByteArray boundary(kBoundary);
  auto* body =
      new MultipartFileBody(multipartHead(boundary, QFileInfo(current_->filePath).fileName()),
                            current_->filePath, multipartTail(boundary));
  const QUrl url(current_->url);
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    delete body;
    finishCurrent(OVHPWebError::network(OVHPWebErrorCode::UnsupportedURL,
                                        QStringLiteral("not an http address")));
    return;
  }
  if (!body->open(QIODevice::ReadOnly)) {
    delete body;
    finishCurrent(OVHPWebError::network(OVHPWebErrorCode::Unknown,
                                        QStringLiteral("the file to upload cannot be read")));
    return;
  }
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArray("multipart/form-data; boundary=") + boundary);
  request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  reply_ = manager_->post(request, body);
  body->setParent(reply_);
  inactivityTimeoutMs_ = inactivityTimeoutMs_ > 0 ? inactivityTimeoutMs_
                                                  : OVHPConfig::webConnectTimeoutInterval() * 1000;
  inactivity_.start(inactivityTimeoutMs_);
  QNetworkReply* reply = reply_;
  connect(reply, &QNetworkReply::uploadProgress, this, [this] { inactivity_.start(); });
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    inactivity_.start();
    received_ += reply->readAll();
    if (received_.size() > kMaximumAnswerBytes) {
      ownFailure_ = OVHPWebError::network(OVHPWebErrorCode::DataLengthExceedsMaximum,
                                          QStringLiteral("the answer is too large"));
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    inactivity_.stop();
    if (!ownFailure_) received_ += reply->readAll();
    OVHPWebErrorOpt error = ownFailure_;
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!error && reply->error() != QNetworkReply::NoError)
      error = OVHPWebError::network(http >= 400 ? OVHPWebErrorCode::BadServerResponse
                                                : OVHPWebErrorCode::NetworkConnectionLost,
                                    reply->errorString());
    if (!error && http >= 400)
      error = OVHPWebError::network(OVHPWebErrorCode::BadServerResponse,
                                    QStringLiteral("HTTP status %1").arg(http));
    reply->deleteLater();
    reply_.clear();
    finishCurrent(error);
  });
}

void OVHPFileUploader::finishCurrent(const OVHPWebErrorOpt& error) {
  std::unique_ptr<Upload> done = std::move(current_);
  const QByteArray data = std::move(received_);
  received_.clear();
  if (error)
    IM_Logger::share().info(QStringLiteral("upload of %1 failed: %2")
                                .arg(QFileInfo(done->filePath).fileName(), error->description));
  requestResponse(done->parser, data, error);
  emit exchangeFinished();
  startNext();
}

void OVHPFileUploader::requestResponse(const std::shared_ptr<OVHPWebResponseParser>& parser,
                                       const QByteArray& data, const OVHPWebErrorOpt& error) {
  if (!parser) return;  // an upload whose answer nobody reads
  if (error) {
    parser->webConnectFail(*error);
    parser->beginParseWithNoData();
  } else {
    parser->beginParseWithData(data);
  }
}
