#pragma once
// The record of one media file on disk: where it is, where it came from and
// what it is (duration, size, picture size). Held through FileInfoItemPtr.
//
// Each field is read and written whole under the record's own lock, so a
// conversion reporting on another thread never tears a 64-bit or double
// value. Archived with keyed archiving under the class name "FileInfoItem";
// the archive keys are those the library has always written.

#include <QString>
#include <memory>
#include <mutex>

#include "KeyedArchiver.h"

class FileInfoItem;
using FileInfoItemPtr = std::shared_ptr<FileInfoItem>;

class FileInfoItem : public platform::Coding {
 public:
  // Archive keys.
  static constexpr const char* kKeyIdentity = "Identity";
  static constexpr const char* kKeyPageURL = "strPageURL";
  static constexpr const char* kKeyFilePath = "strFilePath";
  static constexpr const char* kKeySubtitlePath = "subtitlePath";
  static constexpr const char* kKeyThumbnailPath = "thumbnailPath";
  static constexpr const char* kKeyIconFilePath = "iconFilePath";
  static constexpr const char* kKeyVideoTime = "videoTime";
  static constexpr const char* kKeyVideoSize = "videoSize";
  static constexpr const char* kKeyResolution = "resolution";
  static constexpr const char* kKeyVideoWidth = "videoWidth";
  static constexpr const char* kKeyVideoHeight = "videoHeight";
  static constexpr const char* kKeyVideoFrame = "videoFrame";
  static constexpr const char* kKeyVideoBitrate = "videoBitrate";

  // Every field zero or empty.
  FileInfoItem();
  ~FileInfoItem() override;
  FileInfoItem(const FileInfoItem&) = delete;
  FileInfoItem& operator=(const FileInfoItem&) = delete;

  static FileInfoItemPtr create();

  // A new plain FileInfoItem with the fields a record is built from
  // (initWithFileInfoItem), also when called on a DownloadedItem: the copy
  // shares nothing with this record.
  FileInfoItemPtr copy() const;

  // ---- fields ----
  qint32 fileID() const;
  void setFileID(qint32 id);
  QString pageURL() const;
  void setPageURL(const QString& url);
  QString filePath() const;
  void setFilePath(const QString& path);
  // The existing stored subtitle file, else "<folder>/<fileName>.srt" beside
  // the media file when that exists, else a null string.
  QString subtitlePath() const;
  // The stored value as it is, whether a file exists there or not.
  QString storedSubtitlePath() const;
  void setSubtitlePath(const QString& path);
  QString thumbnailPath() const;
  void setThumbnailPath(const QString& path);
  QString iconFilePath() const;
  void setIconFilePath(const QString& path);
  // Picture size as "W*H"; only the converted list sets it; not archived.
  QString strResolution() const;
  void setStrResolution(const QString& text);
  double time() const;  // seconds
  void setTime(double seconds);
  qint64 videoSize() const;  // bytes
  void setVideoSize(qint64 bytes);
  qint32 resolution() const;  // picture height in lines, 0 when unknown
  void setResolution(qint32 lines);
  qint32 videoWidth() const;
  void setVideoWidth(qint32 width);
  qint32 videoHeight() const;
  void setVideoHeight(qint32 height);
  double videoFrame() const;
  void setVideoFrame(double fps);
  qint32 videoBitrate() const;
  void setVideoBitrate(qint32 bitrate);

  // Aliases the library uses.
  qint32 downloadID() const { return fileID(); }
  void setDownloadID(qint32 id) { setFileID(id); }
  QString webIconPath() const { return iconFilePath(); }
  void setWebIconPath(const QString& path) { setIconFilePath(path); }

  // ---- derived ----
  // The last path component of filePath without its (last) extension; a
  // hidden file such as ".profile" keeps its whole name.
  QString fileName() const;
  // The extension of filePath without the dot; "" when there is none.
  QString fileExt() const;
  QString fileSuffix() const { return fileExt(); }
  // The duration as display text.
  QString timeString() const;

  // ---- archiving ----
  QStringList archiveClassHierarchy() const override;
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // Registers the archived class names ("FileInfoItem", "DownloadedItem")
  // with the unarchiver; safe to call more than once.
  static void registerArchiveClasses();
  // Reads the thirteen keys through the setters (missing numbers read 0,
  // missing strings null).
  void decodeFields(platform::KeyedUnarchiver& coder);
  // The record held in an unarchived value, or null.
  static FileInfoItemPtr fromArchivedValue(const QVariant& value);

 protected:
  // Copies what initWithFileInfoItem takes from another record.
  void takeFields(const FileInfoItem& other);

  mutable std::mutex fieldMutex_;

 private:
  qint32 fileID_ = 0;
  QString pageURL_;
  QString filePath_;
  QString subtitlePath_;
  QString thumbnailPath_;
  QString iconFilePath_;
  QString strResolution_;
  double time_ = 0.0;
  qint64 videoSize_ = 0;
  qint32 resolution_ = 0;
  qint32 videoWidth_ = 0;
  qint32 videoHeight_ = 0;
  double videoFrame_ = 0.0;
  qint32 videoBitrate_ = 0;
};

Q_DECLARE_METATYPE(FileInfoItemPtr)
