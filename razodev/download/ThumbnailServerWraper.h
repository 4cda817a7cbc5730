#pragma once
// The shared queue of thumbnail requests for a thumbnail helper process:
// one request at a time, a request that takes longer than 15 s is tried
// again (three tries at most), and a finished picture goes to the list that
// asked. No helper process is started: the lists take their thumbnails from
// the ThumbnailCenter, so the queue only keeps its bookkeeping and answers
// results handed to thumbnailDidCapturedTo().
//
// Requests and the timer run on the main thread; a result may be handed
// over on any thread and is moved to the main thread.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QTimer;

class ThumbnailServerWraperDelegate {
 public:
  virtual ~ThumbnailServerWraperDelegate() = default;
  virtual void getThumbnailPath(const QString& thumbnailPath, const QString& videoPath, int videoID,
                                int typeID) {
    (void)thumbnailPath;
    (void)videoPath;
    (void)videoID;
    (void)typeID;
  }
};

class ThumbnailServerWraper : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kKeyVideoID = "KeyThumbnailVideoID";
  static constexpr const char* kKeyVideoPath = "KeyThumbnailVideoPath";
  static constexpr const char* kKeyTypeID = "KeyThumbnailTypeID";
  static constexpr const char* kKeyVideoTime = "KeyThumbnailVideoTime";
  static constexpr int kTypeDownloading = 0;
  static constexpr int kTypeDownloaded = 1;
  static constexpr int kTimeoutMs = 15000;
  static constexpr int kMaxTries = 3;

  static ThumbnailServerWraper* share();

  void setMediaFilePathForThumbnail(const QString& path, int videoID, bool priority, int typeID);
  void DownloadingFileForThumbnail(const QString& path, int videoID, bool priority) {
    setMediaFilePathForThumbnail(path, videoID, priority, kTypeDownloading);
  }
  void DownloadedFileForThumbnail(const QString& path, int videoID, bool priority) {
    setMediaFilePathForThumbnail(path, videoID, priority, kTypeDownloaded);
  }
  // The helper's result (any thread).
  void thumbnailDidCapturedTo(const QString& thumbnailPath, const QString& mediaPath);
  void thumbnailDidConnected(const QString& name);
  // The id / type of the first queued request when it is for `path`, else -1.
  int videoPathForID(const QString& path) const;
  int videoPathForTypeID(const QString& path) const;
  void terminateThumbnailProc();
  void stopProcess();
  void establishConnection() {}
  void setClientLive() { clientLive_ = true; }
  void startThumbnailTimer();
  void stopThumbnailTimer();
  void doThumbnailtimeOut();
  void selectVideoToThumbnail(bool next);

  void setDownloadingDelegate(ThumbnailServerWraperDelegate* d) { downloadingDelegate_ = d; }
  void setDownloadedDelegate(ThumbnailServerWraperDelegate* d) { downloadedDelegate_ = d; }
  void setRecodeDelegate(ThumbnailServerWraperDelegate* d) { recordDelegate_ = d; }
  void setConverterDelegate(ThumbnailServerWraperDelegate* d) { converterDelegate_ = d; }
  void setTransferDelegate(ThumbnailServerWraperDelegate* d) { transferDelegate_ = d; }
  ThumbnailServerWraperDelegate* downloadingDelegate() const { return downloadingDelegate_; }
  ThumbnailServerWraperDelegate* downloadedDelegate() const { return downloadedDelegate_; }
  // Detaches the delegate from every role it holds (before it goes away).
  void detachDelegate(ThumbnailServerWraperDelegate* d);

  // ---- state, for inspection ----
  bool isBusy() const { return busy_; }
  bool isTimeout() const { return timeout_; }
  QVariantMap currentRequest() const { return current_; }
  const QList<QVariantMap>& requestQueue() const { return queue_; }
  QString toolPath() const { return toolPath_; }

 private:
  ThumbnailServerWraper();
  void connectThumbnailProcessToStart(const QString& path);
  void deliver(const QString& thumbnailPath, const QString& mediaPath);

  QString toolPath_;
  QList<QVariantMap> queue_;
  QVariantMap current_;
  bool timeout_ = false;
  bool busy_ = false;
  bool clientLive_ = false;
  bool hasProcess_ = false;
  QTimer* timer_ = nullptr;
  ThumbnailServerWraperDelegate* downloadingDelegate_ = nullptr;
  ThumbnailServerWraperDelegate* downloadedDelegate_ = nullptr;
  ThumbnailServerWraperDelegate* recordDelegate_ = nullptr;
  ThumbnailServerWraperDelegate* converterDelegate_ = nullptr;
  ThumbnailServerWraperDelegate* transferDelegate_ = nullptr;
};
