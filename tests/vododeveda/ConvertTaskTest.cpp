// Conversion tasks end to end: real ffmpeg runs on small fixtures, outputs
// checked with ffprobe; callbacks, threads, pause, cancel, failures, merge,
// DVD titles, delegates.

#include "ConvertTaskTestSupport.h"

#include "OVIFOFileInfo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace convtest;

namespace {

constexpr int kLong = 180000;  // ms for a whole conversion under a loaded machine
// An MP3 frame (1152 samples at 44.1 kHz, 26 ms) plus the encoder's delay of
// about 25 ms: the most an encoded sound track may outlast its source.
constexpr double kAudioFramePadding = 0.07;

class ConvertTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_FALSE(testsupport::fixtureMp4().isEmpty());
  }
  QString out(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

  QTemporaryDir dir_;
};

// Checks the shape of one task's reports: start in state 3, progress in
// state 3 with percents that never go down and reach 100, one end report in
// the final state, everything on the main thread.
void expectNormalReports(const Recorder& r, unsigned finalState) {
  ASSERT_FALSE(r.events.isEmpty());
  EXPECT_TRUE(r.allOnMainThread());
  EXPECT_EQ(r.events.first().name, QStringLiteral("start"));
  EXPECT_EQ(r.events.first().state, 3u);
  EXPECT_EQ(r.count(QStringLiteral("start")), 1);
  EXPECT_EQ(r.count(QStringLiteral("end")), 1);
  EXPECT_EQ(r.events.last().name, QStringLiteral("end"));
  EXPECT_EQ(r.events.last().state, finalState);
  int last = -1;
  int progress = 0;
  for (const TaskEvent& e : r.events) {
    if (e.name != QLatin1String("progress")) continue;
    ++progress;
    EXPECT_EQ(e.state, 3u);
    EXPECT_GE(e.percent, last);
    EXPECT_LE(e.percent, 100);
    last = e.percent;
  }
  if (finalState == 7) {
    EXPECT_GE(progress, 1);
    EXPECT_EQ(last, 100);
  }
}

TEST_F(ConvertTaskTest, ConvertsToEveryTargetFormat) {
  const Target targets[] = {
      {"mp4", "MMP4", "H264", 320, 240, 25, 800000, "AAC ", 44100, 2, 128000, ".mp4", "mp4", "h264", "aac"},
      {"mkv", "MKV ", "H264", 256, 192, 25, 600000, "AC3 ", 48000, 2, 192000, ".mkv", "matroska", "h264", "ac3"},
      {"webm", "WEBM", "VP90", 320, 240, 25, 500000, "OPUS", 48000, 2, 96000, ".webm", "webm", "vp9", "opus"},
      {"avi", "AVI ", "MP4V", 320, 240, 25, 900000, "MP3 ", 44100, 2, 128000, ".avi", "avi", "mpeg4", "mp3"},
      {"mov", "MOV ", "H264", 320, 240, 30, 800000, "AAC ", 48000, 2, 128000, ".mov", "mov", "h264", "aac"},
      {"mp3", "MP3 ", nullptr, 0, 0, 0, 0, "MP3 ", 44100, 2, 192000, ".mp3", "mp3", nullptr, "mp3"},
      {"wav", "WAV ", nullptr, 0, 0, 0, 0, "PCM ", 48000, 2, 0, ".wav", "wav", nullptr, "pcm_s16le"},
      {"flac", "FLAC", nullptr, 0, 0, 0, 0, "FLAC", 44100, 1, 0, ".flac", "flac", nullptr, "flac"},
      {"dvd", "mpg2", "MP2V", 720, 480, 30000.0 / 1001, 5000000, "MP2A", 48000, 2, 320000, ".mpg", "mpeg",
       "mpeg2video", "mp2"},
  };
  const double sourceLength = 2.0;
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    IM_MediaItemPtr item = itemWithRecord(testsupport::fixtureMp4(), t);
    ASSERT_TRUE(item);
    const QString output = out(QStringLiteral("clip-%1%2").arg(QLatin1String(t.name), QLatin1String(t.extension)));
    Recorder rec;
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, &rec, true);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->state(), 0u);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
    EXPECT_TRUE(task->isStop());
    EXPECT_EQ(task->progressPercent(), 100);
    EXPECT_EQ(task->outputFile(), output);
    EXPECT_EQ(task->exportToiTunesState(), 0);
    expectNormalReports(rec, 7);

    const Probed p = ffprobe(output, true);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.formatNames.contains(QLatin1String(t.formatName))) << qPrintable(p.formatNames.join(','));
    const ProbedStream* v = p.stream(QStringLiteral("video"));
    const ProbedStream* a = p.stream(QStringLiteral("audio"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->codec, QLatin1String(t.audioName));
    EXPECT_EQ(a->sampleRate, t.sampleRate);
    EXPECT_EQ(a->channels, t.channels);
    if (t.videoName) {
      ASSERT_TRUE(v);
      EXPECT_EQ(v->codec, QLatin1String(t.videoName));
      EXPECT_EQ(v->width, t.width);
      EXPECT_EQ(v->height, t.height);
      EXPECT_NEAR(v->fps, t.fps, 0.01);
      // The picture lasts as long as the source, to the frame.
      EXPECT_NEAR(v->frames, sourceLength * t.fps, 1.0);
    } else {
      EXPECT_EQ(v, nullptr);
    }
    // Audio codecs end on whole frames (and some prime their first), so the
    // container may run up to about one audio frame and its delay longer.
    EXPECT_NEAR(p.duration, sourceLength, kAudioFramePadding + (t.videoName ? 1.0 / t.fps : 0.0));
    // Only the output is left in the folder.
    EXPECT_EQ(folderEntries(dir_.path()).filter(QStringLiteral(".partial")), QStringList());
  }
  EXPECT_EQ(folderEntries(dir_.path()).size(), int(std::size(targets)));
}

// A name of exactly `bytes` bytes in UTF-8: `unit` repeated, padded with
// ASCII, then the extension.
QString nameOfBytes(const QString& unit, const QString& extension, int bytes) {
  QString name;
  const int room = bytes - int(extension.toUtf8().size());
  while (int((name + unit).toUtf8().size()) <= room) name += unit;
  while (int(name.toUtf8().size()) < room) name += QLatin1Char('x');
  return name + extension;
}

TEST_F(ConvertTaskTest, OutputNamesOfTheLongestAllowedLengthConvert) {
  // 255 bytes is the longest name the file system takes; the work in
  // progress must not need a longer one.
  const struct {
    const char* what;
    QString unit;
  } cases[] = {
      {"ASCII", QStringLiteral("a")},
      {"two-byte letters", QString::fromUtf8("\xc3\xa9")},       // é
      {"three-byte letters", QString::fromUtf8("\xe6\x97\xa5")},  // 日
      {"four-byte letters", QString::fromUtf8("\xf0\x9f\x8e\xac")},  // 🎬
  };
  QStringList made;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = nameOfBytes(c.unit, QStringLiteral(".mp4"), 255);
    ASSERT_EQ(name.toUtf8().size(), 255);
    const QString output = out(name);
    IM_ConvertTaskPtr task =
        Vododeveda::createConvertTask(itemWithRecord(testsupport::fixtureMp4(), mp4Target()), output, nullptr, true);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
    EXPECT_TRUE(QFileInfo(output).isFile());
    EXPECT_NEAR(ffprobe(output).duration, 2.0, 0.1);
    made << name;
  }
  QStringList left = folderEntries(dir_.path());
  left.sort();
  made.sort();
  EXPECT_EQ(left, made);  // nothing else left behind
}

TEST_F(ConvertTaskTest, ReadsItsItemWhenItStartsNotWhenItIsMade) {
  // The download list makes the task from a file and then gives its item the
  // record; the record of that moment counts.
  IM_ConvertTaskPtr task =
      Vododeveda::createConvertTaskWithFile(testsupport::fixtureMp4(), out(QStringLiteral("late.mp4")), nullptr);
  ASSERT_TRUE(task);
  ASSERT_TRUE(task->mediaItem());
  EXPECT_NEAR(task->mediaItem()->length(), 2.0, 0.1);
  task->mediaItem()->setEncodeParam(makeRecord(mp4Target(160, 120, 25)).get());
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
  const Probed p = ffprobe(task->outputFile());
  ASSERT_TRUE(p.stream(QStringLiteral("video")));
  EXPECT_EQ(p.stream(QStringLiteral("video"))->width, 160);
  EXPECT_EQ(p.stream(QStringLiteral("video"))->height, 120);

  // An output path given after the task was made.
  IM_ConvertTaskPtr later = Vododeveda::createConvertTask(itemWithRecord(testsupport::fixtureMp4(), mp4Target()),
                                                          QString(), nullptr);
  ASSERT_TRUE(later);
  later->setOutputFile(out(QStringLiteral("set-later.mp4")));
  later->start();
  ASSERT_TRUE(later->waitForFinished(kLong));
  EXPECT_EQ(later->state(), 7u) << qPrintable(later->lastErrorString());
  EXPECT_TRUE(QFileInfo::exists(out(QStringLiteral("set-later.mp4"))));
}

TEST_F(ConvertTaskTest, FactoryRefusesWhatItCannotRead) {
  EXPECT_EQ(Vododeveda::createConvertTask(nullptr, out(QStringLiteral("x.mp4")), nullptr), nullptr);
  const QString junk = out(QStringLiteral("junk.mp4"));
  ASSERT_TRUE(testsupport::writeFile(junk, QByteArray(4096, 'j')));
  EXPECT_EQ(Vododeveda::createConvertTaskWithFile(junk, out(QStringLiteral("y.mp4")), nullptr), nullptr);
  EXPECT_EQ(Vododeveda::createConvertTaskWithFile(out(QStringLiteral("missing.mp4")), out(QStringLiteral("z.mp4")),
                                                  nullptr),
            nullptr);
}

TEST_F(ConvertTaskTest, PauseStopsTheChildAndResumeFinishesTheFile) {
  const QString source = longFixture();
  ASSERT_FALSE(source.isEmpty());
  // A bigger picture keeps the encoder busy long enough to look at it.
  IM_MediaItemPtr item = itemWithRecord(source, mp4Target(1280, 720, 25));
  Recorder rec;
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, out(QStringLiteral("paused.mp4")), &rec, true);
  rec.hook = [](IM_ConvertTask* t, const QString& name) {
    if (name == QLatin1String("progress") && t->progressPercent() > 0 && t->state() == 3) t->pause();
  };
  task->start();
  ASSERT_TRUE(testsupport::waitFor([&] { return task->state() == 4u || task->isStop(); }, kLong));
  ASSERT_EQ(task->state(), 4u) << qPrintable(task->lastErrorString());
  EXPECT_TRUE(task->isPaused());
  EXPECT_FALSE(task->isActive());
  rec.hook = nullptr;

  const QList<qint64> children = ffmpegChildren();
  ASSERT_EQ(children.size(), 1);
  const qint64 pid = children.first();
  spin(300);  // the stop takes effect
  const auto before = processCpu(pid);
  EXPECT_EQ(before.first, 'T');
  const int progressBefore = rec.count(QStringLiteral("progress"));
  const int percentPaused = task->progressPercent();
  spin(1200);
  const auto after = processCpu(pid);
  EXPECT_EQ(after.first, 'T');
  EXPECT_EQ(after.second, before.second);  // no CPU time while stopped
  EXPECT_EQ(rec.count(QStringLiteral("progress")), progressBefore);
  EXPECT_EQ(task->progressPercent(), percentPaused);
  EXPECT_EQ(rec.count(QStringLiteral("willPause")), 1);

  task->pause();  // already paused: nothing happens
  EXPECT_EQ(rec.count(QStringLiteral("willPause")), 1);
  task->resume();
  EXPECT_EQ(task->state(), 3u);
  ASSERT_TRUE(task->waitForFinished(kLong));
  ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
  EXPECT_GT(rec.count(QStringLiteral("progress")), progressBefore);
  const Probed p = ffprobe(out(QStringLiteral("paused.mp4")));
  EXPECT_NEAR(p.duration, 40.0, 0.05);
  EXPECT_EQ(ffmpegChildren(), QList<qint64>());
}

TEST_F(ConvertTaskTest, CancelMidwayLeavesNoOutputAndKeepsAnExistingFile) {
  const QString source = longFixture();
  ASSERT_FALSE(source.isEmpty());
  const QString output = out(QStringLiteral("existing.mp4"));
  ASSERT_TRUE(testsupport::writeFile(output, "the user's own file"));
  Recorder rec;
  IM_ConvertTaskPtr task =
      Vododeveda::createConvertTask(itemWithRecord(source, mp4Target(1280, 720, 25)), output, &rec, true);
  rec.hook = [](IM_ConvertTask* t, const QString& name) {
    if (name == QLatin1String("progress") && t->progressPercent() > 0) t->cancel();
  };
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  EXPECT_EQ(task->state(), 5u);
  EXPECT_TRUE(task->isStop());
  EXPECT_EQ(testsupport::readFile(output), QByteArray("the user's own file"));
  EXPECT_EQ(folderEntries(dir_.path()), QStringList{QStringLiteral("existing.mp4")});
  EXPECT_EQ(rec.count(QStringLiteral("end")), 1);
  EXPECT_EQ(rec.events.last().name, QStringLiteral("end"));
  EXPECT_EQ(rec.events.last().state, 5u);
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  task->cancel();  // a stopped task ignores it
  spin(50);
  EXPECT_EQ(rec.count(QStringLiteral("end")), 1);
}

TEST_F(ConvertTaskTest, FinishedFileTakesTheNextFreeNameWhenItsNameWasTakenMeanwhile) {
  // The output's name is taken while the conversion runs (a user's file, a
  // folder): the finished file never replaces it but takes the next free
  // "(n)" name, which fits the file system even beside the longest name, and
  // the task reports the name it got.
  const QString longName = nameOfBytes(QString::fromUtf8("\xe6\x97\xa5"), QStringLiteral(".mp4"), 255);
  const struct {
    QString name;
    bool folder;
    QString savedName;
  } cases[] = {
      {QStringLiteral("taken.mp4"), false, QStringLiteral("taken(1).mp4")},
      {QStringLiteral("numbered(4).mp4"), false, QStringLiteral("numbered(1).mp4")},
      {QStringLiteral("became-a-folder.mp4"), true, QStringLiteral("became-a-folder(1).mp4")},
      // 83 three-byte letters and "xx" make the 255 bytes; 82 letters leave
      // room for "(1).mp4".
      {longName, false, longName.left(82) + QStringLiteral("(1).mp4")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.name));
    const QString output = out(c.name);
    const QString usersFile = c.folder ? output + QStringLiteral("/inside.txt") : output;
    Recorder rec;
    rec.hook = [&](IM_ConvertTask*, const QString& name) {
      if (name == QLatin1String("start")) {
        if (c.folder) {
          ASSERT_TRUE(QDir().mkpath(output));
        }
        ASSERT_TRUE(testsupport::writeFile(usersFile, "the user's own"));
      }
    };
    IM_ConvertTaskPtr task =
        Vododeveda::createConvertTask(itemWithRecord(testsupport::fixtureMp4(), mp4Target()), output, &rec, true);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    EXPECT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
    EXPECT_EQ(rec.events.last().state, 7u);
    EXPECT_EQ(testsupport::readFile(usersFile), QByteArray("the user's own"));

    const QString saved = out(c.savedName);
    EXPECT_LE(c.savedName.toUtf8().size(), 255);
    EXPECT_EQ(task->outputFile(), saved);
    QStringList left = folderEntries(dir_.path());
    left.sort();
    QStringList expected{c.name, c.savedName};
    expected.sort();
    EXPECT_EQ(left, expected);
    const Probed p = ffprobe(saved, true);
    ASSERT_TRUE(p.stream(QStringLiteral("video")));
    EXPECT_NEAR(p.stream(QStringLiteral("video"))->frames, 50, 1.0);  // the whole 2 s
    if (c.folder) QDir(output).removeRecursively();
    QFile::remove(output);
    QFile::remove(saved);
  }
}

TEST_F(ConvertTaskTest, OnlyTheFileTheUserChoseToReplaceIsReplaced) {
  // A file of the user's is at the output's name before the task starts. It
  // is replaced only when the task allows it for that very path; otherwise,
  // and for any other path, the output takes the next free name.
  const struct {
    const char* label;
    bool allow;
    bool moveAfterAllowing;  // the output path changes after the permission
    bool replaced;
  } cases[] = {
      {"not allowed", false, false, false},
      {"allowed", true, false, true},
      {"allowed for another path", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QString output = out(QStringLiteral("users.mp4"));
    const QString moved = out(QStringLiteral("moved.mp4"));
    const QString target = c.moveAfterAllowing ? moved : output;
    ASSERT_TRUE(testsupport::writeFile(target, "the user's own"));
    Recorder rec;
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(
        itemWithRecord(testsupport::fixtureMp4(), mp4Target()), output, &rec, true);
    task->setReplaceOutputAllowed(c.allow);
    if (c.moveAfterAllowing) task->setOutputFile(moved);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
    const QString saved =
        c.replaced ? target : out(QFileInfo(target).completeBaseName() + QStringLiteral("(1).mp4"));
    EXPECT_EQ(task->outputFile(), saved);
    if (!c.replaced) {
      EXPECT_EQ(testsupport::readFile(target), QByteArray("the user's own"));
    }
    const Probed p = ffprobe(saved, true);
    EXPECT_TRUE(p.stream(QStringLiteral("video")));
    QStringList left = folderEntries(dir_.path());
    left.sort();
    QStringList expected{QFileInfo(target).fileName(), QFileInfo(saved).fileName()};
    expected.removeDuplicates();
    expected.sort();
    EXPECT_EQ(left, expected);  // no work file left behind
    QFile::remove(target);
    QFile::remove(saved);
  }
}

TEST_F(ConvertTaskTest, FinishedFileKeepsItsWorkNameWhenTheFolderTurnsReadOnly) {
  // Once the folder refuses every new name, the finished file stays under
  // its hidden work name, and the error says where it is.
  const QString folder = out(QStringLiteral("turns-read-only"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString output = folder + QStringLiteral("/clip.mp4");
  bool mounted = false;
  bool refused = false;
  struct Unmount {
    const QString& dir;
    bool& mounted;
    ~Unmount() {
      if (mounted) unmount(dir);
    }
  } guard{folder, mounted};
  Recorder rec;
  rec.hook = [&](IM_ConvertTask* t, const QString& name) {
    if (name != QLatin1String("progress") || mounted || refused || t->progressPercent() <= 0) return;
    // ffmpeg keeps writing through the descriptor it opened before.
    QByteArray err;
    mounted = testsupport::runProgram(QStringLiteral("mount"), {"--bind", folder, folder}, nullptr, &err) == 0;
    if (mounted)
      refused = testsupport::runProgram(QStringLiteral("mount"), {"-o", "remount,bind,ro", folder, folder}, nullptr,
                                        &err) != 0;
    else
      refused = true;
  };
  IM_ConvertTaskPtr task =
      Vododeveda::createConvertTask(itemWithRecord(longFixture(), mp4Target(1280, 720, 25)), output, &rec, true);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  if (refused) GTEST_SKIP() << "a read-only bind mount was refused";
  ASSERT_TRUE(mounted) << "the conversion ended before it reported progress";
  unmount(folder);
  mounted = false;

  EXPECT_EQ(task->state(), 6u);
  const QStringList left = folderEntries(folder);
  ASSERT_EQ(left.size(), 1) << qPrintable(left.join(' '));
  const QString kept = folder + QLatin1Char('/') + left.first();
  EXPECT_TRUE(left.first().startsWith(QLatin1Char('.'))) << qPrintable(kept);
  EXPECT_TRUE(left.first().endsWith(QLatin1String(".mp4"))) << qPrintable(kept);
  EXPECT_TRUE(task->lastErrorString().contains(QStringLiteral("kept as ") + kept)) << qPrintable(task->lastErrorString());
  EXPECT_NEAR(ffprobe(kept).duration, 40.0, 0.1);
}

// A copy of `fixture` cut off after `fraction` of its bytes.
QString truncatedCopy(const QString& fixture, const QString& target, double fraction) {
  const QByteArray all = testsupport::readFile(fixture);
  if (all.isEmpty() || !testsupport::writeFile(target, all.left(qsizetype(all.size() * fraction)))) return {};
  return target;
}

TEST_F(ConvertTaskTest, ResultMuchShorterThanItsSourceClaimsFails) {
  // The sources' indexes promise 10 s, but only about the first half of the
  // data is there. ffmpeg converts what it finds and exits with status 0.
  const QString mp4 = testsupport::ffmpegFixture(
      QStringLiteral("convert-indexed-first-10s.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=10", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=44100:duration=10", "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast",
       "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-movflags", "+faststart"});
  const QString mp3 = testsupport::ffmpegFixture(
      QStringLiteral("convert-xing-10s.mp3"),
      {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=10", "-c:a", "libmp3lame", "-q:a", "2"});
  const Target wav = {"wav", "WAV ", nullptr, 0, 0, 0, 0, "PCM ", 44100, 2, 0, ".wav", "wav", nullptr, "pcm_s16le"};
  const struct {
    QString fixture;
    QString name;
    Target target;
  } cases[] = {
      {mp4, QStringLiteral("cut.mp4"), mp4Target()},
      {mp3, QStringLiteral("cut.mp3"), wav},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.name));
    ASSERT_FALSE(c.fixture.isEmpty());
    const QString source = truncatedCopy(c.fixture, out(c.name), 0.5);
    ASSERT_FALSE(source.isEmpty());
    IM_MediaItemPtr item = itemWithRecord(source, c.target);
    ASSERT_TRUE(item);
    ASSERT_NEAR(item->length(), 10.0, 0.1);  // what the index says
    Recorder rec;
    const QString output = out(QStringLiteral("from-") + c.name + QLatin1String(c.target.extension));
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, &rec, true);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    EXPECT_EQ(task->state(), 6u) << qPrintable(task->lastErrorString());
    EXPECT_TRUE(task->lastErrorString().contains(QLatin1String("shorter than planned")))
        << qPrintable(task->lastErrorString());
    EXPECT_EQ(rec.events.last().state, 6u);
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_EQ(folderEntries(dir_.path()), QStringList{c.name});  // only the source is left
    QFile::remove(source);
  }
}

TEST_F(ConvertTaskTest, LengthCheckAcceptsEstimatedLengthsTrimsAndSingleKinds) {
  // Results that are rightly shorter than the source's stated length, and
  // whole ones whose length ffmpeg reports short.
  const QString noHeaderMp3 = testsupport::ffmpegFixture(
      // Silence, then noise: a variable bit rate the first frames do not
      // show, and no header with the real frame count, so the stated length
      // is a guess far above the real 12 s.
      QStringLiteral("convert-vbr-no-header-12s.mp3"),
      {"-f", "lavfi", "-i", "aevalsrc=if(lt(t\\,4)\\,0\\,random(0)-0.5):s=44100:d=12", "-c:a", "libmp3lame",
       "-q:a", "2", "-write_xing", "0"});
  const QString longerSound = testsupport::ffmpegFixture(
      QStringLiteral("convert-picture-2s-sound-6s.mkv"),
      {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=44100:duration=6", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
       "yuv420p", "-c:a", "aac"});
  const QString transportStream = testsupport::ffmpegFixture(
      QStringLiteral("convert-4s.ts"),
      {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=48000:duration=4", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"});
  // ffmpeg 7 ends its progress report with the time where the sound
  // stopped; DV holds every picture with its sound.
  const QString shorterSound = testsupport::ffmpegFixture(
      QStringLiteral("convert-picture-6s-sound-2s.mkv"),
      {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
       "yuv420p", "-c:a", "aac"});
  const Target wav = {"wav", "WAV ", nullptr, 0, 0, 0, 0, "PCM ", 44100, 2, 0, ".wav", "wav", nullptr, "pcm_s16le"};
  const Target dv = {"dv", "DV  ", "DVSD", 720, 576, 25, 0, "PCM ", 48000, 2, 0, ".dv", "dv", "dvvideo", "pcm_s16le"};
  Target silentMp4 = mp4Target();
  struct Case {
    const char* what;
    QString source;
    Target target;
    std::function<void(IM_MediaItem&)> edit;
    double length;  // of the result
  };
  const QList<Case> cases = {
      {"stated length is a guess", noHeaderMp3, wav, nullptr, 12.0},
      {"sound only from a longer picture", longerSound, wav, nullptr, 6.0},
      {"picture only from a longer sound", longerSound, silentMp4,
       [](IM_MediaItem& item) { item.encodeParam()->bAudioDisable = 1; }, 2.0},
      {"a trimmed part", testsupport::fixtureMp4(), mp4Target(),
       [](IM_MediaItem& item) { item.addTrimSection(TrimSection::initWithStart(0.5, 1.0)); }, 1.0},
      {"transport stream", transportStream, mp4Target(), nullptr, 4.0},
      {"a picture longer than its sound", shorterSound, mp4Target(), nullptr, 6.0},
      {"DV of a picture longer than its sound", shorterSound, dv, nullptr, 6.0},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.source.isEmpty());
    IM_MediaItemPtr item = itemWithRecord(c.source, c.target);
    ASSERT_TRUE(item);
    if (c.edit) c.edit(*item);
    const QString output = out(QStringLiteral("accepted%1%2").arg(++k).arg(QLatin1String(c.target.extension)));
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, nullptr, true);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    EXPECT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
    EXPECT_NEAR(ffprobe(output).duration, c.length, 0.15);
  }
}

TEST_F(ConvertTaskTest, IdleTaskControls) {
  Recorder rec;
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(itemWithRecord(testsupport::fixtureMp4(), mp4Target()),
                                                         out(QStringLiteral("idle.mp4")), &rec);
  task->pause();
  task->resume();
  EXPECT_EQ(task->state(), 0u);
  EXPECT_FALSE(task->isActive() || task->isPaused() || task->isStop());
  task->cancel();  // an idle task ends as canceled, with its report
  EXPECT_EQ(task->state(), 5u);
  ASSERT_TRUE(task->waitForFinished(5000));
  EXPECT_EQ(rec.names(), QStringList{QStringLiteral("end")});
  task->start();  // an ended task does not run again
  spin(100);
  EXPECT_EQ(task->state(), 5u);
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty());
}

TEST_F(ConvertTaskTest, SourceFfmpegCannotDecodeFailsWithAReason) {
  // Readable when the task was made, garbage when it starts.
  const QString source = out(QStringLiteral("soon-broken.mp4"));
  ASSERT_TRUE(QFile::copy(testsupport::fixtureMp4(), source));
  IM_MediaItemPtr item = itemWithRecord(source, mp4Target());
  ASSERT_TRUE(item);
  QByteArray junk(200000, '\0');
  for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) % 251);
  ASSERT_TRUE(testsupport::writeFile(source, junk));
  Recorder rec;
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, out(QStringLiteral("broken-out.mp4")), &rec, true);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  EXPECT_EQ(task->state(), 6u);
  EXPECT_FALSE(task->lastErrorString().isEmpty());
  EXPECT_TRUE(task->lastErrorString().contains(QLatin1String("source"), Qt::CaseInsensitive) ||
              task->lastErrorString().contains(QLatin1String("ffmpeg")))
      << qPrintable(task->lastErrorString());
  EXPECT_EQ(folderEntries(dir_.path()), QStringList{QStringLiteral("soon-broken.mp4")});
  EXPECT_EQ(rec.events.last().name, QStringLiteral("end"));
  EXPECT_EQ(rec.events.last().state, 6u);
}

TEST_F(ConvertTaskTest, OutputPlacesThatCannotBeWrittenFailBeforeAnythingRuns) {
  const QString source = testsupport::fixtureMp4();
  const QByteArray sourceBytes = testsupport::readFile(source);
  const QString aFile = out(QStringLiteral("plain-file"));
  ASSERT_TRUE(testsupport::writeFile(aFile, "x"));
  const QString copy = out(QStringLiteral("source-copy.mp4"));
  ASSERT_TRUE(QFile::copy(source, copy));
  struct Case {
    QString output;
    QString itemSource;
    QString reasonPart;
  };
  const QList<Case> cases = {
      {aFile + QStringLiteral("/out.mp4"), source, QStringLiteral("not a folder")},
      {out(QStringLiteral("no/such/folder/out.mp4")), source, QStringLiteral("does not exist")},
      {copy, copy, QStringLiteral("own source")},
      {QString(), source, QStringLiteral("No output file")},
      {dir_.path(), source, QStringLiteral("is a folder")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.output));
    Recorder rec;
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(itemWithRecord(c.itemSource, mp4Target()), c.output, &rec);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    EXPECT_EQ(task->state(), 6u);
    EXPECT_TRUE(task->lastErrorString().contains(c.reasonPart)) << qPrintable(task->lastErrorString());
    EXPECT_EQ(rec.count(QStringLiteral("end")), 1);
  }
  EXPECT_EQ(testsupport::readFile(copy), sourceBytes);
  EXPECT_EQ(testsupport::readFile(source), sourceBytes);
  EXPECT_EQ(folderEntries(dir_.path()), (QStringList{QStringLiteral("plain-file"), QStringLiteral("source-copy.mp4")}));

  // A read-only file system (root writes through permissions, not through this).
  const QString ro = out(QStringLiteral("read-only"));
  ASSERT_TRUE(QDir().mkpath(ro));
  if (!mountTmpfs(ro, QStringLiteral("ro,size=1m"))) {
    std::fprintf(stderr, "note: mounting a read-only tmpfs was refused; that case is not checked\n");
    return;
  }
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(itemWithRecord(source, mp4Target()),
                                                         ro + QStringLiteral("/out.mp4"), nullptr);
  task->start();
  const bool finished = task->waitForFinished(kLong);
  unmount(ro);
  ASSERT_TRUE(finished);
  EXPECT_EQ(task->state(), 6u);
  EXPECT_TRUE(task->lastErrorString().contains(QLatin1String("cannot be written"))) << qPrintable(task->lastErrorString());
}

TEST_F(ConvertTaskTest, FullDiskFailsWithNotEnoughSpaceAndLeavesNothing) {
  const QString small = out(QStringLiteral("small"));
  ASSERT_TRUE(QDir().mkpath(small));
  if (!mountTmpfs(small, QStringLiteral("size=200k"))) GTEST_SKIP() << "mounting a small tmpfs was refused";
  struct Unmount {
    QString dir;
    ~Unmount() { unmount(dir); }
  } guard{small};
  // 2 s of stereo 48 kHz 16-bit PCM is 384 000 bytes.
  const Target wav = {"wav", "WAV ", nullptr, 0, 0, 0, 0, "PCM ", 48000, 2, 0, ".wav", "wav", nullptr, "pcm_s16le"};
  Recorder rec;
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(itemWithRecord(testsupport::fixtureMp4(), wav),
                                                         small + QStringLiteral("/big.wav"), &rec);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  EXPECT_EQ(task->state(), 6u);
  EXPECT_TRUE(task->lastErrorString().contains(QLatin1String("Not enough space"))) << qPrintable(task->lastErrorString());
  EXPECT_TRUE(folderEntries(small).isEmpty()) << qPrintable(folderEntries(small).join(' '));
  EXPECT_EQ(rec.events.last().state, 6u);
}

TEST_F(ConvertTaskTest, MissingEncoderFailsWithTheReason) {
  Target t = mp4Target();
  t.videoCodec = "ZZZZ";  // no encoder anywhere has this code
  Recorder rec;
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(itemWithRecord(testsupport::fixtureMp4(), t),
                                                         out(QStringLiteral("never.mp4")), &rec);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  EXPECT_EQ(task->state(), 6u);
  EXPECT_TRUE(task->lastErrorString().contains(QLatin1String("no encoder"))) << qPrintable(task->lastErrorString());
  EXPECT_EQ(rec.names(), QStringList{QStringLiteral("end")});  // refused before it ever started
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty());
}

TEST_F(ConvertTaskTest, MissingFfmpegProgramFails) {
  Vododeveda::setFFmpegProgram(QStringLiteral("/nonexistent/ffmpeg"));
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(itemWithRecord(testsupport::fixtureMp4(), mp4Target()),
                                                         out(QStringLiteral("never.mp4")), nullptr);
  task->start();
  const bool finished = task->waitForFinished(kLong);
  Vododeveda::setFFmpegProgram(QString());
  ASSERT_TRUE(finished);
  EXPECT_EQ(task->state(), 6u);
  EXPECT_TRUE(task->lastErrorString().contains(QLatin1String("could not be started"))) << qPrintable(task->lastErrorString());
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty());
  EXPECT_EQ(Vododeveda::ffmpegProgram(), QStringLiteral("ffmpeg"));
}

// ---- merge ---------------------------------------------------------------------

IM_MediaItemPtr mergeItem(const QList<IM_MediaItemPtr>& children, const Target& target) {
  IM_MediaItemPtr merge = IM_MediaItem::initWithMediaInfo(children.first()->mediaInfo(), 0);
  for (const IM_MediaItemPtr& c : children) merge->addChild(c);
  merge->setEncodeParam(makeRecord(target).get());
  return merge;
}

TEST_F(ConvertTaskTest, MergesThreeClipsIntoOneFile) {
  const QList<IM_MediaItemPtr> children = {itemForFile(testsupport::fixtureMp4()), itemForFile(shortFixture()),
                                           itemForFile(testsupport::fixtureMp4())};
  for (const auto& c : children) ASSERT_TRUE(c);
  Recorder rec;
  QList<int> finishedPercents;
  rec.hook = [&](IM_ConvertTask* t, const QString& name) {
    if (name == QLatin1String("finishOne")) finishedPercents << t->progressPercent();
  };
  const QString output = out(QStringLiteral("merged.mp4"));
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(mergeItem(children, mp4Target()), output, &rec, true);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());

  EXPECT_EQ(rec.count(QStringLiteral("start")), 1);
  EXPECT_EQ(rec.count(QStringLiteral("finishOne")), 3);
  EXPECT_EQ(finishedPercents, (QList<int>{100, 100, 100}));
  EXPECT_EQ(rec.events.last().name, QStringLiteral("end"));
  EXPECT_TRUE(rec.allOnMainThread());
  // Percent of the current source: rises within each source, back to the
  // start for the next; the finished-source reports come in state 3.
  int last = -1;
  for (const TaskEvent& e : rec.events) {
    if (e.name == QLatin1String("finishOne")) {
      EXPECT_EQ(e.state, 3u);
      last = -1;
    } else if (e.name == QLatin1String("progress")) {
      EXPECT_GE(e.percent, last);
      last = e.percent;
    }
  }
  const Probed p = ffprobe(output, true);
  ASSERT_TRUE(p.ok);
  ASSERT_TRUE(p.stream(QStringLiteral("video")));
  EXPECT_EQ(p.stream(QStringLiteral("video"))->codec, QStringLiteral("h264"));
  EXPECT_NEAR(p.stream(QStringLiteral("video"))->frames, 5 * 25, 1.0);  // 2 s + 1 s + 2 s
  EXPECT_NEAR(p.duration, 5.0, 3 * kAudioFramePadding);  // each part's sound ends on a whole frame
  EXPECT_EQ(folderEntries(dir_.path()), QStringList{QStringLiteral("merged.mp4")});
}

TEST_F(ConvertTaskTest, MergeThatFailsReportsOnlyTheSourcesDoneAndLeavesNothing) {
  const QString broken = out(QStringLiteral("broken.mp4"));
  ASSERT_TRUE(QFile::copy(shortFixture(), broken));
  const QList<IM_MediaItemPtr> children = {itemForFile(testsupport::fixtureMp4()), itemForFile(broken),
                                           itemForFile(testsupport::fixtureMp4())};
  for (const auto& c : children) ASSERT_TRUE(c);
  ASSERT_TRUE(testsupport::writeFile(broken, QByteArray(100000, 'z')));
  Recorder rec;
  IM_ConvertTaskPtr task =
      Vododeveda::createConvertTask(mergeItem(children, mp4Target()), out(QStringLiteral("merged.mp4")), &rec, true);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  EXPECT_EQ(task->state(), 6u);
  EXPECT_EQ(rec.count(QStringLiteral("finishOne")), 1);
  EXPECT_FALSE(task->lastErrorString().isEmpty());
  EXPECT_EQ(folderEntries(dir_.path()), QStringList{QStringLiteral("broken.mp4")});
}

TEST_F(ConvertTaskTest, LosslessMergeCopiesTheSourcesStreams) {
  const QList<IM_MediaItemPtr> children = {itemForFile(testsupport::fixtureMp4()), itemForFile(shortFixture())};
  for (const auto& c : children) ASSERT_TRUE(c);
  IM_MediaItemPtr merge = mergeItem(children, mp4Target());  // the sources' own format
  merge->mediaInfo()->bDecVideoStreamLossless = 1;
  merge->mediaInfo()->bDecAudioStreamLossless = 1;
  Recorder rec;
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(merge, out(QStringLiteral("copied.mp4")), &rec, true);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
  EXPECT_EQ(rec.count(QStringLiteral("finishOne")), 2);
  EXPECT_FALSE(task->isSupportAccelerate());
  const Probed source = ffprobe(testsupport::fixtureMp4());
  const Probed p = ffprobe(out(QStringLiteral("copied.mp4")), true);
  ASSERT_TRUE(p.stream(QStringLiteral("video")) && source.stream(QStringLiteral("video")));
  EXPECT_EQ(p.stream(QStringLiteral("video"))->codec, QStringLiteral("h264"));
  // The fixtures were made with x264's fastest preset (a profile our own
  // encoding never gives): still there means the pictures were copied.
  EXPECT_EQ(p.stream(QStringLiteral("video"))->profile, source.stream(QStringLiteral("video"))->profile);
  EXPECT_NEAR(p.stream(QStringLiteral("video"))->frames, 3 * 25, 1.0);
  EXPECT_EQ(folderEntries(dir_.path()), QStringList{QStringLiteral("copied.mp4")});

  // The same merge encoded: the profile changes, so the check above means something.
  IM_MediaItemPtr encoded = mergeItem({itemForFile(testsupport::fixtureMp4())}, mp4Target());
  IM_ConvertTaskPtr again = Vododeveda::createConvertTask(encoded, out(QStringLiteral("encoded.mp4")), nullptr);
  again->start();
  ASSERT_TRUE(again->waitForFinished(kLong));
  ASSERT_EQ(again->state(), 7u) << qPrintable(again->lastErrorString());
  const Probed e = ffprobe(out(QStringLiteral("encoded.mp4")));
  ASSERT_TRUE(e.stream(QStringLiteral("video")));
  EXPECT_NE(e.stream(QStringLiteral("video"))->profile, source.stream(QStringLiteral("video"))->profile);
}

// ---- DVD titles ------------------------------------------------------------------

IM_MediaItemPtr dvdTitleItem(QString folder = QString()) {
  if (folder.isEmpty()) folder = testsupport::fixtureDvdFolder();
  if (folder.isEmpty()) return nullptr;
  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(folder);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
}

TEST_F(ConvertTaskTest, ConvertsADvdTitleFedThroughItsInput) {
  for (const bool chapters : {true, false}) {
    SCOPED_TRACE(chapters ? "with chapters" : "without chapters");
    IM_MediaItemPtr title = dvdTitleItem();
    ASSERT_TRUE(title);
    ASSERT_TRUE(title->isDVDTitle());
    title->setEncodeParam(makeRecord(mp4Target(320, 240, 30000.0 / 1001)).get());
    Recorder rec;
    const QString output = out(chapters ? QStringLiteral("title-ch.mp4") : QStringLiteral("title.mp4"));
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(title, output, &rec, true);
    task->setExportChapters(chapters);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
    expectNormalReports(rec, 7);
    EXPECT_EQ(rec.count(QStringLiteral("chapters")), chapters && title->numberOfChildren() > 0 ? 1 : 0);
    if (chapters) {  // just before the end report
      ASSERT_GE(rec.events.size(), 2);
      EXPECT_EQ(rec.events[rec.events.size() - 2].name, QStringLiteral("chapters"));
    }
    const Probed p = ffprobe(output);
    EXPECT_NEAR(p.duration, 4.0, 0.15);
    ASSERT_TRUE(p.stream(QStringLiteral("video")));
    EXPECT_EQ(p.stream(QStringLiteral("video"))->width, 320);
  }
}

TEST_F(ConvertTaskTest, ConvertsDvdChaptersFromTheirOwnBytes) {
  // Chapter 1 stops its child half-way through the title's bytes (the
  // feeding must end quietly); chapter 2 is fed from its first byte.
  IM_MediaItemPtr title = dvdTitleItem();
  ASSERT_TRUE(title);
  ASSERT_EQ(title->numberOfChildren(), 2);
  int n = 0;
  for (const IM_MediaItemPtr& chapter : title->children()) {
    ++n;
    SCOPED_TRACE(n);
    ASSERT_TRUE(chapter->isDVDChapter());
    chapter->setEncodeParam(makeRecord(mp4Target(320, 240, 30000.0 / 1001)).get());
    const QString output = out(QStringLiteral("chapter%1.mp4").arg(n));
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(chapter, output, nullptr, true);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
    const Probed p = ffprobe(output, true);
    ASSERT_TRUE(p.stream(QStringLiteral("video")));
    EXPECT_NEAR(p.stream(QStringLiteral("video"))->frames, chapter->length() * 30000.0 / 1001, 2.0);
    EXPECT_GT(chapter->length(), 1.0);  // marks at 0 s and near 2 s (where a picture group starts)
  }
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  EXPECT_EQ(folderEntries(dir_.path()), (QStringList{QStringLiteral("chapter1.mp4"), QStringLiteral("chapter2.mp4")}));
}

TEST_F(ConvertTaskTest, ADvdTitleWhoseVideoCannotBeReadFailsWithTheReadersReason) {
  // The title's information is read when the item is made and the task
  // prepared, its video only by the thread feeding ffmpeg: that thread's
  // failure must reach the task's error, although ffmpeg, left without
  // input, ends by itself (and the main thread does not wait for the feeder).
  const QString copy = out(QStringLiteral("dvd"));
  ASSERT_TRUE(copyFolder(testsupport::fixtureDvdFolder(), copy));
  IM_MediaItemPtr title = dvdTitleItem(copy);
  ASSERT_TRUE(title);
  title->setEncodeParam(makeRecord(mp4Target(320, 240, 30000.0 / 1001)).get());
  ASSERT_TRUE(QFile::remove(copy + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")));
  Recorder rec;
  IM_ConvertTaskPtr task =
      Vododeveda::createConvertTask(title, out(QStringLiteral("title.mp4")), &rec, true);
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  EXPECT_EQ(task->state(), 6u);
  EXPECT_TRUE(
      task->lastErrorString().startsWith(QStringLiteral("The DVD title could not be read: ")))
      << qPrintable(task->lastErrorString());
  EXPECT_EQ(rec.count(QStringLiteral("end")), 1);
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  EXPECT_EQ(folderEntries(dir_.path()), QStringList{QStringLiteral("dvd")});
}

// A title loaded from a chosen VIDEO_TS folder (or a file in it) is
// converted from that folder's files alone: a link planted afterwards that
// leads into the folder above fails the task with the reason, and nothing
// is made of the file outside.
TEST_F(ConvertTaskTest, ADvdTitleIsConvertedOnlyFromTheFolderTheUserChose) {
  for (const char* chosen : {"VIDEO_TS", "VIDEO_TS/VIDEO_TS.IFO"}) {
    SCOPED_TRACE(chosen);
    const QString copy = out(QStringLiteral("dvd"));
    QDir(copy).removeRecursively();
    ASSERT_TRUE(copyFolder(testsupport::fixtureDvdFolder(), copy));
    // Beside VIDEO_TS, outside what the user chose: a file the title
    // could be read from.
    const QString vob = copy + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_TRUE(QFile::copy(vob, copy + QStringLiteral("/private-notes.bin")));
    IM_MediaItemPtr title = dvdTitleItem(copy + QLatin1Char('/') + QLatin1String(chosen));
    ASSERT_TRUE(title);
    title->setEncodeParam(makeRecord(mp4Target(320, 240, 30000.0 / 1001)).get());
    ASSERT_TRUE(QFile::remove(vob));
    ASSERT_TRUE(QFile::link(QStringLiteral("../private-notes.bin"), vob));
    const QString output = out(QStringLiteral("title.mp4"));
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(title, output, nullptr, true);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    EXPECT_EQ(task->state(), 6u);
    EXPECT_TRUE(task->lastErrorString().contains(QStringLiteral("outside the folder")))
        << qPrintable(task->lastErrorString());
    EXPECT_TRUE(ffmpegChildren().isEmpty());
    EXPECT_EQ(folderEntries(dir_.path()), QStringList{QStringLiteral("dvd")});
  }
}

// ---- delegates ---------------------------------------------------------------------

TEST_F(ConvertTaskTest, DelegatesAreRegisteredOnceAndNeverCalledAfterRemovalOrDestruction) {
  Recorder twice, removed;
  QStringList lateLog;  // written by a delegate that is destroyed mid-run
  struct Logger : IM_ConvertTaskDelegate {
    QStringList* log;
    void mediaConvertProgressTask(IM_ConvertTask*) override { log->append(QStringLiteral("progress")); }
    void mediaConvertEndTask(IM_ConvertTask*) override { log->append(QStringLiteral("end")); }
  };
  auto* doomed = new Logger;
  doomed->log = &lateLog;

  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(itemWithRecord(longFixture(), mp4Target(640, 360, 25)),
                                                         out(QStringLiteral("delegates.mp4")), &twice, true);
  task->addDelegate(&twice);  // again: still one registration
  task->addDelegate(&removed);
  task->addDelegate(doomed);
  task->addDelegate(nullptr);
  int progressSeen = 0;
  removed.hook = [&](IM_ConvertTask* t, const QString& name) {
    if (name != QLatin1String("progress")) return;
    t->removeDelegate(&removed);
  };
  twice.hook = [&](IM_ConvertTask* t, const QString& name) {
    if (name != QLatin1String("progress")) return;
    if (++progressSeen == 1) {
      delete doomed;  // a delegate going away in the middle of a report round
      doomed = nullptr;
    }
    if (progressSeen == 3) t->cancel();
  };
  task->start();
  ASSERT_TRUE(task->waitForFinished(kLong));
  EXPECT_EQ(task->state(), 5u);
  EXPECT_EQ(twice.count(QStringLiteral("start")), 1);
  EXPECT_EQ(twice.count(QStringLiteral("end")), 1);
  EXPECT_EQ(removed.names(), (QStringList{QStringLiteral("start"), QStringLiteral("progress")}));
  EXPECT_EQ(removed.count(QStringLiteral("progress")), 1);
  // The doomed delegate comes after `twice` in the list: it was destroyed
  // before its turn in the first progress round and never called.
  EXPECT_TRUE(lateLog.isEmpty()) << qPrintable(lateLog.join(' '));
  delete doomed;
}

TEST_F(ConvertTaskTest, ADelegateMayDestroyItsTaskInsideAReport) {
  Recorder rec;
  const QString output = out(QStringLiteral("dropped.mp4"));
  IM_ConvertTaskPtr task =
      Vododeveda::createConvertTask(itemWithRecord(longFixture(), mp4Target(1280, 720, 25)), output, &rec, true);
  bool dropped = false;
  rec.hook = [&](IM_ConvertTask*, const QString& name) {
    if (name == QLatin1String("progress") && !dropped) {
      dropped = true;
      task.reset();  // the last reference goes inside the report
    }
  };
  task->start();
  ASSERT_TRUE(testsupport::waitFor([&] { return dropped; }, kLong));
  EXPECT_FALSE(task);
  spin(300);
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty()) << qPrintable(folderEntries(dir_.path()).join(' '));
  EXPECT_EQ(rec.count(QStringLiteral("end")), 0);  // a destroyed task reports nothing more
}

TEST_F(ConvertTaskTest, ADelegateMayDropTheLastReferenceWhileTheTaskIsWaitedFor) {
  // waitForFinished() runs the event loop; a report inside it drops the
  // only reference, so the task goes while its own wait still runs.
  Recorder rec;
  const QString output = out(QStringLiteral("dropped-while-waited.mp4"));
  IM_ConvertTaskPtr task =
      Vododeveda::createConvertTask(itemWithRecord(longFixture(), mp4Target(1280, 720, 25)), output, &rec, true);
  bool dropped = false;
  rec.hook = [&](IM_ConvertTask*, const QString& name) {
    if (name == QLatin1String("progress") && !dropped) {
      dropped = true;
      task.reset();
    }
  };
  IM_ConvertTask* waited = task.get();
  task->start();
  EXPECT_TRUE(waited->waitForFinished(kLong));  // returns once the task has gone
  EXPECT_TRUE(dropped);
  EXPECT_FALSE(task);
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty()) << qPrintable(folderEntries(dir_.path()).join(' '));
  EXPECT_EQ(rec.count(QStringLiteral("end")), 0);
}

TEST_F(ConvertTaskTest, NoReportReachesADelegateWhileAnotherThreadDestroysTheTask) {
  // The last reference goes on a worker thread while the task's end report
  // waits on the main thread. The task is held in the middle of its
  // destruction until the main thread has handled the report: no delegate
  // may be handed a task that is being destroyed.
  struct Gate {
    std::atomic<bool> dying{false};
    std::atomic<bool> handled{false};
  };
  class HeldTask : public IM_ConvertTask {
   public:
    HeldTask(const IM_MediaItemPtr& item, const QString& output, Gate* gate)
        : IM_ConvertTask(item, output), gate_(gate) {}
    ~HeldTask() override {
      gate_->dying = true;
      QDeadlineTimer deadline(10000);
      while (!gate_->handled && !deadline.hasExpired()) QThread::msleep(1);
    }

   private:
    Gate* gate_;
  };

  Gate gate;
  Recorder rec;
  bool calledWhileDying = false;
  rec.hook = [&](IM_ConvertTask*, const QString&) { calledWhileDying = calledWhileDying || gate.dying; };
  std::shared_ptr<IM_ConvertTask> task = std::make_shared<HeldTask>(
      itemWithRecord(testsupport::fixtureMp4(), mp4Target()), out(QStringLiteral("never.mp4")), &gate);
  task->addDelegate(&rec);
  task->cancel();  // an idle task ends at once; its end report is queued
  std::thread worker([t = std::move(task)]() mutable { t.reset(); });
  QDeadlineTimer deadline(10000);  // no events meanwhile: the report stays queued
  while (!gate.dying && !deadline.hasExpired()) QThread::yieldCurrentThread();
  const bool dying = gate.dying;
  QCoreApplication::processEvents();  // the report is delivered now
  gate.handled = true;
  worker.join();
  ASSERT_TRUE(dying);
  EXPECT_FALSE(calledWhileDying);
  EXPECT_EQ(rec.count(QStringLiteral("end")), 0);
}

TEST_F(ConvertTaskTest, DestroyingAPausedTaskStopsItsChild) {
  const QString output = out(QStringLiteral("paused-then-gone.mp4"));
  IM_ConvertTaskPtr task =
      Vododeveda::createConvertTask(itemWithRecord(longFixture(), mp4Target(1280, 720, 25)), output, nullptr, true);
  task->start();
  ASSERT_TRUE(testsupport::waitFor([&] { return task->progressPercent() > 0; }, kLong));
  task->pause();
  ASSERT_EQ(task->state(), 4u);
  task.reset();
  EXPECT_TRUE(ffmpegChildren().isEmpty());
  EXPECT_TRUE(folderEntries(dir_.path()).isEmpty());
}

TEST_F(ConvertTaskTest, StatesFollowTheRunAndRemainingTimeFalls) {
  Recorder rec;
  IM_ConvertTaskPtr task = Vododeveda::createConvertTask(itemWithRecord(longFixture(), mp4Target(640, 360, 25)),
                                                         out(QStringLiteral("states.mp4")), &rec, true);
  task->start();
  EXPECT_EQ(task->state(), 2u);  // preparing until its child runs
  EXPECT_TRUE(task->isActive());
  ASSERT_TRUE(task->waitForFinished(kLong));
  ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
  QList<unsigned> remains;
  for (const TaskEvent& e : rec.events)
    if (e.name == QLatin1String("progress")) remains << e.remain;
  ASSERT_GE(remains.size(), 3);
  EXPECT_EQ(remains.last(), 0u);
  // Roughly falling: the second half never exceeds the first report by much.
  EXPECT_LE(remains[remains.size() / 2], remains.first() + 2);
}

}  // namespace
