#pragma once
// One media file whose tags are read and written, made by
// MediaMetaManager::loadMediaItem().
//
// readMetaInfo() and saveMetaInfo() work in the background and report to
// the delegate on the main thread: mediaFileDidStart(), then
// mediaFileLoadFinish() / mediaFileSaveFinish() or mediaFileDidFailed().
// One operation at a time: a call while one runs is refused (returns
// false, nothing reported).
//
// Saving never damages the file: the tags are written into a copy beside
// it (a reflink clone where the file system offers one), the copy is
// synced and renamed over the original with its permissions and owner. A
// failure or a kill at any moment leaves the original whole; a copy left
// by a killed save is removed at the next MediaMetaManager::startService().

#include "MediaFileItemDelegate.h"
#include "MediaMetaData.h"

#include <QObject>
#include <QString>

#include <memory>

class MediaFileItem : public QObject {
  Q_OBJECT

 public:
  ~MediaFileItem() override;

  QString path() const;
  // 1 audio, 2 video, 0 not known (before loading or unsupported).
  int fileType() const;
  // The record read by the last load (a VideoMediaMetaData for video
  // files, an AudioMediaMetaData for audio files); nullptr before. The
  // editor changes it in place and then calls saveMetaInfo().
  MediaMetaDataPtr metaData() const;

  void setDelegate(MediaFileItemDelegate* delegate);
  MediaFileItemDelegate* delegate() const;

  bool readMetaInfo();
  bool saveMetaInfo();
  bool isBusy() const;

 private:
  friend class MediaMetaManager;
  explicit MediaFileItem(const QString& path);
  struct Impl;
  std::shared_ptr<Impl> d;
};

using MediaFileItemPtr = std::shared_ptr<MediaFileItem>;
