// The engine's codec codes and their FFmpeg codecs, both ways.

#include "CodecFourCC.h"
#include "VuvavadorFunctions.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_desc.h>
}

#include <QSet>

namespace {

struct Row {
  const char* code;
  AVCodecID id;
  CodecFourCCKind kind;
};

using K = CodecFourCCKind;

// Every code the engine knows, with the codec it encodes with.
const Row kEngineCodes[] = {
    {"H264", AV_CODEC_ID_H264, K::Video},        {"HEVC", AV_CODEC_ID_HEVC, K::Video},
    {"MP4V", AV_CODEC_ID_MPEG4, K::Video},       {"MP2V", AV_CODEC_ID_MPEG2VIDEO, K::Video},
    {"MP1V", AV_CODEC_ID_MPEG1VIDEO, K::Video},  {"VP80", AV_CODEC_ID_VP8, K::Video},
    {"VP90", AV_CODEC_ID_VP9, K::Video},         {"AV01", AV_CODEC_ID_AV1, K::Video},
    {"MJPG", AV_CODEC_ID_MJPEG, K::Video},       {"WMV2", AV_CODEC_ID_WMV2, K::Video},
    {"WMV3", AV_CODEC_ID_WMV3, K::Video},        {"WVC1", AV_CODEC_ID_VC1, K::Video},
    {"DVSD", AV_CODEC_ID_DVVIDEO, K::Video},     {"APCN", AV_CODEC_ID_PRORES, K::Video},
    {"AVDN", AV_CODEC_ID_DNXHD, K::Video},       {"THEO", AV_CODEC_ID_THEORA, K::Video},
    {"FLV1", AV_CODEC_ID_FLV1, K::Video},        {"H263", AV_CODEC_ID_H263, K::Video},
    {"AAC ", AV_CODEC_ID_AAC, K::Audio},         {"MP3 ", AV_CODEC_ID_MP3, K::Audio},
    {"MP2A", AV_CODEC_ID_MP2, K::Audio},         {"AC3 ", AV_CODEC_ID_AC3, K::Audio},
    {"EAC3", AV_CODEC_ID_EAC3, K::Audio},        {"DTS ", AV_CODEC_ID_DTS, K::Audio},
    {"FLAC", AV_CODEC_ID_FLAC, K::Audio},        {"VORB", AV_CODEC_ID_VORBIS, K::Audio},
    {"OPUS", AV_CODEC_ID_OPUS, K::Audio},        {"ALAC", AV_CODEC_ID_ALAC, K::Audio},
    {"PCM ", AV_CODEC_ID_PCM_S16LE, K::Audio},   {"sowt", AV_CODEC_ID_PCM_S16LE, K::Audio},
    {"twos", AV_CODEC_ID_PCM_S16BE, K::Audio},   {"WMA2", AV_CODEC_ID_WMAV2, K::Audio},
    {"AMRN", AV_CODEC_ID_AMR_NB, K::Audio},      {"APE ", AV_CODEC_ID_APE, K::Audio},
    {"SRT ", AV_CODEC_ID_SUBRIP, K::Subtitle},   {"ASS ", AV_CODEC_ID_ASS, K::Subtitle},
    {"MOVT", AV_CODEC_ID_MOV_TEXT, K::Subtitle}, {"DVDS", AV_CODEC_ID_DVD_SUBTITLE, K::Subtitle},
    {"PGS ", AV_CODEC_ID_HDMV_PGS_SUBTITLE, K::Subtitle},
};

uint32_t code(const char* text) { return StringToFourCC(QString::fromLatin1(text)); }

}  // namespace

TEST(CodecFourCC, EveryEngineCodeBothWays) {
  for (const Row& r : kEngineCodes) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(CodecIDFromFourCC(code(r.code)), r.id);
    EXPECT_EQ(KindOfFourCC(code(r.code)), r.kind);
    EXPECT_EQ(CodecNameFromFourCC(code(r.code)), QString::fromLatin1(avcodec_get_name(r.id)));
    // Codecs sharing a code: 16-bit little-endian PCM is 'sowt' both ways.
    if (r.id != AV_CODEC_ID_PCM_S16LE) {
      EXPECT_EQ(FourCCFromCodecID(r.id), code(r.code));
      EXPECT_EQ(FourCCFromCodecName(QString::fromLatin1(avcodec_get_name(r.id))), code(r.code));
    }
  }
  EXPECT_EQ(FourCCFromCodecID(AV_CODEC_ID_PCM_S16LE), MakeFourCC("sowt"));
  EXPECT_EQ(MakeFourCC("H264"), 0x48323634u);  // the byte order FourCCToString reads
  EXPECT_EQ(FourCCToString(FourCCFromCodecID(AV_CODEC_ID_AAC)), QStringLiteral("AAC "));
}

TEST(CodecFourCC, RelatedCodecsShareACode) {
  const std::pair<AVCodecID, const char*> cases[] = {
      {AV_CODEC_ID_PCM_S24LE, "PCM "}, {AV_CODEC_ID_PCM_F32LE, "PCM "}, {AV_CODEC_ID_PCM_DVD, "PCM "},
      {AV_CODEC_ID_PCM_BLURAY, "PCM "}, {AV_CODEC_ID_PCM_U8, "PCM "},   {AV_CODEC_ID_SRT, "SRT "},
      {AV_CODEC_ID_SSA, "ASS "},        {AV_CODEC_ID_H263P, "H263"},     {AV_CODEC_ID_AAC_LATM, "AAC "},
  };
  for (const auto& [id, text] : cases) EXPECT_EQ(FourCCFromCodecID(id), code(text)) << avcodec_get_name(id);
}

// Over every codec FFmpeg knows: a code given to a codec leads back to a
// codec of the same kind with that same code (one canonical codec per code,
// no code lost).
TEST(CodecFourCC, TableIsConsistentForEveryFFmpegCodec) {
  QSet<uint32_t> codes;
  for (const AVCodecDescriptor* d = avcodec_descriptor_next(nullptr); d; d = avcodec_descriptor_next(d)) {
    const uint32_t c = FourCCFromCodecID(d->id);
    if (!c) continue;
    codes.insert(c);
    const AVCodecID back = CodecIDFromFourCC(c);
    ASSERT_NE(back, AV_CODEC_ID_NONE) << d->name;
    // 'PCM ' stands for any PCM layout and is encoded as 'sowt'.
    EXPECT_EQ(FourCCFromCodecID(back), c == MakeFourCC("PCM ") ? MakeFourCC("sowt") : c) << d->name;
    EXPECT_EQ(avcodec_get_type(back), d->type) << d->name;
    const CodecFourCCKind kind = KindOfFourCC(c);
    const CodecFourCCKind expected = d->type == AVMEDIA_TYPE_VIDEO   ? K::Video
                                     : d->type == AVMEDIA_TYPE_AUDIO ? K::Audio
                                                                     : K::Subtitle;
    EXPECT_EQ(kind, expected) << d->name;
  }
  for (const Row& r : kEngineCodes) EXPECT_TRUE(codes.contains(code(r.code))) << r.code;
}

TEST(CodecFourCC, CodesForCodecsOutsideTheTable) {
  // The container's tag comes first (FFmpeg keeps its first letter lowest).
  const uint32_t cvidTag = uint32_t('c') | uint32_t('v') << 8 | uint32_t('i') << 16 | uint32_t('d') << 24;
  EXPECT_EQ(StreamFourCC(AV_CODEC_ID_CINEPAK, cvidTag), MakeFourCC("cvid"));
  // A numeric tag (WAV format numbers) is no text: the codec's name is used.
  EXPECT_EQ(StreamFourCC(AV_CODEC_ID_CINEPAK, 0x0001), MakeFourCC("CINE"));
  EXPECT_EQ(StreamFourCC(AV_CODEC_ID_RV40, 0), MakeFourCC("RV40"));
  EXPECT_EQ(StreamFourCC(AV_CODEC_ID_COOK, 0), MakeFourCC("COOK"));
  EXPECT_EQ(StreamFourCC(AV_CODEC_ID_VP6, 0), MakeFourCC("VP6 "));
  // Name-made codes lead back to their codec.
  EXPECT_EQ(CodecIDFromFourCC(MakeFourCC("RV40")), AV_CODEC_ID_RV40);
  EXPECT_EQ(CodecIDFromFourCC(MakeFourCC("VP6 ")), AV_CODEC_ID_VP6);
  // The table wins over the container's tag.
  const uint32_t avc1Tag = uint32_t('a') | uint32_t('v') << 8 | uint32_t('c') << 16 | uint32_t('1') << 24;
  EXPECT_EQ(StreamFourCC(AV_CODEC_ID_H264, avc1Tag), MakeFourCC("H264"));
  EXPECT_EQ(StreamFourCC(AV_CODEC_ID_NONE, 0), 0u);

  EXPECT_EQ(CodecIDFromFourCC(MakeFourCC("ZZZZ")), AV_CODEC_ID_NONE);
  EXPECT_EQ(CodecIDFromFourCC(0), AV_CODEC_ID_NONE);
  EXPECT_EQ(CodecIDFromFourCC(0x01020304), AV_CODEC_ID_NONE);
  EXPECT_EQ(CodecNameFromFourCC(MakeFourCC("ZZZZ")), QString());
  EXPECT_EQ(KindOfFourCC(MakeFourCC("RV40")), K::Unknown);
  EXPECT_EQ(FourCCFromCodecName(QStringLiteral("no-such-codec")), 0u);
  EXPECT_EQ(FourCCFromCodecName(QStringLiteral(" HEVC ")), MakeFourCC("HEVC"));
}

TEST(CodecFourCC, DisplayNames) {
  EXPECT_EQ(CodecDisplayName(AV_CODEC_ID_SUBRIP), QStringLiteral("SubRip"));
  EXPECT_EQ(CodecDisplayName(AV_CODEC_ID_AC3), QStringLiteral("AC-3"));
  EXPECT_EQ(CodecDisplayName(AV_CODEC_ID_H264), QStringLiteral("H.264"));
  EXPECT_EQ(CodecDisplayName(AV_CODEC_ID_RV40), QStringLiteral("RV40"));
  EXPECT_EQ(CodecDisplayName(AV_CODEC_ID_NONE), QString());
}
