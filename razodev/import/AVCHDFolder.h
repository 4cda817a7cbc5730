#pragma once
// A folder the user points at as a camcorder's contents; its videos are
// searched on a worker thread and handed over on the main thread.
// Lives on the main thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class AVCHDFolderDelegate;

class AVCHDFolder : public QObject {
  Q_OBJECT

 public:
  explicit AVCHDFolder(const QString& path, QObject* parent = nullptr);
  ~AVCHDFolder() override;

  QString folderName() const { return folderName_; }
  QString serialNumber() const { return serialNumber_; }  // the folder's path
  QString AVCHDFolderPath() const { return avchdFolder_; }
  QStringList videoPathArr() const { return videoPathArr_; }

  // Starts a new search (a running one is dropped); with videos found the
  // delegate gets searchLoadDiveceVideo() on the main thread.
  void searchAVCHDVideoforDelegate(AVCHDFolderDelegate* delegate);
  void setDelegate(AVCHDFolderDelegate* delegate) { delegate_ = delegate; }
  AVCHDFolderDelegate* delegate() const { return delegate_; }
  // True while a search runs.
  bool isSearching() const { return searching_; }
  // Whether the lower-case extension is a video extension.
  static bool isVideoPath(const QString& extension);

 private:
  QString folderName_;
  QString serialNumber_;
  QStringList videoPathArr_;
  QString avchdFolder_;
  AVCHDFolderDelegate* delegate_ = nullptr;
  quint64 generation_ = 0;
  bool searching_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_;
};
