#include "OVUserAssistantHttp.h"

#include <curl/curl.h>

#include <QFile>
#include <mutex>

namespace {

void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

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

struct Source {
  QByteArray prefix;
  QFile* file = nullptr;
  QByteArray suffix;
  qint64 pos = 0;  // in prefix, then file, then suffix
  int part = 0;
};

size_t readFrom(char* buffer, size_t size, size_t n, void* user) {
  auto* src = static_cast<Source*>(user);
  const qint64 room = qint64(size * n);
  qint64 done = 0;
  while (done < room && src->part < 3) {
    if (src->part == 1) {
      const qint64 got = src->file->read(buffer + done, room - done);
      if (got < 0) return CURL_READFUNC_ABORT;
      if (got == 0) {
        src->part = 2;
        src->pos = 0;
        continue;
      }
      done += got;
      continue;
    }
    const QByteArray& bytes = src->part == 0 ? src->prefix : src->suffix;
    const qint64 take = std::min<qint64>(room - done, bytes.size() - src->pos);
    memcpy(buffer + done, bytes.constData() + src->pos, size_t(take));
    done += take;
    src->pos += take;
    if (src->pos >= bytes.size()) {
      ++src->part;
      src->pos = 0;
    }
  }
  return size_t(done);
}

CURL* makeHandle(const QUrl& url, Sink* sink, qint64 timeoutMs, const QByteArray& encoded) {
  CURL* curl = curl_easy_init();
  if (!curl) return nullptr;
  curl_easy_setopt(curl, CURLOPT_URL, encoded.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::min<qint64>(timeoutMs, 15000)));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeTo);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  (void)url;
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
  initOnce();
  Sink sink;
  const QByteArray encoded = url.toEncoded();
  CURL* curl = makeHandle(url, &sink, timeoutMs, encoded);
  if (!curl) return QByteArray();
  return finish(curl, sink);
}

QByteArray OVUserAssistantHttp::postFileBody(const QUrl& url, const QByteArray& contentType,
                                             const QByteArray& prefix, const QString& filePath,
                                             const QByteArray& suffix, qint64 timeoutMs) {
  if (!url.isValid() || url.isEmpty()) return QByteArray();
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  initOnce();
  Sink sink;
  Source source{prefix, &file, suffix, 0, 0};
  const QByteArray encoded = url.toEncoded();
  CURL* curl = makeHandle(url, &sink, timeoutMs, encoded);
  if (!curl) return QByteArray();
  const QByteArray header = "Content-Type: " + contentType;
  curl_slist* headers = curl_slist_append(nullptr, header.constData());
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFrom);
  curl_easy_setopt(curl, CURLOPT_READDATA, &source);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                   curl_off_t(prefix.size() + file.size() + suffix.size()));
  const QByteArray answer = finish(curl, sink);
  curl_slist_free_all(headers);
  return answer;
}
