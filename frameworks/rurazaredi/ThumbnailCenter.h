#pragma once
// Pictures of media files and DVD titles, made on worker threads and cached
// on disk (one JPEG per source, time and program; the pictures used least
// recently make room when the cache is full). Every request is answered
// exactly once on the main thread through the target — also when no picture
// could be made (pickThumbnailWithMediaPath() then names none).

#include <QSize>
#include <QString>

#include <memory>

class ThumbnailTarget {
 public:
  virtual ~ThumbnailTarget();
  // Main thread. `thumbnailTime` in seconds and `programID` as requested
  // (the time the picture was taken at for requests without a time; program
  // -1 for plain files).
  virtual void onThumbnailEnd(const QString& mediaPath, double thumbnailTime, int programID) = 0;
};

class ThumbnailCenter {
 public:
  static ThumbnailCenter& defaultThumbnailCenter();

  // A picture of at most picSize (keeping the aspect ratio) at a time the
  // center chooses (a tenth into the file, at most 10 s).
  void thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target, const QSize& picSize);
  // A picture at `thumbnailTime` seconds; level 0 is the standard size (240 x 135).
  void thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target, int level,
                              double thumbnailTime);
  // A picture of a DVD title ("<dvd>:<title>") at `thumbnailTime` seconds.
  void thumbnailWithDVDPath(const QString& titlePath, ThumbnailTarget* target, double thumbnailTime,
                            int programID, int videoStreamID);

  // The cached picture file for the source, time and program; time -1 and
  // program -1 take any picture of the source. "" when there is none.
  QString pickThumbnailWithMediaPath(const QString& path, double thumbnailTime, int programID) const;

  // Pending answers to a target that goes away are dropped.
  void detachTarget(ThumbnailTarget* target);

  QString cacheFolder() const;
  // The most the picture cache keeps on disk (bytes, for all centers of the
  // process); the pictures used least recently go first.
  static void setCacheSizeLimit(qint64 bytes);
  static qint64 cacheSizeLimit();
  // Pictures decoded (not found in the cache) since the center was made.
  quint64 decodeCount() const;
  // Blocks (running the event loop) until no request is pending.
  bool waitUntilIdle(int timeoutMs);

  ThumbnailCenter();
  ~ThumbnailCenter();

 private:
  // Run as the application object goes away: no picture is still being
  // made while Qt takes its plugins and statics down.
  static void stopAllAtApplicationExit();

  struct Impl;
  std::unique_ptr<Impl> d;
};
