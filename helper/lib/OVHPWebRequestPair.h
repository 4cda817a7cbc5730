#pragma once
// One queued exchange with the platform service: the request (address,
// headers, method, body and time-out) and the parser that will receive the
// answer.

#include <QByteArray>
#include <QNetworkRequest>
#include <memory>
#include <optional>

class OVHPWebResponseParser;

class OVHPWebRequestPair {
 public:
  // method: "GET" or "POST"; body: none for a request without one.
  // inactivityTimeoutMs: the exchange fails when no byte moves for this long
  // (and in any case after six times it).
  OVHPWebRequestPair(QNetworkRequest request, QByteArray method, std::optional<QByteArray> body,
                     int inactivityTimeoutMs, std::shared_ptr<OVHPWebResponseParser> parser);

  static std::shared_ptr<OVHPWebRequestPair> parirWidthRequest(
      QNetworkRequest request, QByteArray method, std::optional<QByteArray> body,
      int inactivityTimeoutMs, std::shared_ptr<OVHPWebResponseParser> parser) {
    return std::make_shared<OVHPWebRequestPair>(std::move(request), std::move(method),
                                                std::move(body), inactivityTimeoutMs,
                                                std::move(parser));
  }

  const QNetworkRequest& request() const { return request_; }
  const QByteArray& method() const { return method_; }
  const std::optional<QByteArray>& body() const { return body_; }
  int inactivityTimeoutMs() const { return inactivityTimeoutMs_; }
  const std::shared_ptr<OVHPWebResponseParser>& objectValue() const { return objectValue_; }

 private:
  QNetworkRequest request_;
  QByteArray method_;
  std::optional<QByteArray> body_;
  int inactivityTimeoutMs_;
  std::shared_ptr<OVHPWebResponseParser> objectValue_;
};
