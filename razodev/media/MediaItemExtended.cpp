/*
 * Computes values from a media item and writes choices back to it: VR mode, output names, size
 * estimates, encode parameters, subtitle selection and pictures. No state is kept here between
 * calls; it lives in the item, its media information and encode record, and in the shared format
 * manager and user defaults. The central path is isMediaItemLossless, which decides per stream
 * between copying and encoding: it rules out edited items, tries a copy of the encode record and
 * takes over the accepted halves. The subtitle functions share one menu numbering for embedded
 * streams and external files, in which 0 means no subtitle.
 */
#include "MediaItemExtended.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "Bundle.h"
#include "CodecFourCC.h"
#include "EncFormatMgr.h"
#include "EncodeParamAuto.h"
#include "IM_CheckEncodeParam.h"
#include "IM_Logger.h"
#include "IM_ReadLossParams.h"
#include "MenuSubtitle.h"
#include "OTDataColleciton.h"
#include "OVHPHelper.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"

namespace {

// One row per VR mode. The row's position is the mode number that getVRMode answers and setVRMode
// takes, so reordering the table would break the round trip and the title suffixes.
struct VRModeRow {
  int viewAngle;
  int layout;
  int playerMode;
  const char* suffix;
};

constexpr VRModeRow kVRModes[] = {
    {0, 0, 0, ""},          {360, 0, 1, "_360"}, {0, 1, 2, "_LR"},
    {360, 1, 2, "_360_LR"}, {0, 2, 5, "_TB"},    {360, 2, 5, "_360_TB"},
};
constexpr int kVRModeCount = int(std::size(kVRModes));

const QString kQuickTimeProfileDataKey = QStringLiteral("QuickTimeProfileDataKey");
const QString kUseSourceResolutionKey = QStringLiteral("useSourceResolutionKey");
const QString kUseCompressorNativeResolutionKey =
    QStringLiteral("useCompressorNativeResolutionKey");

bool isDVDKind(const IM_MediaItem& item) {
  return item.mediaType() == IM_MediaItem::kMediaTypeDVD ||
         item.mediaType() == IM_MediaItem::kMediaTypeDVDImage;
}

bool isPlainFile(const IM_MediaItem& item) {
  return item.mediaType() == IM_MediaItem::kMediaTypeFile;
}

// The source carries subtitle streams, or the item is a DVD title.
bool hasEmbeddedSubtitles(const IM_MediaItem& item) {
  // A DVD title counts even without any subtitle stream, so it is never offered external files.
  return numberOfSubtitles(item) > 0 || isDVDKind(item);
}

// A plain file whose subtitles can only come from external files.
bool usesExternalSubtitles(const IM_MediaItem& item) {
  return isPlainFile(item) && numberOfSubtitles(item) == 0;
}

// Converts a finite double to int, clamping; NaN gives 0.
int truncatedInt(double v) {
  // Infinity ends here as 0 too, not at the limits below.
  if (!std::isfinite(v)) return 0;
  // Converting a double outside the int range is undefined in C++, so the limits are tested first:
  // 3e9 gives 2147483647.
  if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(v);
}

// The folder of the source file (a DVD title's ":n" suffix is part of the
// last component and so does not matter).
QString sourceFolder(const IM_MediaItem& item) {
  return QFileInfo(item.mediaPath()).absolutePath();
}

}  // namespace

// ---- VR -------------------------------------------------------------------------

int getVRMode(const IM_MediaItem& item) {
  // The mode is twice the layout plus one for a view angle: angle 360 with layout 1 gives 3. Any
  // non-zero angle counts as full, and an unknown layout gives 0 even with an angle.
  const tagMediaInfo* info = item.mediaInfo();
  const bool full = info->nVRViewAngle != 0;
  switch (info->nVR3DLayout) {
    case 0:
      return full ? 1 : 0;
    case 1:
      return full ? 3 : 2;
    case 2:
      return full ? 5 : 4;
    default:
      return 0;
  }
}

void setVRMode(IM_MediaItem& item, int mode) {
  tagMediaInfo* info = item.mediaInfo();
  // A mode outside the table clears the VR state in all three places: media information, player
  // and encode record.
  if (mode < 0 || mode >= kVRModeCount) {
    info->nVRViewAngle = 0;
    info->nVR3DLayout = 0;
    item.setVrModeForPlayer(0);
    // Cleared fields are "no VR": the encode record gets no 3D layout either.
    setVRModeForConvert(item, 0, 0);
    return;
  }
  // Mode 3 reads {360, 1, 2}: view angle 360, layout 1 and player mode 2. The player number is not
  // the mode itself, since modes 2 and 3 share it, as do 4 and 5.
  const VRModeRow& row = kVRModes[mode];
  info->nVRViewAngle = row.viewAngle;
  info->nVR3DLayout = row.layout;
  item.setVrModeForPlayer(row.playerMode);
  setVRModeForConvert(item, row.viewAngle, row.layout);
}

void setVRModeForConvert(IM_MediaItem& item, int angle, int mode) {
  const QString name = formatName(item);
  IM_Logger::share().info(QStringLiteral("setVRModeForConvert format name:%1").arg(name));
  tagEncodeParamEx* param = item.encodeParam();
  if (!param) return;
  // Only a format with exactly this title gets VR values in the encode record; for others they are
  // zeroed. The test uses the format at the time of the call, so a later format change shows only
  // after another call.
  const bool vrFormat = name == QLatin1String("HTC Vive");
  param->video.emViewAngel = vrFormat ? angle : 0;
  param->video.emView3DMode = vrFormat ? mode : 0;
}

QString dstVRTitle(const IM_MediaItem& item) {
  QString title = item.dstTitle();
  // getVRMode answers 0 to 5 in every case, so the table index is in range. "movie" in mode 5
  // becomes "movie_360_TB"; mode 0 adds nothing.
  if (shouldHandleVRSuffix(item)) title += QLatin1String(kVRModes[getVRMode(item)].suffix);
  return title;
}

bool shouldHandleVRSuffix(const IM_MediaItem& item) {
  const FormatItemPtr format = formatItem(item);
  return format && format->shouldAddVRSuffix();
}

void specialAdjustVRResolution(IM_MediaItem& item) {
  tagEncodeParamEx* param = item.encodeParam();
  if (!param) return;
  const float srcWidth = float(item.mediaInfo()->nWidth);
  const float srcHeight = float(item.mediaInfo()->nHeight);
  if (!(srcWidth > 0) || !(srcHeight > 0)) return;  // no source size: no ratio to keep
  const int width = param->video.nWidth;
  const int height = param->video.nHeight;
  // Keeps the target's longer side and derives the other from the source's ratio. A 3840 x 1920
  // source (ratio 2) turns a 1920 x 1080 target into 1920 x 960. A square target keeps its width.
  if (width < height) {
    const float ratio = srcHeight / srcWidth;
    param->video.nWidth = truncatedInt(double(float(height) / ratio));
  } else {
    const float ratio = srcWidth / srcHeight;
    param->video.nHeight = truncatedInt(double(float(width) / ratio));
  }
}

// ---- format and output ----------------------------------------------------------

FormatItemPtr formatItem(const IM_MediaItem& item) {
  // Null without a manager; the callers here test the result and treat null as no format.
  EncFormatMgr* manager = EncFormatMgr::sharedManager();
  return manager ? manager->formatItemForID(item.formatId()) : nullptr;
}

QString formatName(const IM_MediaItem& item) {
  const FormatItemPtr format = formatItem(item);
  return format ? format->title() : QString();
}

QString formatExt(const IM_MediaItem& item) {
  const FormatItemPtr format = formatItem(item);
  if (!format) return {};
  // Every dot is removed, not just a leading one: ".mp4" gives "MP4".
  return format->formatExt().toUpper().remove(QLatin1Char('.'));
}

QString autoFormatRuleKey(const IM_MediaItem& item) {
  const FormatItemPtr format = formatItem(item);
  if (!format) return {};
  // An empty formal title falls back to the title here, unlike in currentFormatName.
  return format->formalTitle().isEmpty() ? format->title() : format->formalTitle();
}

QString currentFormatName(const IM_MediaItem& item) {
  const FormatItemPtr format = formatItem(item);
  if (!format) return {};
  const int category = format->categoryid();
  if (category != 1 && category != 2 && category != 17) return {};
  // An entry that has a formal title uses it, even an empty one.
  QString name = format->formalTitle().isNull() ? format->title() : format->formalTitle();
  // Order of the steps: "MPEG 4, HD" loses its spaces, the comma becomes a dash and the result is
  // "mpeg4-hd".
  return name.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('-')).toLower();
}

QString outputFilePath(const IM_MediaItem& item, bool edited) {
  // Edited and plain conversions keep separate switches and separate folders. While the
  // same-as-source switch is on, the stored folder is not read.
  const platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const QString sameKey = edited ? KUDKeyConvertEditedSameAsSource : KUDKeyConvertSameAsSource;
  const QString folderKey = edited ? KUDKeyEditedPath : KUDKeyConvertedPath;
  const QString folder =
      defaults.boolForKey(sameKey) ? sourceFolder(item) : defaults.stringForKey(folderKey);
  return folder + QLatin1Char('/') + item.dstName();
}

// ---- sizes and files ------------------------------------------------------------

double estimatedSize(const IM_MediaItem& item) {
  // Answers megabytes. The item's own disk space estimate is the starting point; planned or
  // guessed stream rates replace it when they can be had, and the four audio titles at the end
  // override everything before them.
  const FormatItemPtr format = formatItem(item);
  const double base = format ? format->baseEstimateBitrate() : 0.0;
  const double length = item.trimLength();
  const tagMediaInfo* info = item.mediaInfo();
  const tagEncodeParamEx* param = item.encodeParam();
  double size = IM_MediaItem::estimateDiskSpaceWithMediaInfo(info, length);
  constexpr double kBitsToMegabytes = 1.1920928955078125e-7;  // 2^-23
  // The rates the engine will encode at, where it knows them beforehand (a
  // rate it is given, a stream it copies): the output follows them, while
  // the format's base rate is only a guess for a picture of that size.
  const PlannedBitrates planned =
      info && param ? Vododeveda::plannedOutputBitrates(item) : PlannedBitrates();
  // A rate below 0 counts as unknown, while 0 is a known rate. With both known, 5,000,000 and
  // 128,000 bits per second over 100 seconds are 512,800,000 bits, about 61.1 MB.
  if (planned.video >= 0 && planned.audio >= 0) {
    size = double(planned.video + planned.audio) * length * kBitsToMegabytes;
  } else if (base > 0 && info && param) {
    // Each stream uses its planned rate if known, else a guess, and a disabled stream adds
    // nothing. The picture guess scales the base rate by area and frame rate: at 1280 x 720 and 25
    // frames the product is 23,040,000 and the base rate applies unchanged; 50 frames double it.
    double bits = 0;
    if (planned.video >= 0)
      bits += double(planned.video) * length;
    else if (!param->bVideoDisable)
      bits += base * (double(param->video.nWidth) * double(param->video.nHeight)) *
              param->video.dFrameRate / 23040000.0 * length;
    // Else 16-bit samples over the whole trimmed length, like the picture share.
    if (planned.audio >= 0)
      bits += double(planned.audio) * length;
    else if (!param->bAudioDisable)
      bits += double(param->audio.nSampleRate) * double(param->audio.nChannels) * 16.0 * length;
    size = bits * kBitsToMegabytes;
  }
  const QString title = format ? format->title() : QString();
  constexpr double kToMegabytes = 9.5367431640625e-7;  // 2^-20
  // These titles are estimated from the length alone, whatever was computed above: 60 seconds of
  // WAV give 60 * 160,000 bytes, about 9.2 MB.
  if (title == QLatin1String("APE"))
    size = length * 52500.0 * 2.0 * kToMegabytes;
  else if (title == QLatin1String("AIFF"))
    size = length * 87500.0 * 3.0 * kToMegabytes;
  else if (title == QLatin1String("WAV"))
    size = length * 80000.0 * 2.0 * kToMegabytes;
  else if (title == QLatin1String("FLAC"))
    size = length * 60000.0 * 2.0 * kToMegabytes;
  return size;
}

QString dstSize(const IM_MediaItem& item) {
  const double size = estimatedSize(item);
  // The unit steps are decimal although the estimate itself uses binary megabytes: 0.5 shows as
  // "500.0 KB" and 1500 as "1.5 GB". Exactly 1000 stays "1000.0 MB".
  if (size < 1.0) return QString::asprintf("%0.1f KB", size * 1000.0);
  if (size > 1000.0) return QString::asprintf("%0.1f GB", size / 1000.0);
  return QString::asprintf("%0.1f MB", size);
}

double estimatedSizeForCreateDVDWithQuality(const IM_MediaItem& item, int quality) {
  (void)quality;  // every quality takes the same room on the disc
  // Linear in the trimmed length: 4194 seconds give 3160.
  return item.trimLength() * 6320.0 / 8388.0;
}

qint64 getMediaSize(const IM_MediaItem& item) {
  // An image file is recognised by its extension as well, so it is measured by title even when the
  // item's type is a plain file.
  const QString ext = QFileInfo(item.mediaPath()).suffix().toUpper();
  if (ext.contains(QLatin1String("ISO")) || isDVDKind(item)) {
    const ProgramInfoPtr program = item.programInfo();
    if (!program) return 0;
    const auto video = program->videoStreamInfos().itemAtIndex(0);
    // Without a first video stream the answer is 0, even if the program has a rate.
    if (!video) return 0;
    // A title's rate is measured from the bytes of the cells it plays, so
    // rate x length gives those bytes back: the title's own share of the
    // disc. Only a title without a measured rate falls back to its video
    // stream's rate, discounted as a peak rate.
    const double bytes = program->bitrate() > 0
                             ? double(program->bitrate()) * item.length() * 0.125
                             : double(video->bitRate()) * item.length() * 0.125 * 0.7;
    // At 6,000,000 bits per second, 1000 seconds give 750,000,000 bytes from a program rate and
    // 525,000,000 from the video stream's rate. A result that is not finite or not positive counts
    // as unknown, 0.
    if (!std::isfinite(bytes) || bytes <= 0) return 0;
    // Capped below the qint64 limit of about 9.22e18, because converting a larger double is
    // undefined.
    return bytes >= 9.0e18 ? qint64(9.0e18) : qint64(bytes);
  }
  if (isPlainFile(item)) return getFileSize(item.mediaPath());
  return 0;
}

qint64 getFileSize(const QString& path) {
  if (path.isEmpty()) return 0;
  const QFileInfo info(path);
  // 0 stands for a missing file as well as for an empty one.
  return info.exists() ? info.size() : 0;
}

QDateTime fileCreateDate(const IM_MediaItem& item) {
  const QFileInfo info(item.mediaPath());
  if (item.mediaPath().isEmpty() || !info.exists()) return {};
  // File systems that keep no birth time: the last change stands in.
  const QDateTime birth = info.birthTime();
  return birth.isValid() ? birth : info.lastModified();
}

QString getVideoTSFolder(const QString& path) {
  // Only the direct parent is tested: "/d/VIDEO_TS/VTS_01_1.VOB" gives "/d/VIDEO_TS", while the
  // folder path "/d/VIDEO_TS" itself comes back unchanged.
  const QFileInfo info(path);
  const QString parent = info.path();
  if (QFileInfo(parent).fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
    return parent;
  return path;
}

QString srcResolution(const IM_MediaItem& item) {
  return QString::asprintf("%d*%d", item.mediaInfo()->nWidth, item.mediaInfo()->nHeight);
}

QString dstResolution(const IM_MediaItem& item) {
  const tagEncodeParamEx* param = item.encodeParam();
  return QString::asprintf("%d*%d", param ? param->video.nWidth : 0,
                           param ? param->video.nHeight : 0);
}

QSizeF srcResolutionSize(const IM_MediaItem& item) {
  return QSizeF(float(item.mediaInfo()->nWidth), float(item.mediaInfo()->nHeight));
}

QSizeF dstResolutionSize(const IM_MediaItem& item) {
  const tagEncodeParamEx* param = item.encodeParam();
  if (!param) return QSizeF(0, 0);
  return QSizeF(float(param->video.nWidth), float(param->video.nHeight));
}

bool isResolutionSameAsSource(const IM_MediaItem& item, const tagEncodeParamEx* param) {
  // Without a record there is nothing to compare, and the answer is "not the same".
  if (!param) return false;
  return item.mediaInfo()->nWidth == param->video.nWidth &&
         item.mediaInfo()->nHeight == param->video.nHeight;
}

bool isFrameRateSameAsSource(const IM_MediaItem& item, const tagEncodeParamEx* param) {
  if (!param) return false;
  // The tolerance absorbs rounding: 29.97 and 29.97003 are the same rate, 23.976 and 24 are not.
  return std::fabs(item.mediaInfo()->dFrameRate - param->video.dFrameRate) < 0.0001;
}

bool useSourceResolution(const IM_MediaItem& item) {
  return item.valueForKey(kUseSourceResolutionKey).toBool();
}

void setUseSourceResolution(IM_MediaItem& item, bool use) {
  item.setValue(QVariant(use), kUseSourceResolutionKey);
}

bool useCompressorNativeResolution(const IM_MediaItem& item) {
  return item.valueForKey(kUseCompressorNativeResolutionKey).toBool();
}

void setUseCompressorNativeResolution(IM_MediaItem& item, bool use) {
  item.setValue(QVariant(use), kUseCompressorNativeResolutionKey);
}

QVariant quickTimeProfileData(const IM_MediaItem& item) {
  return item.valueForKey(kQuickTimeProfileDataKey);
}

void setQuickTimeProfileData(IM_MediaItem& item, const QVariant& data) {
  item.setValue(data, kQuickTimeProfileDataKey);
}

// ---- encode parameters ------------------------------------------------------------

int encAutoFlag(const IM_MediaItem& item) {
  const tagEncodeParamEx* param = item.encodeParam();
  return param ? param->encAutoFlag : 0;
}

void setEncAutoFlag(IM_MediaItem& item, int flag) {
  // The mask is updated before the new flag is stored, because the XOR needs the old one. Going
  // from 126 to 110 changes bit 16, so only that bit is cleared and the other fields stay marked
  // as fitted.
  if (tagEncodeParamEx* param = item.encodeParam()) {
    // A field that changes between automatic and set by hand is fitted anew.
    item.setFittedAutoMask(item.fittedAutoMask() & ~(param->encAutoFlag ^ flag));
    param->encAutoFlag = flag;
  }
}

bool isAutomaticOfEncParam(const IM_MediaItem& item, int bit) {
  return IsAutomaticOfEncParam(item.encodeParam(), bit);
}

void setEncParam(IM_MediaItem& item, int bit, bool automatic) {
  // The same rule for a single field: its fitted mark is dropped only on a real change. The test
  // has to come before the write below, which would make both sides equal.
  if (IsAutomaticOfEncParam(item.encodeParam(), bit) != automatic)
    item.setFittedAutoMask(item.fittedAutoMask() & ~bit);
  SetAutomaticOfEncParam(item.encodeParam(), bit, automatic);
}

QVariantMap sourceMediaStreamInfo(const IM_MediaItem& item) {
  QVariantMap out;
  const ProgramInfoPtr program = item.programInfo();
  if (!program) return out;
  // Only the selected streams are described. A stream that is not found leaves its keys out, which
  // makes encParamByHandledAutoMaskLossLess fall back to the media information's rate.
  if (const auto video = program->videoStreamInfos().itemWithID(item.iDOfSelectedVideoStream())) {
    out.insert(QStringLiteral("VideoStreamBitrate"), double(video->bitRate()));
    if (video->fourCC() != 0)
      out.insert(QStringLiteral("Video Encoder Description"), FourCCToString(video->fourCC()));
  }
  if (const auto audio = program->audioStreamInfos().itemWithID(item.iDOfSelectedAudioStream())) {
    out.insert(QStringLiteral("AudioStreamBitrate"), double(audio->bitRate()));
    if (audio->fourCC() != 0)
      out.insert(QStringLiteral("Audio Encoder Description"), FourCCToString(audio->fourCC()));
  }
  return out;
}

tagEncodeParamEx encParamByHandledAutoMask(const IM_MediaItem& item, int mask) {
  return encParamByHandledAutoMaskLossLess(item, mask, false);
}

// Answers a copy of the item's record in which the fields marked in the mask take the source's
// values; the item's own record is not touched. Fields outside the mask keep the user's values, or
// are 0 when the item has no record.
tagEncodeParamEx encParamByHandledAutoMaskLossLess(const IM_MediaItem& item, int mask,
                                                   bool lossLess) {
  tagEncodeParamEx param;
  if (item.encodeParam())
    std::memcpy(&param, item.encodeParam(), sizeof param);
  else
    std::memset(&param, 0, sizeof param);
  const tagMediaInfo* info = item.mediaInfo();
  const QVariantMap streams = sourceMediaStreamInfo(item);
  // A stream without a known rate keeps the rate the media information holds.
  auto rateOf = [&](const char* key, int fallback) {
    const QVariant v = streams.value(QLatin1String(key));
    return v.isValid() ? truncatedInt(v.toDouble()) : fallback;
  };
  // The lossless variant has its own source fields for size and frame rate only; the rates, sample
  // rate and channels further down are the same for both.
  if (IsAutomaticOfMask(mask, kEncAutoResolution)) {
    param.video.nWidth = lossLess ? info->nLosslessWidth : info->nWidth;
    param.video.nHeight = lossLess ? info->nLosslessHeight : info->nHeight;
  }
  if (IsAutomaticOfMask(mask, kEncAutoFrameRate))
    param.video.dFrameRate = lossLess ? info->dLosslessFrameRate : info->dFrameRate;
  if (IsAutomaticOfMask(mask, kEncAutoVideoBitrate))
    param.video.nBitrate = rateOf("VideoStreamBitrate", info->nVideoBitrate);
  if (IsAutomaticOfMask(mask, kEncAutoSampleRate)) param.audio.nSampleRate = info->nSampleRate;
  if (IsAutomaticOfMask(mask, kEncAutoChannels)) param.audio.nChannels = info->nChannels;
  if (IsAutomaticOfMask(mask, kEncAutoAudioBitrate))
    param.audio.nBitrate = rateOf("AudioStreamBitrate", info->nAudioBitrate);
  return param;
}

bool isAffectLossless(const IM_MediaItem& item) {
  // True means that something about the item rules out copying its streams. The first hit decides,
  // and reaching the end means no edit was found.
  const tagMediaInfo* info = item.mediaInfo();
  // The source itself: its streams must allow a copy and no edit may wait
  // for decoding.
  if (!info->bCanStreamCopy || info->nPendingEditCount > 0) return true;
  if (item.useExternalSubtitle()) return true;
  // The crop holds edges, not a size: an uncropped 1920 x 1080 source has (0, 0, 1920, 1080), so
  // an all-zero rectangle counts as a crop.
  const tagRECT& crop = info->rcCrop;
  if (crop.left != 0 || crop.top != 0 || crop.right != info->nWidth || crop.bottom != info->nHeight)
    return true;
  const auto& sections = item.trimSections();
  // Two sections need a cut and a join, so they count even if together they span the whole length.
  // A single section is harmless only when it is as long as the item.
  if (sections.size() > 1) return true;
  if (sections.size() == 1 && sections.first() &&
      std::fabs(sections.first()->length() - item.length()) > 1e-6)
    return true;
  const tagEffectData& effect = info->effect;
  // The neutral volume is 100, while the other effect fields are neutral at 0. A new effect field
  // has to be added to this test, or its effect would be lost on a copied stream.
  if (effect.nVolume != 100 || effect.nBrightness != 0 || effect.nContrast != 0 ||
      effect.nSaturation != 0 || effect.uReserved != 0 || effect.bEnhance != 0 ||
      effect.szEffectGUID[0] != 0 || effect.nDeinterlaceStyle != 0)
    return true;
  const tagRotationData& rotation = info->rotation;
  if (rotation.uRotateAngle != 0 || rotation.nFlip != 0 || rotation.bChanged != 0) return true;
  const tagEncodeParamEx* param = item.encodeParam();
  if (param && (param->video.nResizeStyle != 1 || param->video.nInterpolation != 0)) return true;
  if (item.enableWatermark() || item.useImageWatermark()) return true;
  if (item.bUse2Dto3D()) return true;
  return false;
}

namespace {

// Frame rates within a hair of a broadcast rate are taken as that rate, so
// that a copied stream keeps its exact rate.
double snappedLosslessFrameRate(double fps) {
  struct Snap {
    double above, below, rate;
  };
  // The bounds are exclusive and the ranges do not overlap, so the order is free. 23.976 becomes
  // 23.97602397, while 24, 25, 30 and 60 fall outside every range and pass unchanged.
  constexpr Snap kSnaps[] = {{23.969, 23.98, 23.97602397},
                             {29.969, 29.98, 29.97002997},
                             {14.979, 14.99, 14.98501498},
                             {59.9, 59.99, 59.94005994}};
  for (const Snap& s : kSnaps)
    if (fps > s.above && fps < s.below) return s.rate;
  return fps;
}

// The players these formats are made for take no multichannel stream as it is.
bool isAppleTVDevice(const QString& deviceId) {
  const QString id = deviceId.toLower();
  return id == QLatin1String("appletv") || id == QLatin1String("appletv2") ||
         id == QLatin1String("thenewappletv");
}

constexpr int kAudioAutoBits = kEncAutoSampleRate | kEncAutoChannels | kEncAutoAudioBitrate;  // 112
// Without the audio bits (112) this leaves 14, the mask used when the sound is copied and only the
// picture is fitted.
constexpr int kAllAutoBits = 126;
// The audio code that asks the engine for a stereo AAC encode.
constexpr uint32_t kAppleTVAudioFourCC = 0x43414145;  // 'CAAE'

}  // namespace

// Answers whether the picture will be copied; the sound has its own result, which shows only in
// the media information's flag. The call is not a plain query: it resets and sets both flags,
// overwrites accepted halves of the item's encode record and fits the automatic fields of what has
// to be encoded.
bool isMediaItemLossless(IM_MediaItem& item, bool useAutoMatchfourCC) {
  tagMediaInfo* info = item.mediaInfo();
  // Cleared first, so that no early return leaves the flags of an earlier call standing.
  info->bDecAudioStreamLossless = 0;
  info->bDecVideoStreamLossless = 0;
  if (!item.encodeParam()) return false;
  IM_CheckEncodeParam& checker = IM_CheckEncodeParam::defaultCheckEncodeParam();
  const FormatItemPtr format = formatItem(item);

  bool copyVideo = false;
  bool copyAudio = false;
  // An edited item skips the trial altogether. Both copies stay off, and the record is fitted for
  // a full encode further down.
  if (isAffectLossless(item)) {
    OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("EditNOLonelessType"),
                                                      QStringLiteral("EditNoLossless"));
  } else {
    // The trial works on a copy, so a refused stream leaves the item's own parameters as they
    // were.
    tagEncodeParamEx copy =
        encParamByHandledAutoMaskLossLess(item, encAutoFlag(item) & kAllAutoBits, true);
    const QStringList audioList = format ? LosslessAudioEncoders(*format, copy) : QStringList();
    const QStringList videoList = format ? LosslessVideoEncoders(*format, copy) : QStringList();
    const QString device = format ? format->deviceId().toLower() : QString();
    const int readable = IM_ReadLossParams::defaultReadLossParams().checkLossLessOutPutParams(
        &copy, audioList, videoList, device, &item, useAutoMatchfourCC);
    // The result packs two answers: the low byte is the picture, the next one the sound. 0x0100
    // means that only the sound can be copied.
    bool videoReadable = (readable & 0xFF) != 0;
    const bool audioReadable = ((readable >> 8) & 0xFF) != 0;
    if (!videoReadable)
      OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("EditNOLonelessType"),
                                                        QStringLiteral("EditFileNoLossless"));
    // This pairing refuses only the picture; the sound can still be copied. The same goes for VR
    // formats below.
    if (copy.dwFourCC == MakeFourCC("MMP4") && copy.audio.dwFourCC == MakeFourCC("AC3 ")) {
      IM_Logger::share().info("isMediaItemLossless Special MMP4 AC3,Lossless set to false");
      videoReadable = false;
    }
    if (format && format->isVR()) videoReadable = false;
    // Snapped before the second check, so that the checker and then the item's record get the
    // exact rate.
    copy.video.dFrameRate = snappedLosslessFrameRate(copy.video.dFrameRate);
    // A second test with the same byte layout. A stream is copied only if both tests accept it,
    // and picture and sound are judged separately.
    const int valid = checker.checkInputParamforUserInputParamEX(&copy);
    tagEncodeParamEx* own = item.encodeParam();
    if (videoReadable && (valid & 0xFF) != 0) {
      own->video = copy.video;
      info->bDecVideoStreamLossless = 1;
      copyVideo = true;
    } else {
      IM_Logger::share().info("checkInputParamforUserInputParamEX bDecVideoStreamLossless: NO");
    }
    if (audioReadable && ((valid >> 8) & 0xFF) != 0) {
      own->audio = copy.audio;
      info->bDecAudioStreamLossless = 1;
      copyAudio = true;
    }
  }

  // Remembered here and applied as the last step, because the fit and the check in between work on
  // the same record and could replace the code.
  bool replaceAudioCode = false;
  if (format && isAppleTVDevice(format->deviceId()) && info->nChannels >= 6) {
    // Takes back both copies, including any just granted above, so six or more source channels
    // always lead to a full encode for these devices.
    info->bDecVideoStreamLossless = 0;
    info->bDecAudioStreamLossless = 0;
    copyVideo = copyAudio = false;
    IM_Logger::share().info("appletv change audio fourcc");
    replaceAudioCode = true;
  }

  if (copyVideo) {
    if (copyAudio) return true;
    // Copied picture, encoded sound: the mask is cut to the audio bits so that the copied
    // picture's parameters are not fitted anew.
    autoAdjustEncodeParam(item, encAutoFlag(item) & kAudioAutoBits);
    checker.checkInputParamforUserInputParamEX(item.encodeParam());
    return true;
  }
  // The picture is encoded. A copied sound keeps the parameters of its
  // stream: Smart-Fit then fits only the picture.
  autoAdjustEncodeParam(
      item, encAutoFlag(item) & (copyAudio ? kAllAutoBits & ~kAudioAutoBits : kAllAutoBits));
  tagEncodeParamEx* own = item.encodeParam();
  // Larger or faster targets skip the check: a 3840 x 2160 picture keeps the values the fit gave
  // it.
  if (own->video.dFrameRate <= 60 && own->video.nWidth <= 1920 && own->video.nHeight <= 1088)
    checker.checkInputParamforUserInputParamEX(own);
  if (replaceAudioCode) own->audio.dwFourCC = kAppleTVAudioFourCC;
  return false;
}

// ---- subtitles and audio tracks ---------------------------------------------------

int numberOfSubtitles(const IM_MediaItem& item) { return int(item.subtitleDescriptions().size()); }

bool needLoadExternalSubtitleAction(const IM_MediaItem& item) {
  // Wider than usesExternalSubtitles: an item that is neither a DVD nor a plain file also passes.
  return !isDVDKind(item) && numberOfSubtitles(item) == 0;
}

int externalSubtitleCountInTheSameDirOfMedia(const IM_MediaItem& item) {
  if (!usesExternalSubtitles(item)) return 0;
  // Both sides are made absolute and cleaned before comparing, so "/a/./b" matches "/a/b". The
  // comparison is textual: symbolic links are not resolved and case matters.
  const QString folder = QDir::cleanPath(sourceFolder(item));
  int count = 0;
  for (const QString& path : item.externalSubtitlePathArray())
    if (QDir::cleanPath(QFileInfo(path).absolutePath()) == folder) ++count;
  return count;
}

QStringList generalSubtitleDescriptions(const IM_MediaItem& item) {
  if (hasEmbeddedSubtitles(item)) {
    QStringList descriptions = item.subtitleDescriptions();
    // A DVD title without subtitle streams gets no entries at all, not even "No Subtitle".
    if (descriptions.isEmpty()) return {};
    // The entry in front shifts the streams by one: stream 0 stands at menu position 1. The index
    // functions below rely on this shift.
    descriptions.prepend(platform::LocalizedString(QStringLiteral("No Subtitle")));
    return descriptions;
  }
  if (isPlainFile(item))
    return {platform::LocalizedString(QStringLiteral("No Subtitle")),
            platform::LocalizedString(QStringLiteral("Load Subtitle"))};
  return {};
}

QString subtitleGroupSperatorName() { return QStringLiteral("Group Sperator"); }

QString subtitlePathAtIndex(const IM_MediaItem& item, int menuIndex) {
  if (menuIndex == 0) return {};
  OVHPHelper::share().commIncreaseDataCollect(QStringLiteral("ImportFunctionCount"),
                                              QStringLiteral("LoadSubtitleCount"));
  if (!usesExternalSubtitles(item)) return {};
  const int index = esMenuIndexToDataIndex(menuIndex, item);
  const QStringList& paths = item.externalSubtitlePathArray();
  // The mapped index is checked against the list, so an entry that stands for no file answers a
  // null string.
  if (index < 0 || index >= paths.size()) return {};
  return paths.at(index);
}

int indexOfSelectedGeneralSubtitle(const IM_MediaItem& item) {
  // The unselected state -1 becomes menu position 0 and stream 2 becomes 3.
  if (hasEmbeddedSubtitles(item)) return std::max(0, item.indexOfSelectedSubtitle() + 1);
  if (isPlainFile(item)) {
    // The stored path index counts only while external subtitles are in use; otherwise "No
    // Subtitle" is shown as chosen.
    if (!item.useExternalSubtitle()) return 0;
    return std::max(0, esDataIndexToMenuIndex(item.externalSubtitlePathIndexInArray(), item));
  }
  return 0;
}

void setIndexOfSelectedGeneralSubtitle(IM_MediaItem& item, int menuIndex) {
  // Position 0 and negative positions all mean no subtitle and become -1.
  const int m = menuIndex <= 0 ? -1 : menuIndex;
  if (hasEmbeddedSubtitles(item)) {
    // Reverses indexOfSelectedGeneralSubtitle: menu position 3 selects stream 2.
    item.setIndexOfSelectedSubtitle(m < 0 ? -1 : m - 1);
  } else if (isPlainFile(item)) {
    item.setExternalSubtitlePathIndexInArray(esMenuIndexToDataIndex(m, item));
  }
}

bool shouldEnableSubtitle(const IM_MediaItem& item) { return item.hasVideo(); }

int indexOfSelectedGeneralAudioTrack(const IM_MediaItem& item) {
  return item.indexOfSelectedAudioStream();
}

// ---- pictures ---------------------------------------------------------------------

QImage image(IM_MediaItem& item) {
  try {
    // A group's thumbnail is loaded on first use and stored in the item, so later calls skip the
    // disk. If loading fails the item stays without a picture and the next call tries again.
    if (item.image().isNull() && item.isGroup() && !item.thumbnailPath().isEmpty()) {
      QImage loaded(item.thumbnailPath());
      if (!loaded.isNull()) item.setImage(loaded);
    }
  } catch (const std::exception& e) {
    IM_Logger::share().error(QStringLiteral("image exception:%1").arg(QString::fromUtf8(e.what())));
  }
  return item.image();
}

QImage getImageWithMediaItemAndSize(IM_MediaItem& item, const QSize& size) {
  const tagEncodeParamEx* param = item.encodeParam();
  // An item whose picture is encoded shows its own image. Only sound without picture, or with the
  // picture disabled, goes on to a file type icon, and the failures below fall back to the item's
  // image as well.
  if (item.hasVideo() && !(param && param->bVideoDisable)) return image(item);
  if (size.isEmpty()) return image(item);
  // A picture of the file's type: the icon theme's icon for its MIME type,
  // else the generic icon of the file system.
  const QString path = item.mediaPath();
  const QFileInfo info(path);
  QIcon icon;
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
  if (mime.isValid()) {
    icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
  }
  // Asked last and only for an existing file, since the theme lookups above need just the type.
  if (icon.isNull() && info.exists()) icon = QFileIconProvider().icon(info);
  if (icon.isNull()) return image(item);
  const QPixmap pixmap = icon.pixmap(size);
  if (pixmap.isNull()) return image(item);
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The icon may come in another size than requested, so it is scaled in proportion and centred:
  // 32 x 32 in 100 x 60 is drawn as 60 x 60 at (20, 0), with transparent sides.
  const QSize drawn = pixmap.size().scaled(size, Qt::KeepAspectRatio);
  painter.drawPixmap(
      QRect(QPoint((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2),
            drawn),
      pixmap);
  // Ended by hand because the painter would otherwise still be active on the image when it is
  // returned.
  painter.end();
  return out;
}

void initVideoImage(IM_MediaItem& item) { (void)item; }

int stringSort(const QString& a, const QString& b) {
  // QString::compare promises only a sign, which is reduced to -1, 0 or 1. Names that differ in
  // case alone are equal: "a.srt" and "A.SRT" give 0.
  const int r = QString::compare(a, b, Qt::CaseInsensitive);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
