#pragma once
// The process-wide downloader of artwork (posters, covers) for the image
// wells of the metadata editor.
//
// Requests are accepted in the order they are made and downloaded in the
// background, at most maxConcurrentDownloads() at once (the number of
// processors unless set), each within timeoutInterval() (60 s unless set).
// One address is downloaded once at a time: a request for an address whose
// download is waiting or running joins it. Pictures are kept in a cache
// folder of the user, "ZezadavezErevada/Process<pid>" under the XDG cache
// folder, made with mode 0700; downloaded files are named after the receive
// count and keep the address's extension only when it is a known picture
// extension (else ".jpg"), so an address never chooses a path.
//
// A body that is not a picture, or larger than maxImageBytes(), fails.
// Delegate callbacks arrive on the main thread, and only while the delegate
// is attached (see MTImageDownloaderCenterDelegate).
//
// The network work runs on one thread of the centre's own with one
// QNetworkAccessManager; the table of cached files is guarded by a lock
// since it is written there and read on the main thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "MTImageDownloaderCenterDelegate.h"

class MTImageDownloaderCenter {
 public:
  static constexpr int kDefaultTimeoutMs = 60000;
  static constexpr qint64 kDefaultMaxImageBytes = 32LL * 1024 * 1024;

  // The shared instance, made on first use and never destroyed.
  static MTImageDownloaderCenter& shareInstance();

  // Whether a file exists at `path`.
  static bool isLocalFile(const QString& path);

  // Queues one download; the delegate (may be null) hears how it goes.
  void addToImageDownloadQueue(const QString& url, MTImageDownloaderCenterDelegate* delegate);
  // The cached file of a downloaded address, or a null string.
  QString getImageSavePathByDownloadPath(const QString& url) const;
  // Drops `url` from the requests not yet started. A download that has
  // started runs on (its picture is cached for the next time).
  void cancelImageDownloadPath(const QString& url);
  // A new cache path for a picture that a view saves; the name ends in
  // ".jpg" since the view writes JPEG bytes. (The old name is kept for the
  // callers; generateImageSavePathWithJPEGType() says what it does.)
  QString generateImageSavePathWithTIFFType();
  QString generateImageSavePathWithJPEGType();
  // Writes data (not atomically) into the cache folder under `fileName` (its
  // last path component only) and answers the path; null data or a failed
  // write gives a null string.
  QString saveThumbnailToFile(const QByteArray& data, const QString& fileName);
  // The cache folder, made on first need with mode 0700; a null string when
  // it cannot be made.
  QString getTempImagePath();
  // Whether `path` is a file this centre wrote into its cache folder (a
  // downloaded picture or a generated save path).
  bool isCacheFile(const QString& path) const;

  // Forgets a delegate: nothing is delivered to it afterwards. Call on the
  // main thread.
  void removeDelegate(MTImageDownloaderCenterDelegate* delegate);

  // Requests accepted and not yet started, in order.
  QStringList pendingRequests() const;
  // Downloads waiting or running.
  int activeDownloadCount() const;

  int timeoutInterval() const { return timeoutMs_.load(); }
  void setTimeoutInterval(int ms) { timeoutMs_.store(ms > 0 ? ms : kDefaultTimeoutMs); }
  int maxConcurrentDownloads() const { return maxConcurrent_.load(); }
  // Takes effect for downloads started afterwards.
  void setMaxConcurrentDownloads(int n);
  qint64 maxImageBytes() const { return maxImageBytes_.load(); }
  void setMaxImageBytes(qint64 bytes) {
    maxImageBytes_.store(bytes > 0 ? bytes : kDefaultMaxImageBytes);
  }

  // Records a downloaded picture's cache file (the download thread calls it;
  // safe from any thread).
  void recordImageLocalPath(const QString& url, const QString& path);
  // Forgets every recorded picture (files stay); for a fresh start in tests.
  void clearImageLocalPaths();

  // The extension a downloaded picture of `url` is saved with: the address's
  // own when it is a known picture extension, else "jpg".
  static QString safeImageExtension(const QString& url);

  // The two counters: requests started and answers received (each also
  // counts the generated save paths).
  static int sendCount();
  static int receiveCount();

  MTImageDownloaderCenter(const MTImageDownloaderCenter&) = delete;
  MTImageDownloaderCenter& operator=(const MTImageDownloaderCenter&) = delete;

  // Ends the network thread (aborting what runs); the application object
  // calls it as it goes away.
  void stopForExit();

 private:
  MTImageDownloaderCenter();
  ~MTImageDownloaderCenter();
  struct Worker;
  friend struct Worker;
  friend class MTImageDownloaderCenterDelegate;

  // The worker took `url` off the pending list and sent it.
  void markStarted(const QString& url);
  // Delivery on the main thread to the delegates still attached to `url`.
  void deliverStarted(const QString& url);
  void deliverFinished(const QString& url, bool ok, const QByteArray& data);
  void deliverTo(const QList<quint64>& tickets, const QString& url, bool ok, const QByteArray& data,
                 bool consume, bool started = false);
  void detach(MTImageDownloaderCenterDelegate* delegate);

  QString cacheFileName(const QString& name) const;

  mutable QMutex pathsLock_;
  QHash<QString, QString> _imageLocalDictionnary;  // URL text -> cache file; under pathsLock_
  QSet<QString> ownFiles_;                         // files of the cache we made; under pathsLock_

  mutable QMutex requestLock_;  // guards what follows up to the folder
  QStringList _requestArray;    // accepted, not yet started
  QSet<QString> active_;        // waiting or running
  QSet<QString> running_;       // started
  // Every request of a delegate is a ticket; detaching drops its tickets, so
  // a ticket found in attached_ names a live delegate.
  quint64 nextTicket_ = 0;
  QHash<quint64, MTImageDownloaderCenterDelegate*> attached_;
  QHash<QString, QList<quint64>> listeners_;  // URL text -> tickets waiting for it
  std::unique_ptr<Worker> worker_;

  mutable QMutex folderLock_;
  QString folder_;  // under folderLock_

  std::atomic<int> timeoutMs_{kDefaultTimeoutMs};
  std::atomic<int> maxConcurrent_{1};
  std::atomic<qint64> maxImageBytes_{kDefaultMaxImageBytes};
};
