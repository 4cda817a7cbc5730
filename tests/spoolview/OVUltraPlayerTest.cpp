/*
 * Plays short real media files through OVUltraPlayer and checks what comes out: the order of the
 * delegate reports, the status, the painted picture, snapshots and the state of the mpv session
 * underneath. Playback runs through the Qt event loop, so a test usually opens a file, waits until
 * the recorder holds the report it needs, and then looks at the player. Status changes are checked
 * right after a call, while the matching report is waited for. Where something must not happen,
 * the test lets the event loop run for a fixed time and then checks that nothing was added.
 */
#include "MediaFixtures.h"
#include "OVUltraPlayer.h"
#include "PlayerRecorder.h"
#include "SpoolMpvSession.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

using namespace testsupport;

namespace {

// Upper limit in milliseconds for waits on loading and playback. The clips last 2 to 4 s and play
// in real time, so a wait for "end" needs far more than a moment.
constexpr int kWaitMs = 20000;

// Opens `path` and plays it from the open handler, as the player window does.
bool openAndPlay(OVUltraPlayer& player, PlayerRecorder& rec, const QString& path, int sourceType = 1,
                 int programID = -1, bool play = true) {
  // Set before open(), so that no report of the load can be missed, not even the error of an open
  // that fails.
  player.setDelegate(&rec);
  // The handler runs later, from the event loop, when this function has returned. The player and
  // recorder are therefore captured by reference to the caller's objects, while the parameter play
  // has to be copied.
  return player.open(path, programID, OVUltraPlayer::kPlayTypeLocal, sourceType, [&player, &rec, play] {
    // Puts the handler's run into the same list as the delegate reports, so that a test can check
    // its place among them.
    rec.events.append({QStringLiteral("handler"), 0, QString()});
    // VolumeIsKeptInRange relies on this 50: it replaces whatever volume was set before the open.
    player.setVolume(50);
    // Without play() the player stays in kStatusOpened on its first picture, which the seek and
    // snapshot tests use to keep the picture still.
    if (play) player.play();
  });
}

// Finds the session by its object name among the player's children, so mpv's own properties can be
// read instead of the player's account of them. The result is null when there is no session, as
// after close().
SpoolMpvSession* sessionOf(OVUltraPlayer& player) {
  return player.findChild<SpoolMpvSession*>(QStringLiteral("spoolview-session"));
}

// The limits leave room for lossy video coding and colour conversion: (253,1,0) still counts as
// red, while a blend such as (128,0,127) is neither red nor blue.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }
bool isBlack(QRgb c) { return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20; }

QString describe(QRgb c) { return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

// 3 s 320x240: red for the first second, then blue.
QString redThenBlueClip() {
  // At 25 frames a second, -g 25 puts key pictures at most one second apart. A seek to 1.5 or 0.4
  // therefore lands between them and has to decode forward to reach the exact picture.
  return ffmpegFixture(QStringLiteral("red-then-blue.mp4"),
                       {"-f", "lavfi", "-i", "color=c=red:s=320x240:r=25:d=1", "-f", "lavfi", "-i",
                        "color=c=blue:s=320x240:r=25:d=2", "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"});
}

// 3 s of solid red, 320x240, no sound.
QString redClip() {
  return ffmpegFixture(QStringLiteral("solid-red.mp4"), {"-f", "lavfi", "-i", "color=c=red:s=320x240:r=25:d=3",
                                                         "-c:v", "libx264", "-pix_fmt", "yuv420p"});
}

QString waitText(const PlayerRecorder& rec) { return rec.names().join(QLatin1Char(' ')); }

}  // namespace

TEST(OVUltraPlayer, PlaysAFileToTheEndWithReportsInOrder) {
  const QString mp4 = fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  OVUltraPlayer player;
  PlayerRecorder rec;
  QWidget* view = player.playView();
  view->resize(320, 240);
  view->show();
  ASSERT_TRUE(openAndPlay(player, rec, mp4));
  // Known at once, from the probe.
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusOpening);
  EXPECT_NEAR(player.duration(), 2.0, 0.1);
  EXPECT_TRUE(player.videoEnabled());
  EXPECT_TRUE(player.seekabled());
  // Waiting for either outcome ends the wait as soon as playback fails, and the next line then
  // tells which of the two came.
  ASSERT_TRUE(waitFor([&] { return rec.has("end") || rec.has("error"); }, kWaitMs)) << waitText(rec).toStdString();
  EXPECT_FALSE(rec.has("error"));
  const QStringList names = rec.names();
  // Has to stop the test when it fails, since the entries are read by index below. The least
  // possible list is handler, info, started and end.
  ASSERT_GE(names.size(), 4);
  EXPECT_EQ(names[0], "handler");
  EXPECT_EQ(names[1], "info");
  EXPECT_EQ(names[2], "started");
  EXPECT_EQ(names.last(), "end");
  // Progress a few times a second, never one report a frame, and forwards.
  EXPECT_GE(rec.count("progress"), 2);
  // For a 2 s file this allows 8 reports a second; one report a frame would give about 50 at 25
  // fps.
  EXPECT_LE(rec.count("progress"), 16);
  // Below any valid position, so a first report at 0 passes. Equal neighbours pass too; a step
  // backwards does not.
  double previous = -1;
  for (const auto& e : rec.events) {
    if (e.name != "progress") continue;
    EXPECT_GE(e.value, previous);
    EXPECT_LE(e.value, 2.1);
    previous = e.value;
  }
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusEnded);
  EXPECT_NEAR(player.position(), 2.0, 0.15);
  EXPECT_EQ(rec.offMainThread, 0);
}

TEST(OVUltraPlayer, WaitsOnItsFirstPictureUntilPlayed) {
  const QString mp4 = fixtureMp4();
  OVUltraPlayer player;
  PlayerRecorder rec;
  ASSERT_TRUE(openAndPlay(player, rec, mp4, 1, -1, /*play=*/false));
  ASSERT_TRUE(waitFor([&] { return rec.has("info"); }, kWaitMs));
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusOpened);
  // Something that must stay absent cannot be waited for, so the event loop runs for a fixed time
  // in which a wrong "started" or "progress" would show up.
  QTest::qWait(400);
  EXPECT_FALSE(rec.has("started"));
  EXPECT_FALSE(rec.has("progress"));
  EXPECT_NEAR(player.position(), 0.0, 0.05);

  player.play();
  // The status changes inside play() itself; the "started" report follows once the event loop
  // runs.
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusPlaying);
  ASSERT_TRUE(waitFor([&] { return rec.has("started"); }, kWaitMs));
  EXPECT_EQ(rec.count("started"), 1);
}

TEST(OVUltraPlayer, PausesAndResumes) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  ASSERT_TRUE(openAndPlay(player, rec, redThenBlueClip()));
  ASSERT_TRUE(waitFor([&] { return rec.has("progress"); }, kWaitMs)) << waitText(rec).toStdString();
  player.pause();
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusPaused);
  ASSERT_TRUE(waitFor([&] { return rec.has("pause"); }, kWaitMs));
  // Lets progress reports already on their way arrive and the position settle before both are
  // taken as the reference for the pause.
  QTest::qWait(150);
  const double at = player.position();
  const int progressBefore = rec.count("progress");
  QTest::qWait(500);
  EXPECT_NEAR(player.position(), at, 0.01);
  EXPECT_EQ(rec.count("progress"), progressBefore);

  player.resume();
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusPlaying);
  // Waiting for a new progress report as well as "resume" makes sure the position has moved on
  // before it is compared with the paused one.
  ASSERT_TRUE(waitFor([&] { return rec.has("resume") && rec.count("progress") > progressBefore; }, kWaitMs));
  EXPECT_GT(player.position(), at);
  // A second pause or resume in the same state changes nothing.
  player.resume();
  QTest::qWait(50);
  EXPECT_EQ(rec.count("resume"), 1);
}

TEST(OVUltraPlayer, SeekShowsThePictureThereAndReportsIt) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  QWidget* view = player.playView();
  view->resize(320, 240);
  view->show();
  ASSERT_TRUE(openAndPlay(player, rec, redThenBlueClip(), 1, -1, /*play=*/false));
  ASSERT_TRUE(waitFor([&] { return rec.has("info"); }, kWaitMs));

  QTemporaryDir dir;
  struct Case {
    double to;
    bool blue;
  } cases[] = {{1.5, true}, {0.4, false}, {2.6, true}};
  // The clip opens on red, and the targets go blue, red, blue, with one backward step. Each seek
  // must change the colour, so a picture left over from the position before fails the check.
  for (const Case& c : cases) {
    // Reports of earlier seeks stay in the list, so the wait needs a count above this one.
    const int seeksBefore = rec.count("seek");
    player.seek(c.to);
    ASSERT_TRUE(waitFor([&] { return rec.count("seek") > seeksBefore; }, kWaitMs)) << c.to;
    EXPECT_NEAR(rec.last("seek")->value, c.to, 0.05);
    // The view already shows the picture there.
    const QImage shown = view->grab().toImage();
    const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
    EXPECT_TRUE(c.blue ? isBlue(centre) : isRed(centre)) << c.to << " " << describe(centre).toStdString();
    // Each position gets its own file name, because captureImage2File refuses to write over an
    // existing file.
    const QString snap = dir.filePath(QStringLiteral("at-%1.png").arg(c.to));
    ASSERT_TRUE(player.captureImage2File(snap));
    const QImage image(snap);
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_TRUE(c.blue ? isBlue(pixel) : isRed(pixel)) << c.to << " " << describe(pixel).toStdString();
  }
  // Out of range positions are clamped to the file.
  player.seek(-3);
  // last("seek") is set here, since the loop has recorded seeks already. The latest of them was
  // near 2.6, so a value below 0.05 can only come from the clamped seek to -3.
  ASSERT_TRUE(waitFor([&] { return rec.last("seek")->value < 0.05; }, kWaitMs));
  EXPECT_GE(rec.last("seek")->value, 0.0);
  // Seeking does not start playback: a file that was never played is still merely opened.
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusOpened);
}

TEST(OVUltraPlayer, SeeksInARowEndInOneReportAtTheLastPosition) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  ASSERT_TRUE(openAndPlay(player, rec, redThenBlueClip()));
  ASSERT_TRUE(waitFor([&] { return rec.has("started"); }, kWaitMs));
  player.pause();
  player.seek(0.5);
  player.seek(1.0);
  player.seek(2.2);
  // Ends at the first seek report, which may belong to an earlier target. The pause after it lets
  // the remaining ones arrive, and just the last position is checked.
  ASSERT_TRUE(waitFor([&] { return rec.has("seek"); }, kWaitMs));
  QTest::qWait(300);
  ASSERT_GE(rec.count("seek"), 1);
  EXPECT_NEAR(rec.last("seek")->value, 2.2, 0.05);
  EXPECT_NEAR(player.position(), 2.2, 0.05);
}

TEST(OVUltraPlayer, SwitchesBetweenTwoAudioTracks) {
  const QString mkv = fixtureMkv();
  ASSERT_FALSE(mkv.isEmpty());
  OVUltraPlayer player;
  PlayerRecorder rec;
  player.setDelegate(&rec);
  // Set up in the open handler as the player window does: audio stream,
  // subtitle, then play.
  ASSERT_TRUE(player.open(mkv, -1, OVUltraPlayer::kPlayTypeLocal, OVUltraPlayer::kSourceTypeFile, [&] {
    // Stream numbers count from 0 here and from 1 in mpv: stream 1 is the second track, "fre", and
    // stream 0 is aid 1, "eng". Starting on the second track makes the later switch back visible.
    player.setAudioStreamID(1);
    // Stream 0 with an empty path picks the first subtitle inside the file, which mpv numbers as
    // sid 1.
    player.setSubtitleStream(0, QString());
    player.play();
  }));
  ASSERT_TRUE(waitFor([&] { return rec.has("started"); }, kWaitMs));
  SpoolMpvSession* core = sessionOf(player);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(player.audioStreamID(), 1);
  EXPECT_TRUE(waitFor([&] { return core->property("sid").toLongLong() == 1; }, 5000));
  // Checks the language of the track mpv is really using, not just the number that was asked for.
  ASSERT_TRUE(waitFor([&] { return core->property("current-tracks/audio/lang").toString() == "fre"; }, 5000))
      << core->property("current-tracks/audio/lang").toString().toStdString();
  // Back to the first track while playing.
  player.setAudioStreamID(0);
  ASSERT_TRUE(waitFor([&] { return core->property("aid").toLongLong() == 1; }, 5000));
  EXPECT_TRUE(waitFor([&] { return core->property("current-tracks/audio/lang").toString() == "eng"; }, 5000));
  EXPECT_FALSE(rec.has("error"));
}

TEST(OVUltraPlayer, ListsAndSelectsInnerAndExternalSubtitles) {
  const QString mkv = fixtureMkv();
  QTemporaryDir dir;
  const QString srt = dir.filePath(QStringLiteral("extra subtitle.srt"));
  ASSERT_TRUE(writeFile(srt, "1\n00:00:00,000 --> 00:00:02,500\nBonjour\n"));
  OVUltraPlayer player;
  PlayerRecorder rec;
  ASSERT_TRUE(openAndPlay(player, rec, mkv, 1, -1, /*play=*/false));
  // The list is there as soon as open() returns, before the "info" report and before the handler
  // has run.
  const QList<OVInnerSubtitle> subs = player.innerSubtitles();
  ASSERT_EQ(subs.size(), 1);
  EXPECT_EQ(subs[0].subtitleId(), 0);
  EXPECT_FALSE(subs[0].subtitleName().isEmpty());
  ASSERT_TRUE(waitFor([&] { return rec.has("info"); }, kWaitMs));
  SpoolMpvSession* core = sessionOf(player);
  ASSERT_NE(core, nullptr);

  // The report of a choice is posted: wait for it too, so that it is not
  // taken below for the report of the file's load.
  const int innerBefore = rec.count("subtitle");
  player.setSubtitleStream(0, QString());
  // Both conditions are needed: the sid shows that mpv took the choice, and the higher count shows
  // that its report has been delivered.
  ASSERT_TRUE(waitFor(
      [&] { return rec.count("subtitle") > innerBefore && core->property("sid").toLongLong() == 1; },
      5000));
  EXPECT_EQ(core->property("current-tracks/sub/lang").toString(), "spa");

  const int loadedBefore = rec.count("subtitle");
  // A stream of -1 with a path loads that external file; -1 with an empty path, as used below,
  // turns subtitles off.
  player.setSubtitleStream(-1, srt);
  ASSERT_TRUE(waitFor([&] { return rec.count("subtitle") > loadedBefore; }, 5000));
  // The file's own subtitle holds number 1, so the external one becomes track 2.
  EXPECT_EQ(core->property("sid").toLongLong(), 2);
  EXPECT_TRUE(core->property("current-tracks/sub/external").toBool());
  EXPECT_EQ(core->property("current-tracks/sub/external-filename").toString(), srt);

  // None, then the same file again: it is selected, not added twice.
  player.setSubtitleStream(-1, QString());
  // A selected track has a number above 0, which converts to true, so the wait ends only once no
  // subtitle is selected.
  ASSERT_TRUE(waitFor([&] { return core->property("sid").toBool() == false; }, 5000));
  const int again = rec.count("subtitle");
  player.setSubtitleStream(-1, srt);
  ASSERT_TRUE(waitFor([&] { return rec.count("subtitle") > again; }, 5000));
  ASSERT_TRUE(waitFor([&] { return core->property("sid").toLongLong() == 2; }, 5000));
  int subTracks = 0;
  // One inner and one external track make 2; loading the same file a second time would make 3.
  for (const QVariant& t : core->property("track-list").toList()) subTracks += t.toMap().value("type") == "sub";
  EXPECT_EQ(subTracks, 2);

  // A subtitle file that cannot be read leaves playback alone.
  player.setSubtitleStream(-1, dir.filePath(QStringLiteral("missing.srt")));
  QTest::qWait(300);
  EXPECT_FALSE(rec.has("error"));
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusOpened);
}

TEST(OVUltraPlayer, SnapshotKeepsColourAndVideoSizeAndNeverReplacesAFile) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  QWidget* view = player.playView();
  view->resize(200, 100);  // the picture's size is the video's, not the view's
  view->show();
  ASSERT_TRUE(openAndPlay(player, rec, redClip(), 1, -1, /*play=*/false));
  ASSERT_TRUE(waitFor([&] { return rec.has("info"); }, kWaitMs));
  // Moves to a known point in the clip, so a decoded picture is certain to be there before the
  // snapshots are taken.
  player.seek(1.0);
  ASSERT_TRUE(waitFor([&] { return rec.has("seek"); }, kWaitMs));

  QTemporaryDir dir;
  for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("b.jpeg"), QStringLiteral("c.png")}) {
    const QString path = dir.filePath(name);
    ASSERT_TRUE(player.captureImage2File(path)) << name.toStdString();
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_EQ(image.size(), QSize(320, 240));
    // The centre and two points 5 pixels in from opposite corners (314 = 319 - 5, 234 = 239 - 5),
    // so a bar or margin of the wider view would show up in the snapshot.
    for (const QPoint p : {QPoint(5, 5), QPoint(160, 120), QPoint(314, 234)})
      EXPECT_TRUE(isRed(image.pixel(p))) << name.toStdString() << " " << describe(image.pixel(p)).toStdString();
  }
  // The format follows the name.
  EXPECT_TRUE(readFile(dir.filePath("a.jpg")).startsWith("\xFF\xD8"));
  // Looks at the leading signature bytes, as QImage recognises a format by content and would load
  // a JPEG named .png without complaint.
  EXPECT_TRUE(readFile(dir.filePath("c.png")).startsWith("\x89PNG"));

  // An existing file is never replaced, and no temporary file is left.
  const QString taken = dir.filePath(QStringLiteral("taken.jpg"));
  ASSERT_TRUE(writeFile(taken, "mine"));
  EXPECT_FALSE(player.captureImage2File(taken));
  EXPECT_EQ(readFile(taken), QByteArray("mine"));
  // Nor is a dangling link's target created through it.
  const QString link = dir.filePath(QStringLiteral("link.jpg"));
  // QFile::exists() returns false for a link whose target is missing, so such a check alone would
  // take this name as free, and writing through the link would create elsewhere.jpg.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere.jpg")), link));
  EXPECT_FALSE(player.captureImage2File(link));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("elsewhere.jpg"))));
  // No folder, no known picture type: nothing written.
  EXPECT_FALSE(player.captureImage2File(dir.filePath(QStringLiteral("no/such/folder/x.jpg"))));
  EXPECT_FALSE(player.captureImage2File(dir.filePath(QStringLiteral("x.gif"))));
  // Hidden brings in names that begin with a dot, where a leftover temporary file could sit, and
  // System is needed for Qt to list the dangling link.
  QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  left.sort();
  EXPECT_EQ(left, QStringList({"a.jpg", "b.jpeg", "c.png", "link.jpg", "taken.jpg"}));
}

TEST(OVUltraPlayer, ViewPaintsThePictureWithBlackBars) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  QWidget* view = player.playView();
  view->resize(480, 180);  // wider than 4:3: bars left and right
  view->show();
  ASSERT_TRUE(openAndPlay(player, rec, redClip()));
  ASSERT_TRUE(waitFor([&] { return rec.has("started"); }, kWaitMs));
  const QImage shown = view->grab().toImage();
  // grab() returns device pixels, so the logical size is multiplied by the screen's ratio; at a
  // ratio of 2 the image is 960x360.
  ASSERT_EQ(shown.size(), QSize(480, 180) * view->devicePixelRatioF());
  const int w = shown.width(), h = shown.height();
  EXPECT_TRUE(isRed(shown.pixel(w / 2, h / 2))) << describe(shown.pixel(w / 2, h / 2)).toStdString();
  EXPECT_TRUE(isBlack(shown.pixel(5, h / 2))) << describe(shown.pixel(5, h / 2)).toStdString();
  EXPECT_TRUE(isBlack(shown.pixel(w - 5, h / 2)));
  // The picture is 240 wide at this height: its edges sit near x = 120 and 360.
  EXPECT_TRUE(isRed(shown.pixel(w * 130 / 480, h / 2)));
  // Scales a logical x to device pixels: with w = 960, 110 becomes 220, just left of the picture's
  // edge at 240.
  EXPECT_TRUE(isBlack(shown.pixel(w * 110 / 480, h / 2)));

  // A new size is drawn anew (after a resize the bars move to top and bottom).
  view->resize(240, 360);
  // At 240 wide the 4:3 picture is 180 high, which leaves bars of 90 above and below, so y = 10 is
  // black. The view is grabbed again on each try because the new picture may arrive after the
  // resize.
  ASSERT_TRUE(waitFor(
      [&] {
        const QImage img = view->grab().toImage();
        return isBlack(img.pixel(img.width() / 2, 10)) && isRed(img.pixel(img.width() / 2, img.height() / 2));
      },
      5000));
}

TEST(OVUltraPlayer, PlaysASoundOnlyFile) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  ASSERT_TRUE(openAndPlay(player, rec, fixtureMp3()));
  EXPECT_FALSE(player.videoEnabled());
  EXPECT_NEAR(player.duration(), 2.5, 0.15);
  EXPECT_TRUE(player.innerSubtitles().isEmpty());
  ASSERT_TRUE(waitFor([&] { return rec.has("started"); }, kWaitMs)) << waitText(rec).toStdString();
  QTemporaryDir dir;
  // Sound is playing, but there is no picture to save: the call fails and leaves no empty file
  // behind.
  EXPECT_FALSE(player.captureImage2File(dir.filePath(QStringLiteral("none.jpg"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.jpg"))));
  ASSERT_TRUE(waitFor([&] { return rec.has("end") || rec.has("error"); }, kWaitMs));
  EXPECT_TRUE(rec.has("end"));
  EXPECT_EQ(rec.offMainThread, 0);
}

TEST(OVUltraPlayer, BadSourcesReportAnErrorAndThePlayerStaysUsable) {
  QTemporaryDir dir;
  const QString corrupt = dir.filePath(QStringLiteral("corrupt.mp4"));
  QByteArray junk(64 * 1024, '\0');
  // A fixed pattern gives the same junk in every run: bytes 0, 1 and 2 are 0x00, 0xEF and 0xDE.
  for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) & 0xff);
  ASSERT_TRUE(writeFile(corrupt, junk));
  const QString truncated = dir.filePath(QStringLiteral("truncated.mp4"));
  // Begins like a real MP4 but breaks off after 2000 bytes, unlike the junk file, which is wrong
  // from the start.
  ASSERT_TRUE(writeFile(truncated, readFile(fixtureMp4()).left(2000)));

  struct Case {
    QString path;
    int sourceType;
    int playType;
  } cases[] = {
      {dir.filePath(QStringLiteral("missing.mp4")), 1, 1},
      {corrupt, 1, 1},
      {truncated, 1, 1},
      {dir.path(), 3, 1},          // a folder without a DVD
      {fixtureDvdFolder(), 3, 1},  // a title the DVD does not have (99, below)
      {fixtureMp4(), 1, 4},        // a cast device: there is none
      {QString(), 1, 1},
  };
  // One player goes through all the failures, so anything a failed open leaves behind would
  // disturb the next case or the good file at the end.
  OVUltraPlayer player;
  for (const Case& c : cases) {
    // A new recorder for each case starts with an empty list, so the exact count and list of names
    // below belong to this open alone.
    PlayerRecorder rec;
    player.setDelegate(&rec);
    bool handlerRan = false;
    const int program = c.sourceType == 3 && c.path == fixtureDvdFolder() ? 99 : -1;
    const bool opened = player.open(c.path, program, c.playType, c.sourceType, [&] { handlerRan = true; });
    EXPECT_FALSE(opened) << c.path.toStdString();
    ASSERT_TRUE(waitFor([&] { return rec.has("error"); }, kWaitMs)) << c.path.toStdString();
    EXPECT_FALSE(rec.last("error")->text.isEmpty());
    EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusEnded);
    // Time for a late handler or a second error to turn up before both are ruled out.
    QTest::qWait(50);
    EXPECT_FALSE(handlerRan);
    EXPECT_EQ(rec.count("error"), 1);
    EXPECT_EQ(rec.names(), QStringList{"error"});
    // The recorder goes out of scope at the end of this pass, so the player must let go of it
    // first.
    player.setDelegate(nullptr);
  }
  // The same player then plays a good file.
  PlayerRecorder rec;
  ASSERT_TRUE(openAndPlay(player, rec, fixtureMp4()));
  ASSERT_TRUE(waitFor([&] { return rec.has("started"); }, kWaitMs));
  EXPECT_FALSE(rec.has("error"));
}

TEST(OVUltraPlayer, StopReportsAndNothingFollowsClose) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  ASSERT_TRUE(openAndPlay(player, rec, redThenBlueClip()));
  ASSERT_TRUE(waitFor([&] { return rec.has("progress"); }, kWaitMs));
  player.stop();
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusStopped);
  ASSERT_TRUE(waitFor([&] { return rec.has("stopped"); }, kWaitMs));
  QTemporaryDir dir;
  // After a stop there is no picture to save, although the file can still be played again.
  EXPECT_FALSE(player.captureImage2File(dir.filePath(QStringLiteral("s.jpg"))));

  // Playing again after a stop starts the file over.
  player.play();
  // The second "started" shows that playback began anew, while "info" stays at one because the
  // file was not opened again.
  ASSERT_TRUE(waitFor([&] { return rec.count("started") == 2; }, kWaitMs)) << waitText(rec).toStdString();
  EXPECT_EQ(rec.count("info"), 1);

  // Reports already queued when close() comes are dropped.
  player.pause();
  player.resume();
  player.close();
  // Taken without going back to the event loop since pause(), so whatever pause() and resume()
  // queued is still undelivered, and any later growth of the list is a report after close().
  const int count = rec.events.size();
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusIdle);
  EXPECT_EQ(player.duration(), 0);
  EXPECT_TRUE(player.innerSubtitles().isEmpty());
  QTest::qWait(600);
  EXPECT_EQ(rec.events.size(), count) << waitText(rec).toStdString();
  EXPECT_EQ(sessionOf(player), nullptr);
}

TEST(OVUltraPlayer, DelegateMayDestroyThePlayerInsideAReport) {
  // Each pass destroys the player at another stage. The player's own code is still on the call
  // stack at that moment, so it must not touch its members once the handler or a report returns.
  for (const QString& which : {QStringLiteral("handler"), QStringLiteral("info"), QStringLiteral("started"),
                              QStringLiteral("progress")}) {
    auto* player = new OVUltraPlayer;
    // Becomes null when the player is destroyed. It tells the wait below that this has happened
    // and keeps onEvent from deleting twice.
    QPointer<OVUltraPlayer> watch(player);
    QWidget* view = player->playView();
    view->resize(160, 120);
    view->show();
    PlayerRecorder rec;
    player->setDelegate(&rec);
    rec.onEvent = [&](const PlayerRecorder::Event& e) {
      if (e.name == which && watch) delete watch.data();
    };
    ASSERT_TRUE(player->open(fixtureMp4(), -1, 1, 1, [&] {
      // Appending to the list directly does not call onEvent, so this case deletes the player
      // itself. It must return at once, since play() would then run on a destroyed object.
      if (which == "handler") {
        rec.events.append({QStringLiteral("handler"), 0, QString()});
        delete watch.data();
        return;
      }
      player->play();
    }));
    ASSERT_TRUE(waitFor([&] { return watch.isNull(); }, kWaitMs)) << which.toStdString();
    const int count = rec.events.size();
    QTest::qWait(400);
    EXPECT_EQ(rec.events.size(), count) << which.toStdString();
    // The pointer difference is the index of the last matching event, which has to be the final
    // one: with handler, info and started recorded, "started" has index 2 and the count is 3.
    EXPECT_EQ(rec.last(which) - &rec.events.first(), count - 1) << which.toStdString();
  }
}

TEST(OVUltraPlayer, ClosingWhileOpeningRunsNoHandler) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  bool handlerRan = false;
  player.setDelegate(&rec);
  ASSERT_TRUE(player.open(fixtureMp4(), -1, 1, 1, [&] { handlerRan = true; }));
  // Called before the event loop has run, so the handler is still pending although open() has
  // already returned true.
  player.close();
  QTest::qWait(500);
  EXPECT_FALSE(handlerRan);
  EXPECT_TRUE(rec.events.isEmpty());
  // The view outlives a close and shows black.
  QWidget* view = player.playView();
  view->resize(50, 50);
  const QImage img = view->grab().toImage();
  EXPECT_TRUE(isBlack(img.pixel(25, 25)));
}

TEST(OVUltraPlayer, VolumeIsKeptInRange) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  // No file is open yet, so there is no playback to apply the volume to; the player keeps and
  // limits the value itself.
  player.setVolume(150);
  EXPECT_EQ(player.volume(), 100);
  player.setVolume(-4);
  EXPECT_EQ(player.volume(), 0);
  ASSERT_TRUE(openAndPlay(player, rec, fixtureMp4(), 1, -1, /*play=*/false));
  ASSERT_TRUE(waitFor([&] { return rec.has("info"); }, kWaitMs));
  SpoolMpvSession* core = sessionOf(player);
  ASSERT_NE(core, nullptr);
  // Shows that the 50 from the open handler reached mpv in place of the 0 set before. The value is
  // a double, hence the small tolerance.
  ASSERT_TRUE(waitFor([&] { return qAbs(core->property("volume").toDouble() - 50) < 0.01; }, 5000));
  player.setVolume(130);
  // Coming from 50, a volume of 100 in mpv proves that 130 was limited before it was passed on.
  ASSERT_TRUE(waitFor([&] { return qAbs(core->property("volume").toDouble() - 100) < 0.01; }, 5000));
}

TEST(OVUltraPlayer, ViewGoesWithThePlayerUnlessAWindowTookIt) {
  {
    auto player = std::make_unique<OVUltraPlayer>();
    // The view has no parent here, so it is the player's to destroy; the QPointer turns null when
    // that happens.
    QPointer<QWidget> view = player->playView();
    EXPECT_EQ(player->playView(), view.data());
    player.reset();
    EXPECT_TRUE(view.isNull());
  }
  {
    // The window is destroyed first, its child the view with it.
    auto player = std::make_unique<OVUltraPlayer>();
    auto window = std::make_unique<QWidget>();
    PlayerRecorder rec;
    // Taking the window as parent hands it the ownership of the view, by Qt's rule that a parent
    // deletes its children.
    player->playView()->setParent(window.get());
    window->resize(320, 240);
    window->show();
    ASSERT_TRUE(openAndPlay(*player, rec, fixtureMp4()));
    ASSERT_TRUE(waitFor([&] { return rec.has("started"); }, kWaitMs));
    // Deletes the view in the middle of playback; the player has to notice and carry on without
    // it.
    window.reset();
    ASSERT_TRUE(waitFor([&] { return rec.has("progress"); }, kWaitMs));
    // The view is already gone, so the player must not delete it a second time.
    player.reset();
  }
}

TEST(OVUltraPlayer, PlaysADvdTitleFromAFolderAndAnImage) {
  for (const QString& dvd : {fixtureDvdFolder(), fixtureDvdIso()}) {
    ASSERT_FALSE(dvd.isEmpty());
    OVUltraPlayer player;
    PlayerRecorder rec;
    QWidget* view = player.playView();
    view->resize(360, 240);
    view->show();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(openAndPlay(player, rec, dvd, OVUltraPlayer::kSourceTypeDVD, -1)) << dvd.toStdString();
    EXPECT_NEAR(player.duration(), 4.0, 0.3);
    EXPECT_TRUE(player.videoEnabled());
    ASSERT_TRUE(waitFor([&] { return rec.has("started") || rec.has("error"); }, kWaitMs)) << dvd.toStdString();
    // The message is evaluated only when the check fails, and then an error event exists for
    // last() to return.
    ASSERT_FALSE(rec.has("error")) << rec.last("error")->text.toStdString();
    const QImage shown = view->grab().toImage();
    EXPECT_FALSE(isBlack(shown.pixel(shown.width() / 2, shown.height() / 2)));
    ASSERT_TRUE(waitFor([&] { return rec.has("end") || rec.has("error"); }, kWaitMs)) << waitText(rec).toStdString();
    EXPECT_TRUE(rec.has("end"));
    // The clock started before open(), so the time includes loading. It shows that playback kept
    // to real time, and the last progress value below shows how far the position got.
    EXPECT_GE(clock.elapsed(), 3500);  // it played the whole title
    EXPECT_GT(rec.last("progress")->value, 3.0);
    EXPECT_EQ(rec.offMainThread, 0);
  }
}

TEST(OVUltraPlayer, DvdTitleByNumberSeeks) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  ASSERT_TRUE(openAndPlay(player, rec, fixtureDvdIso(), OVUltraPlayer::kSourceTypeDVD, 1, /*play=*/false));
  ASSERT_TRUE(waitFor([&] { return rec.has("info") || rec.has("error"); }, kWaitMs));
  ASSERT_FALSE(rec.has("error"));
  player.seek(3.0);
  ASSERT_TRUE(waitFor([&] { return rec.has("seek"); }, kWaitMs));
  // A wider margin than the 0.05 used for the MP4 clips, as a seek within a DVD title is held to
  // less precision here.
  EXPECT_NEAR(player.position(), 3.0, 0.6);
  player.play();
  ASSERT_TRUE(waitFor([&] { return rec.has("end"); }, kWaitMs)) << waitText(rec).toStdString();
}

TEST(OVUltraPlayer, ResumingAfterASeekToTheEndEndsTheFile) {
  OVUltraPlayer player;
  PlayerRecorder rec;
  ASSERT_TRUE(openAndPlay(player, rec, redThenBlueClip()));
  ASSERT_TRUE(waitFor([&] { return rec.has("started"); }, kWaitMs));
  // As the window does when the seek bar is dragged to its end.
  player.pause();
  player.seek(player.duration());
  ASSERT_TRUE(waitFor([&] { return rec.has("seek"); }, kWaitMs)) << waitText(rec).toStdString();
  // While paused, reaching the end is reported as a finished seek and not as the end of the file.
  EXPECT_FALSE(rec.has("end"));
  // Nothing is left to play from here, so "end" has to follow without any further progress being
  // needed.
  player.resume();
  ASSERT_TRUE(waitFor([&] { return rec.has("end"); }, 5000)) << waitText(rec).toStdString();
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusEnded);
  EXPECT_EQ(rec.count("end"), 1);
}
