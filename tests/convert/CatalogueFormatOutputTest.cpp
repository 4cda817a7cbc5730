// What catalogue formats write when the conversion list applies them: the
// codec a format names, copied H.264 in AVI as a stream every player reads,
// DV in the source's TV system, DVD titles in their own display shape.
// Real conversions of small clips, read back with ffprobe.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "../vododeveda/ConvertTaskTestSupport.h"
#include "CodecFourCC.h"
#include "ConvertingViewCtrl.h"
#include "EncoderSupport.h"
#include "MergeFixture.h"
#include "OVIFOFileInfo.h"

namespace {

constexpr int kMp4SameAsSource = 47;
constexpr int kMp4Hevc1080 = 107;
constexpr int kMp4Hevc720 = 108;
constexpr int kMp4Mpeg4 = 109;
constexpr int kMkvAv1 = 116;
constexpr int kMovMotionJpeg = 122;
constexpr int kAviSameAsSource = 123;
constexpr int kAviHd720 = 125;
constexpr int kAviH264720 = 128;
constexpr int kDvSameAsSource = 147;
constexpr int kMkaOpus = 342;

// A 1 s H.264/AAC clip at the given rate, 1280x720 unless told (the sizes
// the HD formats write, so that only the codec tells them from the source).
// With `kbps` the picture is asked for at that bit rate, else it comes at
// the encoder's own (some Mbit/s). One second is mostly its first key
// picture, so the rate written runs up to half again over the one asked for
// (2000k gave 2.8 to 3.1 Mbit/s): ask well below a format's rate for a
// source it must copy.
QString hdClip(const char* rate, const char* size = "1280x720", int kbps = 0) {
  QStringList args = {
      "-f", "lavfi", "-i",
      QStringLiteral("testsrc2=size=%1:rate=%2:duration=1").arg(QLatin1String(size), rate), "-f",
      "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-ac", "2", "-c:v",
      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"};
  if (kbps > 0)
    args << "-b:v" << QStringLiteral("%1k").arg(kbps) << "-maxrate" << QStringLiteral("%1k").arg(kbps)
         << "-bufsize" << QStringLiteral("%1k").arg(2 * kbps);
  return testsupport::ffmpegFixture(
      QStringLiteral("formats-%1-%2%3.mp4")
          .arg(QLatin1String(size), QString::fromLatin1(rate).replace('/', '-'),
               kbps > 0 ? QStringLiteral("-%1k").arg(kbps) : QString()),
      args);
}

// A 1 s 320x240 HEVC/AAC clip in Matroska.
QString hevcClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("formats-hevc-240p.mkv"),
      {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=48000:duration=1", "-ac", "2", "-c:v", "libx265",
       "-x265-params", "log-level=error", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A 1 s 320x240 H.264/AAC clip at the given rate.
QString smallClip(const char* rate) {
  return testsupport::ffmpegFixture(
      QStringLiteral("formats-240p-%1.mp4").arg(QString::fromLatin1(rate).replace('/', '-')),
      {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=320x240:rate=%1:duration=1").arg(rate),
       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-ac", "2", "-c:v",
       "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

QString shapeTag(const QString& aspect) {
  return aspect == QLatin1String("16:9") ? QStringLiteral("wide") : QStringLiteral("square");
}

// A 2 s PAL DVD program stream (720x576 MPEG-2) of the given shape ("16:9"
// or "4:3").
QString palMpg(const QString& aspect) {
  return testsupport::ffmpegFixture(
      QStringLiteral("formats-pal-%1.mpg").arg(shapeTag(aspect)),
      {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=2", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=48000:duration=2", "-target", "pal-dvd", "-aspect", aspect,
       "-ac", "2"});
}

// A PAL DVD-Video folder with that stream as its one title: its IFO and its
// MPEG-2 stream both say the shape.
QString palDvd(const QString& aspect) {
  const QString tag = shapeTag(aspect);
  const QString mpg = palMpg(aspect);
  if (mpg.isEmpty()) return {};
  const QString folder =
      testsupport::testDataDir() + QStringLiteral("/formats-pal-dvd-%1").arg(tag);
  if (QFileInfo::exists(folder + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) return folder;
  QTemporaryDir tmp(folder + QStringLiteral(".partXXXXXX"));
  if (!tmp.isValid()) return {};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
  const QString dvd = tmp.path() + QStringLiteral("/DVD");
  for (const QStringList& args :
       {QStringList{"-o", dvd, "-t", "-v", "pal+" + aspect, mpg}, QStringList{"-o", dvd, "-T"}}) {
    QProcess author;
    author.setProcessEnvironment(env);
    author.setProcessChannelMode(QProcess::MergedChannels);
    author.start(QStringLiteral("dvdauthor"), args);
    if (!author.waitForFinished(60000) || author.exitCode() != 0) {
      ADD_FAILURE() << "dvdauthor: " << author.readAll().constData();
      return {};
    }
  }
  if (!QDir().rename(dvd, folder) &&
      !QFileInfo::exists(folder + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")))
    return {};
  return folder;
}

struct Stream {
  QString codec, tag;
  int width = 0, height = 0;
  double rate = 0;        // avg_frame_rate: what the header says
  double aspect = 0;      // display aspect (width × sample aspect ÷ height)
  QByteArray firstBytes;  // of the first packet
};

struct Output {
  bool ok = false;
  Stream video, audio;
  bool hasVideo = false, hasAudio = false;
};

Output probeOutput(const QString& path) {
  Output r;
  QByteArray out;
  if (testsupport::runProgram(QStringLiteral("ffprobe"),
                              {"-v", "error", "-show_streams", "-of", "json", path}, &out) != 0)
    return r;
  for (const QJsonValue& v :
       QJsonDocument::fromJson(out).object().value(QLatin1String("streams")).toArray()) {
    const QJsonObject o = v.toObject();
    Stream s;
    s.codec = o.value(QLatin1String("codec_name")).toString();
    s.tag = o.value(QLatin1String("codec_tag_string")).toString();
    s.width = o.value(QLatin1String("width")).toInt();
    s.height = o.value(QLatin1String("height")).toInt();
    s.rate = convtest::rational(o.value(QLatin1String("avg_frame_rate")).toString());
    // Raw DV has no time stamps of its own: ffprobe 7 works an average of
    // 60000/1 out of the ones its reader makes up. The rate the frames are
    // shown at is the stream's base rate, on every ffprobe.
    if (s.codec == QLatin1String("dvvideo"))
      s.rate = convtest::rational(o.value(QLatin1String("r_frame_rate")).toString());
    double sar = convtest::rational(
        o.value(QLatin1String("sample_aspect_ratio")).toString().replace(':', '/'));
    if (!(sar > 0)) sar = 1;
    if (s.height > 0) s.aspect = s.width * sar / s.height;
    const QString type = o.value(QLatin1String("codec_type")).toString();
    if (type == QLatin1String("video") && !r.hasVideo) r.video = s, r.hasVideo = true;
    if (type == QLatin1String("audio") && !r.hasAudio) r.audio = s, r.hasAudio = true;
  }
  if (r.hasVideo) {
    QByteArray packets;
    testsupport::runProgram(QStringLiteral("ffprobe"),
                            {"-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                             "-show_packets", "-show_data", "-of", "json", path},
                            &packets);
    const QJsonArray list =
        QJsonDocument::fromJson(packets).object().value(QLatin1String("packets")).toArray();
    if (!list.isEmpty()) {
      // "00000000: 0000 0001 0910 ..." lines: the hex words after the offset.
      const QString data = list.first().toObject().value(QLatin1String("data")).toString();
      const QString firstLine = data.section(QLatin1Char('\n'), 0, 0, QString::SectionSkipEmpty);
      const QString hex = firstLine.section(QLatin1Char(':'), 1).left(40).remove(QLatin1Char(' '));
      r.video.firstBytes = QByteArray::fromHex(hex.left(8).toLatin1());
    }
  }
  r.ok = true;
  return r;
}

class CatalogueFormatOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mergetest::shippedCatalogue();
    ASSERT_TRUE(dir_.isValid());
  }

  // The item of `source` with `formatID` applied by the list, as a user's pick does.
  IM_MediaItemPtr applied(const IM_MediaItemPtr& item, int formatID) {
    if (!item) return nullptr;
    list_.addMediaFiles({item});
    list_.setConverterFormat(list_.getMediaNodeArray().last().get(), formatID);
    EXPECT_EQ(item->formatId(), formatID);
    return item;
  }

  // Converts the item with the engine; the output's path, "" on failure.
  QString convert(const IM_MediaItemPtr& item, const QString& name) {
    return convtest::convertItem(item, dir_.path() + QLatin1Char('/') + name);
  }

  QTemporaryDir dir_;
  ConvertingViewCtrl list_;
};

// A format that names a codec writes it, whatever else its list offers; a
// stream is copied only when it already is in the codec the format writes
// (and the format asks for no lower bit rate than the stream has).
TEST_F(CatalogueFormatOutputTest, AFormatWritesTheCodecItNames) {
  struct Case {
    int formatID;
    const char* size;   // of the 25 fps H.264/AAC source
    const char* video;  // FourCC the record writes; nullptr: no picture
    bool videoCopied;
    const char* audio;
    bool audioCopied;
    int kbps = 0;       // the source's picture rate; 0: the encoder's own
  };
  const Case cases[] = {
      {kMp4SameAsSource, "1280x720", "H264", true, "AAC ", true},
      {kMp4Hevc720, "1280x720", "HEVC", false, "AAC ", false},
      {kMp4Hevc1080, "1280x720", "HEVC", false, "AAC ", false},
      {kMp4Hevc1080, "1920x1080", "HEVC", false, "AAC ", false},
      {kMp4Mpeg4, "1280x720", "MP4V", false, "AAC ", false},
      {kMovMotionJpeg, "1280x720", "MJPG", false, "sowt", false},
      {kAviHd720, "1280x720", "MP4V", false, "MP3 ", false},
      {kAviH264720, "1280x720", "H264", true, "MP3 ", false, 1000},
      // The format's 3000 kbit/s is below the source's: a copy would not keep it.
      {kAviH264720, "1280x720", "H264", false, "MP3 ", false},
      {kAviSameAsSource, "1280x720", "H264", true, "MP3 ", false},
      {kMkvAv1, "1280x720", "AV01", false, "OPUS", false},
      {kMkvAv1, "1920x1080", "AV01", false, "OPUS", false},
      {kMkaOpus, "1280x720", nullptr, false, "OPUS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.formatID << " " << c.size << " " << c.kbps << " kbit/s");
    const QString source = hdClip("25", c.size, c.kbps);
    ASSERT_FALSE(source.isEmpty());
    const IM_MediaItemPtr item = applied(mergetest::itemForFile(source), c.formatID);
    ASSERT_TRUE(item);
    const tagEncodeParamEx& r = *item->encodeParam();
    if (c.video) {
      EXPECT_EQ(EncoderCodecIDForFourCC(r.video.dwFourCC),
                EncoderCodecIDForFourCC(convtest::fcc(c.video)))
          << FourCCToString(r.video.dwFourCC).toStdString();
    }
    EXPECT_EQ(item->mediaInfo()->bDecVideoStreamLossless != 0, c.videoCopied);
    EXPECT_EQ(EncoderCodecIDForFourCC(r.audio.dwFourCC),
              EncoderCodecIDForFourCC(convtest::fcc(c.audio)))
        << FourCCToString(r.audio.dwFourCC).toStdString();
    EXPECT_EQ(item->mediaInfo()->bDecAudioStreamLossless != 0, c.audioCopied);
  }
}

// The outputs themselves, as players see them.
TEST_F(CatalogueFormatOutputTest, OutputsHoldTheNamedCodecInAPlayableForm) {
  struct Case {
    const char* what;
    int formatID;
    QString (*source)();
    const char* ext;
    const char* video;  // codec_name; nullptr: no picture
    const char* tag;    // codec_tag_string; nullptr: not checked
    bool annexB;        // the picture's packets start with a start code
    int width, height;  // 0: not checked
    double rate;        // avg_frame_rate; 0: not checked
    const char* audio;
  };
  const Case cases[] = {
      {"AVI same as source copies H.264", kAviSameAsSource, [] { return hdClip("25"); }, ".avi",
       "h264", "H264", true, 1280, 720, 25, "mp3"},
      {"AVI H.264 720P copies H.264", kAviH264720, [] { return hdClip("25", "1280x720", 1000); },
       ".avi", "h264", "H264", true, 1280, 720, 25, "mp3"},
      {"AVI H.264 720P at 29.97", kAviH264720,
       [] { return hdClip("30000/1001", "1280x720", 1000); }, ".avi", "h264", "H264", true, 1280,
       720, 30000.0 / 1001, "mp3"},
      {"AVI HD 720P writes MPEG-4", kAviHd720, [] { return hdClip("25"); }, ".avi", "mpeg4",
       nullptr, false, 1280, 720, 25, "mp3"},
      {"MP4 same as source copies HEVC", kMp4SameAsSource, hevcClip, ".mp4", "hevc", "hvc1", false,
       320, 240, 25, "aac"},
      {"HEVC 720P", kMp4Hevc720, [] { return hdClip("25"); }, ".mp4", "hevc", nullptr, false, 1280,
       720, 25, "aac"},
      {"HEVC 1080P", kMp4Hevc1080, [] { return hdClip("25"); }, ".mp4", "hevc", nullptr, false,
       1920, 1080, 25, "aac"},
      {"MPEG-4 Video", kMp4Mpeg4, [] { return hdClip("25"); }, ".mp4", "mpeg4", nullptr, false,
       1280, 720, 25, "aac"},
      {"Motion JPEG", kMovMotionJpeg, [] { return hdClip("25"); }, ".mov", "mjpeg", nullptr, false,
       1280, 720, 25, nullptr},
      {"MKA Opus", kMkaOpus, [] { return hdClip("25"); }, ".mka", nullptr, nullptr, false, 0, 0, 0,
       "opus"},
      {"DV same as source, 25 fps", kDvSameAsSource, [] { return hdClip("25"); }, ".dv", "dvvideo",
       nullptr, false, 720, 576, 25, "pcm_s16le"},
      {"DV same as source, 50 fps", kDvSameAsSource, [] { return smallClip("50"); }, ".dv",
       "dvvideo", nullptr, false, 720, 576, 25, "pcm_s16le"},
      {"DV same as source, 29.97 fps", kDvSameAsSource, [] { return smallClip("30000/1001"); },
       ".dv", "dvvideo", nullptr, false, 720, 480, 30000.0 / 1001, "pcm_s16le"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString source = c.source();
    ASSERT_FALSE(source.isEmpty());
    const IM_MediaItemPtr item = applied(mergetest::itemForFile(source), c.formatID);
    ASSERT_TRUE(item);
    const QString output =
        convert(item, QStringLiteral("out%1%2").arg(++n).arg(QLatin1String(c.ext)));
    ASSERT_FALSE(output.isEmpty());
    const Output o = probeOutput(output);
    ASSERT_TRUE(o.ok);
    if (c.video) {
      ASSERT_TRUE(o.hasVideo);
      EXPECT_EQ(o.video.codec, QLatin1String(c.video));
      if (c.tag) {
        EXPECT_EQ(o.video.tag, QLatin1String(c.tag));
      }
      if (c.annexB) {
        EXPECT_EQ(o.video.firstBytes, QByteArray::fromHex("00000001"))
            << o.video.firstBytes.toHex().constData();
      }
      if (c.width) {
        EXPECT_EQ(o.video.width, c.width);
      }
      if (c.height) {
        EXPECT_EQ(o.video.height, c.height);
      }
      if (c.rate > 0) {
        EXPECT_NEAR(o.video.rate, c.rate, 0.01);
      }
    } else {
      EXPECT_FALSE(o.hasVideo);
    }
    if (c.audio) {
      ASSERT_TRUE(o.hasAudio);
      EXPECT_EQ(o.audio.codec, QLatin1String(c.audio));
    }
  }
}

// A DVD title keeps the display shape its IFO gives it.
TEST_F(CatalogueFormatOutputTest, DvdTitlesKeepTheirDisplayAspect) {
  struct Case {
    const char* aspect;
    double expected;
  };
  for (const Case& c : {Case{"16:9", 16.0 / 9}, Case{"4:3", 4.0 / 3}}) {
    SCOPED_TRACE(c.aspect);
    const QString folder = palDvd(QString::fromLatin1(c.aspect));
    ASSERT_FALSE(folder.isEmpty());
    const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(folder);
    ASSERT_TRUE(info && info->isValid() && info->programInfos().count() > 0);
    IM_MediaItemPtr title =
        IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
    ASSERT_TRUE(title);
    ASSERT_TRUE(applied(title, kMp4SameAsSource));
    const QString output =
        convert(title, QStringLiteral("title-%1.mp4").arg(shapeTag(QString::fromLatin1(c.aspect))));
    ASSERT_FALSE(output.isEmpty());
    const Output o = probeOutput(output);
    ASSERT_TRUE(o.ok && o.hasVideo);
    EXPECT_NEAR(o.video.aspect, c.expected, 0.02) << o.video.width << "x" << o.video.height;

    // The same stream as a plain file comes out in the same shape.
    const IM_MediaItemPtr plain =
        applied(mergetest::itemForFile(palMpg(QString::fromLatin1(c.aspect))), kMp4SameAsSource);
    ASSERT_TRUE(plain);
    const Output p = probeOutput(convert(
        plain, QStringLiteral("plain-%1.mp4").arg(shapeTag(QString::fromLatin1(c.aspect)))));
    ASSERT_TRUE(p.ok && p.hasVideo);
    EXPECT_NEAR(p.video.aspect, c.expected, 0.02) << p.video.width << "x" << p.video.height;
  }
}

}  // namespace
