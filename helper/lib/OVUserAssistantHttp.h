#pragma once
// Synchronous HTTP requests of the user-assistant services over libcurl:
// bounded in time (connect time-out, whole-request time-out) and in size
// (an answer larger than kMaxAnswer is a failure). Call them off the
// channel's thread.

#include <QByteArray>
#include <QString>
#include <QUrl>

class OVUserAssistantHttp {
 public:
  OVUserAssistantHttp() = delete;
  static constexpr qint64 kMaxAnswer = 1 << 20;

  // The body of a 2xx answer; null on any failure.
  static QByteArray get(const QUrl& url, qint64 timeoutMs);
  // POST of prefix + the file's bytes (streamed) + suffix with the given
  // Content-Type; null on any failure.
  static QByteArray postFileBody(const QUrl& url, const QByteArray& contentType,
                                 const QByteArray& prefix, const QString& filePath,
                                 const QByteArray& suffix, qint64 timeoutMs);
};
