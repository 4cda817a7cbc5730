#pragma once
// Loopback stand-ins for the three video-sharing services the sharing script
// talks to, one service per instance, speaking the services' documented
// public protocols:
//
//   YouTube   OAuth 2.0 code flow with PKCE and refresh tokens, channels and
//             videoCategories of the Data API, resumable upload (session URI,
//             PUT with Content-Range, status query answered with 308 + Range)
//   Vimeo     OAuth 2.0 code flow with PKCE (client credentials in HTTP
//             Basic), /me with the upload quota, /me/videos creating a tus
//             upload, tus 1.0.0 PATCH / HEAD, tags
//   Facebook  OAuth 2.0 code flow with PKCE (token by GET), /me, the Graph
//             API's chunked resumable video upload (start, transfer, finish)
//
// The sign-in page at the authorize endpoint is HTML with a link "Allow"
// (id "allow") to redirect_uri?code=…&state=… and a link "Deny" (id "deny")
// to redirect_uri?error=access_denied&error_description=…&state=….
//
// The server listens on 127.0.0.1 and runs on threads of its own (one per
// connection, large reads), so the test's thread may block. Upload bytes are
// streamed to a file in a temporary folder while being hashed (SHA-256). The
// store is append-only: a transfer that does not start where the stored
// bytes end is refused (the bytes are counted in resentBytes(), never stored).
//
// Faults: setFault(step, fault, count) makes the next `count` requests of
// that step misbehave (count < 0: every one). Upload transfers hit by a fault
// store nothing, except DropMidBody and TokenExpired, which store the first
// dropAfterBytes() bytes of the request's body first (a Facebook chunk is
// stored whole or not at all: only when the cut comes after all of it).
//
// The object may be used from any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace testsupport {

class FakeSharingService {
 public:
  enum class Service { YouTube, Facebook, Vimeo };

  enum class Step {
    Authorize,       // the sign-in page
    Token,           // code exchange
    Refresh,         // refresh-token grant (YouTube)
    User,            // channels / me
    Categories,      // videoCategories (YouTube)
    UploadStart,     // resumable session / tus creation / upload_phase=start
    UploadTransfer,  // PUT bytes / PATCH / upload_phase=transfer
    UploadStatus,    // PUT bytes */N (YouTube) / HEAD (Vimeo)
    Finish,          // the answer completing a YouTube upload / tags (Vimeo) /
                     // upload_phase=finish (Facebook)
  };

  enum class Fault {
    None,
    Status4xx,     // 403 (400 invalid_grant for the token steps)
    Status5xx,     // 503
    NotJson,       // 200 with an HTML page
    WrongShape,    // 200 with JSON (or headers) that are not what the step answers
    HugeBody,      // 200 with a 50 MB body
    ManyHeaders,   // 200 with 200 header lines
    Trickle,       // the answer comes one byte every 100 ms (padded to take minutes)
    NoAnswer,      // the request is read, no answer ever comes
    DropMidBody,   // the connection is cut after dropAfterBytes() of the request's
                   // body (uploads) or half-way through the answer (other steps)
    TokenExpired,  // every access token issued so far expires; 401
    Given,         // the answer set by setGivenAnswer(), whatever the step
  };

  struct Video {
    QString id;
    QString title;
    QString description;
    QString privacy;  // privacyStatus / privacy.view; empty for Facebook
    QStringList tags;
    QString categoryId;  // YouTube
    qint64 size = 0;
    QByteArray sha256;  // hex
  };

  struct Request {
    QByteArray method;
    QByteArray path;  // with query
    Step step = Step::User;
    int status = 0;  // the answer's status; 0 when none was sent
    qint64 bodyBytes = 0;
    QByteArray contentRange;  // Content-Range / Upload-Offset of the request
  };

  explicit FakeSharingService(Service service);
  ~FakeSharingService();
  FakeSharingService(const FakeSharingService&) = delete;
  FakeSharingService& operator=(const FakeSharingService&) = delete;

  bool start();
  Service service() const;
  QString baseUrl() const;  // http://127.0.0.1:PORT
  // The service's dictionary for "UploadServiceEndpoints" (text → text).
  QVariantMap endpoints() const;
  QString clientId() const;
  QString clientSecret() const;
  QString authorizePageUrl() const;  // the auth endpoint (without a query)

  // Upload store: the bytes of the current (or last) upload.
  qint64 receivedBytes() const;
  QByteArray receivedSha256() const;  // hex
  qint64 resentBytes() const;         // bytes sent again for offsets already stored
                                      // (refused, never stored twice)
  QList<Video> videos() const;        // finished uploads
  QList<Request> requests() const;    // the protocol's requests; other paths get 404, unlogged

  void setFault(Step step, Fault fault, int count = 1);
  void clearFaults();
  // The answer of the Given fault: this status and this body (JSON).
  void setGivenAnswer(int status, const QByteArray& body);
  void setDropAfterBytes(qint64 bytes);  // DropMidBody / TokenExpired on uploads; 256 KiB
  qint64 dropAfterBytes() const;
  void setQuota(qint64 freeBytes, bool hd, bool sd);  // Vimeo; 10 GiB, true, true
  void setAccessTokenLifetime(int seconds);           // 3600
  void setChunkSize(qint64 bytes);                    // Facebook's transfer chunk; 4 MiB
  // Refresh tokens issued so far stop being accepted (YouTube).
  void revokeRefreshTokens();

  // The user's display name and the YouTube categories the fake knows.
  static constexpr const char* kUserName = "Fenna Lindqvist";
  static QStringList assignableCategories();  // in the service's order
  static constexpr const char* kUnassignableCategory = "Shows";

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

QString toString(FakeSharingService::Service service);
QString toString(FakeSharingService::Step step);
QString toString(FakeSharingService::Fault fault);

}  // namespace testsupport
