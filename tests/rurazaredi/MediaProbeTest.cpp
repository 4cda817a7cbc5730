// Probing media files: the facts of real files made by ffmpeg, and what
// damaged, missing or strange input gives.

#include "CodecFourCC.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "OVMediaFileInfo.h"
#include "ProbeLanguage.h"
#include "TestSupport.h"
#include "DateTimeZones.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace testsupport;

namespace {

// EXPECT records a wrong count but lets the test go on, so item 0 is still asked for. The list
// answers null when it has no such item, so a caller checks the result before using it, or has
// first asserted that the probe is valid.
ProgramInfoPtr onlyProgram(const OVMediaFileInfoPtr& info) {
  EXPECT_EQ(info->programInfos().count(), 1);
  return info->programInfos().itemAtIndex(0);
}

// A file with container and stream tags: title, creation time, a German
// audio track named "Commentary" that is not the default one.
QString taggedMkv() {
  // The plain -metadata options tag the container, those with :s:a:0 tag its first audio stream.
  // The disposition of 0 clears that track's default flag, which the test reads back. Mono 16-bit
  // PCM at 8000 Hz gives a bit rate that can be worked out exactly.
  return ffmpegFixture(QStringLiteral("probe-tagged.mkv"),
                       {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                        "-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1",
                        "-c:v", "mpeg4", "-c:a", "pcm_s16le",
                        "-metadata", "creation_time=2021-05-06T07:08:09Z", "-metadata", "title=Clip Title",
                        "-metadata:s:a:0", "title=Commentary", "-metadata:s:a:0", "language=ger",
                        "-disposition:a:0", "0"});
}

// An MP3 with a cover picture.
QString mp3WithCover() {
  const QString cover = ffmpegFixture(QStringLiteral("probe-cover.png"),
                                      {"-f", "lavfi", "-i", "color=c=red:size=16x16", "-frames:v", "1"});
  const QString mp3 = fixtureMp3();
  // An empty name stands for a fixture that could not be made. Passing it on lets the caller's
  // ASSERT stop the test, instead of running ffmpeg with an empty input name.
  if (cover.isEmpty() || mp3.isEmpty()) return {};
  // Both inputs must be mapped, or ffmpeg would choose streams by its own defaults. Copying keeps
  // the sound as it is, and attached_pic marks the PNG as a cover rather than a moving picture.
  return ffmpegFixture(QStringLiteral("probe-cover.mp3"),
                       {"-i", mp3, "-i", cover, "-map", "0", "-map", "1", "-c", "copy",
                        "-id3v2_version", "3", "-disposition:v", "attached_pic"});
}

}  // namespace

TEST(MediaProbe, Mp4WithH264AndAac) {
  const QString path = fixtureMp4();
  ASSERT_FALSE(path.isEmpty());
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  ASSERT_TRUE(info->isValid()) << info->errorString().toStdString();
  EXPECT_TRUE(info->errorString().isEmpty());
  EXPECT_EQ(info->filePath(), path);
  EXPECT_TRUE(info->formatName().contains(QLatin1String("mp4")));
  // The length is given in seconds. AAC is coded in blocks of 1024 samples, about 23 ms at 44100
  // Hz, so the sound may not end exactly with the picture; the margin of 0.1 allows for that.
  EXPECT_NEAR(info->duration(), 2.0, 0.1);
  EXPECT_EQ(info->fileSize(), QFileInfo(path).size());
  EXPECT_GT(info->bitrate(), 0);
  EXPECT_TRUE(info->creationTime().isValid());  // the file's own date without a tag
  EXPECT_FALSE(info->isDVD());
  EXPECT_FALSE(info->isDiskDVD());

  const ProgramInfoPtr program = onlyProgram(info);
  ASSERT_TRUE(program);
  // The tight margin asks for the container's own length here, not one measured separately from a
  // stream.
  EXPECT_NEAR(program->mediaLength(), info->duration(), 1e-9);
  EXPECT_EQ(program->bitrate(), info->bitrate());
  ASSERT_EQ(program->videoStreamInfos().count(), 1);
  ASSERT_EQ(program->audioStreamInfos().count(), 1);
  EXPECT_EQ(program->subPicStreamInfos().count(), 0);

  const auto video = program->videoStreamInfos().itemAtIndex(0);
  EXPECT_EQ(video->fourCC(), MakeFourCC("H264"));
  EXPECT_EQ(video->codecName(), QStringLiteral("h264"));
  EXPECT_EQ(video->videoSrcInfo().width, 320);
  EXPECT_EQ(video->videoSrcInfo().height, 240);
  EXPECT_NEAR(video->videoSrcInfo().frameRate, 25.0, 0.01);
  EXPECT_GT(video->bitRate(), 0);
  EXPECT_EQ(video->rotation(), 0);

  const auto audio = program->audioStreamInfos().itemAtIndex(0);
  // The two streams sit in separate lists but share one numbering, so an ID alone tells them
  // apart.
  EXPECT_NE(audio->ID(), video->ID());
  // A code has four characters, so a shorter name is filled up with a space. "AAC" without it
  // would not match.
  EXPECT_EQ(audio->fourCC(), MakeFourCC("AAC "));
  EXPECT_EQ(audio->audioInfo().sampleRate, 44100);
  EXPECT_EQ(audio->audioInfo().channels, 2);
  // An AAC encoder treats the rate as a target, so anything from 76000 to 116000 bit/s passes.
  EXPECT_NEAR(audio->bitRate(), 96000, 20000);
  EXPECT_EQ(audio->languageCode(), QStringLiteral("eng"));
  EXPECT_EQ(audio->languageDesc(), QStringLiteral("English"));
  // The description joins the language's name and the codec's name in brackets. It is made for
  // reading, while languageCode() keeps the file's short code.
  EXPECT_EQ(audio->streamDescription(), QStringLiteral("English (AAC)"));
  // Every list answers nothing outside itself.
  EXPECT_EQ(program->audioStreamInfos().itemAtIndex(1), nullptr);
  EXPECT_EQ(program->audioStreamInfos().itemAtIndex(-1), nullptr);
}

TEST(MediaProbe, MatroskaWithTwoAudioTracksAndSubtitles) {
  const QString path = fixtureMkv();
  ASSERT_FALSE(path.isEmpty());
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  ASSERT_TRUE(info->isValid()) << info->errorString().toStdString();
  EXPECT_TRUE(info->formatName().contains(QLatin1String("matroska")));
  EXPECT_NEAR(info->duration(), 3.0, 0.1);
  const ProgramInfoPtr program = onlyProgram(info);
  ASSERT_TRUE(program);
  // These counts are asserted, not just expected, because the lines below use the items without
  // checking them for null.
  ASSERT_EQ(program->videoStreamInfos().count(), 1);
  ASSERT_EQ(program->audioStreamInfos().count(), 2);
  ASSERT_EQ(program->subPicStreamInfos().count(), 1);

  const auto video = program->videoStreamInfos().itemAtIndex(0);
  EXPECT_EQ(video->ID(), 0);  // stream ids are the container's stream indexes
  EXPECT_EQ(video->fourCC(), MakeFourCC("MP4V"));
  EXPECT_EQ(video->videoSrcInfo().width, 640);
  EXPECT_EQ(video->videoSrcInfo().height, 360);
  EXPECT_NEAR(video->videoSrcInfo().frameRate, 30.0, 0.01);
  EXPECT_GT(video->bitRate(), 0);  // estimated: Matroska gives none

  const auto ac3 = program->audioStreamInfos().itemAtIndex(0);
  EXPECT_EQ(ac3->ID(), 1);
  EXPECT_EQ(ac3->fourCC(), MakeFourCC("AC3 "));
  EXPECT_EQ(ac3->audioInfo().channels, 2);
  EXPECT_EQ(ac3->audioInfo().sampleRate, 48000);
  EXPECT_EQ(ac3->languageDesc(), QStringLiteral("English"));
  EXPECT_TRUE(ac3->isDefault());
  const auto mp2 = program->audioStreamInfos().itemAtIndex(1);
  EXPECT_EQ(mp2->ID(), 2);
  EXPECT_EQ(mp2->fourCC(), MakeFourCC("MP2A"));
  EXPECT_EQ(mp2->audioInfo().channels, 1);
  EXPECT_EQ(mp2->audioInfo().sampleRate, 48000);
  // The code stays as the file has it. "fre" and "fra" both mean French, and only the readable
  // name below is the same for the two.
  EXPECT_EQ(mp2->languageCode(), QStringLiteral("fre"));
  EXPECT_EQ(mp2->languageDesc(), QStringLiteral("French"));

  const auto sub = program->subPicStreamInfos().itemAtIndex(0);
  EXPECT_EQ(sub->ID(), 3);
  EXPECT_EQ(sub->fourCC(), MakeFourCC("SRT "));
  EXPECT_TRUE(sub->isTextBased());
  EXPECT_EQ(sub->languageDesc(), QStringLiteral("Spanish"));
  EXPECT_EQ(sub->streamDescription(), QStringLiteral("Spanish (SubRip)"));
  // The subtitle track has no title, so its name is empty. The description above is still filled,
  // since it comes from language and codec.
  EXPECT_TRUE(sub->streamName().isEmpty());
}

TEST(MediaProbe, AudioOnlyFiles) {
  struct Case {
    QString path;
    double duration;
    uint32_t fourcc;
    int sampleRate;
    int channels;
    int bitRate;
  };
  // Uncompressed sound has an exact rate: 22050 samples of 16 bits on one channel make 352800
  // bit/s. That is why bitRate is compared below without a margin, unlike the AAC track's.
  const Case cases[] = {
      {fixtureWav(), 1.5, MakeFourCC("sowt"), 22050, 1, 22050 * 16},
      {fixtureMp3(), 2.5, MakeFourCC("MP3 "), 44100, 2, 128000},
  };
  for (const Case& c : cases) {
    // The trace adds the path to a failure message, since both cases run through the same lines.
    SCOPED_TRACE(c.path.toStdString());
    ASSERT_FALSE(c.path.isEmpty());
    const OVMediaFileInfoPtr info = ProbeMediaFile(c.path);
    ASSERT_TRUE(info->isValid()) << info->errorString().toStdString();
    EXPECT_NEAR(info->duration(), c.duration, 0.1);
    const ProgramInfoPtr program = onlyProgram(info);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->videoStreamInfos().count(), 0);
    ASSERT_EQ(program->audioStreamInfos().count(), 1);
    const auto audio = program->audioStreamInfos().itemAtIndex(0);
    EXPECT_EQ(audio->fourCC(), c.fourcc);
    EXPECT_EQ(audio->audioInfo().sampleRate, c.sampleRate);
    EXPECT_EQ(audio->audioInfo().channels, c.channels);
    EXPECT_EQ(audio->bitRate(), c.bitRate);
    // The key is absent without a picture, not present with the value false. Code that asks
    // contains() depends on this.
    EXPECT_FALSE(info->metadata().contains(QStringLiteral("cover_art")));
  }
}

TEST(MediaProbe, TagsCreationTimeAndStreamNames) {
  const QString path = taggedMkv();
  ASSERT_FALSE(path.isEmpty());
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  ASSERT_TRUE(info->isValid()) << info->errorString().toStdString();
  // The tag ends in Z, so it names a moment in UTC. Reading it as local time would shift the
  // result by the zone's offset on a machine outside UTC.
  EXPECT_EQ(info->creationTime().toUTC(), QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9), kUtcZone));
  EXPECT_EQ(info->metadata().value(QStringLiteral("title")).toString(), QStringLiteral("Clip Title"));
  // Matroska files often carry tag names in capitals. Lower-case keys let a lookup such as "title"
  // work whatever the container's spelling.
  for (const QString& key : info->metadata().keys()) EXPECT_EQ(key, key.toLower());
  // The program is used here without a null check, which relies on the valid probe asserted above.
  const auto audio = onlyProgram(info)->audioStreamInfos().itemAtIndex(0);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->streamName(), QStringLiteral("Commentary"));
  EXPECT_EQ(audio->languageDesc(), QStringLiteral("German"));
  EXPECT_FALSE(audio->isDefault());
  // One channel of 8000 samples with 16 bits each, so 128000 bit/s exactly.
  EXPECT_EQ(audio->bitRate(), 8000 * 16);
}

TEST(MediaProbe, DisplayRotationAndVideoOnly) {
  const QString rotated = fixtureRotatedMp4();
  const QString silent = fixtureVideoOnlyMp4();
  ASSERT_FALSE(rotated.isEmpty());
  ASSERT_FALSE(silent.isEmpty());
  // The stored picture keeps its size; the quarter turn comes separately.
  const OVMediaFileInfoPtr info = ProbeMediaFile(rotated);
  ASSERT_TRUE(info->isValid()) << info->errorString().toStdString();
  const auto video = onlyProgram(info)->videoStreamInfos().itemAtIndex(0);
  ASSERT_TRUE(video);
  // Width and height below stay 320 by 240. A user of these values has to swap them itself to show
  // the picture upright.
  EXPECT_EQ(video->rotation(), 90);
  EXPECT_EQ(video->videoSrcInfo().width, 320);
  EXPECT_EQ(video->videoSrcInfo().height, 240);

  const OVMediaFileInfoPtr videoOnly = ProbeMediaFile(silent);
  ASSERT_TRUE(videoOnly->isValid()) << videoOnly->errorString().toStdString();
  EXPECT_NEAR(videoOnly->duration(), 1.0, 0.1);
  EXPECT_EQ(onlyProgram(videoOnly)->videoStreamInfos().count(), 1);
  EXPECT_EQ(onlyProgram(videoOnly)->audioStreamInfos().count(), 0);
}

TEST(MediaProbe, CoverArtIsNoVideoStream) {
  const QString path = mp3WithCover();
  ASSERT_FALSE(path.isEmpty());
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  ASSERT_TRUE(info->isValid()) << info->errorString().toStdString();
  // The picture is reported only as this flag. Counted as video, it would make a plain song look
  // like a film with one frame.
  EXPECT_EQ(info->metadata().value(QStringLiteral("cover_art")), QVariant(true));
  const ProgramInfoPtr program = onlyProgram(info);
  EXPECT_EQ(program->videoStreamInfos().count(), 0);
  EXPECT_EQ(program->audioStreamInfos().count(), 1);
}

TEST(MediaProbe, BadInputIsInvalidWithAReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString mp4 = fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  const QByteArray whole = readFile(mp4);
  // The cuts below rely on this size: with more than 4000 bytes, the pieces of 16 bytes, 512 bytes
  // and one half are three different lengths, and each is really shorter than the file.
  ASSERT_GT(whole.size(), 4000);

  QByteArray random(64 * 1024, Qt::Uninitialized);
  // A fixed seed gives the same bytes on each run, so a failure here can be repeated.
  QRandomGenerator rng(20240611);
  // The upper bound of bounded() is not included, so the values run from 0 to 255. The loop also
  // has to fill the whole array, because it was created uninitialized.
  for (char& c : random) c = char(rng.bounded(256));

  const QString notMedia = QStringLiteral("The file is not a media file or is damaged.");
  struct Case {
    QString name;
    QByteArray data;  // written to a file of that name
    QString error;
  };
  // The names all end in .mp4, so the ending promises a film in each case and the content has to
  // decide. The empty file gets its own sentence, as nothing in it could be damaged.
  const Case cases[] = {
      {"cut-16.mp4", whole.left(16), notMedia},
      {"cut-512.mp4", whole.left(512), notMedia},
      {"cut-half.mp4", whole.left(whole.size() / 2), notMedia},
      {"random.mp4", random, notMedia},
      {"text.mp4", QByteArray("just some words, no pictures\n").repeated(50), notMedia},
      {"empty.mp4", QByteArray(), QStringLiteral("The file is empty.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString path = dir.filePath(c.name);
    ASSERT_TRUE(writeFile(path, c.data));
    const OVMediaFileInfoPtr info = ProbeMediaFile(path);
    EXPECT_FALSE(info->isValid());
    EXPECT_EQ(info->errorString(), c.error);
    // The size is filled in even when the probe fails, so a caller can still show it beside the
    // reason.
    EXPECT_EQ(info->fileSize(), c.data.size());
    // The same bytes from memory answer the same.
    const OVMediaFileInfoPtr fromMemory = ProbeMediaData(c.data, c.name);
    EXPECT_FALSE(fromMemory->isValid());
    EXPECT_EQ(fromMemory->errorString(), c.error);
  }

  // Paths that are no files at all.
  EXPECT_EQ(ProbeMediaFile(dir.filePath("missing.mp4"))->errorString(), QStringLiteral("The file does not exist."));
  // An empty path is answered like a missing file, not with a sentence of its own.
  EXPECT_EQ(ProbeMediaFile(QString())->errorString(), QStringLiteral("The file does not exist."));
  EXPECT_EQ(ProbeMediaFile(dir.path())->errorString(), QStringLiteral("The path is a folder, not a media file."));
  const QString fifo = dir.filePath("pipe.mp4");
  // Opening a pipe for reading waits until someone writes to it, and nobody does here. The probe
  // must therefore look at the kind of file before opening it, or this test would hang.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(ProbeMediaFile(fifo)->errorString(), QStringLiteral("The path is not a regular file."));
}

TEST(MediaProbe, TruncatedTailNeverCrashesAndStaysConsistent) {
  QTemporaryDir dir;
  const QByteArray whole = readFile(fixtureMkv());
  // More than 10000 bytes keep the cuts below positive and in rising order: 1000, then at least
  // 3333, then at least 5905, then all but the last 7 bytes.
  ASSERT_GT(whole.size(), 10000);
  // The first value is cast because the list needs one common type, and size() gives qsizetype.
  for (const qsizetype cut : {qsizetype(1000), whole.size() / 3, whole.size() - 4096, whole.size() - 7}) {
    SCOPED_TRACE(cut);
    const OVMediaFileInfoPtr info = ProbeMediaData(whole.left(cut), QStringLiteral("cut.mkv"));
    // A Matroska file can be read from the front, so a cut one may still be usable. Either answer
    // is accepted, but it must agree with itself: valid means no reason and at least one picture
    // or sound stream, invalid means a reason is given.
    if (info->isValid()) {
      EXPECT_TRUE(info->errorString().isEmpty());
      ASSERT_EQ(info->programInfos().count(), 1);
      const auto program = info->programInfos().itemAtIndex(0);
      EXPECT_GT(program->videoStreamInfos().count() + program->audioStreamInfos().count(), 0);
    } else {
      EXPECT_FALSE(info->errorString().isEmpty());
    }
  }
}

TEST(MediaProbe, MemoryProbeMatchesFileProbe) {
  const QString path = fixtureMkv();
  const OVMediaFileInfoPtr file = ProbeMediaFile(path);
  // The name is only a label for the bytes. No file called clip.mkv is made, and filePath() gives
  // the label back unchanged.
  const OVMediaFileInfoPtr memory = ProbeMediaData(readFile(path), QStringLiteral("clip.mkv"));
  ASSERT_TRUE(memory->isValid()) << memory->errorString().toStdString();
  EXPECT_EQ(memory->filePath(), QStringLiteral("clip.mkv"));
  EXPECT_EQ(memory->formatName(), file->formatName());
  // This comparison allows only rounding in the last digits, so both ways of reading must arrive
  // at the same length.
  EXPECT_DOUBLE_EQ(memory->duration(), file->duration());
  EXPECT_EQ(memory->fileSize(), file->fileSize());
  const auto a = memory->programInfos().itemAtIndex(0);
  const auto b = file->programInfos().itemAtIndex(0);
  EXPECT_EQ(a->audioStreamInfos().count(), b->audioStreamInfos().count());
  EXPECT_EQ(a->subPicStreamInfos().count(), b->subPicStreamInfos().count());
  EXPECT_EQ(a->videoStreamInfos().itemAtIndex(0)->videoSrcInfo().width,
            b->videoStreamInfos().itemAtIndex(0)->videoSrcInfo().width);
}

TEST(MediaProbe, CancelStopsTheProbe) {
  // The flag is set before the probe starts, so the result does not depend on timing.
  std::atomic_bool cancel{true};
  ProbeOptions options;
  // The options hold a pointer to the flag, not its value. The flag must live as long as a probe
  // uses them, and clearing it later is enough to use the same options again.
  options.cancel = &cancel;
  const OVMediaFileInfoPtr info = ProbeMediaFile(fixtureMkv(), options);
  EXPECT_FALSE(info->isValid());
  EXPECT_EQ(info->errorString(), QStringLiteral("Reading the file was cancelled."));
  cancel = false;
  EXPECT_TRUE(ProbeMediaFile(fixtureMkv(), options)->isValid());
}

TEST(MediaProbe, ProbesRunInParallel) {
  // Both fixtures are made before a thread starts, so the threads share finished paths and do not
  // run ffmpeg side by side.
  const QString mkv = fixtureMkv();
  const QString mp4 = fixtureMp4();
  std::atomic_int valid{0};
  std::vector<std::thread> threads;
  // Odd numbers take the MKV and even ones the MP4, four probes each, so the same file is also
  // open several times at once. The number is captured by value because the loop changes it while
  // threads run.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      const OVMediaFileInfoPtr info = ProbeMediaFile(i % 2 ? mkv : mp4);
      // The threads only count their successes, and the one check is made after they have ended.
      if (info->isValid() && info->programInfos().count() == 1) ++valid;
    });
  // Joining comes before the count is read, and before the locals captured by reference go away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(valid.load(), 8);
}

TEST(MediaProbe, FileInfoReadsSynchronouslyAndTellsItsDelegate) {
  struct Delegate : OVMediaFileInfoDelegate {
    int calls = 0;
    OVMediaFileInfo* seen = nullptr;
    void mediaFileInfoDidFinish(OVMediaFileInfo* info) override {
      ++calls;
      seen = info;
    }
  } delegate;
  const auto info = OVMediaFileInfo::initWithMediaFilePath(fixtureMp4(), &delegate);
  ASSERT_TRUE(info->isValid());
  // The count is read with no event loop in between, so the delegate must have been called before
  // the init function returned.
  EXPECT_EQ(delegate.calls, 1);
  EXPECT_EQ(delegate.seen, info.get());
  EXPECT_EQ(info->childFileCount(), 1);
  // A single file counts as its own only child, so code that walks through children needs no
  // special case for it.
  EXPECT_EQ(info->mediafileInfoAtchildFileIndex(0), info);
  EXPECT_EQ(info->mediafileInfoAtchildFileIndex(1), nullptr);
  EXPECT_EQ(info->mediafileInfoAtchildFileIndex(-1), nullptr);

  const auto missing = OVMediaFileInfo::initWithMediaFilePath(QStringLiteral("/nonexistent/clip.mp4"), &delegate);
  EXPECT_FALSE(missing->isValid());
  // The second call shows that a failure is announced too. A delegate must therefore ask isValid()
  // and not take the call as success.
  EXPECT_EQ(delegate.calls, 2);
}

TEST(MediaProbe, LanguageNames) {
  // Some languages have two three-letter codes, such as "ger" and "deu", and both must give one
  // name. Capitals and spaces around a code are ignored. "und" means undetermined, "qaa" is
  // reserved for private use, and a full name like "english" is no code, so these give an empty
  // name.
  const std::pair<const char*, const char*> cases[] = {
      {"en", "English"},  {"eng", "English"}, {"fre", "French"}, {"fra", "French"}, {"fr", "French"},
      {"ger", "German"},  {"deu", "German"},  {"chi", "Chinese"}, {"zho", "Chinese"}, {"JPN", "Japanese"},
      {" spa ", "Spanish"}, {"und", ""},      {"", ""},          {"x1", ""},        {"qaa", ""},
      {"english", ""},
  };
  for (const auto& [code, name] : cases)
    EXPECT_EQ(ProbeLanguageName(QString::fromLatin1(code)), QString::fromLatin1(name)) << code;
  // Normalizing only trims and lowers a known code. "und" turns into an empty string, so callers
  // have one test for an unknown language.
  EXPECT_EQ(ProbeNormalizedLanguageCode(QStringLiteral(" ENG")), QStringLiteral("eng"));
  EXPECT_EQ(ProbeNormalizedLanguageCode(QStringLiteral("und")), QString());
}

namespace {

// A stream's rate counted from its packets, for containers that record none:
// the packets' bytes over their span, learned again when the file changes,
// and nothing from a path that is no regular file.
TEST(MediaProbe, StreamRateCountedFromPackets) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("rates.mkv"));
  // 3 s of Opus at a constant 160, later 48 kbit/s; Matroska records no
  // stream rate and Opus has no fixed one for the probe to work out.
  auto make = [&](const char* rate) {
    // The same path is written each time, which -y allows. Constant bit rate makes the counted
    // result predictable, and the lambda is true only when ffmpeg exits with 0.
    return runProgram("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=3:r=48000", "-ac", "2",
                                 "-c:a", "libopus", "-vbr", "off", "-b:a", rate, path}) == 0;
  };
  ASSERT_TRUE(make("160k"));
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  ASSERT_TRUE(info->isValid());
  // This is asserted because the rest would prove little if the probe already knew a rate for the
  // stream.
  ASSERT_EQ(onlyProgram(info)->audioStreamInfos().itemAtIndex(0)->bitRate(), 0) << "the container records none";
  // With 0 as the third argument the call may only answer from memory. It gives 0 before the first
  // full count, and below, after that count, the same number without counting again.
  EXPECT_EQ(ProbeStreamBitRateFromPackets(path, 0, 0), 0) << "nothing learned yet, nothing read";
  const int first = ProbeStreamBitRateFromPackets(path, 0);
  // The margins here and at the second count allow 152000 to 168000 and 44000 to 52000 bit/s. They
  // do not overlap, so a remembered first answer could not pass for the new one.
  EXPECT_NEAR(first, 160000, 8000);
  EXPECT_EQ(ProbeStreamBitRateFromPackets(path, 0, 0), first) << "remembered";
  EXPECT_EQ(ProbeStreamBitRateFromPackets(path, 1), 0) << "no such stream";

  // Rewritten in place: learned anew (a later time of change, another size).
  const qint64 before = QFileInfo(path).size();
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(make("48k"));
  // A different size makes the change visible even if both files got the same time of change.
  ASSERT_NE(QFileInfo(path).size(), before);
  EXPECT_NEAR(ProbeStreamBitRateFromPackets(path, 0), 48000, 4000);

  // A pipe would block a reader for good.
  const QString fifo = dir.filePath(QStringLiteral("pipe.mkv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(ProbeStreamBitRateFromPackets(fifo, 0), 0);
  // Missing files and pipes answer 0 just like an unknown stream, so 0 means no rate and does not
  // tell why.
  EXPECT_EQ(ProbeStreamBitRateFromPackets(dir.filePath(QStringLiteral("missing.mkv")), 0), 0);
}

}  // namespace
