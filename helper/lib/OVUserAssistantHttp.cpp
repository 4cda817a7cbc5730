#include "OVUserAssistantHttp.h"

#include <curl/curl.h>

#include "FtpFileUploader.h"
#include "MultipartFileBody.h"

namespace {

struct Sink {
  QByteArray data;
  bool tooLarge = false;
};

size_t writeTo(char* ptr, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t len = size * n;
  if (sink->data.size() + qint64(len) > OVUserAssistantHttp::kMaxAnswer) {
    sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  sink->data.append(ptr, qsizetype(len));
  return len;
}

size_t readFrom(char* buffer, size_t size, size_t n, void* user) {
  const qint64 got = static_cast<MultipartFileBody*>(user)->read(buffer, qint64(size * n));
  return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

CURL* makeHandle(Sink* sink, qint64 timeoutMs, const QByteArray& encoded) {
  CURL* curl = curl_easy_init();
  if (!curl) return nullptr;
  curl_easy_setopt(curl, CURLOPT_URL, encoded.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::min<qint64>(timeoutMs, 15000)));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeTo);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  return curl;
}

QByteArray finish(CURL* curl, Sink& sink) {
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK || sink.tooLarge || status < 200 || status >= 300) return QByteArray();
  if (sink.data.isNull()) return QByteArray("");
  return sink.data;
}

}  // namespace

QByteArray OVUserAssistantHttp::get(const QUrl& url, qint64 timeoutMs) {
  if (!url.isValid() || url.isEmpty()) return QByteArray();
  FtpFileUploader::globalInitOnce();
  Sink sink;
  const QByteArray encoded = url.toEncoded();
  CURL* curl = makeHandle(&sink, timeoutMs, encoded);
  if (!curl) return QByteArray();
  return finish(curl, sink);
}

QByteArray OVUserAssistantHttp::postFileBody(const QUrl& url, const QByteArray& contentType,
                                             const QByteArray& prefix, const QString& filePath,
                                             const QByteArray& suffix, qint64 timeoutMs) {
  if (!url.isValid() || url.isEmpty()) return QByteArray();
  MultipartFileBody body(prefix, filePath, suffix);
  if (!body.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return QByteArray();
  FtpFileUploader::globalInitOnce();
  Sink sink;
  const QByteArray encoded = url.toEncoded();
  CURL* curl = makeHandle(&sink, timeoutMs, encoded);
  if (!curl) return QByteArray();
  const QByteArray header = "Content-Type: " + contentType;
  curl_slist* headers = curl_slist_append(nullptr, header.constData());
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFrom);
  curl_easy_setopt(curl, CURLOPT_READDATA, &body);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  const QByteArray answer = finish(curl, sink);
  curl_slist_free_all(headers);
  return answer;
}
