#pragma once
// One source file, DVD title or DVD chapter as every list holds it: the
// source's facts, the chosen streams and subtitles, trim sections, the
// per-item edits (crop, effects, rotation, watermark, external subtitle
// style), the output settings and the encode record.
//
// Items are shared (IM_MediaItemPtr) and owned by the lists holding them.
// They are built completely on the loader's threads, then only used on the
// main thread; they are not locked.

#include "EngineRecords.h"
#include "IM_ID3Info.h"
#include "KeyedArchiver.h"
#include "OVMediaFileInfo.h"
#include "ProgramInfo.h"
#include "TrimSection.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class IM_MediaItem;
using IM_MediaItemPtr = std::shared_ptr<IM_MediaItem>;
using IM_MediaItemList = QList<IM_MediaItemPtr>;

class IM_MediaItem : public platform::Coding {
 public:
  // Media types.
  enum MediaType { kMediaTypeFile = 0, kMediaTypeDVD = 1, kMediaTypeDVDImage = 2 };

  // ---- creation -----------------------------------------------------------
  // An item over a copy of the record; nothing is probed. The source path is
  // the record's szSrcPath. Media type 0 unless given.
  static IM_MediaItemPtr initWithMediaInfo(const tagMediaInfo* info, int mediaType = kMediaTypeFile);
  // An item for a program of a probed file (media type 0).
  static IM_MediaItemPtr initMediaItemWithProgramInfo(const ProgramInfoPtr& program,
                                                      const OVMediaFileInfoPtr& fileInfo);
  // An item for a DVD title (media type 1, or 2 for an ISO image), with one
  // child item per chapter.
  static IM_MediaItemPtr initDVDItemWithTitleInfo(const ProgramInfoPtr& title,
                                                  const OVMediaFileInfoPtr& fileInfo);
  // Estimated output size in megabytes of `length` seconds with the record's
  // source bit rates.
  static double estimateDiskSpaceWithMediaInfo(const tagMediaInfo* info, double length);
  // Lower-case extensions of the subtitle files loadExternalSubtitle() reads.
  static QStringList arrayOfSupportedExternalSubtitleExtensions();

  IM_MediaItem();
  ~IM_MediaItem() override;
  // A deep, independent copy: records, trim sections, children, keyed values.
  IM_MediaItemPtr copy() const;

  // ---- source -----------------------------------------------------------
  QString mediaPath() const { return mediaPath_; }
  void setMediaPath(const QString& path);       // also the record's szSrcPath (truncated)
  int mediaType() const { return mediaType_; }
  void setMediaType(int type) { mediaType_ = type; }
  bool isGroup() const { return isGroup_; }
  void setIsGroup(bool v) { isGroup_ = v; }
  bool isDVDTitle() const { return isDVDTitle_; }
  bool isDVDChapter() const { return isDVDChapter_; }
  void setIsDVDTitle(bool v) { isDVDTitle_ = v; }
  void setIsDVDChapter(bool v) { isDVDChapter_ = v; }
  bool hasVideo() const;
  bool hasAudio() const;
  int width() const { return info_.nWidth; }    // source picture
  int height() const { return info_.nHeight; }
  bool supportMetadata() const { return supportMetadata_; }
  void setSupportMetadata(bool v) { supportMetadata_ = v; }
  OVMediaFileInfoPtr mediaFileInfo() const { return fileInfo_; }
  void setMediaFileInfo(const OVMediaFileInfoPtr& info) { fileInfo_ = info; }
  QDateTime createAt() const { return createAt_; }
  void setCreateAt(const QDateTime& d) { createAt_ = d; }
  double begin() const { return begin_; }        // start of the title within its source, seconds
  void setBegin(double v) { begin_ = v; }

  // ---- lengths (seconds) --------------------------------------------------
  double length() const { return length_; }      // the whole source
  void setLength(double v) { length_ = v; }
  double trimLength() const;                     // the kept time: sum of the sections, else length()
  double srcLength() const { return length_; }
  double dstLength() const { return trimLength(); }
  double mediaLength() const { return length_; }

  // ---- children -----------------------------------------------------------
  const IM_MediaItemList& children() const { return children_; }
  int numberOfChildren() const { return int(children_.size()); }
  void addChild(const IM_MediaItemPtr& child);
  bool hasChild(const IM_MediaItemPtr& child) const;  // identity
  // Takes the parent's encode record, format and output settings.
  void applyEncSettingOfMediaItem(const IM_MediaItem& parent);

  // ---- trim sections (ordered; the same objects the timeline edits) --------
  const QList<TrimSectionPtr>& trimSections() const { return trimSections_; }
  void addTrimSection(const TrimSectionPtr& section);
  void addTrimSections(const QList<TrimSectionPtr>& sections);
  void insertTrimSection(const TrimSectionPtr& section, int index);
  void removeTrimSection(const TrimSectionPtr& section);
  void removeAllTrimSections();
  int numberOfTrimSections() const { return int(trimSections_.size()); }
  double trimBegin() const;                      // start of the first section, 0 without

  // ---- records ------------------------------------------------------------
  tagMediaInfo* mediaInfo() { return &info_; }
  const tagMediaInfo* mediaInfo() const { return &info_; }
  tagEncodeParamEx* encodeParam() { return encodeParam_.get(); }
  const tagEncodeParamEx* encodeParam() const { return encodeParam_.get(); }
  void setEncodeParam(const tagEncodeParamEx* param);  // copies; nullptr clears (zeroed record)
  // The automatic fields of the record (kEncAuto* bits) whose values have
  // been fitted to this item's source (Smart-Fit). The engine takes every
  // other automatic field from the source itself. A record set anew, or
  // taken from another item, starts with none fitted.
  int fittedAutoMask() const { return fittedAutoMask_; }
  void setFittedAutoMask(int mask) { fittedAutoMask_ = mask; }
  int formatId() const { return formatId_; }
  void setFormatId(int id) { formatId_ = id; }

  tagRECT* cropRect() { return &info_.rcCrop; }
  tagEffectData* effect() { return &info_.effect; }
  tagRotationData* rotation() { return &info_.rotation; }
  void setRotation(const tagRotationData* rotation);
  int imageResizeModel() const { return info_.nImageResizeModel; }
  void setImageResizeModel(int v) { info_.nImageResizeModel = v; }
  tagVideoInfo* videoInfo() { return &videoInfo_; }
  void setVideoInfo(const tagVideoInfo* v);
  tagAudioInfo* audioInfo() { return &audioInfo_; }
  void setAudioInfo(const tagAudioInfo* v);
  int decMode() const { return decMode_; }
  void setDecMode(int v) { decMode_ = v; }
  tagVideoDecodeParam* videoDecodeParam() { return &videoDecode_; }
  void setVideoDecodeParam(const tagVideoDecodeParam* v);
  tagAudioDecodeParam* audioDecodeParam() { return &audioDecode_; }
  void setAudioDecodeParam(const tagAudioDecodeParam* v);

  // ---- output -------------------------------------------------------------
  QString dstName() const { return dstName_; }   // file name with extension
  void setDstName(const QString& v) { dstName_ = v; }
  QString dstTitle() const { return dstTitle_; } // title without extension
  void setDstTitle(const QString& v) { dstTitle_ = v; }
  QString displayName() const { return displayName_; }
  void setDisplayName(const QString& v) { displayName_ = v; }
  QString originTitleForVR() const { return originTitleForVR_; }
  void setOriginTitleForVR(const QString& v) { originTitleForVR_ = v; }

  // ---- program and streams ------------------------------------------------
  ProgramInfoPtr programInfo() const { return program_; }
  void setProgramInfo(const ProgramInfoPtr& program) { program_ = program; }
  int iDOfSelectedVideoStream() const { return info_.nCurVideoStreamID; }
  void setIDOfSelectedVideoStream(int id) { info_.nCurVideoStreamID = id; }
  int iDOfSelectedAudioStream() const { return info_.nCurAudioStreamID; }
  void setIDOfSelectedAudioStream(int id) { info_.nCurAudioStreamID = id; }
  // Index into audioTrackDescriptions(); selecting also sets the stream id.
  int indexOfSelectedAudioStream() const;
  void setIndexOfSelectedAudioStream(int index);
  QStringList audioTrackDescriptions() const;

  // ---- inner subtitles ----------------------------------------------------
  QStringList subtitleDescriptions() const;
  int indexOfSelectedSubtitle() const { return selectedSubtitle_; }  // -1 none
  void setIndexOfSelectedSubtitle(int index);    // also the record's subtitle stream id
  int iDOfSelectedSubtitle() const { return info_.nCurSubtitleStreamID; }  // -1 none

  // ---- external subtitles -------------------------------------------------
  bool useExternalSubtitle() const { return externalSubtitle_.bUseExternal != 0; }
  void setUseExternalSubtitle(bool v) { externalSubtitle_.bUseExternal = v ? 1 : 0; }
  QString externalSubtitlePath() const;
  void setExternalSubtitlePath(const QString& path);  // "" clears
  QStringList& externalSubtitlePathArray() { return externalSubtitlePaths_; }
  const QStringList& externalSubtitlePathArray() const { return externalSubtitlePaths_; }
  // Index of externalSubtitlePath() in the array; -1 when none is chosen.
  int externalSubtitlePathIndexInArray() const;
  // A valid index chooses that path and turns the use flag on; a negative one
  // clears the choice and turns it off; an index past the array is ignored.
  void setExternalSubtitlePathIndexInArray(int index);
  int externalSubtitleFontCodePage() const { return externalSubtitle_.nCodePage; }
  // Reads the file (encoding named by an IANA charset, or detected when
  // empty), keeps its decoded text, and lists it among the external paths.
  // False (with errorString) when it cannot be read or holds no cues.
  bool loadExternalSubtitle(const QString& path, const QString& characterEncoding,
                            const QString& language, bool reload, QString* errorString = nullptr);
  // The decoded text of a loaded subtitle file ("" when not loaded).
  QString externalSubtitleText(const QString& path) const;
  QString externalSubtitleCharset(const QString& path) const;
  tagExternalSubtitle* externalSubtitle() { return &externalSubtitle_; }
  QString externalSubtitleFontName() const;
  int externalSubtitleFontSize() const { return externalSubtitle_.nFontSize; }
  int externalSubtitleFontStyle() const { return externalSubtitle_.nFontStyle; }
  QColor externalSubtitleColor() const;           // invalid when unset
  float externalSubtitleVerticalPosPercent() const { return externalSubtitle_.fVerticalPosPercent; }
  int externalSubtitleTrans() const { return externalSubtitle_.nTransparency; }
  void setUseCustomSubPos(bool v) { externalSubtitle_.bUseCustomPos = v ? 1 : 0; }

  // ---- watermark, 2D to 3D ------------------------------------------------
  bool enableWatermark() const { return watermark_.bEnable != 0; }
  void setEnableWatermark(bool v) { watermark_.bEnable = v ? 1 : 0; }
  bool useImageWatermark() const { return watermark_.bUseImage != 0; }
  void setUseImageWatermark(bool v) { watermark_.bUseImage = v ? 1 : 0; }
  tagWatermarkEffect* watermarkEffect() { return &watermark_; }
  QString watermarkImagePath() const;
  QString watermarkText() const;
  QString watermarkTextFontName() const;
  unsigned watermarkTextFontSize() const { return watermark_.textItem.uFontSize; }
  QColor watermarkTextColor() const;
  int watermarkOpacity() const { return watermark_.nOpacity; }
  bool bUse2Dto3D() const { return encodeParam_->bUse2Dto3D != 0; }

  // ---- VR -----------------------------------------------------------------
  void setVrModeForPlayer(int mode) { vrModeForPlayer_ = mode; }  // 0, 1, 2 or 5
  int vrModeForPlayer() const { return vrModeForPlayer_; }
  void setVrProjectForPlayer(int v) { vrProjectForPlayer_ = v; }  // 0 the source's, 1 rectilinear
  int vrProjectForPlayer() const { return vrProjectForPlayer_; }

  // ---- pictures -----------------------------------------------------------
  QImage image() const { return image_; }
  void setImage(const QImage& image) { image_ = image; }
  QString thumbnailPath() const { return thumbnailPath_; }
  void setThumbnailPath(const QString& path) { thumbnailPath_ = path; }

  // ---- metadata -----------------------------------------------------------
  IM_ID3InfoPtr ID3Info() const { return id3_; }

  // ---- keyed extra values -------------------------------------------------
  void setValue(const QVariant& value, const QString& key);  // invalid removes
  QVariant valueForKey(const QString& key) const { return values_.value(key); }

  // ---- archiving ----------------------------------------------------------
  QStringList archiveClassHierarchy() const override;
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  static void registerArchiveClass();  // makes "IM_MediaItem" known to the unarchiver

 private:
  void copyFrom(const IM_MediaItem& other);
  void fillSourceFacts(const ProgramInfoPtr& program, const OVMediaFileInfoPtr& fileInfo);
  static platform::CodingPtr decodeWithCoder(platform::KeyedUnarchiver& coder);

  QString mediaPath_;
  int mediaType_ = kMediaTypeFile;
  bool isGroup_ = false;
  bool isDVDTitle_ = false;
  bool isDVDChapter_ = false;
  bool supportMetadata_ = false;
  OVMediaFileInfoPtr fileInfo_;
  ProgramInfoPtr program_;
  QDateTime createAt_;
  double begin_ = 0;
  double length_ = 0;
  IM_MediaItemList children_;
  QList<TrimSectionPtr> trimSections_;
  tagMediaInfo info_{};
  std::unique_ptr<tagEncodeParamEx> encodeParam_;
  int formatId_ = 0;
  int fittedAutoMask_ = 0;
  tagVideoInfo videoInfo_{};
  tagAudioInfo audioInfo_{};
  int decMode_ = 0;
  tagVideoDecodeParam videoDecode_{};
  tagAudioDecodeParam audioDecode_{};
  QString dstName_;
  QString dstTitle_;
  QString displayName_;
  QString originTitleForVR_;
  int selectedSubtitle_ = -1;
  QStringList externalSubtitlePaths_;
  QString externalSubtitlePath_;                      // full path; the record holds it truncated
  QHash<QString, QString> externalSubtitleTexts_;     // path -> decoded text
  QHash<QString, QString> externalSubtitleCharsets_;  // path -> IANA name used
  tagExternalSubtitle externalSubtitle_{};
  tagWatermarkEffect watermark_{};
  int vrModeForPlayer_ = 0;
  int vrProjectForPlayer_ = 0;
  QImage image_;
  QString thumbnailPath_;
  IM_ID3InfoPtr id3_;
  QHash<QString, QVariant> values_;
};

Q_DECLARE_METATYPE(IM_MediaItemPtr)
Q_DECLARE_METATYPE(IM_MediaItemList)
