#pragma once
// What the pages need to know about one media item beyond what the item
// itself answers: its VR mode, its output format, name, folder and size, the
// subtitle and audio-track choices of the list row, the lossless-copy edit
// test and the source values of automatic encode fields.
//
// Free functions over IM_MediaItem; main thread only. They keep no state of
// their own beyond the item's keyed extra values.

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "FormatItem.h"
#include "IM_MediaItem.h"

// ---- VR ---------------------------------------------------------------------
// A VR mode 0..5 stands for the two VR fields of the media information:
//   mode  title        view angle  3D layout  player mode  output suffix
//   0     2D 180       0           0          0            (none)
//   1     2D 360       360         0          1            _360
//   2     3D 180 LR    0           1          2            _LR
//   3     3D 360 LR    360         1          2            _360_LR
//   4     3D 180 TB    0           2          5            _TB
//   5     3D 360 TB    360         2          5            _360_TB

// The mode of the item's two VR fields (an unknown layout reads as 0).
int getVRMode(const IM_MediaItem& item);
// Writes the mode's two fields, the player mode and the encode record's VR
// fields (setVRModeForConvert). A mode outside 0..5 clears all of them.
void setVRMode(IM_MediaItem& item, int mode);
// The encode record's VR fields take (angle, mode) for the format titled
// "HTC Vive" and 0, 0 for every other format.
void setVRModeForConvert(IM_MediaItem& item, int angle, int mode);
// The output title with the mode's suffix when the format wants one.
QString dstVRTitle(const IM_MediaItem& item);
bool shouldHandleVRSuffix(const IM_MediaItem& item);
// Fits the smaller output side to the source's aspect ratio (single precision,
// truncated). Nothing happens without a source size.
void specialAdjustVRResolution(IM_MediaItem& item);

// ---- format and output ------------------------------------------------------
// The catalogue entry of the item's format id; nullptr while the catalogue is
// not loaded or has no such entry.
FormatItemPtr formatItem(const IM_MediaItem& item);
QString formatName(const IM_MediaItem& item);         // the entry's title; null without entry
QString formatExt(const IM_MediaItem& item);          // "MP4" for ".mp4"; null without entry
QString autoFormatRuleKey(const IM_MediaItem& item);  // formal title, else title
// For entries of category 1, 2 or 17: the formal title (or the title when the
// entry has none) without blanks, "," as "-", lower case. Null otherwise.
QString currentFormatName(const IM_MediaItem& item);
// Output folder + "/" + output name; the folder of the edited or converted
// list from the defaults, or the source's folder when "same as source" is on.
QString outputFilePath(const IM_MediaItem& item, bool edited);

// ---- sizes and files --------------------------------------------------------
double estimatedSize(const IM_MediaItem& item);  // megabytes
QString dstSize(const IM_MediaItem& item);       // "500.0 KB", "12.3 MB", "1.5 GB"
double estimatedSizeForCreateDVDWithQuality(const IM_MediaItem& item, int quality);
qint64 getMediaSize(const IM_MediaItem& item);       // bytes
qint64 getFileSize(const QString& path);             // bytes; 0 when unreadable
QDateTime fileCreateDate(const IM_MediaItem& item);  // invalid when unreadable
QString getVideoTSFolder(const QString& path);
QString srcResolution(const IM_MediaItem& item);  // "%d*%d"
QString dstResolution(const IM_MediaItem& item);
QSizeF srcResolutionSize(const IM_MediaItem& item);
QSizeF dstResolutionSize(const IM_MediaItem& item);
bool isResolutionSameAsSource(const IM_MediaItem& item, const tagEncodeParamEx* param);
bool isFrameRateSameAsSource(const IM_MediaItem& item, const tagEncodeParamEx* param);

// Keyed extra values ("useSourceResolutionKey", "useCompressorNativeResolutionKey",
// "QuickTimeProfileDataKey"); a missing flag reads as false.
bool useSourceResolution(const IM_MediaItem& item);
void setUseSourceResolution(IM_MediaItem& item, bool use);
bool useCompressorNativeResolution(const IM_MediaItem& item);
void setUseCompressorNativeResolution(IM_MediaItem& item, bool use);
QVariant quickTimeProfileData(const IM_MediaItem& item);
void setQuickTimeProfileData(IM_MediaItem& item, const QVariant& data);

// ---- encode parameters ------------------------------------------------------
int encAutoFlag(const IM_MediaItem& item);
void setEncAutoFlag(IM_MediaItem& item, int flag);
bool isAutomaticOfEncParam(const IM_MediaItem& item, int bit);
void setEncParam(IM_MediaItem& item, int bit, bool automatic);
// "VideoStreamBitrate", "Video Encoder Description" of the selected video
// stream and "AudioStreamBitrate", "Audio Encoder Description" of the selected
// audio stream; empty without program information.
QVariantMap sourceMediaStreamInfo(const IM_MediaItem& item);
// A copy of the item's record whose automatic fields in `mask` hold the
// source's values; with lossLess, size and frame rate come from the
// media information's stream-copy alternative.
tagEncodeParamEx encParamByHandledAutoMask(const IM_MediaItem& item, int mask);
tagEncodeParamEx encParamByHandledAutoMaskLossLess(const IM_MediaItem& item, int mask,
                                                   bool lossLess);
// True when an edit of the item (or the source itself) rules out a stream copy.
bool isAffectLossless(const IM_MediaItem& item);
// Smart-Fit (SmartFit.h): the automatic fields of `mask` (encAutoFlag bits)
// take the source's values and are fitted to the format's rules; the item's
// record is replaced by the result. Nothing changes when the format has no rule.
void autoAdjustEncodeParam(IM_MediaItem& item, int mask);
// Decides whether the item's streams can be copied into the output of its
// format without re-encoding and sets the media information's video-copy and
// audio-copy flags. A copied stream's parameters go into the item's record;
// everything that is re-encoded is fitted by Smart-Fit and checked by the
// engine's validator. Never a copy: an edited item, an MP4 with AC-3 sound
// (video), a VR format (video), a six-channel source for an Apple TV format
// (both; its sound is then encoded as stereo AAC). `useAutoMatchfourCC` lets
// the lossless reader match the format's codecs to the source's. True when
// the source's video stream is copied. Used by the conversion list and by
// the download list's convert-after-download.
bool isMediaItemLossless(IM_MediaItem& item, bool useAutoMatchfourCC = true);

// ---- subtitles and audio tracks of the row ----------------------------------
int numberOfSubtitles(const IM_MediaItem& item);
bool needLoadExternalSubtitleAction(const IM_MediaItem& item);
int externalSubtitleCountInTheSameDirOfMedia(const IM_MediaItem& item);
// Empty where the menu would have none.
QStringList generalSubtitleDescriptions(const IM_MediaItem& item);
QString subtitleGroupSperatorName();
QString subtitlePathAtIndex(const IM_MediaItem& item, int menuIndex);  // null: none
int indexOfSelectedGeneralSubtitle(const IM_MediaItem& item);
void setIndexOfSelectedGeneralSubtitle(IM_MediaItem& item, int menuIndex);
bool shouldEnableSubtitle(const IM_MediaItem& item);
int indexOfSelectedGeneralAudioTrack(const IM_MediaItem& item);

// ---- pictures ---------------------------------------------------------------
// The item's cached picture; a group item without one loads its thumbnail
// file once.
QImage image(IM_MediaItem& item);
// The picture for a row of that size: the item's picture for video, else an
// icon of the source file's type drawn at that size (falling back to image()).
QImage getImageWithMediaItemAndSize(IM_MediaItem& item, const QSize& size);
void initVideoImage(IM_MediaItem& item);

// Case-insensitive, literal comparison for sorting: -1, 0 or 1.
int stringSort(const QString& a, const QString& b);
