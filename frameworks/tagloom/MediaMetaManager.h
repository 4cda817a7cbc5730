#pragma once
// The metadata service: makes the file records and keeps them until they
// are removed. Main thread only.

#include "MediaFileItem.h"

#include <QString>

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

 private:
  MediaMetaManager();
  struct Impl;
  std::unique_ptr<Impl> d;
};
