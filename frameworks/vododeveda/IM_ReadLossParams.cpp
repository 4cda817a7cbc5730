#include "IM_ReadLossParams.h"

#include "EncodeParamAuto.h"
#include "EncoderSupport.h"
#include "EncoderTable.h"
#include "FormatItem.h"
#include "IM_Logger.h"
#include "MediaProbe.h"
#include "VuvavadorFunctions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <initializer_list>

// A stream can be copied into the output when the format offers its codec,
// the container can carry it, the record asks for exactly the picture (or
// sound) the stream has and for no lower bit rate than the stream's (where
// the user chose one), and the device the format is made for plays it.
//
// Devices are recognised by a word in the hardware name (a device id such
// as "appletv", or a format name such as "appletv-appletv3"); the first row
// that matches wins, so the more specific words come first:
//
//   word          video codecs       largest picture  H.264 profile, level  audio codecs     channels  rate
//   appletv4k     H.264, HEVC        3840×2160        High, 5.1             AAC, AC-3, E-AC-3  6       48 kHz
//   appletv       H.264              1920×1080        High, 4.1             AAC (2), AC-3      6       48 kHz
//   iphone, ipad, ipod  H.264, HEVC  1920×1080 (HEVC 3840×2160)  High, 4.2  AAC, AC-3       6       48 kHz
//   psp           H.264              720×480          Main, 3.0             AAC               2       48 kHz
//   playstation, xbox, nintendo  H.264, MPEG-4  1920×1080  High, 4.2       AAC, AC-3         6       48 kHz
//   android, galaxy, pixel, xiaomi, amazonfire, tablet  H.264, MPEG-4, HEVC  1920×1080  High, 4.2  AAC, MP3  6  48 kHz
//   4ksmarttv     H.264, HEVC        3840×2160        High, 5.1             AAC, AC-3         6       48 kHz
//   tv, chromecast  H.264, HEVC      1920×1080        High, 4.2             AAC, AC-3         6       48 kHz
//   vive, oculus, gearvr, vr-  H.264, HEVC  4096×4096  High, 5.2            AAC               2       48 kHz
//
// Any other name limits nothing beyond the format's own lists.

namespace {

constexpr uint32_t kProfileMain = 77;
constexpr uint32_t kProfileHigh = 100;

struct DeviceVideo {
  AVCodecID codec;
  int maxWidth, maxHeight;
  double maxFps;
  uint32_t maxProfile;  // H.264 only
  uint32_t maxLevel;    // H.264 only, level × 10
};

struct DeviceAudio {
  AVCodecID codec;
  int maxChannels;
  int maxSampleRate;
};

struct Device {
  std::initializer_list<const char*> words;
  std::initializer_list<DeviceVideo> video;
  std::initializer_list<DeviceAudio> audio;
};

const Device kDevices[] = {
    {{"appletv4k"},
     {{AV_CODEC_ID_H264, 3840, 2160, 60, kProfileHigh, 51}, {AV_CODEC_ID_HEVC, 3840, 2160, 60, 0, 0}},
     {{AV_CODEC_ID_AAC, 6, 48000}, {AV_CODEC_ID_AC3, 6, 48000}, {AV_CODEC_ID_EAC3, 6, 48000}}},
    {{"appletv"},
     {{AV_CODEC_ID_H264, 1920, 1080, 60, kProfileHigh, 41}},
     {{AV_CODEC_ID_AAC, 2, 48000}, {AV_CODEC_ID_AC3, 6, 48000}}},
    {{"iphone", "ipad", "ipod"},
     {{AV_CODEC_ID_H264, 1920, 1080, 60, kProfileHigh, 42}, {AV_CODEC_ID_HEVC, 3840, 2160, 60, 0, 0}},
     {{AV_CODEC_ID_AAC, 6, 48000}, {AV_CODEC_ID_AC3, 6, 48000}}},
    {{"psp"}, {{AV_CODEC_ID_H264, 720, 480, 30, kProfileMain, 30}}, {{AV_CODEC_ID_AAC, 2, 48000}}},
    {{"playstation", "xbox", "nintendo"},
     {{AV_CODEC_ID_H264, 1920, 1080, 60, kProfileHigh, 42}, {AV_CODEC_ID_MPEG4, 1920, 1080, 60, 0, 0}},
     {{AV_CODEC_ID_AAC, 6, 48000}, {AV_CODEC_ID_AC3, 6, 48000}}},
    {{"android", "galaxy", "pixel", "xiaomi", "amazonfire", "tablet"},
     {{AV_CODEC_ID_H264, 1920, 1080, 60, kProfileHigh, 42},
      {AV_CODEC_ID_MPEG4, 1920, 1080, 60, 0, 0},
      {AV_CODEC_ID_HEVC, 1920, 1080, 60, 0, 0}},
     {{AV_CODEC_ID_AAC, 6, 48000}, {AV_CODEC_ID_MP3, 2, 48000}}},
    {{"4ksmarttv"},
     {{AV_CODEC_ID_H264, 3840, 2160, 60, kProfileHigh, 51}, {AV_CODEC_ID_HEVC, 3840, 2160, 60, 0, 0}},
     {{AV_CODEC_ID_AAC, 6, 48000}, {AV_CODEC_ID_AC3, 6, 48000}}},
    {{"tv", "chromecast"},
     {{AV_CODEC_ID_H264, 1920, 1080, 60, kProfileHigh, 42}, {AV_CODEC_ID_HEVC, 1920, 1080, 60, 0, 0}},
     {{AV_CODEC_ID_AAC, 6, 48000}, {AV_CODEC_ID_AC3, 6, 48000}}},
    {{"vive", "oculus", "gearvr", "vr-"},
     {{AV_CODEC_ID_H264, 4096, 4096, 60, kProfileHigh, 52}, {AV_CODEC_ID_HEVC, 8192, 4096, 60, 0, 0}},
     {{AV_CODEC_ID_AAC, 2, 48000}}},
};

const Device* deviceFor(const QString& hardware) {
  const QString name = hardware.toLower();
  if (name.isEmpty()) return nullptr;
  for (const Device& d : kDevices)
    for (const char* word : d.words)
      if (name.contains(QLatin1String(word))) return &d;
  return nullptr;
}

// The FFmpeg codec of a stream: by its decoder's name, else by its code.
AVCodecID codecOfStream(const IM_StreamInfo& stream) {
  if (!stream.codecName().isEmpty())
    if (const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(stream.codecName().toLatin1().constData()))
      return d->id;
  return EncoderCodecIDForFourCC(stream.fourCC());
}

// The entry of the format's list that writes the stream's codec: the
// source's own code when listed; with automatic matching also another code
// of the same codec. 0 when none.
uint32_t matchingEncoder(const QStringList& list, uint32_t sourceFourCC, AVCodecID sourceCodec,
                         bool autoMatch) {
  for (const QString& text : list)
    if (StringToFourCC(text) == sourceFourCC) return sourceFourCC;
  if (!autoMatch || sourceCodec == AV_CODEC_ID_NONE) return 0;
  for (const QString& text : list) {
    const uint32_t code = StringToFourCC(text);
    if (EncoderCodecIDForFourCC(code) == sourceCodec) return code;
  }
  return 0;
}

// H.264 profile and level of a file's stream, read from its header (the
// decoder configuration); false when they cannot be read.
struct ProfileLevel {
  int profile = 0;
  int level = 0;
};

int interruptAfterDeadline(void* opaque) { return av_gettime_relative() > *static_cast<int64_t*>(opaque); }

// The decoder configuration holds the sequence parameters: an MP4-style
// record starts with version 1, profile, compatibility, level; a stream-style
// one holds the parameter set after a start code (NAL type 7).
bool profileLevelFromExtradata(const uint8_t* data, int size, ProfileLevel* out) {
  if (!data || size < 4) return false;
  if (data[0] == 1) {
    out->profile = data[1];
    out->level = data[3];
    return out->level > 0;
  }
  for (int i = 0; i + 6 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == 7) {
      out->profile = data[i + 4];
      out->level = data[i + 6];
      return out->level > 0;
    }
  }
  return false;
}

bool readProfileLevel(const QString& path, int streamIndex, ProfileLevel* out) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  ProbeInstallFFmpegLogging();
  AVFormatContext* ctx = avformat_alloc_context();
  if (!ctx) return false;
  int64_t deadline = av_gettime_relative() + 5 * 1000000;
  ctx->interrupt_callback.callback = interruptAfterDeadline;
  ctx->interrupt_callback.opaque = &deadline;
  const QByteArray file = QFile::encodeName(path);
  if (avformat_open_input(&ctx, file.constData(), nullptr, nullptr) < 0) return false;  // frees ctx
  bool ok = false;
  if (streamIndex >= 0 && unsigned(streamIndex) < ctx->nb_streams) {
    const AVCodecParameters* par = ctx->streams[streamIndex]->codecpar;
    if (par->profile != FF_PROFILE_UNKNOWN && par->level > 0) {
      out->profile = par->profile;
      out->level = par->level;
      ok = true;
    } else {
      ok = profileLevelFromExtradata(par->extradata, par->extradata_size, out);
    }
  }
  avformat_close_input(&ctx);
  return ok;
}

bool sameRate(double a, double b) { return std::fabs(a - b) <= 0.01; }

class Reader {
 public:
  Reader(tagEncodeParamEx& param, const IM_MediaItem& item, const QString& hardware, bool autoMatch)
      : p_(param), item_(item), device_(deviceFor(hardware)), autoMatch_(autoMatch) {}

  bool video(const QStringList& list) {
    if (p_.bVideoDisable != 0) return false;  // nothing of the source's picture goes out
    const ProgramInfoPtr program = item_.programInfo();
    const auto stream = program->videoStreamInfos().itemWithID(item_.iDOfSelectedVideoStream());
    if (!stream || stream->fourCC() == 0) return false;
    const AVCodecID codec = codecOfStream(*stream);
    if (codec == AV_CODEC_ID_NONE) return false;
    const uint32_t code = matchingEncoder(list, stream->fourCC(), codec, autoMatch_);
    if (code == 0) return why("video codec %1 is not among the format's encoders", stream->fourCC());
    if (!autoMatch_ && EncoderCodecIDForFourCC(p_.video.dwFourCC) != codec)
      return why("video codec %1 is not the one the record asks for", stream->fourCC());
    if (!ContainerAccepts(p_.dwFourCC, code)) return why("the container cannot carry video %1", code);

    // The picture a copy keeps: the media information's copy values for the
    // chosen stream, else the stream's own facts.
    const tagMediaInfo* info = item_.mediaInfo();
    const VideoSrcInfo src = stream->videoSrcInfo();
    const bool infoDescribesStream = info->nCurVideoStreamID == stream->ID() && info->nLosslessWidth > 0 &&
                                     info->nLosslessHeight > 0;
    const int width = infoDescribesStream ? info->nLosslessWidth : src.width;
    const int height = infoDescribesStream ? info->nLosslessHeight : src.height;
    const double fps = infoDescribesStream && info->dLosslessFrameRate > 0 ? info->dLosslessFrameRate
                                                                          : src.frameRate;
    if (width <= 0 || height <= 0 || !(fps > 0)) return why("video %1 has no known picture size or rate", code);
    if (p_.video.nWidth != width || p_.video.nHeight != height || !sameRate(p_.video.dFrameRate, fps))
      return why("the record's picture differs from video %1", code);
    if (ChosenBitrateBelowStream(p_, kEncAutoVideoBitrate, item_))
      return why("the record asks for a lower bit rate than video %1 has", code);

    ProfileLevel pl;
    const bool h264 = codec == AV_CODEC_ID_H264;
    const bool knowsProfile =
        h264 && item_.mediaType() == IM_MediaItem::kMediaTypeFile && readProfileLevel(item_.mediaPath(), stream->ID(), &pl);
    if (device_) {
      const DeviceVideo* limits = nullptr;
      for (const DeviceVideo& d : device_->video)
        if (d.codec == codec) limits = &d;
      if (!limits) return why("the device does not play video %1", code);
      if (width > limits->maxWidth || height > limits->maxHeight || fps > limits->maxFps + 0.01)
        return why("the device does not play video %1 of this size or rate", code);
      if (h264 && (!knowsProfile || pl.profile > int(limits->maxProfile) ||
                   pl.level > int(limits->maxLevel)))
        return why("the device does not play this H.264 profile or level (%1)", code);
    }

    p_.video.dwFourCC = code;
    p_.video.nWidth = width;
    p_.video.nHeight = height;
    p_.video.dFrameRate = fps;
    if (stream->bitRate() > 0) p_.video.nBitrate = stream->bitRate();
    if (p_.video.bIsVBR && p_.video.nMaxBitrate < p_.video.nBitrate) p_.video.nMaxBitrate = p_.video.nBitrate;
    tagH264ParamEx& h = p_.video.VideoParamEx.videoEx.m_h264ParamEx;
    h.dwProfile = knowsProfile ? uint32_t(pl.profile & 0xFF) : 0;  // constraint flags dropped
    h.dwComplexityLevel = knowsProfile ? uint32_t(pl.level) : 0;
    return true;
  }

  bool audio(const QStringList& list) {
    if (p_.bAudioDisable != 0) return false;
    const ProgramInfoPtr program = item_.programInfo();
    const auto stream = program->audioStreamInfos().itemWithID(item_.iDOfSelectedAudioStream());
    if (!stream || stream->fourCC() == 0) return false;
    const AVCodecID codec = codecOfStream(*stream);
    if (codec == AV_CODEC_ID_NONE) return false;
    const uint32_t code = matchingEncoder(list, stream->fourCC(), codec, autoMatch_);
    if (code == 0) return why("audio codec %1 is not among the format's encoders", stream->fourCC());
    if (!autoMatch_ && EncoderCodecIDForFourCC(p_.audio.dwFourCC) != codec)
      return why("audio codec %1 is not the one the record asks for", stream->fourCC());
    if (!ContainerAccepts(p_.dwFourCC, code)) return why("the container cannot carry audio %1", code);

    const AudioStreamFacts facts = stream->audioInfo();
    if (facts.sampleRate <= 0 || facts.channels <= 0) return why("audio %1 has no known rate or channels", code);
    if (p_.audio.nSampleRate != facts.sampleRate || p_.audio.nChannels != facts.channels)
      return why("the record's sound differs from audio %1", code);
    if (ChosenBitrateBelowStream(p_, kEncAutoAudioBitrate, item_))
      return why("the record asks for a lower bit rate than audio %1 has", code);
    if (device_) {
      const DeviceAudio* limits = nullptr;
      for (const DeviceAudio& d : device_->audio)
        if (d.codec == codec) limits = &d;
      if (!limits || facts.channels > limits->maxChannels || facts.sampleRate > limits->maxSampleRate)
        return why("the device does not play audio %1 like this", code);
    }

    p_.audio.dwFourCC = code;
    p_.audio.nSampleRate = facts.sampleRate;
    p_.audio.nChannels = facts.channels;
    if (stream->bitRate() > 0) p_.audio.nBitrate = stream->bitRate();
    if (p_.audio.bIsVBR && p_.audio.nMaxBitrate < p_.audio.nBitrate) p_.audio.nMaxBitrate = p_.audio.nBitrate;
    if (p_.audio.nBitsPerSample <= 0) p_.audio.nBitsPerSample = 16;
    return true;
  }

 private:
  bool why(const char* text, uint32_t fourcc) {
    IM_Logger::share().debug(QStringLiteral("checkLossLessOutPutParams: %1")
                                 .arg(QString::fromLatin1(text).arg(FourCCToString(fourcc))));
    return false;
  }

  tagEncodeParamEx& p_;
  const IM_MediaItem& item_;
  const Device* device_;
  bool autoMatch_;
};

}  // namespace

IM_ReadLossParams& IM_ReadLossParams::defaultReadLossParams() {
  static IM_ReadLossParams shared;
  return shared;
}

int IM_ReadLossParams::checkLossLessOutPutParams(tagEncodeParamEx* param, const QStringList& audioEncList,
                                                 const QStringList& videoEncList, const QString& hardware,
                                                 const IM_MediaItem* item, bool useAutoMatchfourCC) {
  if (!param || !item || !item->programInfo()) return 0;
  try {
    Reader reader(*param, *item, hardware, useAutoMatchfourCC);
    const bool video = reader.video(videoEncList);
    const bool audio = reader.audio(audioEncList);
    return (video ? 0x1 : 0) | (audio ? 0x100 : 0);
  } catch (const std::exception& e) {
    IM_Logger::share().error(QStringLiteral("checkLossLessOutPutParams: %1").arg(QString::fromUtf8(e.what())));
    return 0;
  }
}

namespace {

bool isSameAsSourceFormat(const FormatItem& format) {
  return format.attributes().value(QStringLiteral("sameAsSource")).toInt() != 0;
}

// The listed code the record writes: its own when listed and encodable,
// else the first encodable one of the list (the format's default).
QString writtenCode(const QStringList& list, uint32_t recordCode, bool (*encodable)(uint32_t)) {
  const QString own = FourCCToString(recordCode);
  if (recordCode != 0 && list.contains(own) && encodable(recordCode)) return own;
  for (const QString& code : list)
    if (encodable(StringToFourCC(code))) return code;
  return list.value(0);
}

}  // namespace

namespace {

// How long learning a stream's rate from its file may take before the choice
// is simply encoded.
constexpr int kLearnRateTimeoutMs = 5000;

int64_t chosenRate(const tagEncodeParamEx& record, int32_t bit) {
  int64_t chosen = 0;
  if (bit == kEncAutoVideoBitrate)
    chosen = record.video.nBitrate;
  else if (bit == kEncAutoAudioBitrate)
    chosen = record.audio.nBitrate;
  return IsAutomaticOfEncParam(&record, bit) ? 0 : chosen;
}

}  // namespace

bool ChosenBitrateBelowStream(const tagEncodeParamEx& record, int32_t bit, int64_t streamBitrate) {
  const int64_t chosen = chosenRate(record, bit);
  if (chosen <= 0) return false;
  if (streamBitrate <= 0) return true;  // a copy could keep any rate
  return chosen / 1000 < streamBitrate / 1000;
}

bool ChosenBitrateBelowStream(const tagEncodeParamEx& record, int32_t bit, const IM_MediaItem& item,
                              bool mayReadFile) {
  if (chosenRate(record, bit) <= 0) return false;
  const bool video = bit == kEncAutoVideoBitrate;
  const tagMediaInfo* info = item.mediaInfo();
  const int id = video ? item.iDOfSelectedVideoStream() : item.iDOfSelectedAudioStream();
  int64_t rate = video ? info->nVideoBitrate : info->nAudioBitrate;
  // A rate estimated from the file's total may hold other streams' bytes
  // too: a choice equal to the stream's own would look below it.
  if (const ProgramInfoPtr program = item.programInfo()) {
    const auto own = [&rate](const auto& stream) {
      if (stream && stream->bitRateEstimated())
        rate = 0;
      else if (stream && stream->bitRate() > 0)
        rate = stream->bitRate();
    };
    if (video)
      own(program->videoStreamInfos().itemWithID(id));
    else
      own(program->audioStreamInfos().itemWithID(id));
  }
  if (rate <= 0 && id >= 0 && item.mediaType() == IM_MediaItem::kMediaTypeFile)
    rate = ProbeStreamBitRateFromPackets(item.mediaPath(), id, mayReadFile ? kLearnRateTimeoutMs : 0);
  return ChosenBitrateBelowStream(record, bit, rate);
}

QStringList LosslessVideoEncoders(const FormatItem& format, const tagEncodeParamEx& record) {
  const QStringList list = format.getVideoEncList();
  if (list.isEmpty() || isSameAsSourceFormat(format)) return list;
  return {writtenCode(list, record.video.dwFourCC, HasVideoEncoder)};
}

QStringList LosslessAudioEncoders(const FormatItem& format, const tagEncodeParamEx& record) {
  const QStringList list = format.getAudioEncList();
  if (list.isEmpty() || isSameAsSourceFormat(format)) return list;
  return {writtenCode(list, record.audio.dwFourCC, HasAudioEncoder)};
}
