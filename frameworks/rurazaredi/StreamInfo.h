#pragma once
// Facts of one stream of a program, and the lists a program holds them in.

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

struct VideoSrcInfo {
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 0;
};

struct AudioStreamFacts {
  int32_t sampleRate = 0;
  int32_t channels = 0;
};

class IM_StreamInfo {
 public:
  enum class Kind { Video, Audio, SubPicture };
  virtual ~IM_StreamInfo() = default;
  virtual Kind kind() const = 0;

  int32_t ID() const { return id_; }          // the stream's id within its source
  int32_t bitRate() const { return bitRate_; }  // bits per second; 0 unknown
  // The rate is the file's total less the other streams' known rates, not
  // the stream's own (a container that records none): at most what it is.
  bool bitRateEstimated() const { return bitRateEstimated_; }
  uint32_t fourCC() const { return fourCC_; }   // codec code ('H264', 'AAC ', …)
  QString codecName() const { return codecName_; }  // the decoder's name ("h264")
  QString languageCode() const { return languageCode_; }  // ISO 639 code as the source gives it; "" none
  QString streamName() const { return streamName_; }      // "" when none
  QString streamDescription() const { return streamDescription_; }
  QString languageDesc() const { return languageDesc_; }  // language in words; "" none
  bool isDefault() const { return isDefault_; }

  void setID(int32_t v) { id_ = v; }
  void setBitRate(int32_t v) { bitRate_ = v; }
  void setBitRateEstimated(bool v) { bitRateEstimated_ = v; }
  void setFourCC(uint32_t v) { fourCC_ = v; }
  void setCodecName(const QString& v) { codecName_ = v; }
  void setLanguageCode(const QString& v) { languageCode_ = v; }
  void setStreamName(const QString& v) { streamName_ = v; }
  void setStreamDescription(const QString& v) { streamDescription_ = v; }
  void setLanguageDesc(const QString& v) { languageDesc_ = v; }
  void setDefault(bool v) { isDefault_ = v; }

 private:
  int32_t id_ = 0;
  int32_t bitRate_ = 0;
  bool bitRateEstimated_ = false;
  uint32_t fourCC_ = 0;
  QString codecName_;
  QString languageCode_;
  QString streamName_;
  QString streamDescription_;
  QString languageDesc_;
  bool isDefault_ = false;
};

class IM_VideoStreamInfo : public IM_StreamInfo {
 public:
  Kind kind() const override { return Kind::Video; }
  VideoSrcInfo videoSrcInfo() const { return src_; }
  void setVideoSrcInfo(const VideoSrcInfo& v) { src_ = v; }
  // Clockwise degrees (0…359) to turn the stored picture for display, from
  // the stream's display matrix; 0 when it has none.
  int rotation() const { return rotation_; }
  void setRotation(int v) { rotation_ = v; }
  // Whether the stream says which colour matrix its pictures use. Players
  // guess for pictures that do not (HD pictures BT.709, smaller ones
  // BT.601), while FFmpeg's filters take BT.601 for all of them.
  enum class ColourTag { Unknown, Tagged, Untagged };
  ColourTag colourTag() const { return colourTag_; }
  void setColourTag(ColourTag v) { colourTag_ = v; }

 private:
  VideoSrcInfo src_;
  int rotation_ = 0;
  ColourTag colourTag_ = ColourTag::Unknown;
};

class IM_AudioStreamInfo : public IM_StreamInfo {
 public:
  Kind kind() const override { return Kind::Audio; }
  AudioStreamFacts audioInfo() const { return facts_; }
  void setAudioInfo(const AudioStreamFacts& v) { facts_ = v; }

 private:
  AudioStreamFacts facts_;
};

class IM_SubPicStreamInfo : public IM_StreamInfo {
 public:
  Kind kind() const override { return Kind::SubPicture; }
  bool isTextBased() const { return textBased_; }  // text subtitles (SubRip, ASS, …) vs pictures
  void setTextBased(bool v) { textBased_ = v; }

 private:
  bool textBased_ = false;
};

// A list of infos (streams, programs); itemAtIndex() answers nullptr outside the list.
template <typename T>
class IM_InfoList {
 public:
  int count() const { return int(items_.size()); }
  std::shared_ptr<T> itemAtIndex(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
  }
  std::shared_ptr<T> itemWithID(int32_t id) const {
    for (const auto& s : items_)
      if (s->ID() == id) return s;
    return nullptr;
  }
  void append(std::shared_ptr<T> item) { items_.append(std::move(item)); }
  const QList<std::shared_ptr<T>>& items() const { return items_; }

 private:
  QList<std::shared_ptr<T>> items_;
};

template <typename T>
using IM_StreamInfoList = IM_InfoList<T>;
