#pragma once
// One entry of the format catalogue: an output format with its container,
// extension, category, encoder choices and default encode settings.
//
// Entries are built by the catalogue (EncFormatMgr) from "Format.pro" and
// the user's "CustomFormat2.pro" (keys in FormatCatalogFile.h) and are not
// changed afterwards, so they may be read from any thread. The value lists
// and change codes of the encoding settings window are used on the main
// thread only.

#include "EngineRecords.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>

class FormatCategory;
using FormatCategoryPtr = std::shared_ptr<FormatCategory>;

// What a built-in entry fills into a record and how far its choices go.
// Rates: kbps for bit rates, Hz for sample rates.
struct FormatTarget {
  uint32_t container = 0;      // container FourCC ('MMP4', …)
  int width = 0;
  int height = 0;
  double frameRate = 0;
  int videoBitrate = 0;        // kbps
  int profile = 0;             // H.264 profile (66, 77, 100; 0 automatic)
  int level = 0;               // H.264 level × 10 (0 automatic)
  int sampleRate = 0;
  int channels = 0;
  int audioBitrate = 0;        // kbps
  int autoFlag = 0;            // kEncAuto* bits
  // Limits of the value lists; 0 = the codec's own.
  int maxWidth = 0;
  int maxHeight = 0;
  double maxFrameRate = 0;
  int maxVideoBitrate = 0;
  int maxAudioBitrate = 0;
  int maxChannels = 0;
  bool quickTime = false;              // ProRes / DNxHD / Apple Intermediate
  bool showQuickTimeOptions = false;   // the codec check is skipped for it
};

class FormatItem {
 public:
  // Change codes of the encoding settings window (setChangeItemType).
  enum ChangeCode {
    kChangeVideoEncoder = 0,
    kChangeResolution = 1,
    kChangeFrameRate = 2,
    kChangeVideoBitrate = 3,
    kChangeAudioEncoder = 4,
    kChangeChannel = 5,
    kChangeSampleRate = 6,
    kChangeAudioBitrate = 7,
  };
  // checkCodec answers.
  enum { kCodecProResMissing = 4097, kCodecDNxHDMissing = 4098, kCodecIntermediateMissing = 4099 };

  FormatItem() = default;
  FormatItem(const FormatItem& other);
  FormatItem& operator=(const FormatItem&) = delete;

  // ---- identity and placement
  int iD() const { return id_; }
  QString title() const { return title_; }
  QString formalTitle() const { return formalTitle_; }   // null when none
  FormatCategoryPtr category() const { return category_.lock(); }  // its sub-category
  int categoryid() const { return categoryId_; }
  int formalCategoryid() const { return formalCategoryId_; }
  QString deviceId() const { return deviceId_; }          // null when none
  QString pixID() const { return pixID_; }
  bool isCustomFormat() const { return isCustom_; }

  // ---- output description
  QString formatExt() const { return formatExt_; }       // output extension, e.g. ".mp4"
  bool shouldAddVRSuffix() const { return vrSuffix_; }
  bool isVR() const { return isVR_; }
  // Bits per second per 23,040,000 pixel-frames of picture, for size estimates.
  double baseEstimateBitrate() const { return baseEstimateBitrate_; }
  // The allowed encoders as FourCC texts ("H264", "AAC "), default first.
  QStringList getVideoEncList() const { return videoEncoders_; }
  QStringList getAudioEncList() const { return audioEncoders_; }
  // Defaults as the picker shows them (of the stored record for a custom format).
  int channel() const;
  int width() const;
  int height() const;
  int videoBitrate() const;   // kbps
  int audioBitrate() const;   // kbps
  // Display texts of the default encoders ("H.264", "AAC"); "" without one.
  QString defaultVideoEncoders() const;
  QString defaultAudioEncoders() const;
  bool isQuickTimeFormat() const { return target_.quickTime; }
  bool isShowQuickTimeOptions() const { return target_.showQuickTimeOptions; }
  // The entry offers H.264 profile and level (H.264 is one of its encoders).
  bool hasH264ProfileLevel() const;
  // True when the entry's output has no video.
  bool isVideoDisabled() const;

  // The attribute dictionary: the file's "Attributes" plus
  //   "DisableVideo" (bool), "defaultAudioBitrate" (int, kbps),
  //   "defaultVideoEncoders" (string), "sameAsSource" (0/1), "lossless" (0/1),
  //   "open4K" (bool).
  QVariantMap attributes() const;

  // ---- settings
  // Fills the record with the entry's defaults: container and codec FourCCs,
  // size, rate, bit rates, channels, automatic bits, nResizeStyle 1 and
  // nInterpolation 0. A custom entry gives its stored record. The metadata
  // block is left as it is. Nothing for a null record.
  void getDefaultSettings(tagEncodeParamEx* param) const;

  // The settings window's value lists for the record, as a map with the keys
  //   "VideoEncoders", "AudioEncoders": QVariantList of QVariantMap
  //       {"fourcc": four-letter code, "name": display name}, in menu order
  //       (only encoders this FFmpeg has);
  //   "Resolution" ("W*H"), "FrameRate", "VideoBitrate" (kbps), "Channel"
  //       ("1", "2", "6"), "SampleRate" (Hz), "AudioBitrate" (kbps):
  //       QStringList; numbers ordered small to large, led by the localised
  //       "Smart Fit" where the field may follow the source; empty when the
  //       codec has no such choice (lossless bit rates, audio-only video lists);
  //   "customResolution", "customFrameRate", "customVideoBitrate",
  //       "customAudioBitrate": bool, a typed value is allowed.
  // Lists follow the record's codecs (an encoder the entry does not offer
  // counts as the entry's default one) and the entry's limits.
  QVariantMap getSettingsListsWithEncoderParam(const tagEncodeParamEx* param) const;
  // The same for the settings window's own record: a change code given by
  // setChangeItemType first puts the record's dependent fields onto values
  // the lists offer (conformEncodeParam), then the lists are made.
  QVariantMap getSettingsListsWithEncoderParam(tagEncodeParamEx* param);
  // Remembers what the user changed last (ChangeCode); -1 clears it.
  void setChangeItemType(int code);
  int changeItemType() const { return changeItemType_.load(); }
  // Puts every field that is not automatic and holds a value the lists do
  // not offer (and that may not be typed) onto the nearest offered value;
  // an encoder the entry does not offer becomes its default one.
  void conformEncodeParam(tagEncodeParamEx* param) const;

  // True when the encoder (display text or FourCC text, as in
  // "defaultVideoEncoders") carries a patent risk: HEVC, whose licensing is
  // split over several pools. Every other codec: false.
  bool exitLegalRisk(const QVariant& value) const;
  // For QuickTime formats: 4097 when the ProRes encoder is missing from this
  // FFmpeg, 4098 for DNxHD, 4099 for Apple Intermediate (FFmpeg has no
  // encoder for it); 0 otherwise.
  int checkCodec() const;

  // ---- building (catalogue loader, custom formats, tests)
  void setID(int v) { id_ = v; }
  void setTitle(const QString& v) { title_ = v; }
  void setFormalTitle(const QString& v) { formalTitle_ = v; }
  void setCategory(const FormatCategoryPtr& c) { category_ = c; }
  void setCategoryid(int v) { categoryId_ = v; }
  void setFormalCategoryid(int v) { formalCategoryId_ = v; }
  void setDeviceId(const QString& v) { deviceId_ = v; }
  void setPixID(const QString& v) { pixID_ = v; }
  void setFormatExt(const QString& v) { formatExt_ = v; }
  void setIsCustomFormat(bool v) { isCustom_ = v; }
  void setShouldAddVRSuffix(bool v) { vrSuffix_ = v; }
  void setIsVR(bool v) { isVR_ = v; }
  void setBaseEstimateBitrate(double v) { baseEstimateBitrate_ = v; }
  void setVideoEncList(const QStringList& v) { videoEncoders_ = v; }
  void setAudioEncList(const QStringList& v) { audioEncoders_ = v; }
  void setAttributes(const QVariantMap& v) { attributes_ = v; }
  const FormatTarget& target() const { return target_; }
  void setTarget(const FormatTarget& v) { target_ = v; }
  // The record a custom format gives (fields up to bEncodeDVDVideo, no metadata).
  void setCustomRecord(const tagEncodeParamEx& record);
  const tagEncodeParamEx* customRecord() const { return customRecord_.get(); }
  int baseID() const { return baseId_; }   // custom formats: the entry they were made from
  void setBaseID(int v) { baseId_ = v; }

 private:
  struct Lists;
  Lists makeLists(const tagEncodeParamEx& param) const;
  QString effectiveVideoCodec(const tagEncodeParamEx& param) const;
  QString effectiveAudioCodec(const tagEncodeParamEx& param) const;
  QString firstAvailableVideoEncoder() const;
  QString firstAvailableAudioEncoder() const;

  int id_ = 0;
  QString title_;
  QString formalTitle_;
  std::weak_ptr<FormatCategory> category_;
  int categoryId_ = 0;
  int formalCategoryId_ = 0;
  QString deviceId_;
  QString pixID_;
  QString formatExt_;
  bool isCustom_ = false;
  bool vrSuffix_ = false;
  bool isVR_ = false;
  double baseEstimateBitrate_ = 0;
  QStringList videoEncoders_;
  QStringList audioEncoders_;
  QVariantMap attributes_;
  FormatTarget target_;
  std::shared_ptr<const tagEncodeParamEx> customRecord_;
  int baseId_ = -1;
  std::atomic<int> changeItemType_{-1};
};

using FormatItemPtr = std::shared_ptr<FormatItem>;
