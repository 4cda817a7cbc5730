/*
 * Translates between FFmpeg codec IDs, four-character codes, codec names and display names, using
 * one constant table. Codec to code is many-to-one, so the way back goes through the row marked
 * canonical and may give a different codec than the one started from. Codecs outside the table get
 * a code from the container's tag or from their FFmpeg name, and codes without a canonical row are
 * tried as such a name. Nothing here changes state; failure shows as 0, AV_CODEC_ID_NONE, Unknown
 * or an empty string.
 */
#include "CodecFourCC.h"

extern "C" {
#include <libavcodec/codec_desc.h>
}


namespace {

// One pairing of codec and code. Several codecs may share a code, but a code needs a canonical row
// to be found by canonicalEntryForFourCC.
struct CodecEntry {
  uint32_t fourcc;
  AVCodecID codecId;
  bool canonical;  // the codec the engine encodes the code with
  CodecFourCCKind kind;
  const char* displayName;
};

using K = CodecFourCCKind;

// One row per codec. Rows sharing a code come with exactly one canonical row.
constexpr CodecEntry kCodecs[] = {
    // video
    {MakeFourCC("H264"), AV_CODEC_ID_H264, true, K::Video, "H.264"},
    {MakeFourCC("HEVC"), AV_CODEC_ID_HEVC, true, K::Video, "HEVC"},
    {MakeFourCC("MP4V"), AV_CODEC_ID_MPEG4, true, K::Video, "MPEG-4"},
    {MakeFourCC("MP2V"), AV_CODEC_ID_MPEG2VIDEO, true, K::Video, "MPEG-2"},
    {MakeFourCC("MP1V"), AV_CODEC_ID_MPEG1VIDEO, true, K::Video, "MPEG-1"},
    {MakeFourCC("VP80"), AV_CODEC_ID_VP8, true, K::Video, "VP8"},
    {MakeFourCC("VP90"), AV_CODEC_ID_VP9, true, K::Video, "VP9"},
    {MakeFourCC("AV01"), AV_CODEC_ID_AV1, true, K::Video, "AV1"},
    {MakeFourCC("MJPG"), AV_CODEC_ID_MJPEG, true, K::Video, "Motion JPEG"},
    {MakeFourCC("WMV2"), AV_CODEC_ID_WMV2, true, K::Video, "WMV 8"},
    {MakeFourCC("WMV3"), AV_CODEC_ID_WMV3, true, K::Video, "WMV 9"},
    {MakeFourCC("WVC1"), AV_CODEC_ID_VC1, true, K::Video, "VC-1"},
    {MakeFourCC("DVSD"), AV_CODEC_ID_DVVIDEO, true, K::Video, "DV"},
    {MakeFourCC("APCN"), AV_CODEC_ID_PRORES, true, K::Video, "ProRes"},
    {MakeFourCC("AVDN"), AV_CODEC_ID_DNXHD, true, K::Video, "DNxHD"},
    {MakeFourCC("THEO"), AV_CODEC_ID_THEORA, true, K::Video, "Theora"},
    {MakeFourCC("FLV1"), AV_CODEC_ID_FLV1, true, K::Video, "Sorenson Spark"},
    {MakeFourCC("H263"), AV_CODEC_ID_H263, true, K::Video, "H.263"},
    {MakeFourCC("H263"), AV_CODEC_ID_H263P, false, K::Video, "H.263+"},
    {MakeFourCC("H263"), AV_CODEC_ID_H263I, false, K::Video, "H.263"},
    // audio
    {MakeFourCC("AAC "), AV_CODEC_ID_AAC, true, K::Audio, "AAC"},
    {MakeFourCC("AAC "), AV_CODEC_ID_AAC_LATM, false, K::Audio, "AAC"},
    {MakeFourCC("MP3 "), AV_CODEC_ID_MP3, true, K::Audio, "MP3"},
    {MakeFourCC("MP2A"), AV_CODEC_ID_MP2, true, K::Audio, "MPEG Audio Layer 2"},
    {MakeFourCC("AC3 "), AV_CODEC_ID_AC3, true, K::Audio, "AC-3"},
    {MakeFourCC("EAC3"), AV_CODEC_ID_EAC3, true, K::Audio, "E-AC-3"},
    {MakeFourCC("DTS "), AV_CODEC_ID_DTS, true, K::Audio, "DTS"},
    {MakeFourCC("FLAC"), AV_CODEC_ID_FLAC, true, K::Audio, "FLAC"},
    {MakeFourCC("VORB"), AV_CODEC_ID_VORBIS, true, K::Audio, "Vorbis"},
    {MakeFourCC("OPUS"), AV_CODEC_ID_OPUS, true, K::Audio, "Opus"},
    {MakeFourCC("ALAC"), AV_CODEC_ID_ALAC, true, K::Audio, "ALAC"},
    {MakeFourCC("sowt"), AV_CODEC_ID_PCM_S16LE, true, K::Audio, "PCM"},
    {MakeFourCC("twos"), AV_CODEC_ID_PCM_S16BE, true, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S16LE, true, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_U8, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S8, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_U16LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_U16BE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S24LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S24BE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_U24LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_U24BE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S32LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S32BE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_U32LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_U32BE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S64LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S64BE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_F32LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_F32BE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_F64LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_F64BE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S16LE_PLANAR, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S16BE_PLANAR, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S24LE_PLANAR, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S32LE_PLANAR, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S8_PLANAR, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_DVD, false, K::Audio, "LPCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_BLURAY, false, K::Audio, "LPCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_S24DAUD, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_F16LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_F24LE, false, K::Audio, "PCM"},
    {MakeFourCC("PCM "), AV_CODEC_ID_PCM_SGA, false, K::Audio, "PCM"},
    {MakeFourCC("WMA2"), AV_CODEC_ID_WMAV2, true, K::Audio, "WMA"},
    {MakeFourCC("AMRN"), AV_CODEC_ID_AMR_NB, true, K::Audio, "AMR-NB"},
    {MakeFourCC("APE "), AV_CODEC_ID_APE, true, K::Audio, "Monkey's Audio"},
    // subtitles
    {MakeFourCC("SRT "), AV_CODEC_ID_SUBRIP, true, K::Subtitle, "SubRip"},
    {MakeFourCC("SRT "), AV_CODEC_ID_SRT, false, K::Subtitle, "SubRip"},
    {MakeFourCC("ASS "), AV_CODEC_ID_ASS, true, K::Subtitle, "ASS"},
    {MakeFourCC("ASS "), AV_CODEC_ID_SSA, false, K::Subtitle, "SSA"},
    {MakeFourCC("MOVT"), AV_CODEC_ID_MOV_TEXT, true, K::Subtitle, "Timed Text"},
    {MakeFourCC("DVDS"), AV_CODEC_ID_DVD_SUBTITLE, true, K::Subtitle, "DVD"},
    {MakeFourCC("PGS "), AV_CODEC_ID_HDMV_PGS_SUBTITLE, true, K::Subtitle, "PGS"},
};

// The first matching row wins, so row order matters when a codec is listed twice:
// AV_CODEC_ID_PCM_S16LE stands under both "sowt" and "PCM ", and this finds "sowt". Moving those
// rows would change the code given to such streams.
const CodecEntry* entryForCodec(AVCodecID codecId) {
  for (const auto& e : kCodecs)
    if (e.codecId == codecId) return &e;
  return nullptr;
}

// Skips rows that are not canonical: "H263" has three rows and leads to AV_CODEC_ID_H263,
// whichever of the three codecs produced the code.
const CodecEntry* canonicalEntryForFourCC(uint32_t fourcc) {
  for (const auto& e : kCodecs)
    if (e.fourcc == fourcc && e.canonical) return &e;
  return nullptr;
}

// Printable ASCII, space included, since space is the padding character of short codes.
bool isPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

// Four printable characters, most significant byte first, from a text;
// shorter texts are padded with spaces. 0 when nothing usable.
uint32_t fourCCFromText(const QByteArray& text) {
  // Without this test an empty text would be padded into a code of four spaces instead of
  // answering 0.
  if (text.isEmpty()) return 0;
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = i < text.size() ? uint8_t(text.at(i)) : uint8_t(' ');
    if (!isPrintable(c)) return 0;
    // Each step moves the earlier characters up one byte: "TTA" is padded to "TTA " and ends as
    // 0x54544120.
    code = (code << 8) | c;
  }
  return code;
}

}  // namespace

// Answers 0 for a codec outside the table; StreamFourCC takes that as the sign to try its other
// sources.
uint32_t FourCCFromCodecID(AVCodecID codecId) {
  const CodecEntry* e = entryForCodec(codecId);
  return e ? e->fourcc : 0;
}

// The table comes first, so a code with a canonical row is not looked up as a name. The name route
// can recover codecs whose FFmpeg name has at most four characters: "TTA " becomes "tta" and finds
// that codec.
AVCodecID CodecIDFromFourCC(uint32_t fourcc) {
  if (const CodecEntry* e = canonicalEntryForFourCC(fourcc)) return e->codecId;
  // Codes made from a codec's name (StreamFourCC's last resort) lead back to it.
  QByteArray name;
  // Reads the top byte first, the same order in which fourCCFromText packs the characters.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint8_t c = uint8_t(fourcc >> shift);
    // Also stops code 0, whose bytes are not printable.
    if (!isPrintable(c)) return AV_CODEC_ID_NONE;
    name.append(char(c));
  }
  // Undoes the space padding and upper case applied when the code was made; the descriptor lookup
  // compares names exactly, and FFmpeg's are lower case.
  name = name.trimmed().toLower();
  if (name.isEmpty()) return AV_CODEC_ID_NONE;
  const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.constData());
  return d ? d->id : AV_CODEC_ID_NONE;
}

// Expects FFmpeg's own codec name, in any case and with spaces around it allowed: " HEVC " works,
// the display name "H.264" does not. A codec FFmpeg knows but the table lacks gives 0, as there is
// no fallback to a code made from the name.
uint32_t FourCCFromCodecName(const QString& codecName) {
  const QByteArray name = codecName.trimmed().toLower().toLatin1();
  if (name.isEmpty()) return 0;
  const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.constData());
  return d ? FourCCFromCodecID(d->id) : 0;
}

// Names the codec the code leads back to, so the code of an AAC LATM stream gives "aac". The test
// for AV_CODEC_ID_NONE is needed because avcodec_get_name answers "none" for it, not an empty
// text.
QString CodecNameFromFourCC(uint32_t fourcc) {
  const AVCodecID id = CodecIDFromFourCC(fourcc);
  return id == AV_CODEC_ID_NONE ? QString() : QString::fromLatin1(avcodec_get_name(id));
}

// Looks at the table alone: a code made from a container tag or a codec name is Unknown here, even
// if CodecIDFromFourCC can resolve it.
CodecFourCCKind KindOfFourCC(uint32_t fourcc) {
  const CodecEntry* e = canonicalEntryForFourCC(fourcc);
  return e ? e->kind : CodecFourCCKind::Unknown;
}

// Tries the table, then the container's tag, then the start of the FFmpeg name. A listed codec
// therefore gets the same code whatever the container says: H.264 tagged "avc1" still gives
// "H264".
uint32_t StreamFourCC(AVCodecID codecId, uint32_t containerTag) {
  if (const uint32_t code = FourCCFromCodecID(codecId)) return code;
  // FFmpeg keeps tags with the first character in the lowest byte.
  QByteArray tag;
  // Starting from the low byte restores reading order: tag 0x31637661 yields "avc1", which
  // fourCCFromText packs as 0x61766331.
  for (int shift = 0; shift <= 24; shift += 8) tag.append(char(uint8_t(containerTag >> shift)));
  // A tag with an unprintable byte, such as a small numeric format tag, gives 0 here and falls
  // through to the name.
  if (containerTag != 0)
    if (const uint32_t code = fourCCFromText(tag)) return code;
  // A usable tag has already been returned by now, even for an unknown codec; without one there is
  // no name to build from.
  if (codecId == AV_CODEC_ID_NONE) return 0;
  const AVCodecDescriptor* d = avcodec_descriptor_get(codecId);
  if (!d || !d->name) return 0;
  // Names longer than four characters are cut, so codecs whose names begin alike can end up with
  // the same code.
  return fourCCFromText(QByteArray(d->name).left(4).toUpper());
}

// Looks up the codec itself, not its code, so codecs sharing a code keep their own labels:
// AV_CODEC_ID_H263P shows "H.263+". A codec outside the table shows its FFmpeg name in capitals,
// and an unknown one gives an empty text.
QString CodecDisplayName(AVCodecID codecId) {
  if (const CodecEntry* e = entryForCodec(codecId)) return QString::fromUtf8(e->displayName);
  const AVCodecDescriptor* d = avcodec_descriptor_get(codecId);
  if (!d || !d->name) return QString();
  return QString::fromLatin1(d->name).toUpper();
}
