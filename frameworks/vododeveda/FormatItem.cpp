/*
 * Turns a catalogue entry's target values, encoder lists and limits, or a custom format's stored
 * record, into encode settings, and pulls an edited record back to what the entry offers.
 * makeLists is the core: it takes the codecs from the record, then narrows the codec tables by the
 * entry's limits. The value lists for the window and conformEncodeParam both work from its result,
 * so they agree on what is allowed. A code left by setChangeItemType makes the next call with a
 * writable record conform that record first. Targets and lists hold kbps, records bits per second,
 * hence the factors of 1000.
 */
#include "FormatItem.h"

#include "Bundle.h"
#include "EncodeParamAuto.h"
#include "EncoderTable.h"
#include "FormatCatalogCodecs.h"
#include "VuvavadorFunctions.h"

#include <QSize>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QString kH264 = QStringLiteral("H264");

QString smartFit() { return platform::LocalizedString(QStringLiteral("Smart Fit")); }

// Six significant digits without trailing zeros: 25.0 becomes "25", while 29.97 and 23.976 keep
// their decimals.
QString numberText(double v) { return QString::number(v, 'g', 6); }

// The tolerance absorbs rounding, so 30000/1001 (29.97003) equals 29.97, yet it is narrow enough
// to keep 23.976 apart from 24.
bool sameRate(double a, double b) { return std::fabs(a - b) < 0.001; }

bool containsRate(const QList<double>& list, double v) {
  for (double r : list)
    if (sameRate(r, v)) return true;
  return false;
}

// The list must not be empty, since first() needs an element; the callers check this. With 32000,
// 44100 and 48000 offered, 40000 is 8000, 4100 and 8000 away and becomes 44100.
template <typename T>
T nearest(const QList<T>& list, T value) {
  T best = list.first();
  double bestDistance = std::numeric_limits<double>::max();
  for (const T& candidate : list) {
    const double d = std::fabs(double(candidate) - double(value));
    if (d < bestDistance) {  // ties keep the smaller, earlier value
      best = candidate;
      bestDistance = d;
    }
  }
  return best;
}

// Compares pixel counts, so the aspect ratio plays no part. 1000x1000 has 1,000,000 pixels:
// 1280x720 is 78,400 away and 1920x1080 is 1,073,600 away, so 1280x720 wins. The list must not be
// empty.
QSize nearestSize(const QList<QSize>& list, QSize value) {
  QSize best = list.first();
  double bestDistance = std::numeric_limits<double>::max();
  const double area = double(value.width()) * value.height();
  for (const QSize& s : list) {
    const double d = std::fabs(double(s.width()) * s.height() - area);
    if (d < bestDistance) {
      best = s;
      bestDistance = d;
    }
  }
  return best;
}

// One side over its limit is enough, so an upright 1080x1920 counts as above 1080 too.
bool isAbove1080(const QSize& s) { return s.width() > 1920 || s.height() > 1080; }

// Rates outside both groups, such as 24, 30 or 60, give 0.
uint32_t normForRate(double rate) {
  if (sameRate(rate, 25) || sameRate(rate, 50)) return 1;                           // PAL
  if (sameRate(rate, 29.97) || sameRate(rate, 59.94) || sameRate(rate, 23.976)) return 2;  // NTSC
  return 0;
}

// Copies field by field so that whatever is not named here, such as the metadata block, stays as
// it was in the target. A field added to the record has to be added here as well, or custom
// formats will not carry it.
void copyRecordFields(const tagEncodeParamEx& from, tagEncodeParamEx* to) {
  to->video = from.video;
  to->audio = from.audio;
  to->bVideoDisable = from.bVideoDisable;
  to->bAudioDisable = from.bAudioDisable;
  to->dwFourCC = from.dwFourCC;
  to->bUse2Dto3D = from.bUse2Dto3D;
  to->type2Dto3D = from.type2Dto3D;
  to->offset2Dto3D = from.offset2Dto3D;
  to->encAutoFlag = from.encAutoFlag;
  to->bEncodeDVDVideo = from.bEncodeDVDVideo;
}

// Keeps the order of the entry's codes and drops those this FFmpeg cannot encode, so the result
// may be empty.
QVariantList encoderList(const QStringList& codes, bool video) {
  QVariantList list;
  for (const QString& code : codes) {
    const uint32_t fourcc = StringToFourCC(code);
    if (!(video ? HasVideoEncoder(fourcc) : HasAudioEncoder(fourcc))) continue;
    QVariantMap entry;
    entry.insert(QStringLiteral("fourcc"), code);
    entry.insert(QStringLiteral("name"), FormatCodecDisplayName(code));
    list.append(entry);
  }
  return list;
}

}  // namespace

// The choices for one record as numbers, before they become text; bit rates are in kbps. An empty
// list means there is no choice, and conformEncodeParam then leaves the field alone. A custom flag
// means a value outside the list may stay.
struct FormatItem::Lists {
  bool video = false;
  QString videoCodec;
  QString audioCodec;
  QList<QSize> sizes;
  bool customSize = false;
  QList<double> frameRates;
  bool customFrameRate = false;
  QList<int> videoBitrates;
  bool customVideoBitrate = false;
  QList<int> sampleRates;
  QList<int> channels;
  QList<int> audioBitrates;
  bool customAudioBitrate = false;
};

// Written out because the atomic member cannot be copied. A copy starts without a pending change
// code. It shares the stored record, which works because that record is const and setCustomRecord
// replaces it instead of editing it. A new member must be added to this list.
FormatItem::FormatItem(const FormatItem& o)
    : id_(o.id_), title_(o.title_), formalTitle_(o.formalTitle_), category_(o.category_),
      categoryId_(o.categoryId_), formalCategoryId_(o.formalCategoryId_), deviceId_(o.deviceId_),
      pixID_(o.pixID_), formatExt_(o.formatExt_), isCustom_(o.isCustom_), vrSuffix_(o.vrSuffix_),
      isVR_(o.isVR_), baseEstimateBitrate_(o.baseEstimateBitrate_), videoEncoders_(o.videoEncoders_),
      audioEncoders_(o.audioEncoders_), attributes_(o.attributes_), target_(o.target_),
      customRecord_(o.customRecord_), baseId_(o.baseId_), changeItemType_(-1) {}

// ---- description -------------------------------------------------------------

int FormatItem::channel() const { return customRecord_ ? customRecord_->audio.nChannels : target_.channels; }
int FormatItem::width() const { return customRecord_ ? customRecord_->video.nWidth : target_.width; }
int FormatItem::height() const { return customRecord_ ? customRecord_->video.nHeight : target_.height; }
// The stored record counts in bits per second, and the division drops the rest: 1,500,999 is shown
// as 1500.
int FormatItem::videoBitrate() const {
  return customRecord_ ? customRecord_->video.nBitrate / 1000 : target_.videoBitrate;
}
int FormatItem::audioBitrate() const {
  return customRecord_ ? customRecord_->audio.nBitrate / 1000 : target_.audioBitrate;
}

// A custom entry goes by its stored flag, a built-in one by whether it lists a video encoder.
bool FormatItem::isVideoDisabled() const {
  if (customRecord_) return customRecord_->bVideoDisable != 0;
  return videoEncoders_.isEmpty();
}

// When none of the encoders is present, the first code is still returned, so the entry keeps
// naming its intended codec. An empty list gives a null string.
QString FormatItem::firstAvailableVideoEncoder() const {
  for (const QString& code : videoEncoders_)
    if (HasVideoEncoder(StringToFourCC(code))) return code;
  return videoEncoders_.value(0);
}

QString FormatItem::firstAvailableAudioEncoder() const {
  for (const QString& code : audioEncoders_)
    if (HasAudioEncoder(StringToFourCC(code))) return code;
  return audioEncoders_.value(0);
}

QString FormatItem::defaultVideoEncoders() const {
  if (isVideoDisabled()) return QString(QLatin1String(""));
  if (customRecord_) return FormatCodecDisplayName(FourCCToString(customRecord_->video.dwFourCC));
  return FormatCodecDisplayName(firstAvailableVideoEncoder());
}

QString FormatItem::defaultAudioEncoders() const {
  if (customRecord_) return FormatCodecDisplayName(FourCCToString(customRecord_->audio.dwFourCC));
  const QString code = firstAvailableAudioEncoder();
  return code.isEmpty() ? QString(QLatin1String("")) : FormatCodecDisplayName(code);
}

bool FormatItem::hasH264ProfileLevel() const { return videoEncoders_.contains(kH264); }

// Works on a copy. The first three keys replace whatever the file's attributes hold, because they
// must match the entry's actual settings; the last three merely fill gaps.
QVariantMap FormatItem::attributes() const {
  QVariantMap a = attributes_;
  a.insert(QStringLiteral("DisableVideo"), isVideoDisabled());
  a.insert(QStringLiteral("defaultAudioBitrate"), audioBitrate());
  a.insert(QStringLiteral("defaultVideoEncoders"), defaultVideoEncoders());
  if (!a.contains(QStringLiteral("sameAsSource"))) a.insert(QStringLiteral("sameAsSource"), 0);
  if (!a.contains(QStringLiteral("lossless"))) a.insert(QStringLiteral("lossless"), 0);
  if (!a.contains(QStringLiteral("open4K"))) a.insert(QStringLiteral("open4K"), false);
  return a;
}

// ---- settings ------------------------------------------------------------------

void FormatItem::setCustomRecord(const tagEncodeParamEx& record) {
  // Zeroing the whole record first gives the fields that copyRecordFields skips a defined value.
  // The new object then replaces the old pointer, so copies of this entry that share the earlier
  // record are not affected.
  auto copy = std::make_shared<tagEncodeParamEx>();
  std::memset(static_cast<void*>(copy.get()), 0, sizeof(tagEncodeParamEx));
  copyRecordFields(record, copy.get());
  customRecord_ = copy;
}

void FormatItem::getDefaultSettings(tagEncodeParamEx* param) const {
  if (!param) return;
  if (customRecord_) {
    copyRecordFields(*customRecord_, param);
    return;
  }
  // An audio-only entry gets zeros in the main video fields instead of leaving them untouched, so
  // a reused record carries no old size, rate or codec over.
  const bool video = !videoEncoders_.isEmpty();
  param->dwFourCC = target_.container;
  param->bVideoDisable = video ? 0 : 1;
  param->bAudioDisable = 0;

  tagVideoEncParam& v = param->video;
  const QString videoCodec = video ? firstAvailableVideoEncoder() : QString();
  v.dwFourCC = video ? StringToFourCC(videoCodec) : 0;
  v.nWidth = video ? target_.width : 0;
  v.nHeight = video ? target_.height : 0;
  v.dFrameRate = video ? target_.frameRate : 0;
  // A target of 8000 kbps is stored as 8,000,000. The maximum below is set to the same figure, as
  // variable bit rate is off.
  v.nBitrate = video ? target_.videoBitrate * 1000 : 0;
  v.bIsVBR = 0;
  v.nMaxBitrate = v.nBitrate;
  v.nResizeStyle = 1;
  v.nInterpolation = 0;
  v.emViewAngel = 0;
  v.emView3DMode = 0;
  v.dwNorm = video ? normForRate(target_.frameRate) : 0;
  v.dwFormat = 0;
  v.dwAspect = 0;
  v.nBitsDepth = 0;
  v.dwCompression = 0;
  // Clears the parameters of a codec chosen earlier. Profile and level are then set when H.264 is
  // the encoder actually picked; if its encoder is absent and another listed one takes over, they
  // stay zero.
  std::memset(static_cast<void*>(&v.VideoParamEx), 0, sizeof(v.VideoParamEx));
  if (videoCodec == kH264) {
    v.VideoParamEx.videoEx.m_h264ParamEx.dwProfile = uint32_t(target_.profile);
    v.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel = uint32_t(target_.level);
  }

  tagAudioEncParam& a = param->audio;
  a.dwFourCC = StringToFourCC(firstAvailableAudioEncoder());
  a.nSampleRate = target_.sampleRate;
  a.nChannels = target_.channels;
  a.nBitrate = target_.audioBitrate * 1000;
  a.bIsVBR = 0;
  a.nMaxBitrate = a.nBitrate;
  a.nBitsPerSample = 16;

  param->bUse2Dto3D = 0;
  param->type2Dto3D = 0;
  param->offset2Dto3D = 0;
  // The mask keeps bits 1 to 6 and drops the others: 0x7F becomes 0x7E.
  param->encAutoFlag = target_.autoFlag & 0x7E;
  param->bEncodeDVDVideo = 0;
}

// The record's codec counts when the entry lists it and the codec table knows it; otherwise the
// entry's default takes its place. Whether FFmpeg has the encoder matters for the default alone.
QString FormatItem::effectiveVideoCodec(const tagEncodeParamEx& param) const {
  const QString code = FourCCToString(param.video.dwFourCC);
  if (videoEncoders_.contains(code) && FormatVideoCodec(code)) return code;
  return firstAvailableVideoEncoder();
}

QString FormatItem::effectiveAudioCodec(const tagEncodeParamEx& param) const {
  const QString code = FourCCToString(param.audio.dwFourCC);
  if (audioEncoders_.contains(code) && FormatAudioCodec(code)) return code;
  return firstAvailableAudioEncoder();
}

// Depends on the record through its codecs and, for DV, its height, so lists go stale when those
// change. For bit rates, sizes and frame rates the table values are filtered first and the entry's
// own default is added afterwards, which lets that default appear even beyond the limits.
FormatItem::Lists FormatItem::makeLists(const tagEncodeParamEx& param) const {
  Lists l;
  const bool open4K = attributes_.value(QStringLiteral("open4K")).toBool();
  l.video = !videoEncoders_.isEmpty();
  if (l.video) {
    l.videoCodec = effectiveVideoCodec(param);
    // A codec without a table entry leaves the video lists empty and their custom flags false;
    // audio is still worked out.
    if (const FormatVideoCodecCaps* caps = FormatVideoCodec(l.videoCodec)) {
      for (const QSize& s : caps->sizes) {
        // Larger sizes need the consent of both the entry and the codec.
        if (isAbove1080(s) && !(open4K && caps->allows4K)) continue;
        if (target_.maxWidth > 0 && s.width() > target_.maxWidth) continue;
        if (target_.maxHeight > 0 && s.height() > target_.maxHeight) continue;
        l.sizes.append(s);
      }
      const QSize own(target_.width, target_.height);
      if (!caps->sizeFromList && own.width() > 0 && own.height() > 0 && !l.sizes.contains(own)) {
        l.sizes.append(own);
        // Sorting by area puts an added 1000x500 (500,000 pixels) between 640x480 (307,200) and
        // 1280x720 (921,600). The stable sort keeps the order of sizes with equal areas.
        std::stable_sort(l.sizes.begin(), l.sizes.end(), [](const QSize& a, const QSize& b) {
          return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
        });
      }
      l.customSize = caps->customSize;

      // DV takes its rates from the height now in the record, not from the table's general list.
      const QList<double> rates =
          l.videoCodec == QLatin1String("DVSD") ? FormatDVFrameRates(param.video.nHeight) : caps->frameRates;
      // The small margin keeps a rate that equals the limit despite rounding: a limit of 30 keeps
      // 29.97 and 30 and drops 50.
      for (double r : rates)
        if (!(target_.maxFrameRate > 0 && r > target_.maxFrameRate + 0.001)) l.frameRates.append(r);
      if (caps->customFrameRate && target_.frameRate > 0 && !containsRate(l.frameRates, target_.frameRate)) {
        l.frameRates.append(target_.frameRate);
        std::sort(l.frameRates.begin(), l.frameRates.end());
      }
      l.customFrameRate = caps->customFrameRate;

      for (int b : caps->bitrates) {
        if (b > 20000 && !open4K) continue;
        if (target_.maxVideoBitrate > 0 && b > target_.maxVideoBitrate) continue;
        l.videoBitrates.append(b);
      }
      // An empty list is left empty, because adding the default would offer a bit rate where there
      // is no choice.
      if (caps->customBitrate && !l.videoBitrates.isEmpty() && target_.videoBitrate > 0 &&
          !l.videoBitrates.contains(target_.videoBitrate)) {
        l.videoBitrates.append(target_.videoBitrate);
        std::sort(l.videoBitrates.begin(), l.videoBitrates.end());
      }
      l.customVideoBitrate = caps->customBitrate && !l.videoBitrates.isEmpty();
    }
  }

  // Runs for entries with video and without. Sample rates are taken over unfiltered, since the
  // target has no limit for them.
  l.audioCodec = effectiveAudioCodec(param);
  if (const FormatAudioCodecCaps* caps = FormatAudioCodec(l.audioCodec)) {
    l.sampleRates = caps->sampleRates;
    for (int c : caps->channels)
      if (!(target_.maxChannels > 0 && c > target_.maxChannels)) l.channels.append(c);
    for (int b : caps->bitrates)
      if (!(target_.maxAudioBitrate > 0 && b > target_.maxAudioBitrate)) l.audioBitrates.append(b);
    if (caps->customBitrate && !l.audioBitrates.isEmpty() && target_.audioBitrate > 0 &&
        !l.audioBitrates.contains(target_.audioBitrate)) {
      l.audioBitrates.append(target_.audioBitrate);
      std::sort(l.audioBitrates.begin(), l.audioBitrates.end());
    }
    l.customAudioBitrate = caps->customBitrate && !l.audioBitrates.isEmpty();
  }
  return l;
}

QVariantMap FormatItem::getSettingsListsWithEncoderParam(const tagEncodeParamEx* param) const {
  QVariantMap out;
  tagEncodeParamEx* scratch = nullptr;
  std::unique_ptr<tagEncodeParamEx> zero;
  // The record is zeroed before it is filled because getDefaultSettings leaves some fields as they
  // are.
  if (!param) {  // no record: the lists of the entry's defaults
    zero = std::make_unique<tagEncodeParamEx>();
    std::memset(static_cast<void*>(zero.get()), 0, sizeof(tagEncodeParamEx));
    getDefaultSettings(zero.get());
    scratch = zero.get();
  }
  const Lists l = makeLists(param ? *param : *scratch);
  const QString smart = smartFit();
  // Added after sorting, so the entry comes first. An empty list gets none and so still tells the
  // window that there is no choice.
  auto withSmart = [&](QStringList list) {
    if (!list.isEmpty()) list.prepend(smart);
    return list;
  };

  QStringList sizes, rates, videoRates, sampleRates, channels, audioRates;
  for (const QSize& s : l.sizes) sizes << QStringLiteral("%1*%2").arg(s.width()).arg(s.height());
  for (double r : l.frameRates) rates << numberText(r);
  for (int b : l.videoBitrates) videoRates << QString::number(b);
  for (int r : l.sampleRates) sampleRates << QString::number(r);
  for (int c : l.channels) channels << QString::number(c);
  for (int b : l.audioBitrates) audioRates << QString::number(b);

  out.insert(QStringLiteral("VideoEncoders"), l.video ? encoderList(videoEncoders_, true) : QVariantList());
  out.insert(QStringLiteral("AudioEncoders"), encoderList(audioEncoders_, false));
  out.insert(QStringLiteral("Resolution"), withSmart(sizes));
  out.insert(QStringLiteral("FrameRate"), withSmart(rates));
  out.insert(QStringLiteral("VideoBitrate"), withSmart(videoRates));
  out.insert(QStringLiteral("Channel"), withSmart(channels));
  out.insert(QStringLiteral("SampleRate"), withSmart(sampleRates));
  out.insert(QStringLiteral("AudioBitrate"), withSmart(audioRates));
  out.insert(QStringLiteral("customResolution"), l.video && l.customSize);
  out.insert(QStringLiteral("customFrameRate"), l.video && l.customFrameRate);
  out.insert(QStringLiteral("customVideoBitrate"), l.video && l.customVideoBitrate);
  out.insert(QStringLiteral("customAudioBitrate"), l.customAudioBitrate);
  return out;
}

QVariantMap FormatItem::getSettingsListsWithEncoderParam(tagEncodeParamEx* param) {
  // Reads and clears the code in one step, so one change conforms the record once and later
  // refreshes leave it alone. Which valid code it was makes no difference: the whole record is
  // conformed.
  const int code = changeItemType_.exchange(-1);
  if (code >= kChangeVideoEncoder && code <= kChangeAudioBitrate && param) conformEncodeParam(param);
  // The cast selects the const overload; without it this method would call itself without end.
  return getSettingsListsWithEncoderParam(static_cast<const tagEncodeParamEx*>(param));
}

void FormatItem::setChangeItemType(int code) {
  // Codes outside the enum, such as 8 or -5, are stored as -1 and so count as no change.
  changeItemType_.store(code >= kChangeVideoEncoder && code <= kChangeAudioBitrate ? code : -1);
}

// The order matters: codecs first, because the lists follow them, then the size, because DV rates
// follow it, then the rates. Automatic fields keep their values.
void FormatItem::conformEncodeParam(tagEncodeParamEx* param) const {
  if (!param) return;
  if (!videoEncoders_.isEmpty()) {
    const QString code = effectiveVideoCodec(*param);
    // Without a codec to offer, the record's FourCC is kept.
    if (!code.isEmpty()) param->video.dwFourCC = StringToFourCC(code);
  }
  {
    const QString code = effectiveAudioCodec(*param);
    if (!code.isEmpty()) param->audio.dwFourCC = StringToFourCC(code);
  }
  Lists l = makeLists(*param);
  tagVideoEncParam& v = param->video;
  if (l.video) {
    if (!IsAutomaticOfEncParam(param, kEncAutoResolution) && !l.customSize && !l.sizes.isEmpty() &&
        !l.sizes.contains(QSize(v.nWidth, v.nHeight))) {
      const QSize s = nearestSize(l.sizes, QSize(v.nWidth, v.nHeight));
      v.nWidth = s.width();
      v.nHeight = s.height();
      l = makeLists(*param);  // some codecs tie the frame rate to the size (DV)
    }
    if (!IsAutomaticOfEncParam(param, kEncAutoFrameRate) && !l.customFrameRate && !l.frameRates.isEmpty() &&
        !containsRate(l.frameRates, v.dFrameRate)) {
      // The norm is derived again to match the new rate: with 25 and 50 offered, 30 becomes 25 and
      // the norm 1.
      v.dFrameRate = nearest(l.frameRates, v.dFrameRate);
      v.dwNorm = normForRate(v.dFrameRate);
    }
    // The check is made in whole kbps, so 8,000,500 passes as 8000 and is not rewritten.
    if (!IsAutomaticOfEncParam(param, kEncAutoVideoBitrate) && !l.customVideoBitrate &&
        !l.videoBitrates.isEmpty() && !l.videoBitrates.contains(v.nBitrate / 1000)) {
      // With 4000 and 6000 offered, 5,500,000 is compared as 5500 and becomes 6,000,000.
      v.nBitrate = nearest(l.videoBitrates, v.nBitrate / 1000) * 1000;
      v.nMaxBitrate = v.nBitrate;
    }
  }
  tagAudioEncParam& a = param->audio;
  // Sample rate and channels have no custom flag, so a value outside a non-empty list moves unless
  // the field is automatic. With 2 and 6 channels offered, 4 is equally far from both and becomes
  // 2.
  if (!IsAutomaticOfEncParam(param, kEncAutoSampleRate) && !l.sampleRates.isEmpty() &&
      !l.sampleRates.contains(a.nSampleRate))
    a.nSampleRate = nearest(l.sampleRates, a.nSampleRate);
  if (!IsAutomaticOfEncParam(param, kEncAutoChannels) && !l.channels.isEmpty() &&
      !l.channels.contains(a.nChannels))
    a.nChannels = nearest(l.channels, a.nChannels);
  if (!IsAutomaticOfEncParam(param, kEncAutoAudioBitrate) && !l.customAudioBitrate &&
      !l.audioBitrates.isEmpty() && !l.audioBitrates.contains(a.nBitrate / 1000)) {
    a.nBitrate = nearest(l.audioBitrates, a.nBitrate / 1000) * 1000;
    a.nMaxBitrate = a.nBitrate;
  }
}

// ---- checks --------------------------------------------------------------------

bool FormatItem::exitLegalRisk(const QVariant& value) const {
  // Trimming and upper-casing make " h.265 " match. The whole text must match, so a longer name
  // that merely contains HEVC gives false.
  const QString text = value.toString().trimmed().toUpper();
  return text == QLatin1String("HEVC") || text == QLatin1String("H.265") || text == QLatin1String("H265") ||
         text == QLatin1String("X265");
}

int FormatItem::checkCodec() const {
  if (!target_.quickTime) return 0;
  // Takes the first listed encoder, not the first available one: falling back to another codec
  // would hide the missing encoder this check reports.
  const QString code = customRecord_ ? FourCCToString(customRecord_->video.dwFourCC) : videoEncoders_.value(0);
  const QString lower = code.toLower();
  // Every code starting with "apc", and "ap4h", is answered by the presence of the one APCN
  // encoder.
  if (lower == QLatin1String("apcn") || lower.startsWith(QLatin1String("apc")) || lower == QLatin1String("ap4h"))
    return HasVideoEncoder(StringToFourCC(QStringLiteral("APCN"))) ? 0 : kCodecProResMissing;
  if (lower == QLatin1String("avdn") || lower == QLatin1String("avdh"))
    return HasVideoEncoder(StringToFourCC(QStringLiteral("AVDN"))) ? 0 : kCodecDNxHDMissing;
  if (lower == QLatin1String("icod") || lower == QLatin1String("aic "))
    return kCodecIntermediateMissing;  // FFmpeg has no encoder for it
  return 0;
}
