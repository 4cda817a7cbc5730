// Encoder table: container and codec codes to ffmpeg muxers and encoders,
// what this FFmpeg really has, what containers carry, and the hardware probe.

#include "CodecFourCC.h"
#include "EncoderSupport.h"
#include "EncoderTable.h"
#include "HardwareEncoderProbe.h"
#include "TestSupport.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

uint32_t cc(const char* text) { return StringToFourCC(QString::fromLatin1(text)); }

TEST(EncoderTable, ContainerCodesNameTheirMuxers) {
  const struct {
    const char* code;
    const char* muxer;
    const char* extension;
  } rows[] = {
      {"MMP4", "mp4", ".mp4"},    {"MOV ", "mov", ".mov"},    {"MKV ", "matroska", ".mkv"},
      {"AVI ", "avi", ".avi"},    {"WMV ", "asf", ".wmv"},    {"ASF ", "asf", ".asf"},
      {"WEBM", "webm", ".webm"},  {"mpg2", "dvd", ".mpg"},    {"MPG1", "mpeg", ".mpg"},
      {"MPEG", "mpeg", ".mpg"},   {"FLV ", "flv", ".flv"},    {"3GP ", "3gp", ".3gp"},
      {"TS  ", "mpegts", ".ts"},  {"M4V ", "ipod", ".m4v"},   {"DV  ", "dv", ".dv"},
      {"OGG ", "ogg", ".ogg"},    {"MP3 ", "mp3", ".mp3"},    {"M4A ", "ipod", ".m4a"},
      {"WAV ", "wav", ".wav"},    {"FLAC", "flac", ".flac"},  {"AIFF", "aiff", ".aiff"},
      {"OPUS", "opus", ".opus"},  {"AC3 ", "ac3", ".ac3"},    {"WMA ", "asf", ".wma"},
      {"OGA ", "ogg", ".oga"},    {"mkv ", "matroska", ".mkv"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(MuxerForContainer(cc(r.code)), QString::fromLatin1(r.muxer)) << r.code;
    EXPECT_EQ(EncoderContainerExtension(cc(r.code)), QString::fromLatin1(r.extension)) << r.code;
  }
  // APE has no writer in FFmpeg: no muxer, so outputs are refused.
  EXPECT_EQ(MuxerForContainer(cc("APE ")), QString());
  EXPECT_EQ(MuxerForContainer(cc("ZZZZ")), QString());
  EXPECT_EQ(MuxerForContainer(0), QString());
}

TEST(EncoderTable, CodecCodesChooseInstalledEncoders) {
  const struct {
    const char* code;
    const char* encoder;
  } video[] = {
      {"H264", "libx264"},     {"avc1", "libx264"},    {"HEVC", "libx265"},
      {"MP4V", "mpeg4"},       {"XVID", "libxvid"},    {"MP2V", "mpeg2video"},
      {"MP1V", "mpeg1video"},  {"VP80", "libvpx"},     {"VP90", "libvpx-vp9"},
      {"APCN", "prores_ks"},   {"AVDN", "dnxhd"},      {"DVSD", "dvvideo"},
      {"WMV2", "wmv2"},        {"DIV3", "msmpeg4"},    {"FLV1", "flv"},
      {"H263", "h263"},        {"MJPG", "mjpeg"},      {"THEO", "libtheora"},
  };
  for (const auto& r : video) {
    const EncoderChoice c = VideoEncoderFor(cc(r.code), false);
    EXPECT_EQ(c.encoder, QString::fromLatin1(r.encoder)) << r.code;
    EXPECT_FALSE(c.hardware);
    EXPECT_TRUE(HasVideoEncoder(cc(r.code))) << r.code;
  }
  const struct {
    const char* code;
    const char* encoder;
  } audio[] = {
      {"AAC ", "aac"},   {"CAAE", "aac"},      {"MP3 ", "libmp3lame"}, {"MP2A", "mp2"},
      {"AC3 ", "ac3"},   {"EAC3", "eac3"},     {"FLAC", "flac"},       {"VORB", "libvorbis"},
      {"OPUS", "libopus"}, {"ALAC", "alac"},   {"PCM ", "pcm_s16le"},  {"sowt", "pcm_s16le"},
      {"twos", "pcm_s16be"}, {"WMA2", "wmav2"},
  };
  for (const auto& r : audio) {
    EXPECT_EQ(AudioEncoderFor(cc(r.code)).encoder, QString::fromLatin1(r.encoder)) << r.code;
    EXPECT_TRUE(HasAudioEncoder(cc(r.code))) << r.code;
  }
  // AV1 takes whichever of the two encoders this FFmpeg has.
  const QString av1 = VideoEncoderFor(cc("AV01"), false).encoder;
  EXPECT_TRUE(av1 == QLatin1String("libsvtav1") || av1 == QLatin1String("libaom-av1")) << av1.toStdString();

  // No encoder at all: APE; codes nobody knows; audio codes asked as video.
  EXPECT_FALSE(HasAudioEncoder(cc("APE ")));
  EXPECT_FALSE(HasVideoEncoder(cc("QQQQ")));
  EXPECT_FALSE(HasVideoEncoder(cc("AAC ")));
  EXPECT_FALSE(HasAudioEncoder(cc("H264")));
  EXPECT_FALSE(HasVideoEncoder(0));
  // AMR-NB needs libopencore, which this FFmpeg may lack: the answer must
  // follow what libavcodec reports.
  EXPECT_EQ(HasAudioEncoder(cc("AMRN")), EncoderIsAvailable(QStringLiteral("libopencore_amrnb")));
}

// Whether the ffmpeg program writes a fifth of a second of `codec` (its
// encoder from the table) into `container` (its muxer) and ends well.
bool ffmpegWrites(const char* container, const char* codec, bool video) {
  QTemporaryDir dir;
  if (!dir.isValid()) return false;
  const QString muxer = MuxerForContainer(cc(container));
  const QString encoder = video ? VideoEncoderFor(cc(codec), false).encoder
                                : AudioEncoderFor(cc(codec)).encoder;
  if (muxer.isEmpty() || encoder.isEmpty()) return false;
  const QStringList args = {
      "-nostdin", "-v", "error", "-f", "lavfi", "-i",
      video ? "testsrc=size=64x64:rate=10:duration=0.2" : "sine=sample_rate=48000:duration=0.2",
      video ? "-c:v" : "-c:a", encoder, "-f", muxer, dir.filePath(QStringLiteral("out"))};
  return testsupport::runProgram(QStringLiteral("ffmpeg"), args, nullptr, nullptr, 60000) == 0 &&
         QFileInfo(dir.filePath(QStringLiteral("out"))).size() > 0;
}

TEST(EncoderTable, ContainersCarryTheirCodecs) {
  // PCM in MP4 and VP9 in FLV are written by newer FFmpegs and refused by
  // older ones (FFmpeg 5): for those the answer follows what the ffmpeg
  // program does with them.
  const bool mp4Pcm = ffmpegWrites("MMP4", "PCM ", false);
  const bool flvVp9 = ffmpegWrites("FLV ", "VP90", true);
  const struct {
    const char* container;
    const char* codec;
    bool carried;
  } rows[] = {
      {"MMP4", "H264", true},  {"MMP4", "AAC ", true},  {"MMP4", "HEVC", true},
      {"MMP4", "MP3 ", true},  {"MMP4", "WMV2", false}, {"MMP4", "PCM ", mp4Pcm},
      {"MOV ", "APCN", true},  {"MOV ", "PCM ", true},  {"MKV ", "H264", true},
      {"MKV ", "FLAC", true},  {"MKV ", "VP90", true},  {"WEBM", "VP90", true},
      {"WEBM", "OPUS", true},  {"WEBM", "H264", false}, {"WEBM", "AAC ", false},
      {"AVI ", "MP4V", true},  {"AVI ", "MP3 ", true},  {"FLV ", "H264", true},
      {"FLV ", "VP90", flvVp9}, {"mpg2", "MP2V", true},  {"mpg2", "MP2A", true},
      {"mpg2", "AC3 ", true},  {"mpg2", "H264", false}, {"mpg2", "AAC ", false},
      {"TS  ", "H264", true},  {"TS  ", "AAC ", true},  {"TS  ", "VP90", false},
      {"MP3 ", "MP3 ", true},  {"MP3 ", "AAC ", false}, {"M4A ", "AAC ", true},
      {"M4A ", "ALAC", true},  {"M4A ", "MP3 ", false}, {"WAV ", "PCM ", true},
      {"FLAC", "FLAC", true},  {"FLAC", "MP3 ", false}, {"OGG ", "VORB", true},
      {"OGG ", "H264", false}, {"ASF ", "WMA2", true},  {"DV  ", "DVSD", true},
      {"APE ", "APE ", false}, {"ZZZZ", "H264", false}, {"MMP4", "QQQQ", false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(ContainerAccepts(cc(r.container), cc(r.codec)), r.carried) << r.container << " " << r.codec;
}

TEST(EncoderTable, EncoderLimitsComeFromLibavcodec) {
  EXPECT_EQ(EncoderSampleRateFor(QStringLiteral("mp2"), 48000), 48000);
  EXPECT_EQ(EncoderSampleRateFor(QStringLiteral("ac3"), 96000), 48000);
  EXPECT_EQ(EncoderSampleRateFor(QStringLiteral("libopus"), 44100), 48000);
  EXPECT_EQ(EncoderSampleRateFor(QStringLiteral("aac"), 44100), 44100);
  EXPECT_EQ(EncoderSampleRateFor(QStringLiteral("pcm_s16le"), 12345), 12345);  // any rate
  EXPECT_EQ(EncoderSampleRateFor(QStringLiteral("aac"), 0), 0);
  EXPECT_EQ(EncoderChannelsFor(QStringLiteral("mp2"), 6), 2);
  EXPECT_EQ(EncoderChannelsFor(QStringLiteral("libmp3lame"), 6), 2);
  EXPECT_EQ(EncoderChannelsFor(QStringLiteral("ac3"), 6), 6);
  EXPECT_EQ(EncoderChannelsFor(QStringLiteral("aac"), 1), 1);
  EXPECT_TRUE(EncoderTakesBitrate(QStringLiteral("aac")));
  EXPECT_TRUE(EncoderTakesBitrate(QStringLiteral("libx264")));
  EXPECT_FALSE(EncoderTakesBitrate(QStringLiteral("flac")));
  EXPECT_FALSE(EncoderTakesBitrate(QStringLiteral("pcm_s16le")));
  EXPECT_EQ(EncoderCodecIDForFourCC(cc("XVID")), AV_CODEC_ID_MPEG4);
  EXPECT_EQ(EncoderCodecIDForFourCC(cc("CAAE")), AV_CODEC_ID_AAC);
}

TEST(EncoderTable, HardwareOnlyWhenADeviceReallyEncodes) {
  // The machine's own nodes and ffmpeg, through a script that notes each
  // run; the probe's answer is awaited here only so that the checks below
  // see it.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString runs = dir.filePath(QStringLiteral("runs"));
  const QString ffmpeg = dir.filePath(QStringLiteral("ffmpeg"));
  ASSERT_TRUE(testsupport::writeFile(
      ffmpeg, "#!/bin/sh\necho run >> '" + QFile::encodeName(runs) + "'\nexec ffmpeg \"$@\"\n"));
  ASSERT_TRUE(
      QFile::setPermissions(ffmpeg, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  Vododeveda::setFFmpegProgram(ffmpeg);
  struct Restore {
    ~Restore() { Vododeveda::setFFmpegProgram(QString()); }
  } restore;
  HardwareEncoderProbe::share().start();
  ASSERT_TRUE(HardwareEncoderProbe::share().waitUntilIdle(120000));
  const QByteArray ranForTheAnswer = testsupport::readFile(runs);
  const QString device = WorkingVaapiDevice();
  EXPECT_EQ(WorkingVaapiDevice(), device);
  // Answered once per process: the lookups ran nothing and started nothing.
  EXPECT_EQ(testsupport::readFile(runs), ranForTheAnswer);
  EXPECT_FALSE(HardwareEncoderProbe::share().isRunning());
  const bool haveNodes =
      !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
  if (!haveNodes) {
    EXPECT_TRUE(device.isEmpty());
  }
  const EncoderChoice h264 = VideoEncoderFor(cc("H264"), true);
  if (device.isEmpty()) {
    // Without a working device hardware is never chosen, even when allowed.
    EXPECT_EQ(h264.encoder, QStringLiteral("libx264"));
    EXPECT_FALSE(h264.hardware);
  } else {
    EXPECT_TRUE(h264.hardware);
    EXPECT_EQ(h264.encoder, QStringLiteral("h264_vaapi"));
    EXPECT_EQ(h264.device, device);
  }
  // Codes without a hardware encoder stay in software.
  EXPECT_FALSE(VideoEncoderFor(cc("MP4V"), true).hardware);
}

}  // namespace
