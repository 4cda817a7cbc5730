#pragma once
// A loopback stand-in for the maker's platform web service. It answers every
// "m=" request of the helper's web front with XML of the service's form, the
// ads list at "rest/v2/message/getlist/" too, and records every request.
//
// Each answer can be replaced by a test (setAnswer), and each request kind
// can be made to fail (setFault). Request kinds are the values of "m" in the
// query ("init", "status", "update", "downloader", "FtpInfomation", "suit",
// "remind", "newtips", "uploadstatus", "upload", "log", "ticket") and "ads"
// for the ads list. Anything else is answered 404.
//
// Point the helper at it with infoPlistEntries(): the service base, the
// FTP-account base and the test endpoint all lead here, the statistics host
// too.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "LoopbackHttpServer.h"

namespace testsupport {

class FakePlatformService {
 public:
  enum class Fault {
    None,
    NotFound,        // 404 with an HTML body
    ServerError,     // 500 with an HTML body
    Hang,            // reads the request, never answers
    CutConnection,   // closes the connection without an answer
    CutMidAnswer,    // announces 4096 bytes, sends a few, closes
    HugeAnswer,      // a well-formed answer of 8 MB, twice what a client takes
    BrokenXml,       // 200 with a document that is not well-formed
    DoctypeAnswer,   // 200 with a document type and entity declarations
    WrongTypes,      // "status" "abc", negative sizes and times
    NegativeLength,  // the usual answer under "Content-Length: -1"
  };

  FakePlatformService();
  ~FakePlatformService();
  FakePlatformService(const FakePlatformService&) = delete;
  FakePlatformService& operator=(const FakePlatformService&) = delete;

  quint16 port() const;
  // "http://127.0.0.1:<port>/": the service base and the FTP-account base.
  QString baseURL() const;
  // Information-list entries that point the helper here ("Service URL" in
  // plain, "FTP Service URL", "Test Service URL", "Statistics Host").
  QVariantMap infoPlistEntries() const;

  // The body answered to the request kind with status 200 (replaces the
  // built-in one); resetAnswers() brings back the built-in ones.
  void setAnswer(const QString& kind, const QByteArray& xml);
  QByteArray answer(const QString& kind) const;
  void resetAnswers();
  // The fault for the request kind (Fault::None removes it).
  void setFault(const QString& kind, Fault fault);
  void clearFaults();

  // Answers of the service's form.
  static QByteArray statusAnswer(const QString& status);
  static QByteArray initAnswer(const QString& sid, const QString& downloadURL);
  // The companion application of a client product: the product's pid, then
  // an "app" element with the companion's pid, name, version, address and
  // action.
  static QByteArray bindAppAnswer(const QString& boundPid, const QString& appPid,
                                  const QString& name, const QString& version, const QString& url,
                                  const QString& action);
  static QByteArray ftpAnswer(const QString& data);
  static QByteArray suiteAnswer(const QString& url, int width, int height);
  static QByteArray remindAnswer(const QString& url, const QString& caption, int width, int height);
  static QByteArray tipsAnswer(const QString& id, const QString& url, const QString& subject,
                               const QString& productIds);
  static QByteArray adsAnswer(const QString& id, const QString& pid, const QString& href);

  // The kind of a request ("m" of its query, "ads" for the ads list, else "").
  static QString kindOf(const HttpRequest& request);

  // Every request since the start or the last clearRequests(), in arrival
  // order: method, target with query as sent, headers (lower-case names),
  // body.
  QList<HttpRequest> requests() const;
  QList<HttpRequest> requestsOfKind(const QString& kind) const;
  int requestCount() const;
  void clearRequests();
  // Runs the event loop until n requests (since the last clear) have come.
  bool waitForRequests(int n, int timeoutMs = 30000) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace testsupport
