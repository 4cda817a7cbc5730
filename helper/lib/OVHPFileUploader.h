#pragma once
// Posts files to the platform service as multipart forms, one at a time in
// the order asked. The queue and every answer belong to the thread that owns
// the uploader (the main thread); each transfer runs on a worker thread of its
// own over libcurl, so the main thread never waits and the body moves in large
// blocks straight from the file to the socket. The body is streamed from the
// file: the opening boundary line and disposition, the file's bytes, the
// closing boundary and one NUL byte. The answer goes to the answer object given: its bytes to
// beginParseWithData, or on a failure webConnectFail and then a parse of no
// data. Uploads without an answer object are sent and their answer dropped.
//
// A transfer fails when no byte moves for OVHPConfig::webConnectTimeoutInterval()
// seconds, on an HTTP status of 400 or more, or when the file changed its
// length while being sent.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <thread>

#include "OVHPWebError.h"

class OVHPWebResponseParser;

class OVHPFileUploader : public QObject {
  Q_OBJECT

 public:
  static constexpr char kBoundary[] = "0xZidivuv";
  static constexpr qint64 kMaximumAnswerBytes = 4 * 1024 * 1024;

  static OVHPFileUploader& shareFileUploader();
  // An uploader of its own (tests and benches).
  OVHPFileUploader();
  ~OVHPFileUploader() override;

  // false, and nothing sent, for an empty address or path, a missing or
  // empty file; otherwise queued (true).
  bool uploadFile(const QString& url, const QString& filePath);
  bool uploadFile(std::shared_ptr<OVHPWebResponseParser> parser, const QString& url,
                  const QString& filePath);

  // The parts of the body around the file's bytes.
  static QByteArray multipartHead(const QByteArray& boundary, const QString& fileName);
  static QByteArray multipartTail(const QByteArray& boundary);

  bool isIdle() const { return !current_ && pending_.isEmpty(); }

  // The bytes handed to the network per block of the body.
  static constexpr qint64 kUploadBlockBytes = 256 * 1024;

  // The inactivity time-out in milliseconds (tests shorten it).
  void setInactivityTimeoutMsForTesting(int ms) { inactivityTimeoutMs_ = ms; }

 public:
  // What the worker thread of the upload in flight uses (defined and used
  // only by the uploader's own source).
  struct Transfer;

 signals:
  // After an answer (or failure) was handed on.
  void exchangeFinished();

 private:
  struct Upload {
    QString url;
    QString filePath;
    std::shared_ptr<OVHPWebResponseParser> parser;
  };
  bool enqueue(Upload upload);
  void startNext();
  void transferEnded();
  void finishCurrent(const OVHPWebErrorOpt& error, const QByteArray& data);
  void requestResponse(const std::shared_ptr<OVHPWebResponseParser>& parser, const QByteArray& data,
                       const OVHPWebErrorOpt& error);

  QList<Upload> pending_;
  std::unique_ptr<Upload> current_;
  std::unique_ptr<Transfer> transfer_;
  std::thread worker_;
  int inactivityTimeoutMs_ = 0;
};
