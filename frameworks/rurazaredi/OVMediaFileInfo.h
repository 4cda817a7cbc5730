#pragma once
// What a source holds: its container facts and its programs (one for a
// plain file, one per title for a DVD). Read synchronously in process.

#include "ProgramInfo.h"
#include "StreamInfo.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>

class OVMediaFileInfo;

class OVMediaFileInfoDelegate {
 public:
  virtual ~OVMediaFileInfoDelegate() = default;
  // Called on the reading thread once the source was read (or failed).
  virtual void mediaFileInfoDidFinish(OVMediaFileInfo* info) { (void)info; }
};

class OVMediaFileInfo : public std::enable_shared_from_this<OVMediaFileInfo> {
 public:
  // Reads a media file. The result is always an object: isValid() tells
  // whether the file could be read, errorString() why not.
  static std::shared_ptr<OVMediaFileInfo> initWithMediaFilePath(
      const QString& path, OVMediaFileInfoDelegate* delegate = nullptr);

  OVMediaFileInfo() = default;
  virtual ~OVMediaFileInfo() = default;

  QString filePath() const { return filePath_; }
  bool isValid() const { return valid_; }
  QString errorString() const { return error_; }

  QString formatName() const { return formatName_; }          // demuxer short name ("mov,mp4,…")
  QString formatLongName() const { return formatLongName_; }
  double duration() const { return duration_; }                // seconds
  qint64 fileSize() const { return fileSize_; }                // bytes
  qint64 bitrate() const { return bitrate_; }                  // bits per second
  QDateTime creationTime() const { return creationTime_; }     // from the container, else the file
  QVariantMap metadata() const { return metadata_; }           // container tags, lower-case keys

  // A plain file is its own only child.
  virtual int childFileCount() const { return 1; }
  virtual std::shared_ptr<OVMediaFileInfo> mediafileInfoAtchildFileIndex(int index) const;

  const IM_InfoList<ProgramInfo>& programInfos() const { return programs_; }
  IM_InfoList<ProgramInfo>& programInfos() { return programs_; }

  // True for a DVD read from an optical disc.
  virtual bool isDiskDVD() const { return false; }
  virtual bool isDVD() const { return false; }

  // Filled by the reader.
  void setFilePath(const QString& v) { filePath_ = v; }
  void setValid(bool v) { valid_ = v; }
  void setErrorString(const QString& v) { error_ = v; }
  void setFormatName(const QString& v) { formatName_ = v; }
  void setFormatLongName(const QString& v) { formatLongName_ = v; }
  void setDuration(double v) { duration_ = v; }
  void setFileSize(qint64 v) { fileSize_ = v; }
  void setBitrate(qint64 v) { bitrate_ = v; }
  void setCreationTime(const QDateTime& v) { creationTime_ = v; }
  void setMetadata(const QVariantMap& v) { metadata_ = v; }

 private:
  QString filePath_;
  bool valid_ = false;
  QString error_;
  QString formatName_;
  QString formatLongName_;
  double duration_ = 0;
  qint64 fileSize_ = 0;
  qint64 bitrate_ = 0;
  QDateTime creationTime_;
  QVariantMap metadata_;
  IM_InfoList<ProgramInfo> programs_;
};

using OVMediaFileInfoPtr = std::shared_ptr<OVMediaFileInfo>;
