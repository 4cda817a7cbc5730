// Background music merged into the finished menu movie with ffmpeg, and
// what the menu keeps when that cannot be done.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Loomreel.h"
#include "LoomreelTestSupport.h"
#include "MediaFixtures.h"
#include "ProcessHandle.h"
#include "TestSupport.h"

using namespace loomreeltest;

namespace {

// One menu render in a temporary folder of its own. dir is declared first, so it is destroyed last
// and the folder outlives the renderer that writes into it.
struct MusicRun {
  QTemporaryDir dir;
  QString output;
  std::unique_ptr<Loomreel> renderer;
  RecordingDelegate delegate;

  // Sets everything up but does not start, so a test can still swap the delegate or change PATH.
  // The clip's rectangle counts from the lower left: in a picture 240 high it covers x 10..169 and
  // y 110..229 from the top, which is why the tests sample (60, 170) for red.
  explicit MusicRun(const QString& music, double length = 3.0) {
    output = dir.path() + "/menu0.mov";
    renderer = Loomreel::initWithBackGroundImage(
        writePicture(dir.path(), "back.png", {320, 240}, Qt::darkBlue), length);
    renderer->addVideoElement(clipRedThenBlue(), QRectF(10, 10, 160, 120), 1.0f, 0.0);
    renderer->setBackgroundAudio(music, {});
    renderer->setFramerate(24.0f);
    renderer->setOutputPath(output);
    renderer->setDelegate(&delegate);
  }
  // True means only that the end was reported in time; whether the render succeeded is asked
  // separately.
  bool run() {
    renderer->start();
    return delegate.waitFinished();
  }
  // QDir sorts by name unless told otherwise, so the result can be compared with a fixed list. The
  // background picture is in it from the start.
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

// The menu lasts 3 s and the tone 20 s. A length above 3 and up to about 15 shows that the music
// is neither cut to the menu's length nor kept whole.
TEST(LoomreelMusic, IsMergedAndCutAtFifteenSeconds) {
  const QString music = musicTone20s();
  ASSERT_FALSE(music.isEmpty());
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  MusicRun run(music);
  ASSERT_TRUE(run.run());
  ASSERT_TRUE(run.renderer->succeeded()) << run.renderer->errorText().toStdString();
  EXPECT_EQ(run.delegate.finishCount(), 1);
  const MovieFacts facts = probe(run.output);
  ASSERT_TRUE(facts.ok);
  ASSERT_FALSE(facts.audio.isEmpty());
  EXPECT_GT(facts.formatDuration, 3.0);
  // The extra 0.05 s leaves room for audio being stored in whole packets, which need not end
  // exactly at 15 s.
  EXPECT_LE(facts.formatDuration, 15.05);
  // The menu's pictures are still there.
  const QList<QImage> frames = framesOf(run.output, {2});
  ASSERT_EQ(frames.size(), 1);
  EXPECT_TRUE(near(frames[0].pixelColor(60, 170), Qt::red));
  EXPECT_EQ(run.files(), QStringList({"back.png", "menu0.mov"}));
}

// A video file given as the music lends the menu its sound only: the
// menu's own pictures stay, whatever the size and content of the clip's;
// a clip without sound leaves the menu silent.
TEST(LoomreelMusic, AVideoFileAsTheMusicGivesOnlyItsSound) {
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  // Larger than the 320x240 menu and red all over, so a video stream taken from here by mistake
  // would show in both the size and the background colour.
  const QString withTone = testsupport::ffmpegFixture(
      QStringLiteral("loomreel-red-720p-tone.mp4"),
      {"-f", "lavfi", "-i", "color=c=red:size=1280x720:rate=24:duration=4", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=44100:duration=4", "-c:v", "libx264", "-preset", "ultrafast",
       "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k", "-shortest"});
  const QString silent = testsupport::ffmpegFixture(
      QStringLiteral("loomreel-red-720p-silent.mp4"),
      {"-f", "lavfi", "-i", "color=c=red:size=1280x720:rate=24:duration=4", "-c:v", "libx264",
       "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  ASSERT_FALSE(withTone.isEmpty());
  ASSERT_FALSE(silent.isEmpty());
  struct Case {
    const char* name;
    QString music;
    bool sound;
  };
  for (const Case& c :
       {Case{"clip with a tone", withTone, true}, Case{"clip without sound", silent, false}}) {
    // An ASSERT below leaves the whole test, not just this round, so the trace tells which clip
    // was being tried.
    SCOPED_TRACE(c.name);
    MusicRun run(c.music);
    ASSERT_TRUE(run.run());
    EXPECT_TRUE(run.renderer->succeeded()) << run.renderer->errorText().toStdString();
    const MovieFacts facts = probe(run.output);
    ASSERT_TRUE(facts.ok);
    EXPECT_EQ(facts.video.value("width").toInt(), 320);
    EXPECT_EQ(facts.video.value("height").toInt(), 240);
    EXPECT_EQ(facts.audio.isEmpty(), !c.sound);
    const QList<QImage> frames = framesOf(run.output, {2});
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(near(frames[0].pixelColor(60, 170), Qt::red));       // the clip element
    // This pixel lies outside the clip element. The one above is red in the music clip too, so
    // only this one tells the two pictures apart.
    EXPECT_TRUE(near(frames[0].pixelColor(280, 40), Qt::darkBlue));  // the background
    EXPECT_EQ(run.files(), QStringList({"back.png", "menu0.mov"}));
  }
}

// The render still counts as a success: losing the music must not cost the user the menu.
TEST(LoomreelMusic, AMergeThatFailsKeepsTheSilentMovie) {
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  QTemporaryDir musicDir;
  // Music that ffmpeg cannot read: it ends with an error and writes nothing
  // usable.
  const QString broken = musicDir.path() + "/broken.mp3";
  ASSERT_TRUE(testsupport::writeFile(broken, QByteArray(8192, '\x5a')));
  MusicRun run(broken);
  ASSERT_TRUE(run.run());
  EXPECT_EQ(run.delegate.finishCount(), 1);
  EXPECT_TRUE(run.renderer->succeeded()) << run.renderer->errorText().toStdString();
  const MovieFacts facts = probe(run.output);
  ASSERT_TRUE(facts.ok) << "the menu movie is gone";
  EXPECT_EQ(facts.video.value("codec_name").toString(), "mpeg4");
  EXPECT_TRUE(facts.audio.isEmpty());
  // 3 s at 24 frames a second give 72 frames, so the movie is whole and not cut off by the failed
  // merge.
  EXPECT_EQ(decodableFrames(run.output), 72);
  EXPECT_EQ(run.files(), QStringList({"back.png", "menu0.mov"}));  // no ".mp4" left over
}

TEST(LoomreelMusic, WithoutFfmpegOrWithoutTheFileTheMenuIsSilent) {
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  const QString music = musicTone20s();
  ASSERT_FALSE(music.isEmpty());
  // Serves both cases: as the whole PATH it holds no program, and as a folder it lacks the music
  // file.
  QTemporaryDir emptyPath;
  struct Case {
    const char* name;
    QString music;
    bool hideFfmpeg;
  };
  const Case cases[] = {{"no ffmpeg in PATH", music, true},
                        {"music file missing", emptyPath.path() + "/gone.m4a", false}};
  for (const Case& c : cases) {
    MusicRun run(c.music, 1.0);
    {
      // PATH is changed only around the run. The block has to end before probe, which looks up
      // ffprobe by its bare name.
      testsupport::EnvGuard path("PATH");
      if (c.hideFfmpeg) qputenv("PATH", QFile::encodeName(emptyPath.path()));
      ASSERT_TRUE(run.run());
    }
    EXPECT_TRUE(run.renderer->succeeded()) << c.name;
    const MovieFacts facts = probe(run.output);
    ASSERT_TRUE(facts.ok) << c.name;
    EXPECT_EQ(facts.video.value("codec_name").toString(), "mpeg4") << c.name;
    EXPECT_TRUE(facts.audio.isEmpty()) << c.name;
  }
}

// Stops the renderer when the movie is complete (the writing phase at 100).
struct StopAtExport : RecordingDelegate {
  // Not owned. It must be set before the start, since exportProgress uses it without a check.
  Loomreel* renderer = nullptr;
  void exportProgress(double percent) override {
    // The base records the value and lets go of its lock before cancel is called, so a report made
    // during cancel could not block on that lock.
    RecordingDelegate::exportProgress(percent);
    // The comparison can be exact: 100.0 has an exact double value, and the last report is
    // expected to be just that.
    if (percent == 100.0) renderer->cancel();
  }
};

// The stop comes from inside a delegate call, after the pictures are written. The end must still
// be reported once, as no success, with neither the movie nor a temporary file left.
TEST(LoomreelMusic, AStopOnceTheMovieIsCompleteLeavesNothing) {
  const QString music = musicTone20s();
  ASSERT_FALSE(music.isEmpty());
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  MusicRun run(music, 1.0);
  StopAtExport delegate;
  delegate.renderer = run.renderer.get();
  // Takes the place of the run's own delegate, so the wait has to be on this one; run.run() would
  // wait on the other and time out.
  run.renderer->setDelegate(&delegate);
  run.renderer->start();
  ASSERT_TRUE(delegate.waitFinished());
  EXPECT_EQ(delegate.finishCount(), 1);
  EXPECT_FALSE(run.renderer->succeeded());
  EXPECT_EQ(run.files(), QStringList({"back.png"}));
}

TEST(LoomreelMusic, AStopDuringTheMergeEndsFfmpegAndLeavesNothing) {
  const QString music = musicTone20s();
  ASSERT_FALSE(music.isEmpty());
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  // An "ffmpeg" that tells where it runs and then waits for ever.
  QTemporaryDir tools;
  const QString marker = tools.path() + "/started";
  const QString fake = tools.path() + "/ffmpeg";
  // The script writes its process number under another name and then renames it, so the marker is
  // complete as soon as it exists. With exec, sleep takes over the shell's process, and the number
  // stays right.
  ASSERT_TRUE(testsupport::writeFile(
      fake, QStringLiteral("#!/bin/sh\necho $$ > '%1.tmp'\nmv '%1.tmp' '%1'\nexec sleep 600\n")
                .arg(marker)
                .toUtf8()));
  QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  MusicRun run(music, 1.0);
  {
    testsupport::EnvGuard path("PATH");
    // The folder of the fake comes first, so it is found before any real ffmpeg; the system
    // folders stay for mv and sleep.
    qputenv("PATH", QFile::encodeName(tools.path()) + ":/usr/bin:/bin");
    run.renderer->start();
    // Once the marker exists the fake is running, so the renderer has already looked it up and
    // PATH may change back.
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(marker); }, 240000));
  }
  // toInt gives 0 for text that is no number, which the next check catches.
  const pid_t pid = testsupport::readFile(marker).trimmed().toInt();
  ASSERT_GT(pid, 0);
  // This process's child until the renderer reaps it, held while it is seen
  // to be: after that its number may go to any process.
  const QByteArray self = QByteArray::number(::getpid());
  // Field 4 of the process's stat entry is its parent's number, compared here as text with our
  // own.
  const testsupport::ProcessHandle ffmpeg(
      pid, [&](qint64 p) { return testsupport::procStatField(p, 4) == self; });
  ASSERT_TRUE(ffmpeg.isValid()) << pid << " is no child of this process";
  run.renderer->cancel();
  ASSERT_TRUE(run.delegate.waitFinished());
  EXPECT_FALSE(run.renderer->succeeded());
  // Checked right after the end is reported, without waiting, so the renderer has to stop and reap
  // its child before it reports. A child can have ended and still be unreaped, hence two checks.
  EXPECT_TRUE(ffmpeg.hasEnded()) << "ffmpeg still runs";
  EXPECT_TRUE(ffmpeg.hasBeenReaped()) << "ffmpeg was left unreaped";
  EXPECT_EQ(run.files(), QStringList({"back.png"}));
}

}  // namespace
