#pragma once
// A loopback stand-in for the user-assistant API ("/interface.php?..."). It
// checks every request's "vc" signature, answers the access-settings request
// with XML whose FTP values are enciphered, takes multipart file uploads and
// records every request.
//
// Faults: a stalled answer, a 10 MB answer, broken XML, and refusing the
// index of an error report.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "LoopbackHttpServer.h"

namespace testsupport {

class FakeUserAssistantApi {
 public:
  enum class Fault { None, Stall, HugeAnswer, BrokenXml };

  struct Request {
    QByteArray method;
    QMap<QString, QString> params;  // the query, decoded
    bool vcOk = false;              // "vc" matches the other parameters
    QByteArray contentType;
    QByteArray fileName;   // the multipart part's "filename"
    QByteArray fileBytes;  // the multipart part's bytes
    bool multipartOk = false;
  };

  // encipher: how the API enciphers a value before Base64 (the helper's log key).
  FakeUserAssistantApi(const QString& apiKey, const QString& fingerprint,
                       std::function<QByteArray(const QByteArray&)> encipher);
  ~FakeUserAssistantApi();

  QString rootUrl() const;  // "http://127.0.0.1:<port>"
  // The Info.plist entries that point the helper here.
  QVariantMap infoPlistEntries() const;

  // The access answer: "Common" status ("" = no element), FTP account
  // (enciphered on the wire), and one entry per map of "infos/info".
  void setAccess(const QString& commonStatus, const QString& ftpHost, const QString& ftpUser,
                 const QString& ftpPassword, const QList<QMap<QString, QString>>& infos);
  void setRawAccessAnswer(const QByteArray& xml);
  // Upload answers: "status" 200 unless the file type is refused.
  void setRefusedFileType(const QString& fileType);
  void setFault(Fault fault, int stallMs = 0);

  QList<Request> requests() const;
  bool waitForRequests(int n, int timeoutMs = 20000) const;

  // The vc rule, independently: MD5 of key, the PHP-serialize dump of the
  // entries in ascending key order, and the fingerprint.
  static QString signatureOf(const QMap<QString, QString>& params, const QString& key,
                             const QString& fingerprint);

 private:
  HttpResponse answer(const HttpRequest& request);

  QString apiKey_;
  QString fingerprint_;
  std::function<QByteArray(const QByteArray&)> encipher_;
  mutable QMutex mutex_;
  QByteArray accessAnswer_;
  QString refused_;
  Fault fault_ = Fault::None;
  int stallMs_ = 0;
  QList<Request> requests_;
  std::unique_ptr<LoopbackHttpServer> server_;
};

}  // namespace testsupport
