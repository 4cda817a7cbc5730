/*
 * Runs the encode parameter check on deliberately wrong records and compares what it leaves in
 * them with the expected values. Records start in makeRecord, pass through check, which corrects
 * them in place and returns one answer for video and one for audio, and are then read back field
 * by field. Table tests cover the corrections and refusals, and two further tests cover H.264
 * levels and the parts that must stay untouched. The last test hands corrected records to the real
 * ffmpeg program, so a value the check lets through must also be one an encoder and muxer take.
 */
#include "IM_CheckEncodeParam.h"

#include "EncoderTable.h"
#include "TestSupport.h"
#include "VuvavadorFunctions.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/rational.h>
}

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Codes are four characters long, so short names carry trailing spaces ("AAC ", "DV  "). Case
// counts too: "mpg2" selects the DVD rules, "MPEG" the wider ones.
uint32_t fcc(const char* text) { return StringToFourCC(QString::fromLatin1(text)); }

// The video half of a record in a form short enough for the tables. It serves both as input and as
// expected result.
struct Video {
  const char* codec;
  int width, height;
  double fps;
  // In bits per second; 0 names no rate and leaves it to the encoder, though a codec of fixed rate
  // such as DVSD still gets its own, 25000000.
  int bitrate;
};

// The audio counterpart of Video; bitrate 0 is used for lossless and PCM sound.
struct Audio {
  const char* codec;
  int sampleRate, channels, bitrate;
};

// Builds a record with both parts enabled and no automatic fields. The caller owns it and sets
// flags such as bVideoDisable or encAutoFlag before calling check.
std::unique_ptr<tagEncodeParamEx> makeRecord(const char* container, const Video& v, const Audio& a) {
  auto p = std::make_unique<tagEncodeParamEx>();
  // Zeroing gives every field not set below a known value: the disable flags, encAutoFlag, bIsVBR
  // and the H.264 level all start at 0. The tests rely on this, since they set only the fields
  // they are about.
  std::memset(p.get(), 0, sizeof *p);
  p->dwFourCC = fcc(container);
  p->video.dwFourCC = fcc(v.codec);
  p->video.nWidth = v.width;
  p->video.nHeight = v.height;
  p->video.dFrameRate = v.fps;
  p->video.nBitrate = v.bitrate;
  p->video.nResizeStyle = 1;
  p->audio.dwFourCC = fcc(a.codec);
  p->audio.nSampleRate = a.sampleRate;
  p->audio.nChannels = a.channels;
  p->audio.nBitrate = a.bitrate;
  p->audio.nBitsPerSample = 16;
  return p;
}

// Corrects *p in place and packs two answers into one int: the low byte is nonzero when the video
// part is valid, the next byte when the audio part is. 0x101 therefore means both are accepted,
// 0x001 only the video.
int check(tagEncodeParamEx* p) {
  return IM_CheckEncodeParam::defaultCheckEncodeParam().checkInputParamforUserInputParamEX(p);
}

// ---- corrections -------------------------------------------------------------------

struct VideoCase {
  const char* what;
  const char* container;
  Video in;
  // When false, out repeats in: a refused part must come back uncorrected, so the WMV2 row keeps
  // its odd 1921x1081.
  bool valid;
  Video out;  // expected after the check (codec unchanged)
};

TEST(EncodeParamCheck, VideoCorrections) {
  const VideoCase cases[] = {
      {"H.264 size made even", "MMP4", {"H264", 1921, 1081, 30, 5000000}, true, {"H264", 1920, 1080, 30, 5000000}},
      {"H.264 tiny size raised", "MMP4", {"H264", 10, 8, 25, 800000}, true, {"H264", 20, 16, 25, 800000}},
      {"H.264 huge size scaled down keeping its shape", "MKV ", {"H264", 16384, 8192, 30, 8000000}, true,
       {"H264", 8192, 4096, 30, 8000000}},
      {"H.264 frame rate raised to 1", "MMP4", {"H264", 640, 360, 0.2, 800000}, true, {"H264", 640, 360, 1, 800000}},
      {"H.264 frame rate clamped", "MMP4", {"H264", 640, 360, 1000, 800000}, true, {"H264", 640, 360, 240, 800000}},
      {"H.264 bit rate raised", "MMP4", {"H264", 640, 360, 30, 1000}, true, {"H264", 640, 360, 30, 32000}},
      {"H.264 bit rate lowered", "MMP4", {"H264", 640, 360, 30, 2000000000}, true,
       {"H264", 640, 360, 30, 400000000}},
      {"bit rate 0 left to the encoder", "MMP4", {"H264", 640, 360, 30, 0}, true, {"H264", 640, 360, 30, 0}},
      {"MPEG-2 snapped to a standard rate", "MPEG", {"MP2V", 1920, 1080, 23.0, 8000000}, true,
       {"MP2V", 1920, 1080, 24000.0 / 1001, 8000000}},
      {"MPEG-2 over its largest picture", "MPEG", {"MP2V", 3840, 2160, 50, 20000000}, true,
       {"MP2V", 1920, 1080, 50, 20000000}},
      {"MPEG-1 rate 12 goes to 23.976", "MPEG", {"MP1V", 352, 240, 12, 1150000}, true,
       {"MP1V", 352, 240, 24000.0 / 1001, 1150000}},
      {"DVD picture and rate of NTSC", "mpg2", {"MP2V", 640, 480, 30, 12000000}, true,
       {"MP2V", 704, 480, 30000.0 / 1001, 9800000}},
      {"DVD half picture of PAL", "mpg2", {"MP2V", 360, 288, 25, 4000000}, true, {"MP2V", 352, 288, 25, 4000000}},
      {"DV follows the PAL rate", "DV  ", {"DVSD", 640, 480, 25, 1000000}, true, {"DVSD", 720, 576, 25, 25000000}},
      {"DV of NTSC", "DV  ", {"DVSD", 1920, 1080, 29.97, 0}, true, {"DVSD", 720, 480, 30000.0 / 1001, 25000000}},
      {"H.263 takes its standard sizes", "3GP ", {"H263", 320, 240, 60, 384000}, true,
       {"H263", 352, 288, 30, 384000}},
      {"AV1 raised to 64 pixels", "MKV ", {"AV01", 32, 32, 30, 500000}, true, {"AV01", 64, 64, 30, 500000}},
      {"GIF keeps odd sizes", "GIF ", {"GIF ", 321, 241, 10, 0}, true, {"GIF ", 321, 241, 10, 0}},
      {"WMV cannot go into MP4", "MMP4", {"WMV2", 1921, 1081, 30, 5000000}, false,
       {"WMV2", 1921, 1081, 30, 5000000}},
      {"unknown codec", "MMP4", {"ZZZZ", 1921, 1081, 30, 5000000}, false, {"ZZZZ", 1921, 1081, 30, 5000000}},
      {"size without automatic bit", "MMP4", {"H264", 0, 0, 30, 5000000}, false, {"H264", 0, 0, 30, 5000000}},
  };
  for (const VideoCase& c : cases) {
    // Names the row in each failure message, as the expectations below are the same lines for all
    // rows.
    SCOPED_TRACE(c.what);
    auto p = makeRecord(c.container, c.in, {"AAC ", 44100, 2, 128000});
    // With no automatic fields a size of 0 is a missing value, so the last row is refused. The
    // same zeros pass in a later test that sets the flag.
    p->encAutoFlag = 0;
    const int answer = check(p.get());
    // Looks at the low byte alone, because the AAC sound given to each row is only filler and its
    // answer doesn't matter here.
    EXPECT_EQ((answer & 0xFF) != 0, c.valid);
    EXPECT_EQ(p->video.dwFourCC, fcc(c.out.codec));
    EXPECT_EQ(p->video.nWidth, c.out.width);
    EXPECT_EQ(p->video.nHeight, c.out.height);
    // Rates such as 24000/1001 have no exact binary form, hence the tolerance. It is still far too
    // small to let 23.976 pass for 24000/1001, about 23.976024.
    EXPECT_NEAR(p->video.dFrameRate, c.out.fps, 1e-9);
    EXPECT_EQ(p->video.nBitrate, c.out.bitrate);
  }
}

// Checks the fields that depend on others: the peak rate on the average rate, and the H.264 level
// on picture size, frame rate and bit rate.
TEST(EncodeParamCheck, VbrCeilingAndH264Levels) {
  auto p = makeRecord("MMP4", {"H264", 1920, 1080, 30, 5000000}, {"AAC ", 48000, 2, 192000});
  p->video.bIsVBR = 1;
  // Below the average rate of 5000000, which no peak may be, so the check lifts it to that value.
  p->video.nMaxBitrate = 3000000;
  auto& h = p->video.VideoParamEx.videoEx.m_h264ParamEx;
  h.dwProfile = 100;
  h.dwComplexityLevel = 30;  // 3.0 holds no 1080p
  EXPECT_EQ(check(p.get()), 0x101);
  EXPECT_EQ(p->video.nMaxBitrate, 5000000);
  EXPECT_EQ(h.dwProfile, 100u);
  EXPECT_EQ(h.dwComplexityLevel, 40u);  // the lowest level of 1080p30

  // 1080p60 needs 4.2; 720p30 keeps 3.1; automatic stays automatic.
  struct Row {
    int w, h;
    double fps;
    int bitrate;
    // Levels are held as ten times their number, 42 for 4.2, and 0 means automatic. A level is
    // raised when it is too low but not lowered when a smaller one would do.
    uint32_t level, expected;
  } rows[] = {{1920, 1080, 60, 8000000, 41, 42},   {1280, 720, 30, 4000000, 31, 31},
              {1280, 720, 30, 4000000, 0, 0},      {3840, 2160, 30, 20000000, 41, 51},
              {1280, 720, 30, 30000000, 31, 41},   // the bit rate needs more than 3.1 to 4.0 allow
              {8192, 8192, 60, 8000000, 51, 0}};   // no level holds it: the encoder picks
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << "@" << r.fps << " level " << r.level);
    auto q = makeRecord("MKV ", {"H264", r.w, r.h, r.fps, r.bitrate}, {"AAC ", 48000, 2, 192000});
    // The profile is set only to show that raising or clearing the level leaves it alone.
    q->video.VideoParamEx.videoEx.m_h264ParamEx.dwProfile = 77;
    q->video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel = r.level;
    // The low byte must be 1 for the 8192x8192 row as well: a picture beyond all levels isn't
    // refused, only its level is reset to 0.
    EXPECT_EQ(check(q.get()) & 0xFF, 1);
    EXPECT_EQ(q->video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel, r.expected);
    EXPECT_EQ(q->video.VideoParamEx.videoEx.m_h264ParamEx.dwProfile, 77u);
  }
}

// Works like VideoCase for the audio part: a refused row expects its input back, so WMA2 in MP4
// stays at 44000 and isn't snapped to 44100.
struct AudioCase {
  const char* what;
  const char* container;
  Audio in;
  bool valid;
  Audio out;
};

TEST(EncodeParamCheck, AudioCorrections) {
  const AudioCase cases[] = {
      {"AAC rate snapped", "MMP4", {"AAC ", 44000, 2, 128000}, true, {"AAC ", 44100, 2, 128000}},
      {"AAC five channels become two", "MMP4", {"AAC ", 48000, 5, 192000}, true, {"AAC ", 48000, 2, 192000}},
      {"AAC eight channels become six", "MKV ", {"AAC ", 48000, 8, 384000}, true, {"AAC ", 48000, 6, 384000}},
      {"AAC stereo bit rate capped", "MMP4", {"AAC ", 48000, 2, 2000000}, true, {"AAC ", 48000, 2, 512000}},
      {"AAC bit rate raised", "MMP4", {"AAC ", 48000, 2, 1000}, true, {"AAC ", 48000, 2, 16000}},
      {"MP3 of six channels is stereo", "MP3 ", {"MP3 ", 96000, 6, 320000}, true, {"MP3 ", 48000, 2, 320000}},
      {"MP3 at 22.05 kHz tops out at 160", "MP3 ", {"MP3 ", 22050, 2, 320000}, true, {"MP3 ", 22050, 2, 160000}},
      {"AC-3 rates", "AC3 ", {"AC3 ", 22050, 6, 700000}, true, {"AC3 ", 32000, 6, 640000}},
      {"Opus runs at its own rates", "OPUS", {"OPUS", 44100, 2, 128000}, true, {"OPUS", 48000, 2, 128000}},
      {"FLAC keeps high rates and surround", "FLAC", {"FLAC", 192000, 6, 0}, true, {"FLAC", 192000, 6, 0}},
      {"PCM takes any sensible rate", "WAV ", {"sowt", 22050, 1, 352800}, true, {"sowt", 22050, 1, 352800}},
      {"DVD sound is 48 kHz", "mpg2", {"MP2A", 44100, 2, 224000}, true, {"MP2A", 48000, 2, 224000}},
      {"DVD AC-3 at most 448", "mpg2", {"AC3 ", 48000, 6, 640000}, true, {"AC3 ", 48000, 6, 448000}},
      {"the Apple TV code is AAC", "M4V ", {"CAAE", 48000, 2, 160000}, true, {"CAAE", 48000, 2, 160000}},
      {"WMA cannot go into MP4", "MMP4", {"WMA2", 44000, 2, 128000}, false, {"WMA2", 44000, 2, 128000}},
      {"APE has no encoder", "MKA ", {"APE ", 44000, 2, 0}, false, {"APE ", 44000, 2, 0}},
      {"no channels without automatic bit", "MMP4", {"AAC ", 48000, 0, 128000}, false, {"AAC ", 48000, 0, 128000}},
  };
  for (const AudioCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = makeRecord(c.container, {"H264", 640, 360, 25, 1000000}, c.in);
    // Takes the video part out of the check, so containers without pictures, such as MP3 or WAV,
    // can be tested with the same H264 filler.
    p->bVideoDisable = 1;
    const int answer = check(p.get());
    EXPECT_EQ(answer & 0xFF, 1) << "a disabled video part is valid";
    // The audio answer sits in the second byte: 0x101 >> 8 gives 1, while 0x001 >> 8 gives 0 for a
    // refused codec.
    EXPECT_EQ(((answer >> 8) & 0xFF) != 0, c.valid);
    EXPECT_EQ(p->audio.dwFourCC, fcc(c.out.codec));
    EXPECT_EQ(p->audio.nSampleRate, c.out.sampleRate);
    EXPECT_EQ(p->audio.nChannels, c.out.channels);
    EXPECT_EQ(p->audio.nBitrate, c.out.bitrate);
  }
}

TEST(EncodeParamCheck, DisabledPartsAndAutomaticFieldsStayAsTheyAre) {
  // Nearly every value here would be refused or corrected in an enabled part: WMV2 and APE don't
  // go into MP4, and the size, rates and channel count are out of range.
  auto p = makeRecord("MMP4", {"WMV2", 3, 3, -1, -5}, {"APE ", -1, 9, 5});
  p->bVideoDisable = 1;
  // Any nonzero value disables a part, not just 1.
  p->bAudioDisable = -1;
  p->encAutoFlag = 126;
  const auto before = std::make_unique<tagEncodeParamEx>(*p);
  EXPECT_EQ(check(p.get()), 0x101);
  // Comparing the raw bytes of the whole record also catches a write to a field that no
  // expectation names.
  EXPECT_EQ(std::memcmp(before.get(), p.get(), sizeof *p), 0);

  // Unset automatic fields follow the source later and are left as they are.
  auto q = makeRecord("MMP4", {"H264", 0, 0, 0, 0}, {"AAC ", 0, 0, 0});
  q->encAutoFlag = 126;
  EXPECT_EQ(check(q.get()), 0x101);
  EXPECT_EQ(q->video.nWidth, 0);
  EXPECT_EQ(q->video.dFrameRate, 0.0);
  EXPECT_EQ(q->audio.nChannels, 0);
  EXPECT_EQ(q->encAutoFlag, 126);

  // Set values of automatic fields are corrected like any other.
  auto r = makeRecord("MMP4", {"H264", 1921, 1081, 30, 5000000}, {"AAC ", 44000, 5, 128000});
  r->encAutoFlag = 126;
  EXPECT_EQ(check(r.get()), 0x101);
  EXPECT_EQ(r->video.nWidth, 1920);
  EXPECT_EQ(r->audio.nChannels, 2);
  EXPECT_EQ(r->encAutoFlag, 126);
  // A null record is answered with 0, neither part valid, and isn't dereferenced.
  EXPECT_EQ(check(nullptr), 0);
}

// ---- what the validator passes, FFmpeg encodes ---------------------------------------

QString rateText(double fps) {
  const AVRational q = av_d2q(fps, 1001000);
  return QStringLiteral("%1/%2").arg(q.num).arg(q.den);
}

// Counts other than 1 and 6 are all given as stereo.
QString layoutFor(int channels) {
  return channels == 1 ? QStringLiteral("mono") : channels == 6 ? QStringLiteral("5.1") : QStringLiteral("stereo");
}

// Encodes a fifth of a second with the record's encoders and parameters into
// its container; the exit code of ffmpeg.
int encodeWith(const tagEncodeParamEx& p, const QString& output, QByteArray* err) {
  // The order of the arguments matters, as ffmpeg applies options to the next file named: each "-f
  // lavfi" must precede its "-i", and the codec options must follow all inputs and precede the
  // output.
  QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
  if (!p.bVideoDisable)
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=0.2")
                .arg(p.video.nWidth)
                .arg(p.video.nHeight)
                .arg(rateText(p.video.dFrameRate));
  // The sine source is mono; the aformat filter further down turns it into the record's channel
  // layout.
  if (!p.bAudioDisable)
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("sine=r=%1:d=0.2").arg(p.audio.nSampleRate);
  if (!p.bVideoDisable) {
    // Passing false keeps to software encoders, so the result doesn't depend on a graphics device.
    args << QStringLiteral("-c:v") << VideoEncoderFor(p.video.dwFourCC, false).encoder;
    if (p.video.nBitrate > 0) args << QStringLiteral("-b:v") << QString::number(p.video.nBitrate);
    const uint32_t level = p.video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel;
    // Turns the stored number back into ffmpeg's notation, 42 into "4.2". Level 0 adds no option
    // and the encoder picks.
    if (level > 0) args << QStringLiteral("-level") << QString::number(level / 10.0, 'f', 1);
    // testsrc delivers RGB pictures, so a pixel format is named for the video codecs. GIF and MJPG
    // are left out, and ffmpeg chooses a format that suits them.
    if (p.video.dwFourCC == fcc("DVSD")) args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    else if (p.video.dwFourCC != fcc("GIF ") && p.video.dwFourCC != fcc("MJPG"))
      args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
  }
  if (!p.bAudioDisable) {
    args << QStringLiteral("-c:a") << AudioEncoderFor(p.audio.dwFourCC).encoder << QStringLiteral("-af")
         << QStringLiteral("aformat=channel_layouts=%1").arg(layoutFor(p.audio.nChannels));
    if (p.audio.nBitrate > 0) args << QStringLiteral("-b:a") << QString::number(p.audio.nBitrate);
  }
  // The muxer has to be named because the test's output files have no extension from which ffmpeg
  // could tell the container.
  args << QStringLiteral("-f") << MuxerForContainer(p.dwFourCC) << output;
  return testsupport::runProgram(QStringLiteral("ffmpeg"), args, nullptr, err, 60000);
}

// Each row holds values its encoder or container would not all take as given, such as AAC at 44000
// Hz with five channels. encAutoFlag stays 0, so the check itself has to settle them.
TEST(EncodeParamCheck, CorrectedRecordsAreEncodable) {
  struct Row {
    const char* container;
    Video video;
    Audio audio;
    // Disables the video part, whose zeros would otherwise be refused as a missing size.
    bool audioOnly;
  } rows[] = {
      {"MMP4", {"H264", 321, 241, 29.97, 900000}, {"AAC ", 44000, 5, 3000000}, false},
      {"MKV ", {"HEVC", 30, 30, 25, 300000}, {"OPUS", 44100, 8, 900000}, false},
      {"WEBM", {"VP90", 427, 239, 24, 500000}, {"VORB", 22050, 1, 400000}, false},
      {"MPEG", {"MP2V", 700, 470, 20, 50000}, {"MP2A", 22050, 6, 400000}, false},
      {"mpg2", {"MP2V", 1280, 720, 24, 15000000}, {"AC3 ", 44100, 2, 700000}, false},
      {"DV  ", {"DVSD", 1280, 720, 50, 0}, {"sowt", 44100, 2, 0}, false},
      {"3GP ", {"H263", 200, 150, 60, 5000000}, {"AAC ", 44100, 2, 128000}, false},
      {"WMV ", {"WMV2", 641, 359, 30, 1000}, {"WMA2", 96000, 6, 900000}, false},
      {"AVI ", {"MP4V", 10000, 100, 30, 900000000}, {"MP3 ", 22050, 6, 320000}, false},
      {"MKV ", {"AV01", 10, 10, 30, 100000}, {"FLAC", 44100, 6, 0}, false},
      {"MOV ", {"APCN", 641, 361, 30, 0}, {"sowt", 48000, 2, 0}, false},
      {"MP3 ", {"H264", 0, 0, 0, 0}, {"MP3 ", 8000, 6, 320000}, true},
      {"AC3 ", {"H264", 0, 0, 0, 0}, {"AC3 ", 96000, 6, 32000}, true},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.container << " " << r.video.codec << " " << r.audio.codec);
    auto p = makeRecord(r.container, r.video, r.audio);
    p->bVideoDisable = r.audioOnly ? 1 : 0;
    // Ends the whole test at the first refusal, since a refused record is left uncorrected and
    // encoding it would prove nothing. A failed encode below only marks its row, and the others
    // still run.
    ASSERT_EQ(check(p.get()), 0x101);
    QByteArray err;
    const QString out = dir.filePath(QStringLiteral("out%1").arg(n++));
    EXPECT_EQ(encodeWith(*p, out, &err), 0) << err.constData();
  }
}

}  // namespace
