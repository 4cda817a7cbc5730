#pragma once
// One program of a source: a plain file has one; a DVD has one per title.

#include "StreamInfo.h"

#include <QList>
#include <QString>

#include <memory>

struct DVDChapterInfo {
  int number = 0;        // 1-based
  double start = 0;      // seconds from the title's start
  double length = 0;     // seconds
};

class ProgramInfo {
 public:
  int32_t ID() const { return id_; }                // DVD: the title number; file: the program id
  double mediaLength() const { return mediaLength_; }  // seconds
  int32_t bitrate() const { return bitrate_; }      // bits per second, whole program
  double startTime() const { return startTime_; }   // seconds; the program's first timestamp
  QString name() const { return name_; }            // DVD: "Title 1"; file: ""

  const IM_StreamInfoList<IM_VideoStreamInfo>& videoStreamInfos() const { return video_; }
  const IM_StreamInfoList<IM_AudioStreamInfo>& audioStreamInfos() const { return audio_; }
  const IM_StreamInfoList<IM_SubPicStreamInfo>& subPicStreamInfos() const { return subPic_; }
  IM_StreamInfoList<IM_VideoStreamInfo>& videoStreamInfos() { return video_; }
  IM_StreamInfoList<IM_AudioStreamInfo>& audioStreamInfos() { return audio_; }
  IM_StreamInfoList<IM_SubPicStreamInfo>& subPicStreamInfos() { return subPic_; }

  // DVD titles: their chapters; the VOB files and cells that hold the title.
  const QList<DVDChapterInfo>& chapters() const { return chapters_; }
  int titleSetNumber() const { return titleSet_; }   // VTS number, 0 for files
  int angleCount() const { return angles_; }

  void setID(int32_t v) { id_ = v; }
  void setMediaLength(double v) { mediaLength_ = v; }
  void setBitrate(int32_t v) { bitrate_ = v; }
  void setStartTime(double v) { startTime_ = v; }
  void setName(const QString& v) { name_ = v; }
  void setChapters(const QList<DVDChapterInfo>& v) { chapters_ = v; }
  void setTitleSetNumber(int v) { titleSet_ = v; }
  void setAngleCount(int v) { angles_ = v; }

 private:
  int32_t id_ = 0;
  double mediaLength_ = 0;
  int32_t bitrate_ = 0;
  double startTime_ = 0;
  QString name_;
  IM_StreamInfoList<IM_VideoStreamInfo> video_;
  IM_StreamInfoList<IM_AudioStreamInfo> audio_;
  IM_StreamInfoList<IM_SubPicStreamInfo> subPic_;
  QList<DVDChapterInfo> chapters_;
  int titleSet_ = 0;
  int angles_ = 1;
};

using ProgramInfoPtr = std::shared_ptr<ProgramInfo>;
