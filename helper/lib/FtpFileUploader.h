#pragma once
// Uploads one task's file to the user-assistant FTP account over libcurl,
// resuming from the size the server already holds.
//
// uploadTask() returns at once; the transfer runs on the uploader's own
// worker thread and the delegate's callbacks arrive there. The remote URL is
// "ftp://<host>/<folder segments>/<task's remote name>", each segment
// percent-encoded; a folder or name with ".", "..", an empty segment or a
// control character is refused. Missing remote folders are created. Every
// transfer has a connect time-out and a low-speed limit.

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "OVUserAssistantResUploadTask.h"

// FtpFileTransferDelegate: every operation optional (default bodies).
class FtpFileTransferDelegate {
 public:
  virtual ~FtpFileTransferDelegate() = default;
  virtual void uploadDidStart(const OVUserAssistantResUploadTaskPtr&) {}
  virtual void uploadDidProgress(const OVUserAssistantResUploadTaskPtr&) {}
  virtual void uploadDidFaile(const OVUserAssistantResUploadTaskPtr&) {}
  virtual void uploadDidFinish(const OVUserAssistantResUploadTaskPtr&) {}
};

class FtpFileUploader {
 public:
  // initWithAddress:username:password: (the host may carry ":port").
  FtpFileUploader(const QString& address, const QString& username, const QString& password);
  // Ends a running transfer (the next read aborts it) and joins the worker.
  ~FtpFileUploader();
  FtpFileUploader(const FtpFileUploader&) = delete;
  FtpFileUploader& operator=(const FtpFileUploader&) = delete;

  void setDelegate(FtpFileTransferDelegate* delegate);
  FtpFileTransferDelegate* delegate() const;

  // True when the transfer was started; false when the host is empty, the
  // task lacks its file or folder, the remote URL is refused, the file's
  // status cannot be read, or a transfer is already running.
  bool uploadTask(const OVUserAssistantResUploadTaskPtr& task);
  bool isUploading() const;

  // remoteFilesizeOf:by: the size the server announces for url (SIZE), 0 on
  // any failure. handle is a CURL* easy handle with the credentials set.
  static qint64 remoteFilesizeOf(const QString& url, void* handle);

  // "ftp://host/seg/seg/name" with every segment percent-encoded; none when
  // the host is empty or has "/", "@" or a control character, or a folder
  // or name segment is empty, ".", ".." or has a control character.
  static std::optional<QString> remoteFileURL(const QString& host, const QString& folder,
                                              const QString& fileName);

  // Limits of every transfer: connect time-out, and the transfer ends when
  // fewer than lowSpeedBytes per second pass for lowSpeedSeconds.
  void setTransferLimits(long connectTimeoutSeconds, long lowSpeedBytes, long lowSpeedSeconds);

  // libcurl set up once per process (all features).
  static void globalInitOnce();

  // A C0 control character or DEL: never part of an FTP path or host.
  static bool hasControlCharacter(const QString& text);

 private:
  void workerLoop();
  void runTransfer(const OVUserAssistantResUploadTaskPtr& task);

  const QString ftpAddr_;
  const QString username_;
  const QString password_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<OVUserAssistantResUploadTaskPtr> pending_;
  bool isUploading_ = false;
  bool stopping_ = false;
  FtpFileTransferDelegate* delegate_ = nullptr;
  long connectTimeout_ = 20;
  long lowSpeedBytes_ = 1;
  long lowSpeedSeconds_ = 60;
  std::thread worker_;
};
