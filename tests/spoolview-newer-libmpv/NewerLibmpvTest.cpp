// The players on a libmpv that takes "loadfile" as libmpv 0.38 and later do
// (client API 2.3: the playlist index third, the per-file options fourth),
// through the stand-in libmpv.so.2 this program is run with (see
// standin/NewerLibmpv.c): loads that open at a place (a trimmed clip, a
// reload of the time line, a DVD title) play there, and a load the library
// refuses is said on screen and in the log.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "IM_Logger.h"
#include "IM_PlayerTestKit.h"
#include "OVUltraPlayer.h"
#include "PlayerRecorder.h"
#include "SpoolLibraries.h"
#include "SpoolMpvSession.h"
#include "SpoolRenderView.h"

using namespace playertest;
using testsupport::waitFor;

namespace {

constexpr int kWaitMs = 20000;

// The stand-in's own entry: the client API version it reports instead of
// its own (0: its own again); answers the one set before.
using ReportClientApi = unsigned long (*)(unsigned long);

// The colour sequence (red, lime, blue, white, a second each) with two kept
// parts: 1.0..1.6 (lime) and 3.0..3.6 (white).
IM_MediaItemPtr trimmedSequence() {
  IM_MediaItemPtr item = fileItem(colourSequenceMp4());
  if (!item) return nullptr;
  item->addTrimSection(TrimSection::initWithStart(1.0, 0.6));
  item->addTrimSection(TrimSection::initWithStart(3.0, 0.6));
  return item;
}

struct Stage {
  QWidget host;
  IM_Player player;
  Recorder rec;
  Stage() {
    host.resize(160, 120);
    host.show();
    player.createPlayerRect(QRect(0, 0, 160, 120), &host);
    player.setDelegate(&rec);
  }
  ~Stage() { player.setDelegate(nullptr); }
  QWidget* view() { return player.playerView(); }
  QString message() {
    auto* view = qobject_cast<SpoolRenderView*>(player.playerView());
    return view ? view->message() : QStringLiteral("(no picture view)");
  }
  // Plays and rests paused once the first picture is there.
  bool playAndPause() {
    player.play();
    if (!waitFor(
            [&] { return rec.has(QStringLiteral("start")) || rec.has(QStringLiteral("stop")); },
            kWaitMs) ||
        !rec.has(QStringLiteral("start")))
      return false;
    player.pause();
    return true;
  }
};

// Light pixels of a picture (text drawn on black).
int lightPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += colourName(image.pixel(x, y)) == 'w';
  return n;
}

class NewerLibmpv : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_NE(SpoolLibraries::mpv(&error), nullptr) << error.toStdString();
    // The library the players loaded must be the stand-in, not the machine's.
    void* handle = ::dlopen(QFile::encodeName(SpoolLibraries::mpvFileName()).constData(),
                            RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    reportClientApi_ =
        reinterpret_cast<ReportClientApi>(::dlsym(handle, "spoolview_standin_report_client_api"));
    ::dlclose(handle);  // still held by the players' loader
    ASSERT_NE(reportClientApi_, nullptr) << "libmpv.so.2 is not the stand-in: run with "
                                            "LD_LIBRARY_PATH set to its folder";
    ASSERT_GE(SpoolMpvSession::clientApiVersion(), MPV_MAKE_VERSION(2, 3));
    logPath_ = QDir(testsupport::homeDir()).filePath(QStringLiteral("players.log"));
    IM_Logger::share().setLogFilePath(logPath_);
  }
  void TearDown() override {
    IM_Logger::share().setLogFilePath(QString());
    if (reportClientApi_) reportClientApi_(0);
  }
  QString log() const { return QString::fromUtf8(testsupport::readFile(logPath_)); }

  ReportClientApi reportClientApi_ = nullptr;
  QString logPath_;
};

}  // namespace

// Every load of IM_Player that starts anywhere but at the very start of the
// file gives the core its place as a per-file option.
TEST_F(NewerLibmpv, IM_PlayerOpensItsLoadsAtTheirPlace) {
  const struct Case {
    const char* what;
    bool trimmed;
    double placeAsked;  // seconds of the source asked while stopped; -1 none
    char colour;        // the colour of the place (the file starts red)
    double real;
  } cases[] = {
      {"a trimmed clip at its first kept part", true, -1, 'g', 1.0},
      {"the whole clip from a place asked before playing", false, 2.4, 'b', 2.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IM_MediaItemPtr item = c.trimmed ? trimmedSequence() : fileItem(colourSequenceMp4());
    ASSERT_TRUE(item);
    Stage s;
    s.player.setTrimsPlayMode(c.trimmed);
    s.player.setMediaItem(item);
    if (c.placeAsked >= 0) s.player.seekRealPlayTime(c.placeAsked);
    ASSERT_TRUE(s.playAndPause()) << s.rec.trace() << "; shown: " << s.message().toStdString();
    EXPECT_TRUE(waitForColour(s.view(), c.colour)) << viewColour(s.view());
    EXPECT_NEAR(s.player.realProgressTime(), c.real, 0.15);
    EXPECT_TRUE(s.message().isEmpty()) << s.message().toStdString();
  }
  EXPECT_FALSE(log().contains(QLatin1String("the core refused to load"))) << log().toStdString();
}

// A cut (new trim sections) reloads the time line where the player rests.
TEST_F(NewerLibmpv, IM_PlayerReloadsAfterATrimChangeAtItsPlace) {
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  s.player.setTrimsPlayMode(true);
  s.player.setMediaItem(item);
  ASSERT_TRUE(s.playAndPause()) << s.rec.trace() << "; shown: " << s.message().toStdString();
  s.player.seekRealPlayTime(3.2);
  ASSERT_TRUE(waitForColour(s.view(), 'w')) << viewColour(s.view());
  ASSERT_TRUE(waitFor([&] { return s.player.isAtRest(); }, kWaitMs));

  item->insertTrimSection(TrimSection::initWithStart(2.0, 0.6), 0);  // blue first
  s.player.updateTrimsInfo();
  ASSERT_TRUE(waitFor([&] { return s.player.isAtRest(); }, kWaitMs));
  EXPECT_EQ(viewColour(s.view()), 'w');
  EXPECT_NEAR(s.player.realProgressTime(), 3.2, 0.05);
  EXPECT_NEAR(s.player.virtualProgressTime(), 0.6 + 0.6 + 0.2, 0.05);
  EXPECT_TRUE(s.player.isPause());

  // Played on from there: the rest of the white part, then the end.
  s.player.resume();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); }, kWaitMs)) << s.rec.trace();
  EXPECT_TRUE(s.message().isEmpty()) << s.message().toStdString();
}

// The file player opens a DVD title with the title's format as a per-file
// option.
TEST_F(NewerLibmpv, OVUltraPlayerOpensADvdTitle) {
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  OVUltraPlayer player;
  PlayerRecorder rec;
  QWidget* view = player.playView();
  view->resize(360, 240);
  view->show();
  player.setDelegate(&rec);
  ASSERT_TRUE(player.open(dvd, 1, OVUltraPlayer::kPlayTypeLocal, OVUltraPlayer::kSourceTypeDVD,
                          [&player] { player.play(); }));
  ASSERT_TRUE(waitFor([&] { return rec.has("started") || rec.has("error"); }, kWaitMs));
  ASSERT_FALSE(rec.has("error")) << rec.last("error")->text.toStdString();
  const QImage shown = view->grab().toImage();
  EXPECT_NE(colourName(shown.pixel(shown.width() / 2, shown.height() / 2)), 'k');
  ASSERT_TRUE(waitFor([&] { return player.position() > 1.0; }, kWaitMs)) << player.position();
  player.setDelegate(nullptr);
}

// The library refuses a load in the older form (here because the version
// read says the older form is due): the players say so, with the library's
// reason, and play again once loads are taken.
TEST_F(NewerLibmpv, ARefusedLoadIsSaidOnScreenAndInTheLog) {
  const QString reason = SpoolMpvSession::errorText(MPV_ERROR_INVALID_PARAMETER);
  IM_MediaItemPtr item = trimmedSequence();
  ASSERT_TRUE(item);
  Stage s;
  s.player.setTrimsPlayMode(true);
  s.player.setMediaItem(item);

  reportClientApi_(MPV_MAKE_VERSION(2, 0));
  s.player.play();
  ASSERT_TRUE(waitFor([&] { return s.rec.has(QStringLiteral("stop")); }, kWaitMs)) << s.rec.trace();
  EXPECT_FALSE(s.rec.has(QStringLiteral("start")));
  EXPECT_TRUE(s.player.isStop());
  EXPECT_EQ(s.message(), QStringLiteral("This file cannot be played: %1").arg(reason));
  EXPECT_GT(lightPixels(s.view()->grab().toImage()), 10) << "the message is not drawn";
  EXPECT_TRUE(log().contains(QStringLiteral("the core refused to load")) && log().contains(reason))
      << log().toStdString();

  OVUltraPlayer dvdPlayer;
  PlayerRecorder rec;
  dvdPlayer.setDelegate(&rec);
  EXPECT_FALSE(dvdPlayer.open(testsupport::fixtureDvdFolder(), 1, OVUltraPlayer::kPlayTypeLocal,
                              OVUltraPlayer::kSourceTypeDVD, [] {}));
  ASSERT_TRUE(waitFor([&] { return rec.has("error"); }, kWaitMs));
  EXPECT_TRUE(rec.last("error")->text.contains(reason)) << rec.last("error")->text.toStdString();
  EXPECT_TRUE(log().contains(QStringLiteral("OVUltraPlayer: ")) && log().count(reason) >= 2)
      << log().toStdString();
  dvdPlayer.setDelegate(nullptr);

  // The file player loads its file again when played after stop(): refused,
  // that is an error too, not a player that says it plays.
  reportClientApi_(0);
  OVUltraPlayer again;
  PlayerRecorder againRec;
  again.setDelegate(&againRec);
  ASSERT_TRUE(again.open(testsupport::fixtureDvdFolder(), 1, OVUltraPlayer::kPlayTypeLocal,
                         OVUltraPlayer::kSourceTypeDVD, [&again] { again.play(); }));
  ASSERT_TRUE(waitFor([&] { return againRec.has("started") || againRec.has("error"); }, kWaitMs));
  ASSERT_FALSE(againRec.has("error")) << againRec.last("error")->text.toStdString();
  again.stop();
  reportClientApi_(MPV_MAKE_VERSION(2, 0));
  again.play();
  ASSERT_TRUE(waitFor([&] { return againRec.has("error"); }, kWaitMs))
      << againRec.names().join(' ').toStdString();
  EXPECT_TRUE(againRec.last("error")->text.contains(reason))
      << againRec.last("error")->text.toStdString();
  EXPECT_EQ(again.playStatus(), OVUltraPlayer::kStatusEnded);
  again.setDelegate(nullptr);

  // Loads taken again: the message goes with the next load.
  reportClientApi_(0);
  s.rec.events.clear();
  ASSERT_TRUE(s.playAndPause()) << s.rec.trace() << "; shown: " << s.message().toStdString();
  EXPECT_TRUE(s.message().isEmpty()) << s.message().toStdString();
  EXPECT_TRUE(waitForColour(s.view(), 'g')) << viewColour(s.view());
}
