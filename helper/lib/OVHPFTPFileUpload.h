#pragma once
// Puts one client product's file on an FTP server: the remote folder path is
// created level by level ("MKD" whose refusal, as for an existing folder, is
// passed over), then the file streams through a 32768-byte buffer, and the
// progress in percent ("%0.1f") goes to the client by bundle identifier as
// uploadProcessPercent::, each new text once. No resume.
//
// The texts follow what the server holds: while the file is under way they
// count the bytes sent and stay at most "99.9"; "100.0" comes only when the
// server has answered that the transfer is complete. A transfer that fails
// (the server drops it, a read or network error) ends with the share the
// server then reports holding (its SIZE; 0 when it cannot be asked or the
// upload was cancelled) and then the text "-1", which tells the client that
// the upload failed.
//
// The transfer runs on a worker thread of the object; progress texts are
// handed to the thread that called start() through its event loop, in order.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class OVHPFTPFileUpload {
 public:
  static constexpr qint64 kBufferSize = 32768;
  // The last progress text of a failed upload.
  static constexpr const char* kFailedPercent = "-1";
  // The most a progress text says before the server confirmed the file.
  static constexpr double kUnconfirmedMaxPercent = 99.9;

  OVHPFTPFileUpload();
  // Cancels a running transfer and waits for its thread.
  ~OVHPFTPFileUpload();
  OVHPFTPFileUpload(const OVHPFTPFileUpload&) = delete;
  OVHPFTPFileUpload& operator=(const OVHPFTPFileUpload&) = delete;

  QString ftpurl;    // with or without "ftp://"
  QString username;  // empty: anonymous
  QString password;
  QString filepath;
  QString ftpdir;  // empty: the server root

  void start(const QString& bundleId);
  void cancel();
  bool isSending() const;
  // Waits until the transfer's thread has ended (tests, shutdown).
  void waitForEnd();
  // True once a started transfer has ended (or when nothing was started).
  bool hasEnded() const { return !worker_.joinable() || ended_; }

  quint64 localFileSize() const { return localFileSize_; }
  // Bytes sent while the upload runs; once it ended, what the server holds.
  quint64 serverFileSize() const { return serverFileSize_; }
  QString productBundleID() const { return productBundleID_; }
  QString lastStatus() const;

  // Where progress texts go (bundle id, text); by default an event
  // uploadProcessPercent:: to that client.
  using ProgressSink = std::function<void(const QString& bundleId, const QString& percent)>;
  void setProgressSink(ProgressSink sink);

  // Trimmed text; "ftp://" put in front without "://"; any scheme other
  // than ftp (any case) or nothing left gives none.
  static std::optional<QString> smartURLForString(const QString& text);
  // The folder levels of ftpdir ("a/b/c" -> a, b, c); none when a level is
  // ".", ".." or has a control character.
  static std::optional<QStringList> ftpDirComponents(const QString& dir);
  // "*MKD a", "*MKD a/b", ... for the levels.
  static QStringList folderQuotes(const QStringList& levels);
  // "%0.1f" of bytes of total; at most kUnconfirmedMaxPercent unless confirmed.
  static QString percentText(quint64 bytes, quint64 total, bool confirmed);

 private:
  void run();
  void setStatus(const QString& status);
  void sendProgress(bool confirmed);
  void sendText(const QString& text);
  // The size the server announces for url, 0 when it cannot be asked.
  qint64 remoteSize(const QByteArray& url, const QByteArray& user, const QByteArray& pass) const;

  std::atomic<quint64> localFileSize_{0};
  std::atomic<quint64> serverFileSize_{0};
  QString productBundleID_;
  ProgressSink sink_;
  QString lastText_;  // the last text sent (transfer thread)
  std::atomic<bool> sending_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> ended_{false};
  std::unique_ptr<QObject> context_;  // lives on the thread that called start()
  mutable std::mutex statusMutex_;
  QString status_;
  std::thread worker_;
};
