#pragma once
// One media file of the media-server browser: its path, a fresh identity,
// thumbnails, title and extension, duration and creation date (read from
// the file), and the side-car subtitle files found beside it ("ass", "ssa",
// "srt", in that order).

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

class MSFileItem {
 public:
  MSFileItem(const QString& filePath, int dbID);

  int dbID() const { return _dbID; }
  QString filePath() const { return _filePath; }
  QString fileID() const { return _fileID; }
  // A new identity (the browser then takes the item as a new picture).
  void refreshFileID();

  QImage thumbnailBuf() const { return _thumbnailBuf; }
  void setThumbnailBuf(const QImage& image) { _thumbnailBuf = image; }
  QImage thumbnail() const { return _thumbnail; }
  void setThumbnail(const QImage& image) { _thumbnail = image; }
  QDateTime fileDate() const { return _fileDate; }
  QString fileTitle() const { return _fileTitle; }
  QString fileExtension() const { return _fileExtension; }
  QString mediaCoverPath() const { return _mediaCoverPath; }
  void setMediaCoverPath(const QString& path) { _mediaCoverPath = path; }
  double fileDuration() const { return _fileDuration; }
  QStringList exSubtitles() const { return _exSubtitles; }

  // As a picture of the browser.
  QString imageUID() const { return _fileID; }
  QString imageTitle() const { return _fileTitle; }
  QImage imageRepresentation() const { return _thumbnail; }
  bool isSelectable() const { return true; }

  // The side-car subtitle files of `path` that exist, "ass", "ssa", "srt".
  static QStringList sideCarSubtitles(const QString& path);

 private:
  int _dbID = 0;
  QString _filePath;
  QString _fileID;
  QImage _thumbnailBuf;
  QImage _thumbnail;
  QDateTime _fileDate;
  QString _fileTitle;
  QString _fileExtension;
  QString _mediaCoverPath;
  double _fileDuration = 0;
  QStringList _exSubtitles;
};

using MSFileItemPtr = std::shared_ptr<MSFileItem>;
