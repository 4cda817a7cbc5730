#pragma once
// Puts one client product's file on an FTP server: the remote folder path is
// created level by level ("MKD" whose refusal, as for an existing folder, is
// passed over), then the file streams through a 32768-byte buffer, and the
// progress in percent ("%0.1f", "100.0" after a complete file) goes to the
// client by bundle identifier as uploadProcessPercent::. No resume.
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

 private:
  void run();
  void setStatus(const QString& status);
  void sendProgress();

  std::atomic<quint64> localFileSize_{0};
  std::atomic<quint64> serverFileSize_{0};
  QString productBundleID_;
  ProgressSink sink_;
  std::atomic<bool> sending_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> ended_{false};
  std::unique_ptr<QObject> context_;  // lives on the thread that called start()
  mutable std::mutex statusMutex_;
  QString status_;
  std::thread worker_;
};
