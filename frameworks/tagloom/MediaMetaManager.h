#pragma once
// The metadata service: makes the file records and keeps them until they
// are removed. Main thread only.

#include <QString>

#include "MediaFileItem.h"
#include "MediaFileItemDelegate.h"

class MediaMetaManager {
 public:
  static MediaMetaManager& share();

  // Prepares the service (the artwork cache folder, and the removal of
  // copies left by saves that were killed). False when it cannot start;
  // the records still work.
  bool startService();

  // A record for the file (not read yet: call readMetaInfo()); nullptr for
  // an empty path.
  MediaFileItemPtr loadMediaItem(const QString& path);
  // Forgets the record: its delegate gets nothing more. A save that runs
  // still finishes (or fails) safely on its own.
  void removeMediaItem(const MediaFileItemPtr& item);

  // Folder of the pictures read out of files (per user, mode 0700).
  static QString artworkCacheFolder();

  // The same reading and saving as a MediaFileItem's, done at once on the
  // calling thread (any thread; no delegate, no record kept). For tools
  // and measurements that read many files.
  //
  // readFileMetaData answers the record (a VideoMediaMetaData or an
  // AudioMediaMetaData, with the embedded picture written into the artwork
  // cache folder when that folder can be made) and the file type (1 audio,
  // 2 video), or nullptr with error code 1 or 2.
  static MediaMetaDataPtr readFileMetaData(const QString& path, int* fileType = nullptr,
                                           MediaFileError* error = nullptr);
  // saveFileMetaData writes the record into the file safely (see
  // MediaFileItem); false with error code 1, 2 or 4.
  static bool saveFileMetaData(const QString& path, const MediaMetaData& record,
                               MediaFileError* error = nullptr);

 private:
  MediaMetaManager();
  struct Impl;
  std::unique_ptr<Impl> d;
};
