#pragma once
// One HTTP(S) download into a file, with resume.
//
// The transfer runs on a thread of its own (a QNetworkAccessManager that
// lives there); everything it reports reaches the delegate on the thread
// that created the download (the main thread), in this order: the
// destination, the answer (its length, or the offset it resumes from), the
// begin, the data, then one finish or one failure.
//
// Bytes go to "<destination>.part", renamed to the destination (which may
// be replaced) once the body is complete: complete means the announced
// length when there is one, and never 0 bytes. Only http and https are
// fetched, redirects included. A resumed download asks for the rest by
// Range with If-Range (the entity tag, else the modification date); a
// server that answers with the whole file restarts it from byte 0, and so
// does a partial answer that does not name that same entity tag (or date),
// so that the file is never the start of one version and the rest of
// another. A body past its announced length or past maxBytes fails.
//
// The resume data is a property list (XML) with the URL, the validator and
// the offset (the size of the partial file).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

#include "OVHPWebError.h"

class OVHPURLDownload;

class OVHPURLDownloadDelegate {
 public:
  virtual ~OVHPURLDownloadDelegate() = default;
  // The file's path, decided from the answer when none was given.
  virtual void urlDownloadDecideDestination(OVHPURLDownload* download, const QString& path) {
    (void)download;
    (void)path;
  }
  // A whole body of expectedLength bytes (-1 when unknown) is coming.
  virtual void urlDownloadDidReceiveResponse(OVHPURLDownload* download, qint64 expectedLength) {
    (void)download;
    (void)expectedLength;
  }
  // The rest comes after the offset bytes already in the partial file.
  virtual void urlDownloadWillResume(OVHPURLDownload* download, qint64 offset) {
    (void)download;
    (void)offset;
  }
  virtual void urlDownloadDidBegin(OVHPURLDownload* download) { (void)download; }
  virtual void urlDownloadDidReceiveData(OVHPURLDownload* download, qint64 length) {
    (void)download;
    (void)length;
  }
  virtual void urlDownloadDidFinish(OVHPURLDownload* download) { (void)download; }
  virtual void urlDownloadDidFail(OVHPURLDownload* download, const OVHPWebError& error) {
    (void)download;
    (void)error;
  }
};

class OVHPURLDownload : public QObject {
  Q_OBJECT

 public:
  // Error codes (domain OVHPWebError::networkDomain()).
  enum ErrorCode {
    Cancelled = -999,
    BadURL = -1000,
    TimedOut = -1001,
    UnsupportedURL = -1002,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    BadServerResponse = -1011,
    ZeroByteResource = -1014,
    DataLengthExceedsMaximum = -1103,
    CannotCreateFile = -3000,
    CannotWriteToFile = -3003,
  };

  struct ResumeInfo {
    QString url;
    QString validator;  // an entity tag (quoted) or an HTTP date
    qint64 offset = 0;
  };
  static QByteArray makeResumeData(const ResumeInfo& info);
  // nullopt when the data is not resume data of ours (or has no URL or validator).
  static std::optional<ResumeInfo> parseResumeData(const QByteArray& data);

  // The file name a server's answer suggests: the base name of the
  // Content-Disposition file name, else the URL's last path component, else
  // "download". A name is taken only without a leading dot, control
  // characters or "/".
  static QString suggestedFileName(const QByteArray& contentDisposition, const QUrl& url);

  // The path for a file named name in folder that is none of the reserved
  // paths, nor their partial files, nor has its own partial file among
  // them: folder/name, else a number before its ending ("update-2.dmg",
  // "update-3.tar.gz", ...).
  static QString unreservedPath(const QString& folder, const QString& name,
                                const QStringList& reserved);

  // The largest body taken (Info.plist "Download Max Bytes", default 4 GiB).
  static qint64 defaultMaxBytes();

  // A fresh download of url. An empty destination is decided from the answer
  // inside the folder given by setSuggestedFolder().
  OVHPURLDownload(const QString& url, const QString& destination,
                  OVHPURLDownloadDelegate* delegate);
  // A download that goes on from resume data; isValid() is false when the
  // data cannot be used (then nothing can start).
  OVHPURLDownload(const QByteArray& resumeData, const QString& destination,
                  OVHPURLDownloadDelegate* delegate);
  ~OVHPURLDownload() override;

  bool isValid() const;
  void setSuggestedFolder(const QString& folder);
  // The paths of other downloads' files: a destination decided from the
  // answer is none of them (unreservedPath), so two downloads whose servers
  // suggest the same name never share a file.
  void setReservedPaths(const QStringList& paths);
  // Whether a failure removes the partial file (true by default).
  void setDeletesFileUponFailure(bool deletes);
  void setMaxBytes(qint64 bytes);
  // Seconds without any byte before the transfer fails (0: none).
  void setStallTimeout(int seconds);

  // Starts the transfer; false when it cannot start (bad URL, no destination
  // folder) — the failure is then reported too.
  bool start();
  // Stops the transfer and returns once its thread has closed the partial
  // file; nothing is reported after it. Does nothing when not running.
  void cancel();

  // The resume data after a cancel or a failure that kept the partial file;
  // empty when there is none.
  QByteArray resumeData() const;
  // The resume data for the partial file as it was when the body began.
  QByteArray beganResumeData() const;
  QString destination() const;
  QString partialPath() const;
  bool isRunning() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void deliver(int kind, qint64 number, const QString& text, const QByteArray& bytes, int code);
  friend struct OVHPURLDownloadWorker;
};
