/*
 * Answers which ffmpeg muxer, file extension and encoder stand for a FourCC code, from constant
 * tables first and from the FFmpeg libraries where the codec tables have no row. A code is
 * compared exactly with a whole table before case is ignored. An encoder choice then passes
 * through the hardware probe, when allowed, and the software names in order of preference; an
 * empty name means no encoder was found. Container checks first reduce both codes, one to a muxer
 * name and the other to an AVCodecID, so different spellings of one codec get the same answer.
 */
#include "EncoderTable.h"

#include "CodecFourCC.h"
#include "EncoderSupport.h"
#include "HardwareEncoderProbe.h"
#include "IM_Logger.h"
#include "VuvavadorFunctions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}


namespace {

// ---------------------------------------------------------------------------
// Containers

struct ContainerRow {
  const char* fourcc;     // as written in the catalogue
  const char* muxer;      // ffmpeg muxer; "" when nothing can write it
  const char* extension;  // with the dot
};

// Case matters for the DVD code 'mpg2'; other codes are also matched
// without regard to case when no row matches exactly.
constexpr ContainerRow kContainers[] = {
    {"MMP4", "mp4", ".mp4"},
    {"MP4 ", "mp4", ".mp4"},
    {"MOV ", "mov", ".mov"},
    {"QT  ", "mov", ".mov"},
    {"MKV ", "matroska", ".mkv"},
    {"MKA ", "matroska", ".mka"},
    {"AVI ", "avi", ".avi"},
    {"WMV ", "asf", ".wmv"},
    {"ASF ", "asf", ".asf"},
    {"WMA ", "asf", ".wma"},
    {"WEBM", "webm", ".webm"},
    // DVD-Video program stream (dvdauthor takes it as it is).
    {"mpg2", "dvd", ".mpg"},
    {"VOB ", "vob", ".vob"},
    {"MPG1", "mpeg", ".mpg"},
    {"MPEG", "mpeg", ".mpg"},
    {"MPG ", "mpeg", ".mpg"},
    {"FLV ", "flv", ".flv"},
    {"F4V ", "mp4", ".f4v"},
    {"3GP ", "3gp", ".3gp"},
    {"3G2 ", "3g2", ".3g2"},
    {"TS  ", "mpegts", ".ts"},
    {"MTS ", "mpegts", ".mts"},
    {"M2TS", "mpegts", ".m2ts"},
    {"M4V ", "ipod", ".m4v"},
    {"DV  ", "dv", ".dv"},
    {"MXF ", "mxf", ".mxf"},
    {"OGG ", "ogg", ".ogg"},
    {"OGV ", "ogg", ".ogv"},
    {"OGA ", "ogg", ".oga"},
    {"GIF ", "gif", ".gif"},
    {"MP3 ", "mp3", ".mp3"},
    {"M4A ", "ipod", ".m4a"},
    {"M4B ", "ipod", ".m4b"},
    {"WAV ", "wav", ".wav"},
    {"FLAC", "flac", ".flac"},
    {"AIFF", "aiff", ".aiff"},
    {"AIF ", "aiff", ".aif"},
    // Monkey's Audio: FFmpeg reads it but has neither an encoder nor a
    // muxer for it, so an APE output is refused rather than mislabelled.
    {"APE ", "", ".ape"},
    {"OPUS", "opus", ".opus"},
    {"AC3 ", "ac3", ".ac3"},
    {"EAC3", "eac3", ".eac3"},
    {"AAC ", "adts", ".aac"},
    {"MP2 ", "mp2", ".mp2"},
    {"MP2A", "mp2", ".mp2"},
    {"AMR ", "amr", ".amr"},
    {"AU  ", "au", ".au"},
};

// Packs four characters with the first in the highest byte: "MP4 " becomes 0x4D503420. The text
// needs four characters, hence the padding spaces in the tables; the uint8_t cast keeps a negative
// char from spreading its sign over the other bytes.
uint32_t fourccOf(const char* text) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = (code << 8) | uint8_t(text[i]);
  return code;
}

// An exact row wins even when it stands behind one that differs only in case. 'mmp4' has no exact
// row, so the second pass compares "MMP4" and finds the mp4 muxer. Null when neither pass matches.
const ContainerRow* containerRow(uint32_t fourcc) {
  for (const auto& r : kContainers)
    if (fourccOf(r.fourcc) == fourcc) return &r;
  const QString wanted = FourCCToString(fourcc).toUpper();
  for (const auto& r : kContainers)
    if (QString::fromLatin1(r.fourcc).toUpper() == wanted) return &r;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Codecs: every code the catalogue may use for one codec, the encoders that
// write it (preferred first) and the hardware encoders worth trying.

struct CodecRow {
  // Unused slots are null and must be skipped. A row may fill all eight, as the first ProRes row
  // does, so loops run to the array's end and cannot rely on a closing null.
  const char* fourccs[8];
  AVCodecID codec;
  // Tried from left to right; unused slots are null.
  const char* encoders[4];
  // Tried before the software names, but only names the probe has confirmed are taken.
  const char* hardware[2];
};

// Rows may share a codec id while their codes want different encoders: 'XVID' tries libxvid before
// mpeg4, 'MP4V' goes straight to mpeg4, yet both count as AV_CODEC_ID_MPEG4 when a container is
// checked. Container codes are a separate set: 'mpg2' is MPEG-2 video here but the dvd muxer
// there.
constexpr CodecRow kVideoCodecs[] = {
    {{"H264", "AVC1", "avc1", "X264", "x264", "h264"}, AV_CODEC_ID_H264, {"libx264"}, {"h264_vaapi"}},
    {{"HEVC", "H265", "hvc1", "hev1", "X265", "x265", "hevc"}, AV_CODEC_ID_HEVC, {"libx265"}, {"hevc_vaapi"}},
    {{"MP4V", "mp4v", "FMP4", "M4S2"}, AV_CODEC_ID_MPEG4, {"mpeg4"}, {}},
    {{"XVID", "xvid", "DIVX", "divx", "DX50"}, AV_CODEC_ID_MPEG4, {"libxvid", "mpeg4"}, {}},
    {{"MP2V", "mpg2", "MPG2", "mp2v", "hdv2"}, AV_CODEC_ID_MPEG2VIDEO, {"mpeg2video"}, {}},
    {{"MP1V", "MPG1", "mpg1", "mp1v"}, AV_CODEC_ID_MPEG1VIDEO, {"mpeg1video"}, {}},
    {{"VP80", "VP8 ", "vp80", "vp08"}, AV_CODEC_ID_VP8, {"libvpx"}, {}},
    {{"VP90", "VP9 ", "vp90", "vp09"}, AV_CODEC_ID_VP9, {"libvpx-vp9"}, {}},
    {{"AV01", "av01", "AV1 "}, AV_CODEC_ID_AV1, {"libsvtav1", "libaom-av1"}, {}},
    {{"MJPG", "mjpg", "mjpa", "jpeg", "AVRn"}, AV_CODEC_ID_MJPEG, {"mjpeg"}, {}},
    {{"WMV2", "wmv2"}, AV_CODEC_ID_WMV2, {"wmv2"}, {}},
    {{"WMV1", "wmv1"}, AV_CODEC_ID_WMV1, {"wmv1"}, {}},
    {{"DIV3", "MP43", "mp43", "div3"}, AV_CODEC_ID_MSMPEG4V3, {"msmpeg4"}, {}},
    {{"MP42", "mp42", "DIV2"}, AV_CODEC_ID_MSMPEG4V2, {"msmpeg4v2"}, {}},
    {{"DVSD", "dvsd", "DV25", "dv25", "dvc ", "dvcp"}, AV_CODEC_ID_DVVIDEO, {"dvvideo"}, {}},
    {{"APCN", "apcn", "APCH", "apch", "APCS", "apcs", "APCO", "apco"}, AV_CODEC_ID_PRORES, {"prores_ks"}, {}},
    {{"AP4H", "ap4h", "PRES"}, AV_CODEC_ID_PRORES, {"prores_ks"}, {}},
    {{"AVDN", "DNXH", "dnxh", "AVdn"}, AV_CODEC_ID_DNXHD, {"dnxhd"}, {}},
    {{"THEO", "theo", "THRA"}, AV_CODEC_ID_THEORA, {"libtheora"}, {}},
    {{"FLV1", "flv1", "FLV "}, AV_CODEC_ID_FLV1, {"flv"}, {}},
    {{"H263", "h263", "s263", "S263"}, AV_CODEC_ID_H263, {"h263"}, {}},
    {{"GIF ", "gif "}, AV_CODEC_ID_GIF, {"gif"}, {}},
};

// Finding a row also rules out the fallback: 'APE ' matches here, so AudioEncoderFor answers with
// an empty name and does not ask FFmpeg for a default encoder.
constexpr CodecRow kAudioCodecs[] = {
    // 'CAAE' is the code the Apple TV formats give their audio: stereo AAC.
    {{"AAC ", "aac ", "mp4a", "MP4A", "CAAE", "AACL", "HAAC"}, AV_CODEC_ID_AAC, {"aac"}, {}},
    {{"MP3 ", "mp3 ", ".mp3", "MPG3", "LAME"}, AV_CODEC_ID_MP3, {"libmp3lame", "libshine"}, {}},
    {{"MP2A", "MP2 ", "mp2a", ".mp2"}, AV_CODEC_ID_MP2, {"mp2", "libtwolame"}, {}},
    {{"AC3 ", "ac-3", "ac3 ", "AC-3"}, AV_CODEC_ID_AC3, {"ac3"}, {}},
    {{"EAC3", "ec-3", "eac3"}, AV_CODEC_ID_EAC3, {"eac3"}, {}},
    {{"FLAC", "flac", "fLaC"}, AV_CODEC_ID_FLAC, {"flac"}, {}},
    {{"VORB", "vorb", "OGGV", "VRBS"}, AV_CODEC_ID_VORBIS, {"libvorbis", "vorbis"}, {}},
    {{"OPUS", "opus", "Opus"}, AV_CODEC_ID_OPUS, {"libopus"}, {}},
    {{"ALAC", "alac"}, AV_CODEC_ID_ALAC, {"alac"}, {}},
    {{"PCM ", "sowt", "lpcm", "WAVE", "araw"}, AV_CODEC_ID_PCM_S16LE, {"pcm_s16le"}, {}},
    {{"twos", "TWOS", "AIFF"}, AV_CODEC_ID_PCM_S16BE, {"pcm_s16be"}, {}},
    {{"WMA2", "wma2", "WMA "}, AV_CODEC_ID_WMAV2, {"wmav2"}, {}},
    {{"WMA1", "wma1"}, AV_CODEC_ID_WMAV1, {"wmav1"}, {}},
    {{"AMRN", "samr", "AMR "}, AV_CODEC_ID_AMR_NB, {"libopencore_amrnb"}, {}},
    {{"AMRW", "sawb"}, AV_CODEC_ID_AMR_WB, {"libvo_amrwbenc"}, {}},
    {{"DTS ", "dtsc"}, AV_CODEC_ID_DTS, {"dca"}, {}},
    // Monkey's Audio: no encoder exists in FFmpeg.
    {{"APE "}, AV_CODEC_ID_APE, {}, {}},
};

// Taking the table by reference lets N be deduced, so one search serves both tables whatever their
// length. A null result sends callers on to CodecIDFromFourCC.
template <std::size_t N>
const CodecRow* codecRow(const CodecRow (&rows)[N], uint32_t fourcc) {
  for (const auto& r : rows)
    for (const char* f : r.fourccs)
      if (f && fourccOf(f) == fourcc) return &r;
  // Catalogue codes differ in case now and then ('h264', 'Mp4v').
  const QString wanted = FourCCToString(fourcc).toUpper();
  // Reached only when no row held the exact code: 'Mp4v' is not listed, but its upper-case form
  // equals "MP4V" and gives the first MPEG-4 row.
  for (const auto& r : rows)
    for (const char* f : r.fourccs)
      if (f && QString::fromLatin1(f, 4).toUpper() == wanted) return &r;
  return nullptr;
}

// For 'AV01' this gives libsvtav1 if available, else libaom-av1, else an empty string. The null
// test comes first because rows rarely fill all their slots.
QString firstAvailable(const char* const* names, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (names[i] && EncoderIsAvailable(QString::fromLatin1(names[i])))
      return QString::fromLatin1(names[i]);
  return {};
}

// Containers whose muxer answers nothing about codecs (no tag table), with
// what they carry.
struct KnownCarriage {
  // Must be spelled as in kContainers, since the two names are compared exactly.
  const char* muxer;
  // Slots left out are zero, which is AV_CODEC_ID_NONE, and are skipped when read. The mpegts row
  // fills all 14, so one more codec there needs a larger array.
  AVCodecID codecs[14];
};

// A row is the last word for its muxer: a codec missing from it is refused without a look at the
// muxer's default codecs.
constexpr KnownCarriage kKnownCarriage[] = {
    {"mpegts",
     {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG1VIDEO,
      AV_CODEC_ID_MPEG4, AV_CODEC_ID_VC1, AV_CODEC_ID_AAC, AV_CODEC_ID_MP3, AV_CODEC_ID_MP2,
      AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3, AV_CODEC_ID_DTS, AV_CODEC_ID_OPUS, AV_CODEC_ID_AV1}},
    {"dvd", {AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, AV_CODEC_ID_AC3,
             AV_CODEC_ID_DTS, AV_CODEC_ID_PCM_DVD}},
    {"vob", {AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_H264, AV_CODEC_ID_MP2,
             AV_CODEC_ID_MP3, AV_CODEC_ID_AC3, AV_CODEC_ID_DTS, AV_CODEC_ID_PCM_DVD}},
    {"mpeg", {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3,
              AV_CODEC_ID_AC3}},
    {"ogg", {AV_CODEC_ID_THEORA, AV_CODEC_ID_VP8, AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS,
             AV_CODEC_ID_FLAC, AV_CODEC_ID_SPEEX}},
    {"mxf", {AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_DNXHD, AV_CODEC_ID_DVVIDEO, AV_CODEC_ID_H264,
             AV_CODEC_ID_PRORES, AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S24LE}},
    {"dv", {AV_CODEC_ID_DVVIDEO, AV_CODEC_ID_PCM_S16LE}},
    {"gif", {AV_CODEC_ID_GIF}},
    {"mp3", {AV_CODEC_ID_MP3}},
    {"flac", {AV_CODEC_ID_FLAC}},
    {"opus", {AV_CODEC_ID_OPUS}},
    {"ac3", {AV_CODEC_ID_AC3}},
    {"eac3", {AV_CODEC_ID_EAC3}},
    {"adts", {AV_CODEC_ID_AAC}},
    {"mp2", {AV_CODEC_ID_MP2, AV_CODEC_ID_MP3}},
    {"amr", {AV_CODEC_ID_AMR_NB, AV_CODEC_ID_AMR_WB}},
};

}  // namespace

// ---------------------------------------------------------------------------

QString MuxerForContainer(uint32_t containerFourCC) {
  const ContainerRow* r = containerRow(containerFourCC);
  // An unknown code and a row without a muxer ('APE ') both give an empty string, so callers need
  // only test isEmpty().
  return r ? QString::fromLatin1(r->muxer) : QString();
}

// Depends on the code and not on the muxer: 'MP4 ' and 'F4V ' are both written by mp4 but end in
// .mp4 and .f4v.
QString EncoderContainerExtension(uint32_t containerFourCC) {
  const ContainerRow* r = containerRow(containerFourCC);
  return r ? QString::fromLatin1(r->extension) : QString();
}

EncoderChoice VideoEncoderFor(uint32_t videoFourCC, bool hardwareAllowed) {
  const CodecRow* r = codecRow(kVideoCodecs, videoFourCC);
  if (!r) {
    // A code outside the table: FFmpeg's default encoder of that codec.
    const AVCodecID id = CodecIDFromFourCC(videoFourCC);
    // The type check keeps a sound or subtitle code from being answered with an encoder that makes
    // no picture.
    if (id == AV_CODEC_ID_NONE || avcodec_get_type(id) != AVMEDIA_TYPE_VIDEO) return {};
    const AVCodec* c = avcodec_find_encoder(id);
    return c && c->name ? EncoderChoice{QString::fromLatin1(c->name), false, {}} : EncoderChoice{};
  }
  // Codecs without a hardware name skip the probe altogether.
  if (hardwareAllowed && r->hardware[0]) {
    // Never waits: until the probe has answered, encoding is in software.
    const HardwareEncoderProbe::Answer hw = HardwareEncoderProbe::share().lookup();
    for (const char* name : r->hardware) {
      // An unfilled slot becomes an empty name, which the next test passes over.
      const QString encoder = QString::fromLatin1(name ? name : "");
      if (!encoder.isEmpty() && hw.encoders.contains(encoder) && EncoderIsAvailable(encoder))
        return {encoder, true, hw.device};
    }
  }
  // Also the way on when hardware was allowed but no name passed both the probe and the
  // availability check.
  return {firstAvailable(r->encoders, std::size(r->encoders)), false, {}};
}

EncoderChoice AudioEncoderFor(uint32_t audioFourCC) {
  const CodecRow* r = codecRow(kAudioCodecs, audioFourCC);
  if (!r) {
    const AVCodecID id = CodecIDFromFourCC(audioFourCC);
    // The mirror of the video check: a picture code gets no audio encoder.
    if (id == AV_CODEC_ID_NONE || avcodec_get_type(id) != AVMEDIA_TYPE_AUDIO) return {};
    const AVCodec* c = avcodec_find_encoder(id);
    return c && c->name ? EncoderChoice{QString::fromLatin1(c->name), false, {}} : EncoderChoice{};
  }
  return {firstAvailable(r->encoders, std::size(r->encoders)), false, {}};
}

// Asks without hardware, so the answer does not change when the probe finishes.
bool HasVideoEncoder(uint32_t videoFourCC) { return !VideoEncoderFor(videoFourCC, false).encoder.isEmpty(); }

// Names from the table are returned as listed, without asking whether this FFmpeg has them; the
// fallback lists only encoders registered in it.
QStringList SoftwareVideoEncodersFor(uint32_t videoFourCC) {
  QStringList names;
  if (const CodecRow* r = codecRow(kVideoCodecs, videoFourCC)) {
    for (const char* name : r->encoders)
      if (name) names << QString::fromLatin1(name);
    return names;
  }
  const AVCodecID id = CodecIDFromFourCC(videoFourCC);
  if (id == AV_CODEC_ID_NONE || avcodec_get_type(id) != AVMEDIA_TYPE_VIDEO) return names;
  // Every encoder of that codec that needs no device of its own.
  void* it = nullptr;
  // The iterator must start as null and keeps its place in `it`. It walks decoders too, so the
  // encoder test is needed beside the codec id.
  while (const AVCodec* c = av_codec_iterate(&it))
    if (c->id == id && av_codec_is_encoder(c) && !(c->capabilities & AV_CODEC_CAP_HARDWARE) &&
        c->name)
      names << QString::fromLatin1(c->name);
  return names;
}

bool HasAudioEncoder(uint32_t audioFourCC) { return !AudioEncoderFor(audioFourCC).encoder.isEmpty(); }

// Asks in order: the fixed list for dvd, FFmpeg's own answer, the list for muxers that give none,
// and last the muxer's default codecs.
bool ContainerAccepts(uint32_t containerFourCC, uint32_t codecFourCC) {
  const QString muxer = MuxerForContainer(containerFourCC);
  const AVCodecID codec = EncoderCodecIDForFourCC(codecFourCC);
  if (muxer.isEmpty() || codec == AV_CODEC_ID_NONE) return false;
  const QByteArray name = muxer.toLatin1();
  const AVOutputFormat* format = av_guess_format(name.constData(), nullptr, nullptr);
  // Null means this FFmpeg was built without the muxer.
  if (!format) return false;
  // The DVD program stream holds only what DVD players play.
  if (muxer == QLatin1String("dvd")) {
    // Decided before FFmpeg is asked, so its answer cannot widen the list: H.264 is refused for
    // 'mpg2' here.
    for (const auto& k : kKnownCarriage)
      if (muxer == QLatin1String(k.muxer))
        for (AVCodecID c : k.codecs)
          if (c != AV_CODEC_ID_NONE && c == codec) return true;
    return false;
  }
  const int answer = avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL);
  // 1 is yes and 0 a firm no; only a negative value, meaning the muxer cannot tell, goes on to the
  // lists below.
  if (answer >= 0) return answer == 1;
  for (const auto& k : kKnownCarriage)
    if (muxer == QLatin1String(k.muxer)) {
      for (AVCodecID c : k.codecs)
        if (c != AV_CODEC_ID_NONE && c == codec) return true;
      return false;
    }
  // A muxer that says nothing: its own default codecs at least.
  return codec == format->video_codec || codec == format->audio_codec;
}

// Reads the same probe answer as VideoEncoderFor, so an empty result now may become a device
// later.
QString WorkingVaapiDevice() { return HardwareEncoderProbe::share().lookup().device; }

// Built from the table alone, so a name here says nothing about whether this machine can use it.
QStringList HardwareVideoEncoders() {
  QStringList names;
  for (const auto& r : kVideoCodecs)
    for (const char* hw : r.hardware)
      if (hw && !names.contains(QLatin1String(hw))) names << QString::fromLatin1(hw);
  return names;
}

// ---------------------------------------------------------------------------
// EncoderSupport.h

AVCodecID EncoderCodecIDForFourCC(uint32_t fourcc) {
  // The tables come first so that codes compare by codec: 'avc1' and 'X264' both give
  // AV_CODEC_ID_H264, and 'CAAE' gives AAC.
  if (const CodecRow* r = codecRow(kVideoCodecs, fourcc)) return r->codec;
  if (const CodecRow* r = codecRow(kAudioCodecs, fourcc)) return r->codec;
  return CodecIDFromFourCC(fourcc);
}
