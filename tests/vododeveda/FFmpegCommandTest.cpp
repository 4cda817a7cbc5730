// The ffmpeg command of a conversion: argument tables for each edit and
// record field, quoting of awkward paths, and real ffmpeg runs on small
// fixtures that prove what the edits do to the output.

#include "DVDTitleStream.h"
#include "EncoderTable.h"
#include "FFmpegArgEscape.h"
#include "FFmpegCommand.h"
#include "IM_MediaItem.h"
#include "MediaFixtures.h"
#include "OVIFOFileInfo.h"
#include "OVMediaFileInfo.h"
#include "TestSupport.h"
#include "VuvavadorFunctions.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace {

// Container and codec codes are four characters long, so shorter names are padded with spaces by
// the callers, as in "AAC " or "TS  ". The padding belongs to the code and must be kept when a row
// is added.
uint32_t cc(const char* text) { return StringToFourCC(QString::fromLatin1(text)); }

// ---------------------------------------------------------------------------
// Items and records

IM_MediaItemPtr itemFor(const QString& path) {
  // Gives null for a file that cannot be read, is invalid or holds no program, so a caller has to
  // check the item before it dereferences it. Only the first program of the file is used, and the
  // item is built from that program together with the file info it came from.
  const auto info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// Builds a zeroed record and fills in just the fields a test names. A null codec switches that
// part of the output off. Width, height and frame rate left at 0 mean that the source's own values
// apply, which AutomaticZerosTakeTheSourceValues checks, so most tests give no size at all.
tagEncodeParamEx record(const char* container, const char* video, const char* audio, int w = 0, int h = 0,
                        double fps = 0) {
  tagEncodeParamEx p{};
  p.dwFourCC = cc(container);
  if (video) p.video.dwFourCC = cc(video);
  else p.bVideoDisable = 1;
  // The two disable flags are set to different non-zero values, 1 for video and -1 for audio, and
  // the rows that switch a part off by hand use the same two values.
  if (audio) p.audio.dwFourCC = cc(audio);
  else p.bAudioDisable = -1;
  p.video.nWidth = w;
  p.video.nHeight = h;
  p.video.dFrameRate = fps;
  // Fitting style 1 keeps the picture's shape and boxes it when a size is set. Tests that want
  // another fitting overwrite it: 0 stretches, 2 boxes into a 16:9 frame and 3 into a 4:3 frame.
  p.video.nResizeStyle = 1;
  return p;
}

// Index of `value` in the arguments, -1 when absent.
int indexOf(const QStringList& args, const QString& value, int from = 0) { return int(args.indexOf(value, from)); }

// The value after an option ("" when absent).
QString valueOf(const QStringList& args, const QString& option) {
  // Finds the first occurrence only. For an option that can appear several times, such as -ss with
  // two trim sections or -metadata, the later ones have to be searched with indexOf and a start
  // position. An option that stands last in the list also gives an empty string.
  const int i = indexOf(args, option);
  return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

// Empty when the job has no filter graph, as with a pure stream copy. A check that the graph does
// not contain some text therefore also passes when there is no graph.
QString graphOf(const FFmpegJob& job) { return valueOf(job.arguments, QStringLiteral("-filter_complex")); }

// Owns a temporary folder that is deleted with all its contents when the object goes out of scope,
// so the paths it hands out are good only until the end of the test that holds it.
class Scratch {
 public:
  // A non-fatal check, because GoogleTest's fatal assertions return from the function and cannot
  // be used in a constructor.
  Scratch() { EXPECT_TRUE(dir_.isValid()); }
  QString path(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
};

// ---------------------------------------------------------------------------
// Running ffmpeg and looking at the results

struct RunResult {
  // Stays -1 when ffmpeg did not start, ran out of time or crashed, so comparing with 0 catches
  // those cases as well as ffmpeg's own error codes.
  int exitCode = -1;
  QByteArray errors;
};

// Runs a job's arguments with ffmpeg; a DVD title is fed through standard
// input from DVDTitleStream, as the task runner does.
RunResult runJob(const FFmpegJob& job) {
  RunResult r;
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), job.arguments);
  if (!p.waitForStarted(10000)) return r;
  // Only DVD jobs are fed by pipe. Other jobs name their input file in the arguments and run with
  // -nostdin, so nothing is written to them and the code goes straight to waiting for the end.
  if (!job.dvdTitlePath.isEmpty()) {
    QString why;
    auto stream = DVDTitleStream::open(job.dvdTitlePath, &why);
    EXPECT_TRUE(stream) << why.toStdString();
    // The offset is 0 for a whole title and greater for a later chapter, whose data starts further
    // into the title. Feeding from 0 would convert the wrong part.
    if (stream && stream->seek(job.dvdStartOffset)) {
      QByteArray chunk(1 << 16, Qt::Uninitialized);
      // The loop ends when the title is read to its end, when a read or write fails, or when
      // ffmpeg has stopped by itself, which happens once a trimmed job has all it needs.
      while (p.state() == QProcess::Running) {
        // A read may return fewer bytes than asked for, so only the n bytes received are written
        // on. The buffer is never initialised and its remainder must not reach ffmpeg. The inner
        // wait below holds the data queued in QProcess to about 1 MiB; without it the title would
        // pile up in memory as fast as it can be read.
        const qint64 n = stream->read(chunk.data(), chunk.size());
        if (n <= 0) break;
        if (p.write(chunk.constData(), n) != n) break;
        while (p.bytesToWrite() > (1 << 20) && p.state() == QProcess::Running) p.waitForBytesWritten(1000);
      }
    }
    // Closing the channel is what ffmpeg sees as the end of its input. If it stayed open, ffmpeg
    // would wait for more data and the run would end in the timeout below.
    p.closeWriteChannel();
  }
  // After three minutes the process is killed and then waited for, so that it has ended before the
  // QProcess is destroyed. The result keeps its exit code of -1 and an empty error text.
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  // After a crash the exit code of a QProcess is not meaningful, so a crash is turned into -1 and
  // can never pass for success.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.errors = p.readAllStandardError();
  return r;
}

// A field that ffprobe does not report stays 0 or empty, for example the size of an audio stream.
struct StreamFacts {
  QString codec;
  int width = 0, height = 0;
  QString sar, dar;
  int channels = 0, sampleRate = 0;
};

// ok tells whether ffprobe accepted the file, not whether it found streams, so tests check the
// stream counts as well before they call first() on a list.
struct ProbeFacts {
  bool ok = false;
  double duration = 0;
  QList<StreamFacts> video, audio;
  QJsonObject format;
  QJsonArray chapters;
};

ProbeFacts probe(const QString& path) {
  ProbeFacts f;
  QByteArray out;
  if (testsupport::runProgram(QStringLiteral("ffprobe"),
                              {"-v", "error", "-show_format", "-show_streams", "-show_chapters", "-of", "json", path},
                              &out) != 0)
    return f;
  const QJsonObject root = QJsonDocument::fromJson(out).object();
  f.format = root.value(QStringLiteral("format")).toObject();
  // ffprobe writes duration and sample_rate as JSON strings but width, height and channels as
  // numbers. QJsonValue does not convert between the two, so the string fields go through
  // toString() before they are parsed, while the others are read with toInt().
  f.duration = f.format.value(QStringLiteral("duration")).toString().toDouble();
  f.chapters = root.value(QStringLiteral("chapters")).toArray();
  for (const QJsonValue& v : root.value(QStringLiteral("streams")).toArray()) {
    const QJsonObject s = v.toObject();
    StreamFacts st;
    st.codec = s.value(QStringLiteral("codec_name")).toString();
    st.width = s.value(QStringLiteral("width")).toInt();
    st.height = s.value(QStringLiteral("height")).toInt();
    st.sar = s.value(QStringLiteral("sample_aspect_ratio")).toString();
    st.dar = s.value(QStringLiteral("display_aspect_ratio")).toString();
    st.channels = s.value(QStringLiteral("channels")).toInt();
    st.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
    const QString type = s.value(QStringLiteral("codec_type")).toString();
    // Cover art appears in ffprobe's list as a video stream with the attached_pic disposition.
    // Leaving it out lets a sound file with a cover count as having no video.
    const bool attached = s.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt();
    if (type == QLatin1String("video") && !attached) f.video << st;
    if (type == QLatin1String("audio")) f.audio << st;
  }
  f.ok = true;
  return f;
}

// One decoded frame at `seconds` as RGB.
QImage frameAt(const QString& path, double seconds) {
  // The position is given before -i, so ffmpeg seeks in the input and decodes up to the wanted
  // time. PNG loses nothing, so differences found later come from the compared files and not from
  // this step. Past the end of a file no picture arrives and the returned image is null.
  QByteArray png;
  testsupport::runProgram(QStringLiteral("ffmpeg"),
                          {"-v", "error", "-ss", QString::number(seconds, 'f', 3), "-i", path, "-frames:v", "1",
                           "-f", "image2pipe", "-c:v", "png", "-"},
                          &png);
  return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB888);
}

// Mean absolute difference of two pictures' channels inside `r`.
double meanDiff(const QImage& a, const QImage& b, const QRect& r) {
  // Both pictures must be RGB888, as frameAt returns them, and r must lie inside them, because
  // rows are read without a bounds check. A result of -1 means different sizes or an empty
  // rectangle. It fails a lower bound but passes an upper one, so an upper bound needs its own
  // check of the pictures.
  if (a.size() != b.size() || r.isEmpty()) return -1;
  double sum = 0;
  qint64 n = 0;
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
  // here and the + 1 below. QRect(32, 24, 40, 16) covers x 32 to 71, which is bytes 96 to 215 of
  // rows 24 to 39, or 1920 channel values.
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const uchar* pa = a.constScanLine(y);
    const uchar* pb = b.constScanLine(y);
    for (int x = r.left() * 3; x < (r.right() + 1) * 3; ++x, ++n) sum += std::abs(int(pa[x]) - int(pb[x]));
  }
  return n ? sum / double(n) : -1;
}

// Mean volume in dB (volumedetect).
double meanVolume(const QString& path) {
  // volumedetect prints its result to standard error at info level, so this call cannot use "-v
  // error" like the others. The value 999 stands for no result; no real mean volume gets near it,
  // and the volume test rules it out with an upper bound of 100.
  QByteArray out, err;
  testsupport::runProgram(QStringLiteral("ffmpeg"), {"-v", "info", "-nostats", "-i", path, "-map", "0:a:0", "-af",
                                                     "volumedetect", "-f", "null", "-"},
                          &out, &err);
  const auto m = QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+) dB")).match(QString::fromUtf8(err));
  return m.hasMatch() ? m.captured(1).toDouble() : 999;
}

// Mean volume in dB of a stretch of the first audio stream.
double meanVolumeOf(const QString& path, double start, double length) {
  // Here -ss and -t stand before -i and limit what is read, so only the chosen stretch is
  // measured.
  QByteArray out, err;
  testsupport::runProgram(QStringLiteral("ffmpeg"),
                          {"-v", "info", "-nostats", "-ss", QString::number(start), "-t", QString::number(length), "-i",
                           path, "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"},
                          &out, &err);
  const auto m = QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+|-inf) dB")).match(QString::fromUtf8(err));
  if (!m.hasMatch()) return 999;
  // Complete digital silence may be reported as -inf. It is mapped to -200, well under the -80 dB
  // that the tests accept as silence. Without this case silence would not match and would come
  // back as 999.
  return m.captured(1) == QLatin1String("-inf") ? -200 : m.captured(1).toDouble();
}

// Hash of every packet of one stream as ffmpeg's framemd5 lists them.
QByteArray packetHashes(const QString& path, const QString& stream) {
  // With -c copy the packets are hashed as stored, without decoding, so equal lists mean that the
  // compressed data is identical.
  QByteArray out;
  testsupport::runProgram(QStringLiteral("ffmpeg"),
                          {"-v", "error", "-i", path, "-map", stream, "-c", "copy", "-f", "framemd5", "-"}, &out);
  // A framemd5 line holds stream index, dts, pts, duration, size and hash, so field 5 is the hash.
  // The times are dropped on purpose of the comparison: MP4 and Matroska count time in different
  // units, and the same packets would otherwise look different. Lines that start with # are
  // headers. A failed run gives an empty result.
  QByteArray hashes;
  for (const QByteArray& line : out.split('\n'))
    if (!line.startsWith('#') && !line.trimmed().isEmpty()) hashes += line.split(',').value(5).trimmed() + '\n';
  return hashes;
}

// Builds the job, runs it, deletes its temporary files and reports success. Failures are also
// recorded as test failures here, with the full command line and ffmpeg's messages, so callers
// only need to stop when it returns false.
bool convert(const IM_MediaItem& item, const QString& output, ConversionOptions options = {},
             FFmpegJob* jobOut = nullptr) {
  const FFmpegJob job = BuildConversionJob(item, output, options);
  // Handed out before any check, so a caller can look at the job even when the conversion fails.
  if (jobOut) *jobOut = job;
  EXPECT_TRUE(job.error.isEmpty()) << job.error.toStdString();
  if (!job.error.isEmpty()) return false;
  const RunResult r = runJob(job);
  // The files are removed whether or not ffmpeg succeeded. The job still lists their names
  // afterwards, and the subtitle test counts them there.
  for (const QString& f : job.temporaryFiles) QFile::remove(f);
  EXPECT_EQ(r.exitCode, 0) << job.arguments.join(QStringLiteral(" | ")).toStdString() << "\n" << r.errors.constData();
  return r.exitCode == 0;
}

// An awkward folder name: spaces, quotes, colons, commas, brackets,
// semicolons, a backslash, a percent sign and non-ASCII letters.
QString awkwardName() { return QStringLiteral("it's a \"test\": one, two; [x] \\ 100% Grüße 日本"); }

// ===========================================================================
// Argument tables

TEST(FFmpegCommandArgs, BaseArgumentsInputAndOutput) {
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  const tagEncodeParamEx p = record("MMP4", "H264", "AAC ");
  item->setEncodeParam(&p);
  Scratch s;
  // The output name ends in ".part", from which ffmpeg could not tell the format. That is why the
  // checks below insist on an explicit "-f mp4" directly before the output path.
  const FFmpegJob job = BuildConversionJob(*item, s.path(QStringLiteral("out.part")), {});
  ASSERT_TRUE(job.error.isEmpty()) << job.error.toStdString();
  const QStringList& a = job.arguments;
  // These options are global and must form the start of every conversion. -y overwrites an
  // existing output without asking, -nostdin keeps ffmpeg from reading keys, and -progress pipe:1
  // sends machine-readable progress to standard output, apart from the errors on standard error.
  const QStringList base{"-y", "-nostdin", "-hide_banner", "-loglevel", "error", "-progress", "pipe:1", "-nostats"};
  EXPECT_EQ(a.mid(0, base.size()), base);
  EXPECT_EQ(valueOf(a, "-i"), QFileInfo(testsupport::fixtureMp4()).absoluteFilePath());
  EXPECT_EQ(a.last(), s.path(QStringLiteral("out.part")));
  EXPECT_EQ(a.at(a.size() - 2), QStringLiteral("mp4"));
  EXPECT_EQ(a.at(a.size() - 3), QStringLiteral("-f"));
  EXPECT_EQ(job.containerFormat, QStringLiteral("mp4"));
  EXPECT_EQ(valueOf(a, "-c:v"), QStringLiteral("libx264"));
  EXPECT_EQ(valueOf(a, "-c:a"), QStringLiteral("aac"));
  EXPECT_EQ(valueOf(a, "-pix_fmt"), QStringLiteral("yuv420p"));
  EXPECT_EQ(valueOf(a, "-map_metadata"), QStringLiteral("-1"));
  EXPECT_NEAR(job.expectedDuration, 2.0, 0.1);
  EXPECT_FALSE(job.copiesVideo);
  // The selected streams by their FFmpeg index; no automatic selection.
  EXPECT_TRUE(a.contains(QStringLiteral("0:0")) || graphOf(job).contains(QStringLiteral("[0:0]")));
  EXPECT_TRUE(a.contains(QStringLiteral("0:1")));
  EXPECT_EQ(ExtensionForContainer(cc("MMP4")), QStringLiteral(".mp4"));
  EXPECT_EQ(ExtensionForContainer(cc("mpg2")), QStringLiteral(".mpg"));
}

// The planned rates are the ones the job gives its encoders: a rate set in
// the record, none where the encoder works by quality, the PCM sample rate
// for uncompressed sound, nothing for a part the output does not have.
TEST(FFmpegCommandArgs, PlannedRatesAreTheJobsRates) {
  // Some planned values are markers. -1 means that the encoder works by quality and has no rate, 0
  // that the output lacks this part, -2 that the source's own video rate is expected, and -3 that
  // the rate is computed from the PCM format. The last two are resolved in the loop because they
  // depend on the fixture.
  const struct {
    const char* name;
    const char* container;
    const char* video;
    const char* audio;
    int videoRate, audioRate, bits;
    qint64 plannedVideo, plannedAudio;
  } rows[] = {
      {"rates set", "MMP4", "H264", "AAC ", 900000, 96000, 0, 900000, 96000},
      {"video by quality", "MMP4", "H264", "AAC ", 0, 96000, 0, -1, 96000},
      {"mpeg-4 without a rate takes the source's", "AVI ", "XVID", "MP3 ", 0, 128000, 0, -2, 128000},
      {"sound only", "MP3 ", nullptr, "MP3 ", 0, 192000, 0, 0, 192000},
      {"picture only", "MMP4", "H264", nullptr, 700000, 0, 0, 700000, 0},
      {"pcm", "WAV ", nullptr, "PCM ", 0, 0, 24, 0, -3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto item = itemFor(testsupport::fixtureMp4());
    ASSERT_TRUE(item);
    tagEncodeParamEx p = record(r.container, r.video, r.audio, 160, 120, 25);
    p.video.nBitrate = r.videoRate;
    p.audio.nBitrate = r.audioRate;
    p.audio.nBitsPerSample = r.bits;
    item->setEncodeParam(&p);
    const PlannedBitrates plan = PlanOutputBitrates(*item);
    Scratch s;
    const FFmpegJob job = BuildConversionJob(*item, s.path(QStringLiteral("out.part")), {});
    ASSERT_TRUE(job.error.isEmpty()) << job.error.toStdString();
    const QString videoRate = valueOf(job.arguments, "-b:v");
    const QString audioRate = valueOf(job.arguments, "-b:a");
    if (r.plannedVideo == -2) {  // the source's own video rate
      EXPECT_EQ(plan.video, item->mediaInfo()->nVideoBitrate);
      EXPECT_GT(plan.video, 0);
    } else {
      EXPECT_EQ(plan.video, r.plannedVideo);
    }
    // A missing -b:v is read as -1, and a planned rate of 0 or -1 is folded into the same value.
    // So 900000 must appear in the arguments as 900000, while "by quality" and "no video" both
    // demand that the option is absent.
    EXPECT_EQ(videoRate.isEmpty() ? qint64(-1) : videoRate.toLongLong(), plan.video > 0 ? plan.video : -1);
    if (r.plannedAudio == -3) {  // 24-bit stereo at the source's sample rate
      // Uncompressed sound needs sample rate times channels times bits per sample. At 44100 Hz in
      // stereo with 24 bits that is 2116800 bits per second. The rate is part of the plan, yet
      // ffmpeg gets no -b:a for it.
      EXPECT_EQ(plan.audio, qint64(item->mediaInfo()->nSampleRate) * item->mediaInfo()->nChannels * 24);
      EXPECT_TRUE(audioRate.isEmpty());
    } else {
      EXPECT_EQ(plan.audio, r.plannedAudio);
      EXPECT_EQ(audioRate.isEmpty() ? qint64(-1) : audioRate.toLongLong(), plan.audio > 0 ? plan.audio : -1);
    }
  }
  // An item that cannot be converted as it is plans nothing.
  const auto missing = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(missing);
  // The container code is unknown, so no job can be built. The plan must then be -1 for both
  // parts, although the codecs taken alone are valid.
  const tagEncodeParamEx none = record("????", "H264", "AAC ");
  missing->setEncodeParam(&none);
  const PlannedBitrates plan = PlanOutputBitrates(*missing);
  EXPECT_EQ(plan.video, -1);
  EXPECT_EQ(plan.audio, -1);
}

// One edit or record value per row: the fragment it must put into the graph
// (or the option it must add) and what must not be there.
TEST(FFmpegCommandArgs, EachEditProducesItsFilter) {
  const QString source = testsupport::fixtureMp4();
  ASSERT_FALSE(source.isEmpty());
  // edit may change the item, the record or both, and it runs before the record is handed to the
  // item. The texts in inGraph have to occur somewhere in the filter graph. An entry of inArgs
  // with a leading dash is an option and its value; others are compared with whole arguments or
  // their endings.
  struct Row {
    const char* name;
    std::function<void(IM_MediaItem&, tagEncodeParamEx&)> edit;
    QStringList inGraph;
    QStringList inArgs;  // "option=value" pairs or bare words
  };
  // The crop rectangle holds edges, not sizes: 10,20,170,140 is 160 by 120 at 10,20. Odd sizes are
  // rounded down, so 1,1,102,52 goes from 101 by 51 to 100 by 50 with its corner kept. Brightness
  // is divided by 200 (50 gives 0.25) and volume by 100 (250 gives 2.5). A rate of 29.97 becomes
  // the exact 30000/1001, while 12.5 stays a decimal.
  const QList<Row> rows = {
      {"crop", [](IM_MediaItem& i, tagEncodeParamEx&) { *i.cropRect() = tagRECT{10, 20, 170, 140}; },
       {"crop=w=160:h=120:x=10:y=20"}, {}},
      {"crop whole picture", [](IM_MediaItem& i, tagEncodeParamEx&) { *i.cropRect() = tagRECT{0, 0, 320, 240}; },
       {}, {}},
      {"crop odd size rounds to even", [](IM_MediaItem& i, tagEncodeParamEx&) { *i.cropRect() = tagRECT{1, 1, 102, 52}; },
       {"crop=w=100:h=50:x=1:y=1"}, {}},
      {"rotate 90", [](IM_MediaItem& i, tagEncodeParamEx&) { i.rotation()->uRotateAngle = 90; }, {"transpose=clock"}, {}},
      {"rotate 270", [](IM_MediaItem& i, tagEncodeParamEx&) { i.rotation()->uRotateAngle = 270; }, {"transpose=cclock"}, {}},
      {"rotate 180", [](IM_MediaItem& i, tagEncodeParamEx&) { i.rotation()->uRotateAngle = 180; }, {"hflip,vflip"}, {}},
      {"flip horizontal", [](IM_MediaItem& i, tagEncodeParamEx&) { i.rotation()->nFlip = 1; }, {"hflip"}, {}},
      {"flip vertical", [](IM_MediaItem& i, tagEncodeParamEx&) { i.rotation()->nFlip = 2; }, {"vflip"}, {}},
      {"rotate 90 and flip", [](IM_MediaItem& i, tagEncodeParamEx&) {
         // The order of the two filters matters: the picture is turned first and mirrored
         // afterwards. Mirroring first would give a different picture.
         i.rotation()->uRotateAngle = 90;
         i.rotation()->nFlip = 1;
       }, {"transpose=clock,hflip"}, {}},
      {"brightness", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nBrightness = 50; }, {"eq=brightness=0.25"}, {}},
      // The text is drawn from the file of the family's style, at its size
      // in the picture the edits were made for, scaled to the output's.
      {"text watermark bold italic", [](IM_MediaItem& i, tagEncodeParamEx&) {
         // Font style 3 combines bold and italic and must lead to the font file of that face, not
         // to the regular one.
         i.setEnableWatermark(true);
         StringToWChar(QStringLiteral("Mark"), i.watermarkEffect()->textItem.szText);
         StringToWChar(QStringLiteral("DejaVu Sans"), i.watermarkEffect()->textItem.szFontName);
         i.watermarkEffect()->textItem.nFontStyle = 3;
       }, {"DejaVuSans-BoldOblique.ttf", "fontsize=24"}, {}},
      {"text watermark made for a smaller picture", [](IM_MediaItem& i, tagEncodeParamEx& p) {
         i.setEnableWatermark(true);
         StringToWChar(QStringLiteral("Mark"), i.watermarkEffect()->textItem.szText);
         i.watermarkEffect()->textItem.uFontSize = 20;
         // The edits were made for a 320 by 240 picture and the output is 640 by 480, twice as
         // large, so font size 20 must be drawn as 40 to look the same.
         i.mediaInfo()->nOutputWidth = 320;
         i.mediaInfo()->nOutputHeight = 240;
         p.video.nWidth = 640;
         p.video.nHeight = 480;
       }, {"fontsize=40"}, {}},
      {"contrast and saturation", [](IM_MediaItem& i, tagEncodeParamEx&) {
         // Both values are percentages around a neutral 1: -40 gives 0.6 and 100 gives 2. They
         // share one eq filter, and brightness, which was not changed, does not appear in it.
         i.effect()->nContrast = -40;
         i.effect()->nSaturation = 100;
       }, {"eq=contrast=0.6:saturation=2"}, {}},
      {"deinterlace repeat odd", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nDeinterlaceStyle = 1; },
       {"field=type=top,scale=w=iw:h=ih*2:flags=neighbor"}, {}},
      {"deinterlace repeat even", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nDeinterlaceStyle = 2; },
       {"field=type=bottom"}, {}},
      {"deinterlace odd interpolate", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nDeinterlaceStyle = 3; },
       {"yadif=mode=send_frame:parity=tff"}, {}},
      {"deinterlace even interpolate", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nDeinterlaceStyle = 4; },
       {"yadif=mode=send_frame:parity=bff"}, {}},
      {"enhance", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->bEnhance = 1; }, {"pp=al"}, {}},
      {"preset", [](IM_MediaItem& i, tagEncodeParamEx&) {
         // Picks the preset by its position in the list, so this row relies on the third preset
         // being the negative picture. Reordering the presets breaks it.
         StringToWChar(EffectPresetGUIDs().value(2), i.effect()->szEffectGUID);
       }, {"negate"}, {}},
      {"volume 50", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nVolume = 50; }, {"volume=0.5"}, {}},
      {"volume 250", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nVolume = 250; }, {"volume=2.5"}, {}},
      {"stretch to the record's size", [](IM_MediaItem&, tagEncodeParamEx& p) {
         // The 4:3 source is pulled to 16:9 without bars. setsar=1/1 then declares square pixels,
         // so that players do not undo the stretch.
         p.video.nWidth = 640;
         p.video.nHeight = 360;
         p.video.nResizeStyle = 0;
       }, {"scale=w=640:h=360:flags=bicubic,setsar=1/1"}, {}},
      {"letterbox into the record's size", [](IM_MediaItem&, tagEncodeParamEx& p) {
         // Uses style 1 from record(). The source's shape is known to ffmpeg as dar, so the graph
         // compares it with the frame's 640/360 = 16/9 when it runs. The comma inside the
         // expression carries a backslash, since a bare one would end the filter.
         p.video.nWidth = 640;
         p.video.nHeight = 360;
       }, {"pad=w=640:h=360", "gt((dar)\\,(16/9))", "setsar=1/1"}, {}},
      {"letterbox to 16:9 frame", [](IM_MediaItem&, tagEncodeParamEx& p) {
         // The pixels are not square here. A 16:9 picture stored as 720 by 480 needs a pixel shape
         // of 16/9 divided by 720/480, which is 32/27. The 4:3 row below works out the same way to
         // 8/9.
         p.video.nWidth = 720;
         p.video.nHeight = 480;
         p.video.nResizeStyle = 2;
       }, {"pad=w=720:h=480", "setsar=32/27"}, {}},
      {"letterbox to 4:3 frame", [](IM_MediaItem&, tagEncodeParamEx& p) {
         p.video.nWidth = 720;
         p.video.nHeight = 480;
         p.video.nResizeStyle = 3;
       }, {"pad=w=720:h=480", "setsar=8/9"}, {}},
      {"aspect mode 16:9", [](IM_MediaItem& i, tagEncodeParamEx& p) {
         // Aspect mode 2 treats the picture as 16:9 whatever its stored shape, so a fixed 16/9
         // replaces dar in the comparison. The frame is 640 by 480, or 4/3, and the picture gets
         // bars.
         i.setImageResizeModel(2);
         p.video.nWidth = 640;
         p.video.nHeight = 480;
       }, {"gt((16/9)\\,(4/3))", "pad=w=640:h=480"}, {}},
      {"aspect mode 4:3 keeps the size", [](IM_MediaItem& i, tagEncodeParamEx&) { i.setImageResizeModel(3); },
       {"setdar=4/3"}, {}},
      {"aspect mode pan and scan", [](IM_MediaItem& i, tagEncodeParamEx& p) {
         // Pan and scan fills the frame and cuts off what sticks out, so a crop to the output size
         // takes the place of the padding.
         i.setImageResizeModel(5);
         p.video.nWidth = 640;
         p.video.nHeight = 360;
       }, {"crop=w=640:h=360"}, {}},
      {"aspect mode letterbox overrides stretch", [](IM_MediaItem& i, tagEncodeParamEx& p) {
         // The record asks for stretching, but the item's aspect mode wins and the picture is
         // padded.
         i.setImageResizeModel(4);
         p.video.nWidth = 640;
         p.video.nHeight = 360;
         p.video.nResizeStyle = 0;
       }, {"pad=w=640:h=360"}, {}},
      {"interpolation lanczos", [](IM_MediaItem&, tagEncodeParamEx& p) {
         p.video.nWidth = 640;
         p.video.nHeight = 480;
         p.video.nInterpolation = 2;
       }, {"flags=lanczos"}, {}},
      {"frame rate", [](IM_MediaItem&, tagEncodeParamEx& p) { p.video.dFrameRate = 29.97; }, {},
       {"-r=30000/1001"}},
      {"frame rate decimal", [](IM_MediaItem&, tagEncodeParamEx& p) { p.video.dFrameRate = 12.5; }, {}, {"-r=12.5"}},
      {"video bit rate", [](IM_MediaItem&, tagEncodeParamEx& p) { p.video.nBitrate = 2000000; }, {},
       {"-b:v=2000000"}},
      {"vbr ceiling", [](IM_MediaItem&, tagEncodeParamEx& p) {
         // The buffer is twice the highest rate: 3000000 gives 6000000.
         p.video.nBitrate = 1000000;
         p.video.bIsVBR = 1;
         p.video.nMaxBitrate = 3000000;
       }, {}, {"-maxrate=3000000", "-bufsize=6000000"}},
      {"profile and level", [](IM_MediaItem&, tagEncodeParamEx& p) {
         // 66 and 100 are the profile numbers of the H.264 standard for baseline and high. The
         // level is stored times ten, so 31 becomes 3.1, and 40 in the next row must keep its
         // decimal as 4.0.
         p.video.VideoParamEx.videoEx.m_h264ParamEx.dwProfile = 66;
         p.video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel = 31;
       }, {}, {"-profile:v=baseline", "-level:v=3.1"}},
      {"profile high", [](IM_MediaItem&, tagEncodeParamEx& p) {
         p.video.VideoParamEx.videoEx.m_h264ParamEx.dwProfile = 100;
         p.video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel = 40;
       }, {}, {"-profile:v=high", "-level:v=4.0"}},
      {"audio format", [](IM_MediaItem&, tagEncodeParamEx& p) {
         p.audio.nSampleRate = 48000;
         p.audio.nChannels = 1;
         p.audio.nBitrate = 96000;
       }, {}, {"-ar=48000", "-ac=1", "-b:a=96000"}},
      {"no audio", [](IM_MediaItem&, tagEncodeParamEx& p) { p.bAudioDisable = -1; }, {}, {"-an"}},
      {"no video", [](IM_MediaItem&, tagEncodeParamEx& p) { p.bVideoDisable = 1; }, {}, {"-vn"}},
      {"metadata", [](IM_MediaItem&, tagEncodeParamEx& p) {
         // Every tag is an argument of its own, so colons, quotes and commas in a title stay as
         // they are. The escaping used inside filter texts would be wrong here.
         p.metaDataInfo.bValid = 1;
         StringToWChar(QStringLiteral("Title: \"x\", y"), p.metaDataInfo.szTitle);
         StringToWChar(QStringLiteral("Ünïcode Artist"), p.metaDataInfo.szArtist);
         p.metaDataInfo.nYear = 2021;
         p.metaDataInfo.nVideoKind = 9;
       }, {}, {"-metadata=title=Title: \"x\", y", "-metadata=artist=Ünïcode Artist", "date=2021", "media_type=9"}},
      {"VR 360 left-right", [](IM_MediaItem&, tagEncodeParamEx& p) {
         // The VR facts are written as tags that the MP4 muxer does not store by default;
         // +use_metadata_tags makes it keep them.
         p.video.emViewAngel = 360;
         p.video.emView3DMode = 1;
       }, {}, {"spherical=equirectangular", "stereo3d=left_right", "-movflags=+use_metadata_tags"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto item = itemFor(source);
    ASSERT_TRUE(item);
    tagEncodeParamEx p = record("MMP4", "H264", "AAC ");
    // The edit has to come before setEncodeParam, because many rows change the record that is
    // handed over there.
    row.edit(*item, p);
    item->setEncodeParam(&p);
    // ffmpeg is not started in this test, so the output path is just text in the arguments.
    const FFmpegJob job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), {});
    ASSERT_TRUE(job.error.isEmpty()) << job.error.toStdString();
    const QString graph = graphOf(job);
    for (const QString& fragment : row.inGraph) EXPECT_TRUE(graph.contains(fragment)) << fragment.toStdString() << " in " << graph.toStdString();
    if (row.inGraph.isEmpty() && !QString::fromLatin1(row.name).startsWith(QLatin1String("volume"))) {
      EXPECT_FALSE(graph.contains(QLatin1String("crop")) || graph.contains(QLatin1String("transpose")))
          << graph.toStdString();
    }
    for (const QString& want : row.inArgs) {
      // Splits at the first equals sign only. "-metadata=title=Title: ..." thus becomes the option
      // -metadata with the value "title=Title: ...", whose own equals sign survives.
      const int eq = want.indexOf(QLatin1Char('='));
      if (want.startsWith(QLatin1Char('-')) && eq > 0) {
        const QString option = want.left(eq);
        const QString value = want.mid(eq + 1);
        bool found = false;
        // Looks at every pair instead of using valueOf, since -metadata occurs once per tag and
        // valueOf would see just the first.
        for (int i = 0; i + 1 < job.arguments.size(); ++i)
          if (job.arguments.at(i) == option && job.arguments.at(i + 1) == value) found = true;
        EXPECT_TRUE(found) << want.toStdString() << " in " << job.arguments.join(' ').toStdString();
      } else {
        bool found = false;
        for (const QString& a : job.arguments)
          if (a == want || a.endsWith(want)) found = true;
        EXPECT_TRUE(found) << want.toStdString() << " in " << job.arguments.join(' ').toStdString();
      }
    }
  }
}

TEST(FFmpegCommandArgs, TrimSectionsSeekOrConcatenate) {
  const QString source = testsupport::fixtureMp4();
  const auto item = itemFor(source);
  ASSERT_TRUE(item);
  const tagEncodeParamEx p = record("MMP4", "H264", "AAC ");
  item->setEncodeParam(&p);

  // One section: sought input, accurate; no concat.
  item->addTrimSection(TrimSection::initWithStart(0.5, 1.0));
  FFmpegJob job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), {});
  ASSERT_TRUE(job.error.isEmpty());
  int ss = indexOf(job.arguments, "-ss");
  int in = indexOf(job.arguments, "-i");
  ASSERT_GE(ss, 0);
  // Before -i the option applies to the input: ffmpeg jumps to the place instead of decoding and
  // throwing away everything ahead of it.
  EXPECT_LT(ss, in);
  EXPECT_EQ(job.arguments.at(ss + 1), QStringLiteral("0.5"));
  EXPECT_EQ(valueOf(job.arguments, "-t"), QStringLiteral("1"));
  EXPECT_FALSE(graphOf(job).contains(QLatin1String("concat")));
  EXPECT_NEAR(job.expectedDuration, 1.0, 1e-9);

  // A section that is the whole item changes nothing.
  item->removeAllTrimSections();
  // A section from 0 over the full length counts as no trim at all, so it adds no seeking and, by
  // the same rule, gives no reason to encode.
  item->addTrimSection(TrimSection::initWithStart(0, item->length()));
  job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), {});
  EXPECT_EQ(indexOf(job.arguments, "-ss"), -1);

  // Two sections: two sought inputs joined in order.
  item->removeAllTrimSections();
  // The later part of the source is given first. Sections are joined in the order of the list and
  // are not sorted by time, which the two -ss values below show.
  item->addTrimSection(TrimSection::initWithStart(1.2, 0.4));
  item->addTrimSection(TrimSection::initWithStart(0.1, 0.5));
  job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), {});
  ASSERT_TRUE(job.error.isEmpty());
  // Each section opens the source again with its own seek, so two sections mean two inputs. The
  // expected duration is the sum 0.4 + 0.5 = 0.9.
  EXPECT_EQ(job.arguments.count(QStringLiteral("-i")), 2);
  ss = indexOf(job.arguments, "-ss");
  EXPECT_EQ(job.arguments.at(ss + 1), QStringLiteral("1.2"));
  EXPECT_EQ(job.arguments.at(indexOf(job.arguments, "-ss", ss + 1) + 1), QStringLiteral("0.1"));
  EXPECT_TRUE(graphOf(job).contains(QLatin1String("concat=n=2:v=1:a=1[vcat][acat]")));
  EXPECT_NEAR(job.expectedDuration, 0.9, 1e-9);
  EXPECT_TRUE(job.arguments.contains(QStringLiteral("-map_chapters")));
  // Chapter marks carry times of the source, which no longer fit once pieces are joined in a new
  // order, so they are left out.
  EXPECT_EQ(valueOf(job.arguments, "-map_chapters"), QStringLiteral("-1"));

  // Sections past the end are cut to it; empty ones leave nothing: an error.
  item->removeAllTrimSections();
  // The fixture lasts about 2 s. A section from 5 s has nothing left after it is cut to the end,
  // and the second has no length to begin with. When all sections vanish the job must fail and not
  // fall back to converting the whole file.
  item->addTrimSection(TrimSection::initWithStart(5, 2));
  item->addTrimSection(TrimSection::initWithStart(1, 0));
  job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), {});
  EXPECT_TRUE(job.error.contains(QLatin1String("empty"))) << job.error.toStdString();
  EXPECT_TRUE(job.arguments.isEmpty());
}

TEST(FFmpegCommandArgs, ErrorsAreClearSentences) {
  const QString source = testsupport::fixtureMp4();
  Scratch s;
  struct Row {
    const char* name;
    std::function<void(IM_MediaItem&, tagEncodeParamEx&)> edit;
    const char* expected;
  };
  // Every row starts from a record that would convert without error, so the message can only come
  // from the one thing the row changes.
  const QList<Row> rows = {
      {"missing source", [&](IM_MediaItem& i, tagEncodeParamEx&) { i.setMediaPath(s.path("gone.mp4")); },
       "cannot be found"},
      {"no encoder", [](IM_MediaItem&, tagEncodeParamEx& p) { p.video.dwFourCC = cc("QQQQ"); }, "no encoder"},
      {"APE output", [](IM_MediaItem&, tagEncodeParamEx& p) {
         p.dwFourCC = cc("APE ");
         p.bVideoDisable = 1;
         p.audio.dwFourCC = cc("APE ");
       }, "APE"},
      {"container cannot hold codec", [](IM_MediaItem&, tagEncodeParamEx& p) { p.dwFourCC = cc("WEBM"); },
       "cannot hold"},
      {"unknown container", [](IM_MediaItem&, tagEncodeParamEx& p) { p.dwFourCC = cc("ZZZZ"); }, "not supported"},
      {"nothing to keep", [](IM_MediaItem&, tagEncodeParamEx& p) {
         // Both parts are switched off through their flags while the codecs stay set; the flags
         // decide.
         p.bVideoDisable = 1;
         p.bAudioDisable = -1;
       }, "no picture or sound"},
      {"missing watermark picture", [&](IM_MediaItem& i, tagEncodeParamEx&) {
         i.setEnableWatermark(true);
         i.setUseImageWatermark(true);
         // The path points into the empty scratch folder, where no such picture was written. A
         // missing watermark picture stops the conversion instead of being skipped.
         StringToWChar(s.path("logo.png"), i.watermarkEffect()->szImagePath);
       }, "watermark picture"},
      {"empty crop", [](IM_MediaItem& i, tagEncodeParamEx&) { *i.cropRect() = tagRECT{100, 100, 100, 150}; },
       "crop area is empty"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto item = itemFor(source);
    ASSERT_TRUE(item);
    tagEncodeParamEx p = record("MMP4", "H264", "AAC ");
    row.edit(*item, p);
    item->setEncodeParam(&p);
    const FFmpegJob job = BuildConversionJob(*item, s.path("out.part"), {});
    EXPECT_TRUE(job.error.contains(QLatin1String(row.expected))) << job.error.toStdString();
    // A failed job carries no arguments and no temporary files, so a caller has nothing to run by
    // mistake and nothing to clean up.
    EXPECT_TRUE(job.arguments.isEmpty());
    EXPECT_TRUE(job.temporaryFiles.isEmpty());
  }
  // The output may never be the source itself.
  const auto item = itemFor(source);
  const tagEncodeParamEx p = record("MMP4", "H264", "AAC ");
  item->setEncodeParam(&p);
  // With -y ffmpeg would overwrite its own input while reading it, so the output path must be
  // refused when it is the source.
  EXPECT_FALSE(BuildConversionJob(*item, source, {}).error.isEmpty());
}

TEST(FFmpegCommandArgs, AutomaticZerosTakeTheSourceValues) {
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  tagEncodeParamEx p = record("MKV ", "MP4V", "MP3 ");
  // Marks the values as automatic. The record holds 0 for each of them, and those zeros must never
  // reach ffmpeg as real sizes or rates.
  p.encAutoFlag = kEncAutoResolution | kEncAutoFrameRate | kEncAutoVideoBitrate | kEncAutoSampleRate |
                  kEncAutoChannels | kEncAutoAudioBitrate;
  item->setEncodeParam(&p);
  const FFmpegJob job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), {});
  ASSERT_TRUE(job.error.isEmpty());
  // No 0x0 picture, no 0 fps, no zero rates anywhere.
  for (const QString& a : job.arguments) {
    EXPECT_NE(a, QStringLiteral("0x0"));
  }
  EXPECT_EQ(indexOf(job.arguments, "-s"), -1);
  EXPECT_EQ(indexOf(job.arguments, "-r"), -1);
  // An absent option reads as an empty string, which also differs from "0". The line below is
  // therefore needed to prove that a rate is really given.
  EXPECT_NE(valueOf(job.arguments, "-b:v"), QStringLiteral("0"));
  EXPECT_FALSE(valueOf(job.arguments, "-b:v").isEmpty());  // MPEG-4 needs a rate: the source's
  EXPECT_EQ(valueOf(job.arguments, "-ar"), QStringLiteral("44100"));
  EXPECT_EQ(valueOf(job.arguments, "-ac"), QStringLiteral("2"));
  EXPECT_FALSE(graphOf(job).contains(QLatin1String("scale")));
}

TEST(FFmpegCommandArgs, StreamCopyOnlyWhenNothingForbidsIt) {
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  tagEncodeParamEx p = record("MKV ", "H264", "AAC ");
  item->setEncodeParam(&p);
  // The two flags carry the earlier decision that a stream can be taken over without loss. The job
  // builder treats them as permission and still checks for anything that forbids copying. All copy
  // tests set them after setEncodeParam.
  item->mediaInfo()->bDecVideoStreamLossless = 1;
  item->mediaInfo()->bDecAudioStreamLossless = 1;
  FFmpegJob job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), {});
  ASSERT_TRUE(job.error.isEmpty());
  EXPECT_TRUE(job.copiesVideo);
  EXPECT_TRUE(job.copiesAudio);
  EXPECT_EQ(valueOf(job.arguments, "-c:v"), QStringLiteral("copy"));
  EXPECT_EQ(valueOf(job.arguments, "-c:a"), QStringLiteral("copy"));
  // Filters work on decoded pictures and sound, so a job that copies both streams must not have a
  // graph.
  EXPECT_TRUE(graphOf(job).isEmpty());

  // Each of these edits forces the affected stream to be encoded.
  struct Row {
    // The two booleans are the expected results: whether video and audio are still copied after
    // the edit. An edit to one stream must leave the other alone.
    const char* name;
    std::function<void(IM_MediaItem&, tagEncodeParamEx&)> edit;
    bool video, audio;
  };
  const QList<Row> rows = {
      {"crop", [](IM_MediaItem& i, tagEncodeParamEx&) { *i.cropRect() = tagRECT{0, 0, 160, 240}; }, false, true},
      {"rotation", [](IM_MediaItem& i, tagEncodeParamEx&) { i.rotation()->uRotateAngle = 90; }, false, true},
      {"effect", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nContrast = 10; }, false, true},
      {"volume", [](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nVolume = 80; }, true, false},
      {"two sections", [](IM_MediaItem& i, tagEncodeParamEx&) {
         // Joining sections needs the concat filter, which works on decoded data, so both streams
         // have to be encoded.
         i.addTrimSection(TrimSection::initWithStart(0, 0.5));
         i.addTrimSection(TrimSection::initWithStart(1, 0.5));
       }, false, false},
      {"one section keeps copying", [](IM_MediaItem& i, tagEncodeParamEx&) {
         // A single section only needs seeking in the input, so copying remains possible.
         i.addTrimSection(TrimSection::initWithStart(0.4, 1));
       }, true, true},
      {"other size", [](IM_MediaItem&, tagEncodeParamEx& p) {
         p.video.nWidth = 160;
         p.video.nHeight = 120;
       }, false, true},
      {"container refuses the codec", [](IM_MediaItem&, tagEncodeParamEx& p) {
         // The source's sound is AAC and the record now asks for MP3, so the sound is encoded. The
         // H.264 video can still be copied into the AVI file.
         p.dwFourCC = cc("AVI ");
         p.audio.dwFourCC = cc("MP3 ");
       }, true, false},
      {"source cannot be copied", [](IM_MediaItem& i, tagEncodeParamEx&) { i.mediaInfo()->bCanStreamCopy = 0; },
       false, false},
      {"edits wait for decoding", [](IM_MediaItem& i, tagEncodeParamEx&) { i.mediaInfo()->nPendingEditCount = 1; },
       false, false},
      {"watermark text", [](IM_MediaItem& i, tagEncodeParamEx&) {
         i.setEnableWatermark(true);
         StringToWChar(QStringLiteral("hi"), i.watermarkEffect()->textItem.szText);
       }, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto it = itemFor(testsupport::fixtureMp4());
    tagEncodeParamEx q = record("MKV ", "H264", "AAC ");
    row.edit(*it, q);
    it->setEncodeParam(&q);
    // Set after the edit, so every row starts with both streams permitted. A stream that is not
    // copied was held back by the job builder and not by a missing flag.
    it->mediaInfo()->bDecVideoStreamLossless = 1;
    it->mediaInfo()->bDecAudioStreamLossless = 1;
    job = BuildConversionJob(*it, QStringLiteral("/tmp/x.part"), {});
    ASSERT_TRUE(job.error.isEmpty()) << job.error.toStdString();
    EXPECT_EQ(job.copiesVideo, row.video);
    EXPECT_EQ(job.copiesAudio, row.audio);
  }
}

// A stream the lossless decision let copy is still encoded when the record
// holds a bit rate the user chose below the stream's own: the copy would
// keep the stream's rate. Automatic rates, open or fitted by Smart-Fit, copy
// as decided; a merge segment follows the merge's record like any output.
TEST(FFmpegCommandArgs, ChosenBitRatesBelowTheStreamsAreEncoded) {
  // The source's own rates are read first, so that the rows can be written relative to them and do
  // not depend on how the fixture was encoded.
  const auto probeItem = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(probeItem);
  const int v = probeItem->mediaInfo()->nVideoBitrate;
  const int a = probeItem->mediaInfo()->nAudioBitrate;
  // Rates are compared in whole kbit/s. Above 4000 the half is more than 2000 lower and can never
  // round to the same number, which keeps the "below" and "equal" rows apart.
  ASSERT_GT(v, 4000);
  ASSERT_GT(a, 4000);
  struct Row {
    const char* what;
    int videoRate, audioRate;  // bits per second
    int automatic;             // kEncAuto* bits of the record
    int fitted;                // of those, the ones Smart-Fit fitted
    bool merge;                // a merge segment with this record forced
    bool video, audio;         // copied
  };
  // v / 1000 * 1000 drops the remainder: 128500 would become 128000. That is up to 999 bits below
  // the stream's rate and must still count as equal, as a user choosing whole kbit/s cannot come
  // any closer.
  const Row rows[] = {
      {"video below", v / 2, a, 0, 0, false, false, true},
      {"video equal in whole kbit/s", v / 1000 * 1000, a, 0, 0, false, true, true},
      {"video above", v * 2, a, 0, 0, false, true, true},
      {"video below, automatic", v / 2, a, kEncAutoVideoBitrate, 0, false, true, true},
      {"video below, fitted by Smart-Fit", v / 2, a, kEncAutoVideoBitrate, kEncAutoVideoBitrate, false, true, true},
      {"audio below", v, a / 2, 0, 0, false, true, false},
      {"audio equal in whole kbit/s", v, a / 1000 * 1000, 0, 0, false, true, true},
      {"audio above", v, a * 2, 0, 0, false, true, true},
      {"audio below, fitted by Smart-Fit", v, a / 2, kEncAutoAudioBitrate, kEncAutoAudioBitrate, false, true, true},
      // A merge's record holds what the user chose for the whole file.
      {"both below in a merge segment", v / 2, a / 2, 0, 0, true, false, false},
      {"both below in a merge segment, automatic", v / 2, a / 2, kEncAutoVideoBitrate | kEncAutoAudioBitrate, 0,
       true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto item = itemFor(testsupport::fixtureMp4());
    ASSERT_TRUE(item);
    tagEncodeParamEx p = record("MKV ", "H264", "AAC ");
    p.video.nBitrate = row.videoRate;
    p.audio.nBitrate = row.audioRate;
    p.encAutoFlag = row.automatic;
    item->setEncodeParam(&p);
    item->setFittedAutoMask(row.fitted);
    item->mediaInfo()->bDecVideoStreamLossless = 1;
    item->mediaInfo()->bDecAudioStreamLossless = 1;
    ConversionOptions options;
    // options holds a pointer to p, so p has to live until the job is built. It is the same record
    // the item has.
    if (row.merge) options.forcedParams = &p;
    const FFmpegJob job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), options);
    ASSERT_TRUE(job.error.isEmpty()) << job.error.toStdString();
    EXPECT_EQ(job.copiesVideo, row.video);
    EXPECT_EQ(job.copiesAudio, row.audio);
    EXPECT_EQ(valueOf(job.arguments, "-c:v") == QLatin1String("copy"), row.video);
    EXPECT_EQ(valueOf(job.arguments, "-c:a") == QLatin1String("copy"), row.audio);
    // An encoded stream gets the rate chosen.
    if (!row.video) {
      EXPECT_EQ(valueOf(job.arguments, "-b:v"), QString::number(row.videoRate));
    }
    if (!row.audio) {
      EXPECT_EQ(valueOf(job.arguments, "-b:a"), QString::number(row.audioRate));
    }
    // The planned rates (the row's size estimate) follow the same decision.
    const PlannedBitrates planned = PlanOutputBitrates(*item);
    if (!row.merge) {
      // A copied stream keeps its own rate in the plan even where the record asks for more: in the
      // "video above" row the plan is v, not v * 2.
      EXPECT_EQ(planned.video, row.video ? v : row.videoRate);
      EXPECT_EQ(planned.audio, row.audio ? a : row.audioRate);
    }
  }
}

TEST(FFmpegCommandArgs, MetadataChaptersAndFaststart) {
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  const tagEncodeParamEx p = record("MMP4", "H264", "AAC ");
  item->setEncodeParam(&p);
  ConversionOptions o;
  o.keepMetadata = true;
  o.httpMp4Repair = true;
  o.exportChapters = true;
  FFmpegJob job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), o);
  EXPECT_EQ(valueOf(job.arguments, "-map_metadata"), QStringLiteral("0"));
  // Faststart moves the index of an MP4 file to its front, so that playback can begin before the
  // download is complete. The option exists for MP4-like formats, hence the Matroska check at the
  // end.
  EXPECT_EQ(valueOf(job.arguments, "-movflags"), QStringLiteral("+faststart"));
  EXPECT_EQ(valueOf(job.arguments, "-map_chapters"), QStringLiteral("0"));
  // Switching chapters off must be said with -1. Without the option ffmpeg would copy the chapters
  // of its input on its own.
  o.exportChapters = false;
  o.httpMp4Repair = false;
  job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), o);
  EXPECT_EQ(valueOf(job.arguments, "-map_chapters"), QStringLiteral("-1"));
  EXPECT_EQ(indexOf(job.arguments, "-movflags"), -1);
  // Faststart belongs to MP4-like files only.
  const tagEncodeParamEx mkv = record("MKV ", "H264", "AAC ");
  item->setEncodeParam(&mkv);
  o.httpMp4Repair = true;
  job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), o);
  EXPECT_EQ(indexOf(job.arguments, "-movflags"), -1);
}

// ===========================================================================
// Quoting

TEST(FFmpegCommandQuoting, FilterValuesAreEscapedOnBothLevels) {
  // ffmpeg reads a filter value twice, first as part of the graph and then as an option. The
  // option level escapes backslash, quote and colon; the graph level then escapes backslash,
  // quote, brackets, comma and semicolon. So a:b becomes a\:b and then a\\:b, and a single
  // backslash ends up as four. A trailing space is escaped on both levels, a leading one only on
  // the first, because the text then begins with a backslash.
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"plain", "plain"},
      {"a:b", "a\\\\:b"},
      {"it's", "it\\\\\\'s"},
      {"one, two", "one\\, two"},
      {"[x];y", "\\[x\\]\\;y"},
      {"back\\slash", "back\\\\\\\\slash"},
      {" edge ", "\\\\ edge\\\\\\ "},
  };
  for (const auto& r : rows)
    EXPECT_EQ(FFmpegArgFilterValue(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
  // Inside single quotes the concat list knows no escapes, so a quote in a name closes the quoted
  // part, adds an escaped quote and opens a new one.
  EXPECT_EQ(FFmpegArgConcatQuote(QStringLiteral("/a/it's.mp4")), QStringLiteral("'/a/it'\\''s.mp4'"));
  // Metadata files give meaning to equals sign, semicolon, number sign, backslash and line break,
  // and each gets a backslash in front. Fontconfig names, checked next, need it for the hyphen and
  // the colon but not for a space.
  EXPECT_EQ(FFmpegArgMetadataEscape(QStringLiteral("a=b;c#d\\e\nf")), QStringLiteral("a\\=b\\;c\\#d\\\\e\\\nf"));
  EXPECT_EQ(FFmpegArgFontconfigEscape(QStringLiteral("DejaVu Sans-Bold:x")), QStringLiteral("DejaVu Sans\\-Bold\\:x"));
}

// Awkward file names reach ffmpeg intact: as single arguments, and inside
// filter texts (subtitle file, drawn text) through the escaping.
TEST(FFmpegCommandRun, AwkwardPathsAndTextsSurvive) {
  Scratch s;
  const QString dir = s.path(awkwardName());
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString source = dir + QStringLiteral("/clip: one, 'two'.mp4");
  ASSERT_TRUE(QFile::copy(testsupport::fixtureMp4(), source));
  const QString subtitle = dir + QStringLiteral("/sub, it's [1]; a:b.srt");
  ASSERT_TRUE(testsupport::writeFile(subtitle, "1\n00:00:00,000 --> 00:00:02,000\nHELLO WORLD\n\n"));
  const auto item = itemFor(source);
  ASSERT_TRUE(item);
  // Loading the cues, naming the file and switching external subtitles on are separate steps, and
  // all three are done before converting.
  ASSERT_TRUE(item->loadExternalSubtitle(subtitle, QString(), QString(), false));
  item->setExternalSubtitlePath(subtitle);
  item->setUseExternalSubtitle(true);
  item->setEnableWatermark(true);
  // Contains the characters that are special to the graph, to the option level and, with the
  // percent sign, to drawtext's own text expansion.
  StringToWChar(QStringLiteral("it's: 100% [a], b; c\\d"), item->watermarkEffect()->textItem.szText);
  tagEncodeParamEx p = record("MKV ", "H264", "AAC ");
  item->setEncodeParam(&p);
  const QString output = dir + QStringLiteral("/out: 'x', [y].mkv");
  FFmpegJob job;
  ASSERT_TRUE(convert(*item, output, {}, &job));
  // The UTF-8 file was used as it is (no copy), its path escaped in the graph.
  EXPECT_TRUE(job.temporaryFiles.isEmpty());
  EXPECT_TRUE(graphOf(job).contains(FFmpegArgFilterValue(subtitle)));
  // As a plain argument the source path must appear unescaped. QProcess passes arguments without a
  // shell, so escaping would turn it into the name of another file.
  EXPECT_TRUE(job.arguments.contains(source));
  EXPECT_EQ(job.arguments.last(), output);
  const ProbeFacts f = probe(output);
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.video.size(), 1);
  EXPECT_EQ(f.video.first().width, 320);
}

// ===========================================================================
// Real runs

TEST(FFmpegCommandRun, CropGivesTheCroppedSize) {
  Scratch s;
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  *item->cropRect() = tagRECT{40, 30, 240, 150};  // 200 x 120
  const tagEncodeParamEx p = record("MMP4", "H264", "AAC ");
  item->setEncodeParam(&p);
  ASSERT_TRUE(convert(*item, s.path("crop.mp4")));
  const ProbeFacts f = probe(s.path("crop.mp4"));
  ASSERT_EQ(f.video.size(), 1);
  EXPECT_EQ(f.video.first().width, 200);
  EXPECT_EQ(f.video.first().height, 120);
  // The cut is the rectangle asked for: the output's middle matches the source's.
  const QImage src = frameAt(testsupport::fixtureMp4(), 1.0);
  const QImage out = frameAt(s.path("crop.mp4"), 1.0);
  ASSERT_FALSE(src.isNull());
  ASSERT_FALSE(out.isNull());
  // The margin of 20 pixels keeps the edges out of the comparison, and the limit of 12 leaves room
  // for the loss of a second encoding. A crop in the wrong place would show other picture content
  // and exceed it.
  EXPECT_LT(meanDiff(src.copy(40, 30, 200, 120), out, QRect(20, 20, 160, 80)), 12);
}

TEST(FFmpegCommandRun, QuarterTurnSwapsWidthAndHeight) {
  Scratch s;
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  item->rotation()->uRotateAngle = 90;
  item->rotation()->bChanged = 1;
  const tagEncodeParamEx p = record("MMP4", "H264", nullptr);
  item->setEncodeParam(&p);
  ASSERT_TRUE(convert(*item, s.path("rot.mp4")));
  const ProbeFacts f = probe(s.path("rot.mp4"));
  ASSERT_EQ(f.video.size(), 1);
  EXPECT_EQ(f.video.first().width, 240);
  EXPECT_EQ(f.video.first().height, 320);
  EXPECT_TRUE(f.audio.isEmpty());
  // Clockwise: the source's top-left corner ends up top-right.
  const QImage src = frameAt(testsupport::fixtureMp4(), 0.5);
  const QImage out = frameAt(s.path("rot.mp4"), 0.5);
  ASSERT_FALSE(out.isNull());
  // Qt's y axis points down, so rotate(90) turns clockwise, as transpose=clock does. A turn the
  // other way would give the same 240 by 320 size and be caught only by this comparison.
  const QImage turned = src.transformed(QTransform().rotate(90));
  EXPECT_LT(meanDiff(turned, out, QRect(0, 0, 240, 320)), 12);
}

TEST(FFmpegCommandRun, TwoTrimSectionsGiveTheSummedDuration) {
  Scratch s;
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  // The lengths 0.6 and 0.4 add up to 1.0 s, and again the later part comes first.
  item->addTrimSection(TrimSection::initWithStart(1.2, 0.6));
  item->addTrimSection(TrimSection::initWithStart(0.2, 0.4));
  const tagEncodeParamEx p = record("MKV ", "H264", "AAC ");
  item->setEncodeParam(&p);
  ASSERT_TRUE(convert(*item, s.path("trim.mkv")));
  const ProbeFacts f = probe(s.path("trim.mkv"));
  ASSERT_TRUE(f.ok);
  EXPECT_NEAR(f.duration, 1.0, 0.045);  // within a frame (25 fps) and an audio frame
  // The sections come in the order they were given: the first frame is the
  // source's frame at 1.2 s.
  const QImage first = frameAt(s.path("trim.mkv"), 0.0);
  EXPECT_LT(meanDiff(first, frameAt(testsupport::fixtureMp4(), 1.2), QRect(0, 0, 320, 240)), 8);
  // The counterpart of the line above. It shows that the frames at 0.2 s and 1.2 s really differ,
  // so that the match with 1.2 s means something.
  EXPECT_GT(meanDiff(first, frameAt(testsupport::fixtureMp4(), 0.2), QRect(0, 0, 320, 240)), 8);
}

TEST(FFmpegCommandRun, HalfVolumeLowersTheLevel) {
  Scratch s;
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  tagEncodeParamEx p = record("M4A ", nullptr, "AAC ");
  item->setEncodeParam(&p);
  ASSERT_TRUE(convert(*item, s.path("full.m4a")));
  // Both files go through the same AAC encoder and differ only in this setting, so the encoder's
  // own effect on the level cancels out.
  item->effect()->nVolume = 50;
  ASSERT_TRUE(convert(*item, s.path("half.m4a")));
  const double full = meanVolume(s.path("full.m4a"));
  const double half = meanVolume(s.path("half.m4a"));
  ASSERT_LT(full, 100);
  // Half the amplitude is 20 * log10(0.5), or about -6.02 dB.
  EXPECT_NEAR(full - half, 6.02, 0.5);
  EXPECT_TRUE(probe(s.path("half.m4a")).video.isEmpty());
}

TEST(FFmpegCommandRun, StreamCopyKeepsThePackets) {
  Scratch s;
  const QString source = testsupport::fixtureMp4();
  const auto item = itemFor(source);
  ASSERT_TRUE(item);
  tagEncodeParamEx p = record("MKV ", "H264", "AAC ");
  item->setEncodeParam(&p);
  item->mediaInfo()->bDecVideoStreamLossless = 1;
  item->mediaInfo()->bDecAudioStreamLossless = 1;
  FFmpegJob job;
  ASSERT_TRUE(convert(*item, s.path("copy.mkv"), {}, &job));
  ASSERT_TRUE(job.copiesVideo);
  const ProbeFacts f = probe(s.path("copy.mkv"));
  ASSERT_EQ(f.video.size(), 1);
  EXPECT_EQ(f.video.first().codec, QStringLiteral("h264"));
  EXPECT_EQ(f.audio.first().codec, QStringLiteral("aac"));
  const QByteArray before = packetHashes(source, QStringLiteral("0:v:0"));
  // Two failed reads would both give empty lists and compare as equal, so the source's list is
  // checked first.
  ASSERT_FALSE(before.isEmpty());
  EXPECT_EQ(packetHashes(s.path("copy.mkv"), QStringLiteral("0:v:0")), before);
  EXPECT_EQ(packetHashes(s.path("copy.mkv"), QStringLiteral("0:a:0")), packetHashes(source, QStringLiteral("0:a:0")));
}

TEST(FFmpegCommandRun, WatermarkChangesOnlyItsRectangle) {
  Scratch s;
  const QString logo = s.path("logo 100%.png");
  QImage red(64, 64, QImage::Format_RGB888);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(logo));
  // Motion JPEG codes every frame alone, so pixels away from the mark are
  // coded exactly alike in both runs.
  tagEncodeParamEx p = record("AVI ", "MJPG", nullptr);
  const auto plain = itemFor(testsupport::fixtureMp4());
  plain->setEncodeParam(&p);
  ASSERT_TRUE(convert(*plain, s.path("plain.avi")));
  const auto marked = itemFor(testsupport::fixtureMp4());
  marked->setEncodeParam(&p);
  marked->setEnableWatermark(true);
  marked->setUseImageWatermark(true);
  StringToWChar(logo, marked->watermarkEffect()->szImagePath);
  // The rectangle is given in fractions of the picture: 0.5 * 320 = 160 and 0.75 * 320 = 240
  // across, 120 to 180 down.
  marked->watermarkEffect()->rcImage = tagFRECT{0.5f, 0.5f, 0.75f, 0.75f};  // 160,120 .. 240,180
  marked->watermarkEffect()->nOpacity = 100;
  ASSERT_TRUE(convert(*marked, s.path("marked.avi")));
  const QImage a = frameAt(s.path("plain.avi"), 1.0);
  const QImage b = frameAt(s.path("marked.avi"), 1.0);
  ASSERT_FALSE(a.isNull());
  ASSERT_EQ(a.size(), b.size());
  // Lies 4 pixels inside the mark on each side, so that soft edges from scaling and coding do not
  // count.
  EXPECT_GT(meanDiff(a, b, QRect(164, 124, 72, 52)), 40);
  const QRgb inside = b.pixel(200, 150);
  EXPECT_GT(qRed(inside), 200);
  EXPECT_LT(qGreen(inside), 60);
  // Outside (clear of the 16-pixel blocks that touch the mark): unchanged.
  EXPECT_LT(meanDiff(a, b, QRect(0, 0, 320, 104)), 0.5);
  // Together the four rectangles cover everything outside x 144 to 255 and y 104 to 199, which is
  // the mark with a border of at least 16 pixels.
  EXPECT_LT(meanDiff(a, b, QRect(0, 200, 320, 40)), 0.5);
  EXPECT_LT(meanDiff(a, b, QRect(0, 104, 144, 96)), 0.5);
  EXPECT_LT(meanDiff(a, b, QRect(256, 104, 64, 96)), 0.5);

  // Half transparent: the mark blends with the picture.
  marked->watermarkEffect()->nOpacity = 50;
  ASSERT_TRUE(convert(*marked, s.path("half.avi")));
  const QImage c = frameAt(s.path("half.avi"), 1.0);
  const double full = meanDiff(a, b, QRect(164, 124, 72, 52));
  const double halfDiff = meanDiff(a, c, QRect(164, 124, 72, 52));
  // At half opacity each pixel should move about half as far from the plain picture as with the
  // solid mark. The limits of 0.3 and 0.7 reject both an ignored opacity and a mark that is hardly
  // visible.
  EXPECT_GT(halfDiff, full * 0.3);
  EXPECT_LT(halfDiff, full * 0.7);

  // Text: drawn at the top of its rectangle (bottom right by default).
  const auto text = itemFor(testsupport::fixtureMp4());
  text->setEncodeParam(&p);
  text->setEnableWatermark(true);
  text->setUseImageWatermark(false);
  StringToWChar(QStringLiteral("WWWW"), text->watermarkEffect()->textItem.szText);
  text->watermarkEffect()->textItem.uFontSize = 20;
  text->watermarkEffect()->textItem.nAlignment = 0;
  text->watermarkEffect()->textItem.textColor = RGBCOLOR{255, 0, 255, 255};
  // The text box starts at 0.1 * 320 = 32 and 0.1 * 240 = 24 and ends at 192,72. With alignment 0
  // and size 20 the letters begin at its top-left corner, where the first check looks. From row 64
  // down nothing may change.
  text->watermarkEffect()->rcText = tagFRECT{0.1f, 0.1f, 0.6f, 0.3f};  // from 32,24
  text->watermarkEffect()->nOpacity = 100;
  ASSERT_TRUE(convert(*text, s.path("text.avi")));
  const QImage d = frameAt(s.path("text.avi"), 1.0);
  EXPECT_GT(meanDiff(a, d, QRect(32, 24, 40, 16)), 20);
  EXPECT_LT(meanDiff(a, d, QRect(0, 64, 320, 176)), 0.5);
}

TEST(FFmpegCommandRun, ExternalSubtitlesBurnInWhileACueShows) {
  Scratch s;
  // Latin-1 text: the engine writes a UTF-8 copy for the renderer.
  const QString subtitle = s.path(QStringLiteral("Übersetzung, [de].srt"));
  // A hex escape in C++ takes all hex digits that follow it. The letters b, e and E are hex digits
  // and would be swallowed by the escape before them, so they are written as escapes too. The
  // bytes are Latin-1 and not valid UTF-8.
  QByteArray latin1 = "1\n00:00:00,300 --> 00:00:01,200\n\xC4RGER \xFC\x62\x65r GR\xD6\xDF\x45\n\n";
  ASSERT_TRUE(testsupport::writeFile(subtitle, latin1));
  tagEncodeParamEx p = record("AVI ", "MJPG", nullptr);
  const auto plain = itemFor(testsupport::fixtureMp4());
  plain->setEncodeParam(&p);
  ASSERT_TRUE(convert(*plain, s.path("plain.avi")));
  const auto item = itemFor(testsupport::fixtureMp4());
  item->setEncodeParam(&p);
  ASSERT_TRUE(item->loadExternalSubtitle(subtitle, QStringLiteral("ISO-8859-1"), QString(), false));
  item->setExternalSubtitlePath(subtitle);
  item->setUseExternalSubtitle(true);
  item->externalSubtitle()->nFontSize = 60;
  item->externalSubtitle()->color = RGBCOLOR{255, 255, 0, 255};
  FFmpegJob job;
  ASSERT_TRUE(convert(*item, s.path("subs.avi"), {}, &job));
  // In AwkwardPathsAndTextsSurvive a UTF-8 subtitle file needs no copy and this list is empty.
  ASSERT_EQ(job.temporaryFiles.size(), 1);  // the UTF-8 copy (removed after the run)
  EXPECT_TRUE(graphOf(job).contains(QLatin1String("force_style=")));
  const QRect lower(0, 150, 320, 90);
  // The cue shows from 0.3 s to 1.2 s, so 0.7 s lies inside it and 1.6 s after it. Comparing with
  // a run without subtitles cancels the source's own movement, and Motion JPEG keeps earlier
  // frames from influencing later ones.
  EXPECT_GT(meanDiff(frameAt(s.path("plain.avi"), 0.7), frameAt(s.path("subs.avi"), 0.7), lower), 2.0);
  EXPECT_LT(meanDiff(frameAt(s.path("plain.avi"), 1.6), frameAt(s.path("subs.avi"), 1.6), lower), 0.5);

  // With a trim the cue keeps its place on the source's time line: cutting
  // from 0.8 s leaves 0.4 s of it at the start.
  item->addTrimSection(TrimSection::initWithStart(0.8, 1.0));
  // The plain item gets the same section, so that equal times in both outputs show the same source
  // frame. 0.1 s is 0.9 s in the source, inside the cue, and 0.7 s is 1.5 s, after its end.
  plain->addTrimSection(TrimSection::initWithStart(0.8, 1.0));
  ASSERT_TRUE(convert(*plain, s.path("plain-trim.avi")));
  ASSERT_TRUE(convert(*item, s.path("subs-trim.avi")));
  EXPECT_GT(meanDiff(frameAt(s.path("plain-trim.avi"), 0.1), frameAt(s.path("subs-trim.avi"), 0.1), lower), 2.0);
  EXPECT_LT(meanDiff(frameAt(s.path("plain-trim.avi"), 0.7), frameAt(s.path("subs-trim.avi"), 0.7), lower), 0.5);
}

TEST(FFmpegCommandRun, DvdTitleThroughStandardInput) {
  Scratch s;
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(dvd);
  ASSERT_TRUE(info && info->isValid());
  const auto title = IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
  ASSERT_TRUE(title);
  tagEncodeParamEx p = record("MMP4", "H264", "AAC ", 320, 240);
  title->setEncodeParam(&p);
  FFmpegJob job;
  ConversionOptions o;
  o.exportChapters = true;
  ASSERT_TRUE(convert(*title, s.path("title.mp4"), o, &job));
  EXPECT_EQ(job.dvdTitlePath, title->mediaPath());
  EXPECT_EQ(job.dvdStartOffset, 0);
  // The input is standard input, so the job depends on its runner to feed dvdTitlePath from
  // dvdStartOffset. runJob does that here.
  EXPECT_TRUE(job.arguments.contains(QStringLiteral("pipe:0")));
  ProbeFacts f = probe(s.path("title.mp4"));
  ASSERT_EQ(f.video.size(), 1);
  ASSERT_EQ(f.audio.size(), 1);
  EXPECT_EQ(f.video.first().width, 320);
  EXPECT_NEAR(f.duration, 4.0, 0.25);
  EXPECT_EQ(f.chapters.size(), 2);  // the title's chapter markers

  // The second chapter alone: the pipe starts at its first byte.
  ASSERT_GE(title->numberOfChildren(), 2);
  // The children of a title are its chapters, each an item that can be converted alone. It gets
  // its own record here, because it is converted apart from the title.
  const IM_MediaItemPtr chapter = title->children().at(1);
  chapter->setEncodeParam(&p);
  ASSERT_TRUE(convert(*chapter, s.path("chapter.mp4"), {}, &job));
  EXPECT_GT(job.dvdStartOffset, 0);
  f = probe(s.path("chapter.mp4"));
  EXPECT_NEAR(f.duration, chapter->length(), 0.3);
}

TEST(FFmpegCommandRun, DvdOutputIsAcceptedByDvdauthor) {
  Scratch s;
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  // The DVD framework's title record.
  tagEncodeParamEx p{};
  p.dwFourCC = cc("mpg2");
  p.video.dwFourCC = cc("MP2V");
  p.video.nWidth = 720;
  p.video.nHeight = 480;
  // The exact NTSC rate. Rounded to 29.97 it would be a slightly different number.
  p.video.dFrameRate = 30000.0 / 1001;
  p.video.dwNorm = 2;
  p.video.dwFormat = 8;
  p.video.dwAspect = 1;
  p.video.nBitrate = 6000000;
  p.video.nMaxBitrate = 7200000;
  p.video.nBitsDepth = 12;
  p.video.dwCompression = cc("YV12");
  p.video.nInterpolation = 2;
  p.video.nResizeStyle = 2;
  p.audio.dwFourCC = cc("MP2A");
  p.audio.nSampleRate = 48000;
  p.audio.nChannels = 2;
  p.audio.nBitsPerSample = 16;
  p.audio.nBitrate = 320000;
  item->setEncodeParam(&p);
  FFmpegJob job;
  ASSERT_TRUE(convert(*item, s.path("slide0.mpg"), {}, &job));
  // The "mpg2" container is written with ffmpeg's dvd muxer, which lays out the stream in the
  // packs that DVD authoring needs.
  EXPECT_EQ(job.containerFormat, QStringLiteral("dvd"));
  const ProbeFacts f = probe(s.path("slide0.mpg"));
  ASSERT_EQ(f.video.size(), 1);
  EXPECT_EQ(f.video.first().codec, QStringLiteral("mpeg2video"));
  EXPECT_EQ(f.video.first().width, 720);
  EXPECT_EQ(f.video.first().height, 480);
  // 720 by 480 is 3:2 in pixels. Fitting style 2 boxes the picture into a 16:9 frame, and the file
  // has to carry that shape.
  EXPECT_EQ(f.video.first().dar, QStringLiteral("16:9"));
  ASSERT_EQ(f.audio.size(), 1);
  EXPECT_EQ(f.audio.first().codec, QStringLiteral("mp2"));
  EXPECT_EQ(f.audio.first().sampleRate, 48000);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // dvdauthor needs to be told the television standard. NTSC belongs to the 480 lines and the
  // 30000/1001 rate set above.
  env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
  QProcess author;
  author.setProcessEnvironment(env);
  // Puts standard error into the same log, since dvdauthor reports problems there. The log is
  // searched for "ERR:" in addition to the check of the exit code.
  author.setProcessChannelMode(QProcess::MergedChannels);
  author.start(QStringLiteral("dvdauthor"), {"-o", s.path("DVD"), "-t", s.path("slide0.mpg")});
  ASSERT_TRUE(author.waitForFinished(60000));
  const QByteArray log = author.readAll();
  EXPECT_EQ(author.exitCode(), 0) << log.constData();
  EXPECT_FALSE(log.contains("ERR:")) << log.constData();
  EXPECT_TRUE(QFileInfo::exists(s.path("DVD/VIDEO_TS/VTS_01_1.VOB")));
}

// A DVD menu: a PAL picture drawn pixel for pixel for a wide screen, with
// the fitting that keeps the picture and the aspect mode "16:9", fills the
// whole 16:9 frame (its buttons stay where their highlights are), and with
// the aspect mode "4:3" the whole 4:3 frame; titles keep their boxes.
TEST(FFmpegCommandRun, DvdMenuPictureFillsTheFrameAtItsAspect) {
  Scratch s;
  // One plain colour makes a bar visible wherever it falls. The picture already has the PAL frame
  // size, so it can fill the frame without scaling.
  const QString menu = testsupport::ffmpegFixture(
      QStringLiteral("dvd-menu-720x576.mp4"),
      {"-f", "lavfi", "-i", "color=c=red:size=720x576:rate=24:duration=1", "-c:v", "libx264", "-pix_fmt",
       "yuv420p"});
  ASSERT_FALSE(menu.isEmpty());
  const struct {
    int mode;
    QString dar;
  } cases[] = {{2, QStringLiteral("16:9")}, {3, QStringLiteral("4:3")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto item = itemFor(menu);
    ASSERT_TRUE(item);
    tagEncodeParamEx p = record("mpg2", "MP2V", "MP2A", 720, 576, 25);
    // 1 goes with the PAL size and rate here, while the NTSC test uses 2.
    p.video.dwNorm = 1;
    p.video.nBitrate = 6000000;
    p.video.nResizeStyle = 1;
    item->setEncodeParam(&p);
    item->setImageResizeModel(c.mode);
    const QString out = s.path(QStringLiteral("menu%1.mpg").arg(c.mode));
    ASSERT_TRUE(convert(*item, out));
    const ProbeFacts f = probe(out);
    ASSERT_EQ(f.video.size(), 1);
    EXPECT_EQ(f.video.first().width, 720);
    EXPECT_EQ(f.video.first().height, 576);
    EXPECT_EQ(f.video.first().dar, c.dar);
    // No bars: the corners are as red as the middle.
    const QImage frame = frameAt(out, 0.5);
    ASSERT_EQ(frame.size(), QSize(720, 576));
    // Three points sit 4 pixels in from the corners, as 715 is 719 - 4 and 571 is 575 - 4, and the
    // last is the centre. Bars at the top, bottom or sides would cover at least one of the outer
    // points with black.
    for (const QPoint& at : {QPoint(4, 4), QPoint(715, 4), QPoint(4, 571), QPoint(360, 288)}) {
      const QColor px = frame.pixelColor(at);
      EXPECT_GT(px.red(), 180) << at.x() << "," << at.y();
      EXPECT_LT(px.green(), 70) << at.x() << "," << at.y();
    }
  }
  // A title of the same picture on a 16:9 disc keeps its shape: boxed.
  const auto title = itemFor(menu);
  ASSERT_TRUE(title);
  tagEncodeParamEx p = record("mpg2", "MP2V", "MP2A", 720, 576, 25);
  p.video.dwNorm = 1;
  // Style 2 without an aspect mode keeps the picture's shape. 720 by 576 square pixels are 5:4,
  // which fills only about 506 of the 720 columns of a 16:9 frame and leaves roughly 107 on each
  // side, so column 4 is black.
  p.video.nResizeStyle = 2;
  title->setEncodeParam(&p);
  ASSERT_TRUE(convert(*title, s.path(QStringLiteral("slide0.mpg"))));
  EXPECT_EQ(probe(s.path(QStringLiteral("slide0.mpg"))).video.value(0).dar, QStringLiteral("16:9"));
  const QImage boxed = frameAt(s.path(QStringLiteral("slide0.mpg")), 0.5);
  ASSERT_EQ(boxed.size(), QSize(720, 576));
  EXPECT_LT(boxed.pixelColor(4, 288).red(), 40);    // bar at the side
  EXPECT_GT(boxed.pixelColor(360, 288).red(), 180);  // picture in the middle
}

TEST(FFmpegCommandRun, ConcatJoinsSegmentsWithAwkwardNames) {
  Scratch s;
  const QString dir = s.path(awkwardName());
  ASSERT_TRUE(QDir().mkpath(dir));
  QStringList segments;
  // Size, frame rate, sample rate and channels are all fixed, since the join copies the streams
  // and the segments must agree in every one of these.
  tagEncodeParamEx p = record("MKV ", "H264", "AAC ", 320, 240, 25);
  p.audio.nSampleRate = 44100;
  p.audio.nChannels = 2;
  for (int i = 0; i < 2; ++i) {
    const auto item = itemFor(testsupport::fixtureMp4());
    // Takes 0 to 0.8 s and then 0.4 to 1.2 s. The sections overlap in the source, but the joined
    // file still lasts 0.8 + 0.8 = 1.6 s.
    item->addTrimSection(TrimSection::initWithStart(0.4 * i, 0.8));
    item->setEncodeParam(&p);
    ConversionOptions o;
    o.forcedParams = &p;
    const QString seg = dir + QStringLiteral("/seg %1 it's.mkv").arg(i);
    ASSERT_TRUE(convert(*item, seg, o));
    segments << seg;
  }
  const QString list = dir + QStringLiteral("/list.txt");
  // The list has to be on disk before the job runs, because ffmpeg reads the names of the segments
  // from it. ConcatListText does the quoting of the names.
  ASSERT_TRUE(testsupport::writeFile(list, ConcatListText(segments).toUtf8()));
  const FFmpegJob job = BuildConcatJob(segments, list, dir + QStringLiteral("/joined: all.mkv"), p);
  ASSERT_TRUE(job.error.isEmpty()) << job.error.toStdString();
  EXPECT_TRUE(job.arguments.contains(QStringLiteral("concat")));
  // Without -safe 0 the concat demuxer refuses absolute paths and names with unusual characters,
  // and these segments have both.
  EXPECT_EQ(valueOf(job.arguments, "-safe"), QStringLiteral("0"));
  EXPECT_EQ(valueOf(job.arguments, "-c"), QStringLiteral("copy"));
  const RunResult r = runJob(job);
  ASSERT_EQ(r.exitCode, 0) << r.errors.constData();
  const ProbeFacts f = probe(dir + QStringLiteral("/joined: all.mkv"));
  EXPECT_NEAR(f.duration, 1.6, 0.1);
  EXPECT_EQ(f.video.size(), 1);
  EXPECT_EQ(f.audio.size(), 1);
  // The list is read line by line, so a name with a line break cannot be expressed in it and must
  // be refused.
  EXPECT_FALSE(BuildConcatJob({QStringLiteral("/a\nb.mkv")}, list, s.path("x.mkv"), p).error.isEmpty());
}

TEST(FFmpegCommandRun, InnerTextSubtitleAndSecondAudioTrack) {
  Scratch s;
  const QString source = testsupport::fixtureMkv();
  tagEncodeParamEx p = record("MKV ", "H264", "AAC ");
  const auto plain = itemFor(source);
  ASSERT_TRUE(plain);
  plain->setEncodeParam(&p);
  // The reference for the picture comparisons. It comes from the same file with the same record
  // but without subtitles.
  ASSERT_TRUE(convert(*plain, s.path("plain.mkv")));
  const auto item = itemFor(source);
  item->setEncodeParam(&p);
  item->setIndexOfSelectedSubtitle(0);
  item->setIndexOfSelectedAudioStream(1);  // "fre", mono MP2
  FFmpegJob job;
  ASSERT_TRUE(convert(*item, s.path("subs.mkv"), {}, &job));
  // si counts the subtitle streams alone, so the first one is 0 whatever its index in the file is.
  EXPECT_TRUE(graphOf(job).contains(QLatin1String(":si=0")));
  const ProbeFacts f = probe(s.path("subs.mkv"));
  ASSERT_EQ(f.audio.size(), 1);
  // One channel at 48000 Hz marks the second track, as the record names neither value and they are
  // taken from the selected stream.
  EXPECT_EQ(f.audio.first().channels, 1);
  EXPECT_EQ(f.audio.first().sampleRate, 48000);
  const QRect lower(240, 305, 160, 50);  // where the default style puts a short line
  EXPECT_GT(meanDiff(frameAt(s.path("plain.mkv"), 1.0), frameAt(s.path("subs.mkv"), 1.0), lower), 4.0);
  EXPECT_LT(meanDiff(frameAt(s.path("plain.mkv"), 0.2), frameAt(s.path("subs.mkv"), 0.2), lower), 0.6);
  // Sought from 1.0 s: the cue that runs to 2.0 s is still there at the start.
  item->addTrimSection(TrimSection::initWithStart(1.0, 0.8));
  plain->addTrimSection(TrimSection::initWithStart(1.0, 0.8));
  ASSERT_TRUE(convert(*plain, s.path("plain-trim.mkv")));
  ASSERT_TRUE(convert(*item, s.path("subs-trim.mkv")));
  // 0.2 s after the cut is 1.2 s in the source. The cue began before the cut, so it shows here
  // only if the renderer still works on the source's time line.
  EXPECT_GT(meanDiff(frameAt(s.path("plain-trim.mkv"), 0.2), frameAt(s.path("subs-trim.mkv"), 0.2), lower), 4.0);
}

TEST(FFmpegCommandArgs, PictureSubtitlesAreOverlaid) {
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  // A picture subtitle stream (as DVD and Blu-ray rips carry them).
  auto program = std::make_shared<ProgramInfo>(*item->programInfo());
  auto sub = std::make_shared<IM_SubPicStreamInfo>();
  sub->setID(2);
  sub->setTextBased(false);
  program->subPicStreamInfos().append(sub);
  item->setProgramInfo(program);
  item->setIndexOfSelectedSubtitle(0);
  const tagEncodeParamEx p = record("MMP4", "H264", "AAC ");
  item->setEncodeParam(&p);
  const FFmpegJob job = BuildConversionJob(*item, QStringLiteral("/tmp/x.part"), {});
  ASSERT_TRUE(job.error.isEmpty());
  // Picture subtitles cannot go through the text renderer and are laid over the video as images.
  // eof_action=pass lets the video go on unchanged when the subtitle stream ends before it.
  EXPECT_TRUE(graphOf(job).contains(QLatin1String("[0:s:0]overlay=eof_action=pass")));
  EXPECT_FALSE(graphOf(job).contains(QLatin1String("subtitles=")));
}

TEST(FFmpegCommandRun, ReplacementAudioReplacesTheSound) {
  Scratch s;
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  const tagEncodeParamEx p = record("MKV ", "H264", "AAC ");
  item->setEncodeParam(&p);
  // A replacement takes effect when the original sound is not kept and a path is set, so both are
  // given here.
  item->mediaInfo()->bKeepOriginalAudio = 0;
  StringToWChar(testsupport::fixtureSilenceThenTone(), item->mediaInfo()->szReplaceAudioPath);
  item->mediaInfo()->bDecAudioStreamLossless = 1;  // a replaced sound is never a copy
  FFmpegJob job;
  ASSERT_TRUE(convert(*item, s.path("replaced.mkv"), {}, &job));
  EXPECT_FALSE(job.copiesAudio);
  // The two windows, 0.1 to 0.8 s and 1.1 to 1.8 s, keep clear of the change from silence to tone,
  // so a small shift from the encoder does no harm.
  EXPECT_LT(meanVolumeOf(s.path("replaced.mkv"), 0.1, 0.7), -80);  // the replacement's silence
  EXPECT_GT(meanVolumeOf(s.path("replaced.mkv"), 1.1, 0.7), -15);  // then its tone
  EXPECT_GT(meanVolumeOf(testsupport::fixtureMp4(), 0.1, 0.7), -30);  // the source is never silent

  // Trimmed: the replacement follows the source's time line.
  item->addTrimSection(TrimSection::initWithStart(0.2, 0.5));
  item->addTrimSection(TrimSection::initWithStart(1.3, 0.5));
  ASSERT_TRUE(convert(*item, s.path("replaced-trim.mkv")));
  EXPECT_LT(meanVolumeOf(s.path("replaced-trim.mkv"), 0.05, 0.4), -80);
  EXPECT_GT(meanVolumeOf(s.path("replaced-trim.mkv"), 0.55, 0.4), -15);
  EXPECT_NEAR(probe(s.path("replaced-trim.mkv")).duration, 1.0, 0.1);  // AAC frames of the 22 kHz sound

  // A replacement that is gone leaves the source's sound.
  item->removeAllTrimSections();
  // Unlike a missing watermark picture, a missing replacement is no error: the conversion goes on
  // with the original sound.
  StringToWChar(s.path("gone.mp3"), item->mediaInfo()->szReplaceAudioPath);
  ASSERT_TRUE(convert(*item, s.path("kept.mkv")));
  EXPECT_GT(meanVolumeOf(s.path("kept.mkv"), 0.1, 0.7), -30);
}

TEST(FFmpegCommandRun, CropOfARotatedSourceUsesStoredPixels) {
  Scratch s;
  const QString source = testsupport::fixtureRotatedMp4();
  ASSERT_FALSE(source.isEmpty());
  const auto item = itemFor(source);
  ASSERT_TRUE(item);
  // The item reports the stored width, before the rotation noted in the file is applied. Crop
  // rectangles use the same stored pixels.
  ASSERT_EQ(item->width(), 320);
  // The left half of the stored picture: the top part once turned upright.
  *item->cropRect() = tagRECT{0, 0, 160, 240};
  const tagEncodeParamEx p = record("MMP4", "H264", nullptr);
  item->setEncodeParam(&p);
  ASSERT_TRUE(convert(*item, s.path("crop.mp4")));
  const ProbeFacts f = probe(s.path("crop.mp4"));
  ASSERT_EQ(f.video.size(), 1);
  // The crop of 160 by 240 stored pixels comes out as 240 by 160, because the picture is turned
  // upright after the cut. Cropping after the turn would give another size.
  EXPECT_EQ(f.video.first().width, 240);
  EXPECT_EQ(f.video.first().height, 160);
}

// Every filter text the command can write is accepted by ffmpeg.
TEST(FFmpegCommandRun, EveryEditRunsInFFmpeg) {
  Scratch s;
  const QString source = testsupport::fixtureMp4();
  const QString logo = s.path("logo.gif");
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("ffmpeg"),
                                    {"-v", "error", "-f", "lavfi", "-i", "color=blue:s=32x16", "-frames:v", "1", logo}),
            0);
  struct Row {
    QString name;
    std::function<void(IM_MediaItem&, tagEncodeParamEx&)> edit;
  };
  // The lambdas run later, after the loops that create them have ended, so they capture their loop
  // values by copy.
  QList<Row> rows;
  for (int style = 1; style <= 4; ++style)
    rows << Row{QStringLiteral("deinterlace %1").arg(style),
                [style](IM_MediaItem& i, tagEncodeParamEx&) { i.effect()->nDeinterlaceStyle = style; }};
  for (const QString& guid : EffectPresetGUIDs())
    rows << Row{QStringLiteral("preset ") + guid,
                [guid](IM_MediaItem& i, tagEncodeParamEx&) { StringToWChar(guid, i.effect()->szEffectGUID); }};
  // Each aspect mode with the neutral fitting, each fitting with the neutral mode.
  QList<QPair<int, int>> fits;
  // Gives nine rows: six aspect modes with style 1, then the styles 0, 2 and 3 with mode 0. The
  // frame of 176 by 144 used for them differs in shape from the 4:3 source, so the fitting has
  // work to do.
  for (int mode = 0; mode <= 5; ++mode) fits << qMakePair(mode, 1);
  for (int style : {0, 2, 3}) fits << qMakePair(0, style);
  for (const auto& [mode, style] : fits)
      rows << Row{QStringLiteral("aspect %1 fit %2").arg(mode).arg(style), [mode, style](IM_MediaItem& i, tagEncodeParamEx& p) {
                    i.setImageResizeModel(mode);
                    p.video.nResizeStyle = style;
                    p.video.nWidth = 176;
                    p.video.nHeight = 144;
                  }};
  for (int type = 0; type <= 2; ++type)
    rows << Row{QStringLiteral("3D %1").arg(type), [type](IM_MediaItem&, tagEncodeParamEx& p) {
                  p.bUse2Dto3D = 1;
                  p.type2Dto3D = type;
                  p.offset2Dto3D = 6;
                }};
  // Combines crop, turn, flip, colour, sharpening, volume, watermark, size and frame rate in one
  // graph, which checks that the single filters also link up with each other.
  rows << Row{QStringLiteral("everything"), [&](IM_MediaItem& i, tagEncodeParamEx& p) {
    *i.cropRect() = tagRECT{8, 8, 300, 230};
    i.rotation()->uRotateAngle = 270;
    i.rotation()->nFlip = 3;
    i.effect()->nBrightness = -30;
    i.effect()->nContrast = 20;
    i.effect()->nSaturation = -100;
    i.effect()->bEnhance = 1;
    i.effect()->nVolume = 30;
    i.setEnableWatermark(true);
    i.setUseImageWatermark(true);
    StringToWChar(logo, i.watermarkEffect()->szImagePath);
    i.watermarkEffect()->nOpacity = 60;
    p.video.nWidth = 200;
    p.video.nHeight = 150;
    p.video.dFrameRate = 15;
  }};
  rows << Row{QStringLiteral("text watermark styled"), [](IM_MediaItem& i, tagEncodeParamEx&) {
    i.setEnableWatermark(true);
    TEXTITEM& t = i.watermarkEffect()->textItem;
    StringToWChar(QStringLiteral("Ü 'x': y, z"), t.szText);
    StringToWChar(QStringLiteral("DejaVu Sans"), t.szFontName);
    t.nFontStyle = 3;
    t.bOutline = 1;
    t.nOutlineWidth = 2;
    t.outlineColor = RGBCOLOR{0, 0, 0, 255};
    t.bShadow = 1;
    t.shadow.nOffsetX = 2;
    t.shadow.nOffsetY = 2;
    t.nAlignment = 2;
    i.watermarkEffect()->nOpacity = 70;
  }};
  // All rows run at once (each is a short ffmpeg run).
  struct Running {
    QString name;
    FFmpegJob job;
    // A QProcess can be neither copied nor moved. Holding it by pointer lets the struct move into
    // the vector while the process is already running.
    std::unique_ptr<QProcess> process;
    int width = 0, height = 0;
  };
  std::vector<Running> runs;
  for (int k = 0; k < rows.size(); ++k) {
    const Row& row = rows.at(k);
    const auto item = itemFor(source);
    ASSERT_TRUE(item);
    tagEncodeParamEx p = record("MKV ", "H264", "AAC ");
    row.edit(*item, p);
    item->setEncodeParam(&p);
    // A section of 0.2 s keeps each run short. It also sends every edit through the seeking path.
    item->addTrimSection(TrimSection::initWithStart(0.6, 0.2));
    Running r;
    r.name = row.name;
    // The row number goes into the file name because the runs overlap in time and would otherwise
    // write to the same file.
    r.job = BuildConversionJob(*item, s.path(QStringLiteral("edit%1.mkv").arg(k)), {});
    ASSERT_TRUE(r.job.error.isEmpty()) << row.name.toStdString() << ": " << r.job.error.toStdString();
    // Rows that set no size have nothing to compare, and the 3D rows are left out of the size
    // check.
    if (p.video.nWidth > 0 && !p.bUse2Dto3D) {
      r.width = p.video.nWidth;
      r.height = p.video.nHeight;
    }
    r.process = std::make_unique<QProcess>();
    r.process->start(QStringLiteral("ffmpeg"), r.job.arguments);
    runs.push_back(std::move(r));
  }
  for (Running& r : runs) {
    SCOPED_TRACE(r.name.toStdString());
    // All processes have been started by now, so this loop merely collects results, and waiting
    // for a slow one does not hold up the rest.
    ASSERT_TRUE(r.process->waitForFinished(120000));
    EXPECT_EQ(r.process->exitCode(), 0) << r.job.arguments.join(QStringLiteral(" | ")).toStdString() << "\n"
                                        << r.process->readAllStandardError().constData();
    const ProbeFacts f = probe(r.job.outputPath);
    ASSERT_EQ(f.video.size(), 1);
    EXPECT_EQ(f.audio.size(), 1);
    if (r.width > 0) {
      EXPECT_EQ(f.video.first().width, r.width);
      EXPECT_EQ(f.video.first().height, r.height);
    }
  }
}

// The usual formats of the catalogue give files with the asked codecs.
TEST(FFmpegCommandRun, FormatsOfTheCatalogueEncode) {
  Scratch s;
  // A size of 0 takes the source's. The H.263 row sets 176 by 144 because that codec allows only a
  // few fixed picture sizes. A null video codec makes a sound file, and 24 bits turn the WAV row's
  // codec into pcm_s24le.
  const struct {
    const char* container;
    const char* video;
    const char* audio;
    int width, height, bits;
    const char* videoCodec;
    const char* audioCodec;
  } rows[] = {
      {"MMP4", "H264", "AAC ", 0, 0, 0, "h264", "aac"},
      {"M4V ", "H264", "AAC ", 320, 180, 0, "h264", "aac"},
      {"MOV ", "APCN", "sowt", 0, 0, 0, "prores", "pcm_s16le"},
      {"MOV ", "AVDN", "twos", 0, 0, 0, "dnxhd", "pcm_s16be"},
      {"MOV ", "MJPG", "AAC ", 0, 0, 0, "mjpeg", "aac"},
      {"MKV ", "HEVC", "AC3 ", 0, 0, 0, "hevc", "ac3"},
      {"AVI ", "XVID", "MP3 ", 0, 0, 0, "mpeg4", "mp3"},
      {"AVI ", "DIV3", "MP3 ", 0, 0, 0, "msmpeg4v3", "mp3"},
      {"WMV ", "WMV2", "WMA2", 0, 0, 0, "wmv2", "wmav2"},
      {"WEBM", "VP90", "OPUS", 0, 0, 0, "vp9", "opus"},
      {"WEBM", "VP80", "VORB", 0, 0, 0, "vp8", "vorbis"},
      {"FLV ", "FLV1", "MP3 ", 0, 0, 0, "flv1", "mp3"},
      {"3GP ", "H263", "AAC ", 176, 144, 0, "h263", "aac"},
      {"TS  ", "H264", "MP2A", 0, 0, 0, "h264", "mp2"},
      {"MPG1", "MP1V", "MP2A", 352, 240, 0, "mpeg1video", "mp2"},
      {"OGG ", "THEO", "VORB", 0, 0, 0, "theora", "vorbis"},
      {"DV  ", "DVSD", "PCM ", 0, 0, 0, "dvvideo", "pcm_s16le"},
      {"MP3 ", nullptr, "MP3 ", 0, 0, 0, nullptr, "mp3"},
      {"M4A ", nullptr, "AAC ", 0, 0, 0, nullptr, "aac"},
      {"M4A ", nullptr, "ALAC", 0, 0, 0, nullptr, "alac"},
      {"WAV ", nullptr, "PCM ", 0, 0, 24, nullptr, "pcm_s24le"},
      {"FLAC", nullptr, "FLAC", 0, 0, 0, nullptr, "flac"},
      {"AIFF", nullptr, "twos", 0, 0, 0, nullptr, "pcm_s16be"},
      {"OPUS", nullptr, "OPUS", 0, 0, 0, nullptr, "opus"},
      {"AC3 ", nullptr, "AC3 ", 0, 0, 0, nullptr, "ac3"},
      {"WMA ", nullptr, "WMA2", 0, 0, 0, nullptr, "wmav2"},
      {"OGA ", nullptr, "VORB", 0, 0, 0, nullptr, "vorbis"},
  };
  struct Running {
    std::string name;
    FFmpegJob job;
    std::unique_ptr<QProcess> process;
    const char* videoCodec;
    const char* audioCodec;
  };
  std::vector<Running> runs;
  int k = 0;
  for (const auto& r : rows) {
    const auto item = itemFor(testsupport::fixtureMp4());
    ASSERT_TRUE(item);
    tagEncodeParamEx p = record(r.container, r.video, r.audio, r.width, r.height);
    p.audio.nBitsPerSample = r.bits;
    item->setEncodeParam(&p);
    item->addTrimSection(TrimSection::initWithStart(0.2, 0.6));
    Running run;
    run.name = std::string(r.container) + "/" + (r.video ? r.video : "-") + "/" + r.audio;
    // Here the real extension is used instead of ".part", and the counter keeps rows with the same
    // container, such as the MOV ones, from writing to one file.
    run.job = BuildConversionJob(*item, s.path(QStringLiteral("format%1%2").arg(k++).arg(ExtensionForContainer(p.dwFourCC))), {});
    ASSERT_TRUE(run.job.error.isEmpty()) << run.name << ": " << run.job.error.toStdString();
    run.videoCodec = r.videoCodec;
    run.audioCodec = r.audioCodec;
    run.process = std::make_unique<QProcess>();
    run.process->start(QStringLiteral("ffmpeg"), run.job.arguments);
    runs.push_back(std::move(run));
  }
  for (Running& r : runs) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(r.process->waitForFinished(120000));
    EXPECT_EQ(r.process->exitCode(), 0) << r.job.arguments.join(QStringLiteral(" | ")).toStdString() << "\n"
                                        << r.process->readAllStandardError().constData();
    const ProbeFacts f = probe(r.job.outputPath);
    if (r.videoCodec) {
      ASSERT_EQ(f.video.size(), 1);
      EXPECT_EQ(f.video.first().codec, QLatin1String(r.videoCodec));
    } else {
      EXPECT_TRUE(f.video.isEmpty());
    }
    ASSERT_EQ(f.audio.size(), 1);
    EXPECT_EQ(f.audio.first().codec, QLatin1String(r.audioCodec));
    // Codecs pack sound and pictures into frames of fixed length, so a 0.6 s section rarely ends
    // exactly on time. The tolerance covers that.
    EXPECT_NEAR(f.duration, 0.6, 0.15);
  }
}

TEST(FFmpegCommandRun, TagsCoverAndVrFactsAreWritten) {
  Scratch s;
  const QString cover = s.path("cover art.jpg");
  QImage img(64, 64, QImage::Format_RGB888);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(cover));
  const auto item = itemFor(testsupport::fixtureMp4());
  ASSERT_TRUE(item);
  tagEncodeParamEx p = record("MP3 ", nullptr, "MP3 ");
  p.metaDataInfo.bValid = 1;
  StringToWChar(QStringLiteral("Grüße: \"Titel\""), p.metaDataInfo.szTitle);
  StringToWChar(QStringLiteral("Artist, The"), p.metaDataInfo.szArtist);
  StringToWChar(cover, p.metaDataInfo.szPicturePath);
  p.metaDataInfo.nYear = 1999;
  item->setEncodeParam(&p);
  ASSERT_TRUE(convert(*item, s.path("song.mp3")));
  QByteArray out;
  // ffprobe is called directly because probe() leaves out attached pictures, and the cover is what
  // has to be found here.
  testsupport::runProgram(QStringLiteral("ffprobe"), {"-v", "error", "-show_format", "-show_streams", "-of", "json",
                                                      s.path("song.mp3")},
                          &out);
  const QJsonObject root = QJsonDocument::fromJson(out).object();
  const QJsonObject tags = root.value("format").toObject().value("tags").toObject();
  EXPECT_EQ(tags.value("title").toString(), QStringLiteral("Grüße: \"Titel\""));
  EXPECT_EQ(tags.value("artist").toString(), QStringLiteral("Artist, The"));
  EXPECT_TRUE(tags.value("date").toString().startsWith(QLatin1String("1999")));
  bool attached = false;
  for (const QJsonValue& v : root.value("streams").toArray())
    if (v.toObject().value("disposition").toObject().value("attached_pic").toInt()) attached = true;
  EXPECT_TRUE(attached);

  // Source tags are dropped unless kept.
  const QString tagged = s.path("tagged.mkv");
  // Makes a source with a known tag by copying the fixture, so that dropping and keeping tags can
  // both be seen.
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-i", testsupport::fixtureMp4(), "-c",
                                                               "copy", "-metadata", "comment=from source", tagged}),
            0);
  const auto source = itemFor(tagged);
  tagEncodeParamEx mkv = record("MKV ", "H264", "AAC ");
  mkv.video.emViewAngel = 360;
  mkv.video.emView3DMode = 2;
  source->setEncodeParam(&mkv);
  ASSERT_TRUE(convert(*source, s.path("dropped.mkv")));
  ConversionOptions keep;
  keep.keepMetadata = true;
  ASSERT_TRUE(convert(*source, s.path("kept.mkv"), keep));
  // The Matroska muxer writes tag names in capitals, so the key is compared without regard to
  // case.
  auto comment = [](const ProbeFacts& f) {
    const QJsonObject tags = f.format.value("tags").toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it)
      if (it.key().compare(QLatin1String("comment"), Qt::CaseInsensitive) == 0) return it.value().toString();
    return QString();
  };
  // An empty result also arises from an unreadable file, but convert() has already required that
  // ffmpeg succeeded for this output.
  EXPECT_EQ(comment(probe(s.path("dropped.mkv"))), QString());
  EXPECT_EQ(comment(probe(s.path("kept.mkv"))), QStringLiteral("from source"));
  // VR facts: read back by this system's probe.
  const auto again = OVMediaFileInfo::initWithMediaFilePath(s.path("kept.mkv"));
  // Reads the finished file with the program's own classes. The angle and layout must come back as
  // the values put into the record, so writer and reader agree on the tags.
  const auto vr = IM_MediaItem::initMediaItemWithProgramInfo(again->programInfos().itemAtIndex(0), again);
  EXPECT_EQ(vr->mediaInfo()->nVRViewAngle, 360);
  EXPECT_EQ(vr->mediaInfo()->nVR3DLayout, 2);
}

TEST(FFmpegCommandRun, MergeSegmentsMatchTheForcedRecord) {
  Scratch s;
  // A source without sound in a merge whose record has sound: silence is added.
  const auto item = itemFor(testsupport::fixtureVideoOnlyMp4());
  ASSERT_TRUE(item);
  tagEncodeParamEx forced = record("MMP4", "H264", "AAC ", 640, 360, 30);
  forced.audio.nSampleRate = 48000;
  forced.audio.nChannels = 2;
  item->setEncodeParam(&forced);
  ConversionOptions o;
  // The forced record asks for sound the source does not have. A segment has to match the others
  // in its streams, since the join copies them, so a silent track of the full length is made.
  o.forcedParams = &forced;
  o.keepMetadata = true;
  ASSERT_TRUE(convert(*item, s.path("seg.mp4"), o));
  const ProbeFacts f = probe(s.path("seg.mp4"));
  ASSERT_EQ(f.video.size(), 1);
  ASSERT_EQ(f.audio.size(), 1);
  EXPECT_EQ(f.video.first().width, 640);
  EXPECT_EQ(f.video.first().height, 360);
  EXPECT_EQ(f.audio.first().sampleRate, 48000);
  EXPECT_EQ(f.audio.first().channels, 2);
  EXPECT_NEAR(f.duration, 1.0, 0.1);
  EXPECT_LT(meanVolumeOf(s.path("seg.mp4"), 0, 0.9), -80);
}

TEST(FFmpegCommandRun, DvdTitleTrimmedFromThePipe) {
  Scratch s;
  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(testsupport::fixtureDvdFolder());
  ASSERT_TRUE(info && info->isValid());
  const auto title = IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
  tagEncodeParamEx p = record("MKV ", "H264", "AAC ", 352, 240);
  title->setEncodeParam(&p);
  title->addTrimSection(TrimSection::initWithStart(1.0, 1.5));
  ASSERT_TRUE(convert(*title, s.path("one.mkv")));
  EXPECT_NEAR(probe(s.path("one.mkv")).duration, 1.5, 0.1);
  // Adds to the section already there, giving 1.5 + 0.5 = 2.0 s in all.
  title->addTrimSection(TrimSection::initWithStart(3.0, 0.5));
  FFmpegJob job;
  ASSERT_TRUE(convert(*title, s.path("two.mkv"), {}, &job));
  // A pipe can be read only once and cannot be sought, so the file method of one input per section
  // does not work. The single input is split in two and each branch is cut by a trim filter; 3.0
  // plus 0.5 gives the end of 3.5.
  EXPECT_TRUE(graphOf(job).contains(QLatin1String("split=2")));
  EXPECT_TRUE(graphOf(job).contains(QLatin1String("trim=start=3:end=3.5")));
  EXPECT_NEAR(probe(s.path("two.mkv")).duration, 2.0, 0.1);
  // A stream copy of a DVD title keeps its MPEG-2 video.
  title->removeAllTrimSections();
  tagEncodeParamEx dvd = record("mpg2", "MP2V", "AC3 ");
  title->setEncodeParam(&dvd);
  title->mediaInfo()->bDecVideoStreamLossless = 1;
  title->mediaInfo()->bDecAudioStreamLossless = 1;
  ASSERT_TRUE(convert(*title, s.path("copy.mpg"), {}, &job));
  EXPECT_TRUE(job.copiesVideo);
  EXPECT_TRUE(job.copiesAudio);
  const ProbeFacts f = probe(s.path("copy.mpg"));
  ASSERT_EQ(f.video.size(), 1);
  EXPECT_EQ(f.video.first().codec, QStringLiteral("mpeg2video"));
  EXPECT_NEAR(f.duration, 4.0, 0.3);
}

}  // namespace
