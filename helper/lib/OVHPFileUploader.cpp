#include "OVHPFileUploader.h"

#include <curl/curl.h>

#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>
#include <atomic>
#include <chrono>

#include "FtpFileUploader.h"
#include "IM_Logger.h"
#include "MultipartFileBody.h"
#include "OVHPConfig.h"
#include "OVHPWebRequestQueue.h"
#include "OVHPWebResponseParser.h"

// Everything the worker thread touches while a transfer runs. The main thread
// sets it up before the thread starts and reads it only after joining it;
// `stopping` is the one field both use meanwhile.
struct OVHPFileUploader::Transfer {
  QByteArray url;
  bool https = false;
  // The address of the request under way (it changes with each redirect),
  // the status of the answer whose header lines arrive, and whether a
  // redirect has turned the request into a GET that carries no body.
  QUrl currentUrl;
  int answerStatus = 0;
  bool bodyLeftBehind = false;
  std::unique_ptr<MultipartFileBody> body;
  int inactivityTimeoutMs = 0;
  std::atomic<bool> stopping{false};

  // Results.
  CURLcode code = CURLE_OK;
  long httpStatus = 0;
  QByteArray received;
  OVHPWebErrorOpt ownFailure;
  bool bodyFailed = false;

  // Inactivity watch.
  curl_off_t lastMoved = -1;
  std::chrono::steady_clock::time_point lastMoveAt;
};

namespace {

size_t readBody(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<OVHPFileUploader::Transfer*>(user);
  if (t->stopping) return CURL_READFUNC_ABORT;
  const qint64 n = t->body->read(buffer, qint64(size * count));
  if (n < 0) {
    // The file changed its length while being sent: never send it as whole.
    t->bodyFailed = true;
    return CURL_READFUNC_ABORT;
  }
  return size_t(n);
}

int seekBody(void* user, curl_off_t offset, int origin) {
  auto* t = static_cast<OVHPFileUploader::Transfer*>(user);
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  return t->body->seek(qint64(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Watches the answers' header lines for redirects: one that would send the
// body again to another origin ends the transfer before curl follows it.
size_t watchHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<OVHPFileUploader::Transfer*>(user);
  const size_t n = size * count;
  const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
  if (line.startsWith("HTTP/")) {
    t->answerStatus = line.split(' ').value(1).toInt();
  } else if (t->answerStatus >= 300 && t->answerStatus < 400 && t->answerStatus != 304 &&
             line.left(9).toLower() == "location:") {
    const QUrl next = t->currentUrl.resolved(QUrl::fromEncoded(line.mid(9).trimmed()));
    if (!t->bodyLeftBehind &&
        !MultipartFileBody::mayFollowRedirect(t->answerStatus, t->currentUrl, next)) {
      t->ownFailure = OVHPWebError::network(
          OVHPWebErrorCode::RedirectToNonExistentLocation,
          QStringLiteral("refused redirect to %1").arg(next.toDisplayString(QUrl::RemoveUserInfo)));
      return 0;  // ends the transfer
    }
    if (t->answerStatus == 301 || t->answerStatus == 302 || t->answerStatus == 303)
      t->bodyLeftBehind = true;
    t->currentUrl = next;
  }
  return n;
}

size_t keepAnswer(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<OVHPFileUploader::Transfer*>(user);
  const size_t n = size * count;
  if (t->received.size() + qint64(n) > OVHPFileUploader::kMaximumAnswerBytes) {
    t->ownFailure = OVHPWebError::network(OVHPWebErrorCode::DataLengthExceedsMaximum,
                                          QStringLiteral("the answer is too large"));
    return 0;  // ends the transfer
  }
  t->received.append(data, qsizetype(n));
  return n;
}

// Ends the transfer when the uploader goes or when no byte moved either way
// for the inactivity time-out.
int watchProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded,
                  curl_off_t uploadTotal, curl_off_t uploaded) {
  Q_UNUSED(downloadTotal);
  Q_UNUSED(uploadTotal);
  auto* t = static_cast<OVHPFileUploader::Transfer*>(user);
  if (t->stopping) return 1;
  const auto now = std::chrono::steady_clock::now();
  const curl_off_t moved = downloaded + uploaded;
  if (moved != t->lastMoved) {
    t->lastMoved = moved;
    t->lastMoveAt = now;
    return 0;
  }
  if (now - t->lastMoveAt > std::chrono::milliseconds(t->inactivityTimeoutMs)) {
    t->ownFailure =
        OVHPWebError::network(OVHPWebErrorCode::TimedOut, QStringLiteral("the upload stalled"));
    return 1;
  }
  return 0;
}

void runTransfer(OVHPFileUploader::Transfer* t) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    t->code = CURLE_FAILED_INIT;
    return;
  }
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, (QByteArray("Content-Type: multipart/form-data; boundary=") +
                                        OVHPFileUploader::kBoundary)
                                           .constData());
  // The body goes at once; no wait for a "100 Continue" first.
  headers = curl_slist_append(headers, "Expect:");
  t->lastMoveAt = std::chrono::steady_clock::now();

  curl_easy_setopt(curl, CURLOPT_URL, t->url.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Like the helper's other requests: a direct connection.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->body->size()));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
  curl_easy_setopt(curl, CURLOPT_READDATA, t);
  curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, seekBody);
  curl_easy_setopt(curl, CURLOPT_SEEKDATA, t);
  curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, long(OVHPFileUploader::kUploadBlockBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, watchHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, t);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watchProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, t);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(t->inactivityTimeoutMs));
  // Redirects are followed, never to a less safe scheme, and one that sends
  // the body again only within its origin (watchHeader).
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, t->https ? "https" : "http,https");

  t->code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t->httpStatus);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
}

OVHPWebError failureOf(const OVHPFileUploader::Transfer& t) {
  using namespace OVHPWebErrorCode;
  const QString what = QString::fromUtf8(curl_easy_strerror(t.code));
  switch (t.code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return OVHPWebError::network(UnsupportedURL, what);
    case CURLE_COULDNT_RESOLVE_HOST:
      return OVHPWebError::network(CannotFindHost, what);
    case CURLE_COULDNT_CONNECT:
      return OVHPWebError::network(CannotConnectToHost, what);
    case CURLE_OPERATION_TIMEDOUT:
      return OVHPWebError::network(TimedOut, what);
    case CURLE_TOO_MANY_REDIRECTS:
      return OVHPWebError::network(RedirectToNonExistentLocation, what);
    default:
      return OVHPWebError::network(NetworkConnectionLost, what);
  }
}

}  // namespace

OVHPFileUploader& OVHPFileUploader::shareFileUploader() {
  static OVHPFileUploader* instance = new OVHPFileUploader;
  return *instance;
}

OVHPFileUploader::OVHPFileUploader() { FtpFileUploader::globalInitOnce(); }

OVHPFileUploader::~OVHPFileUploader() {
  // The transfer ends at its next block or progress tick; an answer already
  // posted to this object is dropped with it.
  if (transfer_) transfer_->stopping = true;
  if (worker_.joinable()) worker_.join();
}

QByteArray OVHPFileUploader::multipartHead(const QByteArray& boundary, const QString& fileName) {
  QByteArray head;
  head += "--" + boundary + "\r\n";
  head += MultipartFileBody::contentDisposition(QStringLiteral("log"), fileName) + "\r\n\r\n";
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
  const QUrl url(current_->url);
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    finishCurrent(OVHPWebError::network(OVHPWebErrorCode::UnsupportedURL,
                                        QStringLiteral("not an http address")),
                  {});
    return;
  }
  const QByteArray boundary(kBoundary);
  auto body = std::make_unique<MultipartFileBody>(
      multipartHead(boundary, QFileInfo(current_->filePath).fileName()), current_->filePath,
      multipartTail(boundary));
  if (!body->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    finishCurrent(OVHPWebError::network(OVHPWebErrorCode::Unknown,
                                        QStringLiteral("the file to upload cannot be read")),
                  {});
    return;
  }
  transfer_ = std::make_unique<Transfer>();
  transfer_->url = url.toEncoded();
  transfer_->https = url.scheme() == QLatin1String("https");
  transfer_->currentUrl = url;
  transfer_->body = std::move(body);
  transfer_->inactivityTimeoutMs = inactivityTimeoutMs_ > 0
                                       ? inactivityTimeoutMs_
                                       : OVHPConfig::webConnectTimeoutInterval() * 1000;
  Transfer* transfer = transfer_.get();
  worker_ = std::thread([this, transfer] {
    runTransfer(transfer);
    // Back on the owner's thread; dropped if the uploader is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { transferEnded(); }, Qt::QueuedConnection);
  });
}

void OVHPFileUploader::transferEnded() {
  worker_.join();
  std::unique_ptr<Transfer> t = std::move(transfer_);
  t->body->close();
  OVHPWebErrorOpt error = t->ownFailure;
  if (!error && t->bodyFailed)
    error = OVHPWebError::network(OVHPWebErrorCode::Unknown,
                                  QStringLiteral("the file changed while it was sent"));
  if (!error && t->code != CURLE_OK) error = failureOf(*t);
  if (!error && t->httpStatus >= 400)
    error = OVHPWebError::network(OVHPWebErrorCode::BadServerResponse,
                                  QStringLiteral("HTTP status %1").arg(t->httpStatus));
  finishCurrent(error, error && t->ownFailure ? QByteArray() : t->received);
}

void OVHPFileUploader::finishCurrent(const OVHPWebErrorOpt& error, const QByteArray& data) {
  std::unique_ptr<Upload> done = std::move(current_);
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
