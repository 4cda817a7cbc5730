#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <mutex>

#include "CaptureLock.h"
#include "RecordingDesktop.h"
#include "RecordingFiles.h"
#include "ScreenRecordServer.h"
#include "ScreenRecordServerDelegate.h"
#include "ProcessHandle.h"
#include "TestSupport.h"

namespace {

class CallLog : public ScreenRecordServerDelegate {
 public:
  void screenRecordIsStartNeedUpdateButtonState() override { add(QStringLiteral("started")); }
  void screenRecordIsFailed() override { add(QStringLiteral("failed")); }
  void screenRecordIsOverNeedAddFileToResource(const QString& path) override {
    std::lock_guard<std::mutex> l(m);
    file = path;
    calls << QStringLiteral("over");
  }
  void screenRecordIsStoppedNeedUpdateButtonState() override { add(QStringLiteral("stopped")); }

  QStringList snapshot() const {
    std::lock_guard<std::mutex> l(m);
    return calls;
  }
  bool has(const QString& c) const { return snapshot().contains(c); }

  mutable std::mutex m;
  QStringList calls;
  QString file;

 private:
  void add(const QString& c) {
    std::lock_guard<std::mutex> l(m);
    calls << c;
  }
};

void pause(int ms) {
  testsupport::waitFor([] { return false; }, ms);
}

QStringList hiddenLeftovers(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral(".razodev-recording-*")},
                                QDir::Files | QDir::Hidden);
}

// A capture a recorder of an earlier version left: 2 s of real video, named
// after a number no process can have (above the kernel's PID_MAX_LIMIT),
// last written at `when`.
QString layLeftCapture(const QString& folder, const QDateTime& when) {
  const QString left =
      QDir(folder).filePath(QStringLiteral(".razodev-recording-99999999-20240101-101010000-1.mkv"));
  if (testsupport::runProgram(
          QStringLiteral("ffmpeg"),
          {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v",
           "libx264", "-pix_fmt", "yuv420p", "-f", "matroska", left}) != 0)
    return {};
  const timespec times[2] = {{0, UTIME_OMIT}, {time_t(when.toSecsSinceEpoch()), 0}};
  if (::utimensat(AT_FDCWD, QFile::encodeName(left).constData(), times, 0) != 0) return {};
  return left;
}

// The highest number a process may be given that names no process now.
qint64 unusedProcessNumber() {
  bool ok = false;
  const qint64 max =
      testsupport::readFile(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed().toLongLong(&ok);
  if (!ok) return 0;
  for (qint64 n = max - 1; n > 1000; --n)
    if (::kill(pid_t(n), 0) != 0 && errno == ESRCH) return n;
  return 0;
}

class ScreenRecordServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { desktop_ = new RecordingDesktop; }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }

  void SetUp() override {
    // CI installs Xvfb and PulseAudio: their absence is a failure, not a skip.
    ASSERT_TRUE(desktop_->problem().isEmpty()) << desktop_->problem().toStdString();
    ASSERT_TRUE(out_.isValid());
    server_ = ScreenRecordServer::sharedScreenRecordServer();
    ASSERT_FALSE(server_->isBusy());
    server_->setShowsWindows(false);
    server_->setRecordsSound(true);
    server_->setOutputFolder(out_.path());
    server_->setDelegate(&log_);
  }
  void TearDown() override {
    if (server_) {
      server_->stopRecording();
      testsupport::waitFor([&] { return !server_->isBusy(); }, 20000);
      server_->disConnection();
    }
  }

  // Records `area` for about `seconds` after the capture reports it runs.
  void record(const QRect& area, int ms) {
    QElapsedTimer wall;
    wall.start();
    ASSERT_TRUE(server_->startRecording(area)) << server_->lastErrorMessage().toStdString();
    ASSERT_TRUE(testsupport::waitFor([&] { return log_.has(QStringLiteral("started")); }, 20000))
        << log_.snapshot().join(QLatin1Char(',')).toStdString();
    pause(ms);
    server_->stopRecording();
    ASSERT_TRUE(testsupport::waitFor([&] { return log_.has(QStringLiteral("stopped")); }, 30000));
    wallSeconds_ = wall.elapsed() / 1000.0;
  }
  // From the start request to the end notice: a recording can be no longer.
  double wallSeconds_ = 0;

  static RecordingDesktop* desktop_;
  QTemporaryDir out_;
  ScreenRecordServer* server_ = nullptr;
  CallLog log_;
};

RecordingDesktop* ScreenRecordServerTest::desktop_ = nullptr;

TEST_F(ScreenRecordServerTest, RecordsTheAreaWithTheSoundThatPlays) {
  // Odd sides are trimmed to even ones for 4:2:0 video.
  record(QRect(20, 10, 321, 241), 3000);
  EXPECT_EQ(log_.snapshot(), (QStringList{"started", "over", "stopped"}));
  ASSERT_FALSE(log_.file.isEmpty());
  EXPECT_EQ(QFileInfo(log_.file).absolutePath(), QFileInfo(out_.path()).absoluteFilePath());
  EXPECT_TRUE(log_.file.endsWith(QStringLiteral(".mp4")));
  EXPECT_TRUE(server_->soundSource().endsWith(QStringLiteral(".monitor")));

  const RecordingFacts f = probeRecording(log_.file);
  ASSERT_TRUE(f.readable);
  EXPECT_EQ(f.width, 320);
  EXPECT_EQ(f.height, 240);
  std::printf("recorded video %.3f s from %.3f, audio %.3f s from %.3f\n", f.videoSeconds,
              f.videoStart, f.audioSeconds, f.audioStart);
  // At least the time between the start and the stop notices; on a busy
  // machine the capture may begin before its notice or end after the
  // stop, but never outside the whole exchange.
  EXPECT_GE(f.videoSeconds, 2.3);
  EXPECT_LE(f.videoSeconds, wallSeconds_ + 0.2);
  // The sound keeps the picture's time: the sound source may open a moment
  // after the screen, and then starts that much later in the file, but both
  // end together where the recording stopped. (Sound moved to the start of
  // the file would end early by that moment, and play before its picture.)
  EXPECT_NEAR(f.audioStart + f.audioSeconds, f.videoStart + f.videoSeconds, 0.3);
  EXPECT_GE(f.audioStart, f.videoStart - 0.1);
  EXPECT_GT(maxVolumeDb(log_.file), -50.0);
  // The picture moves: the first and last frames differ.
  const QByteArray first = frameThumb(log_.file, 0.1), last = frameThumb(log_.file, -0.2);
  ASSERT_EQ(first.size(), 256);
  ASSERT_EQ(last.size(), 256);
  EXPECT_NE(first, last);
  // The capture file went once the MP4 was complete.
  EXPECT_TRUE(hiddenLeftovers(out_.path()).isEmpty())
      << hiddenLeftovers(out_.path()).join(',').toStdString();
}

TEST_F(ScreenRecordServerTest, ANameTakenMeanwhileIsNeverReplaced) {
  // A file of the user's with every name the recorder could pick this minute.
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm"));
  QStringList mine;
  for (int s = 0; s < 60; ++s) {
    const QString p = QDir(out_.path())
                          .filePath(QStringLiteral("Screen Recording %1-%2.mp4")
                                        .arg(stamp)
                                        .arg(s, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(testsupport::writeFile(p, "user's own"));
    mine << p;
  }
  server_->setRecordsSound(false);
  record(QRect(0, 0, 160, 120), 700);
  ASSERT_FALSE(log_.file.isEmpty());
  for (const QString& p : mine) EXPECT_EQ(testsupport::readFile(p), QByteArray("user's own"));
  const RecordingFacts f = probeRecording(log_.file);
  EXPECT_TRUE(f.readable);
  EXPECT_LT(f.audioSeconds, 0);  // no sound asked for
}

TEST_F(ScreenRecordServerTest, AKilledCaptureStillLeavesAPlayableFile) {
  ASSERT_TRUE(server_->startRecording(QRect()));
  ASSERT_TRUE(testsupport::waitFor([&] { return log_.has(QStringLiteral("started")); }, 20000));
  pause(2000);
  // The server's child, held while the server reports it running (until
  // its QProcess reaps it).
  const testsupport::ProcessHandle captureProcess(
      server_->captureProcessId(), [&](qint64 p) { return server_->captureProcessId() == p; });
  ASSERT_TRUE(captureProcess.isValid());
  // What a crash looks like: no chance to finish the file.
  const QStringList capture = hiddenLeftovers(out_.path());
  ASSERT_EQ(capture.size(), 1);
  ASSERT_TRUE(captureProcess.signal(SIGKILL));
  ASSERT_TRUE(testsupport::waitFor([&] { return log_.has(QStringLiteral("stopped")); }, 30000));
  EXPECT_EQ(log_.snapshot(), (QStringList{"started", "failed", "over", "stopped"}));
  const RecordingFacts f = probeRecording(log_.file);
  ASSERT_TRUE(f.readable);
  EXPECT_GT(f.formatSeconds, 0.5);
  EXPECT_EQ(f.width, RecordingDesktop::kWidth);
  EXPECT_EQ(f.height, RecordingDesktop::kHeight);
}

TEST_F(ScreenRecordServerTest, TheCaptureOfAKilledProgramEndsWithItAndLeavesAWholeFile) {
  QProcess program;
  program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/capturix-record-testtool"),
                {out_.path()});
  ASSERT_TRUE(program.waitForStarted(10000));
  qint64 capture = 0;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        const QByteArray line = program.readLine().trimmed();
        if (line.startsWith("capture ")) capture = line.mid(8).toLongLong();
        return capture > 0 || program.state() == QProcess::NotRunning;
      },
      30000));
  ASSERT_GT(capture, 0) << program.readAllStandardError().toStdString();
  // Held while it is the program's child: once the orphan has ended and been
  // reaped, its number may go to any process. (The program's own number is
  // its own until its QProcess reaps it, which processId() turning 0 tells.)
  const testsupport::ProcessHandle orphan(capture, [&](qint64 p) {
    const qint64 parent = program.processId();
    return parent > 0 && testsupport::procStatField(p, 4) == QByteArray::number(parent);
  });
  ASSERT_TRUE(orphan.isValid()) << "the capture " << capture << " is not the program's";
  pause(1500);
  // The capture is held where it is, so that it is still at work once the
  // program is gone.
  ASSERT_TRUE(orphan.signal(SIGSTOP));
  // The program dies at once, with no chance to stop its capture.
  testsupport::signalChild(program, SIGKILL);
  ASSERT_TRUE(program.waitForFinished(5000));
  // The capture has its file's lock from the program: no start takes the
  // file while the capture may still finish it.
  EXPECT_TRUE(RecordingFiles::abandonedCaptures(out_.path()).empty());
  ASSERT_TRUE(orphan.signal(SIGCONT));
  const bool ended = orphan.hasEnded(15000);
  if (!ended) orphan.signal(SIGKILL);
  ASSERT_TRUE(ended) << "the screen is still being recorded by a program's orphan";
  // What it wrote is a whole, playable file for the next start to recover.
  const QStringList left = hiddenLeftovers(out_.path());
  ASSERT_EQ(left.size(), 1);
  const RecordingFacts f = probeRecording(QDir(out_.path()).filePath(left.first()));
  EXPECT_TRUE(f.readable);
  EXPECT_GT(f.formatSeconds, 1.0);
  // The lock went with the capture.
  const std::vector<CaptureLock> free = RecordingFiles::abandonedCaptures(out_.path());
  ASSERT_EQ(free.size(), 1u);
  EXPECT_EQ(QFileInfo(free.front().path()).fileName(), left.first());
}

TEST_F(ScreenRecordServerTest, ACaptureLeftByACrashedRunIsRecoveredAtTheNextLaunch) {
  // A capture named after a process that has ended.
  QProcess gone;
  gone.start(QStringLiteral("true"), {});
  ASSERT_TRUE(gone.waitForFinished(5000));
  const QString left =
      QDir(out_.path())
          .filePath(QStringLiteral(".razodev-recording-%1-20240101-101010000-1.mkv")
                        .arg(gone.processId()));
  ASSERT_EQ(testsupport::runProgram(
                QStringLiteral("ffmpeg"),
                {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2",
                 "-c:v", "libx264", "-f", "matroska", left}),
            0);
  // And one that a recorder (this process) writes, holding its lock: left
  // alone.
  const CaptureLock liveLock = RecordingFiles::createCapture(out_.path());
  ASSERT_TRUE(liveLock.isHeld());
  const QString live = liveLock.path();
  ASSERT_TRUE(testsupport::writeFile(live, testsupport::readFile(left)));

  server_->launchScreenRecordClient();
  EXPECT_TRUE(server_->isBusy());  // the area window is up
  server_->stopRecording();        // Esc: no recording
  ASSERT_TRUE(testsupport::waitFor([&] { return log_.has(QStringLiteral("stopped")); }));
  EXPECT_EQ(log_.snapshot(), QStringList{"stopped"});

  const QString recovered = QDir(out_.path())
                                .filePath(QStringLiteral("Recovered Recording %1.mp4")
                                              .arg(QFileInfo(left).lastModified().toString(
                                                  QStringLiteral("yyyy-MM-dd HH-mm-ss"))));
  ASSERT_TRUE(testsupport::waitFor([&] { return !QFile::exists(left); }, 20000));
  const RecordingFacts f = probeRecording(recovered);
  ASSERT_TRUE(f.readable);
  EXPECT_NEAR(f.videoSeconds, 2.0, 0.2);
  EXPECT_TRUE(QFile::exists(live));
}

TEST_F(ScreenRecordServerTest, ARecordingInAnotherPidNamespaceKeepsItsFileWhileAStartRecovers) {
  // A sandboxed or containerised copy of the program sharing the folder: its
  // process numbers mean nothing here.
  if (::geteuid() != 0) GTEST_SKIP() << "a PID namespace of its own (unshare --pid) needs root";
  QByteArray refusal;
  if (testsupport::runProgram(QStringLiteral("unshare"),
                              {"--pid", "--fork", "--mount-proc", "--kill-child", "true"}, nullptr,
                              &refusal) != 0)
    GTEST_SKIP() << "unshare --pid is refused here: " << refusal.trimmed().toStdString();
  // The recorder's number there names no process here.
  const qint64 number = unusedProcessNumber();
  ASSERT_GT(number, 0);
  QProcess recorder;
  // With a /proc of its own there, as a container has: what the recorder
  // reads of itself by its number (the leak checker of a sanitized build
  // does) must name it, not whatever has that number here.
  recorder.start(QStringLiteral("unshare"),
                 {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                  QStringLiteral("--kill-child"),
                  testsupport::binDir() + QStringLiteral("/capturix-record-testtool"),
                  QStringLiteral("--pid"), QString::number(number), out_.path()});
  ASSERT_TRUE(recorder.waitForStarted(10000));
  QByteArray said;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        said += recorder.readAllStandardOutput();
        return said.contains("capture ") || recorder.state() == QProcess::NotRunning;
      },
      30000));
  ASSERT_TRUE(said.contains("capture ")) << recorder.readAllStandardError().toStdString();
  QElapsedTimer recording;
  recording.start();
  QString capture;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        const QStringList names = hiddenLeftovers(out_.path());
        if (names.size() == 1) capture = QDir(out_.path()).filePath(names.first());
        return !capture.isEmpty() && QFileInfo(capture).size() > 0;
      },
      30000));
  std::printf("the other namespace's capture: %s\n", qPrintable(QFileInfo(capture).fileName()));

  // A start on this side recovers what is abandoned in the folder: the
  // capture an earlier version left long ago is, and once it is back, the
  // start has judged every capture there.
  const QDateTime longAgo(QDate(2024, 1, 1), QTime(10, 10, 10));
  const QString left = layLeftCapture(out_.path(), longAgo);
  ASSERT_FALSE(left.isEmpty());
  const QString leftRecovered =
      QDir(out_.path()).filePath(QStringLiteral("Recovered Recording 2024-01-01 10-10-10.mp4"));
  std::mutex m;
  QStringList recovered;
  server_->recoverAbandonedRecordings([&](const QString& path) {
    std::lock_guard<std::mutex> l(m);
    recovered << path;
  });
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        std::lock_guard<std::mutex> l(m);
        return recovered.contains(leftRecovered) && !QFileInfo::exists(left);
      },
      60000));
  EXPECT_TRUE(QFileInfo::exists(capture)) << "the recording was taken from its recorder";

  // The recording goes on well past the recovery, in its file.
  const qint64 atRecovery = QFileInfo(capture).size();
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return QFileInfo(capture).size() >= 2 * std::max<qint64>(atRecovery, 1) ||
               !QFileInfo::exists(capture) || recorder.state() == QProcess::NotRunning;
      },
      60000));
  EXPECT_TRUE(QFileInfo::exists(capture)) << "the recording was taken from its recorder";
  recorder.write("stop\n");
  const double recordedSeconds = recording.elapsed() / 1000.0;
  ASSERT_TRUE(recorder.waitForFinished(60000));
  said += recorder.readAllStandardOutput();
  EXPECT_EQ(recorder.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(recorder.exitCode(), 0) << recorder.readAllStandardError().toStdString();
  const qsizetype over = said.indexOf("over ");
  ASSERT_GE(over, 0) << "the recorder ended without its file: " << said.toStdString();
  const QString saved = QString::fromLocal8Bit(said.mid(over + 5).split('\n').first());
  // Its own recording, whole: from before its start was told until the stop.
  const RecordingFacts f = probeRecording(saved);
  ASSERT_TRUE(f.readable) << saved.toStdString();
  std::printf("recorded %.3f s in the other namespace, %.3f s from its start notice to Stop\n",
              f.videoSeconds, recordedSeconds);
  EXPECT_GE(f.videoSeconds, recordedSeconds - 1.0);
  EXPECT_EQ(f.width, 160);
  EXPECT_EQ(f.height, 120);
  // Nothing else became of it: one recovered recording, the old one.
  {
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(recovered.join(QLatin1Char('|')).toStdString(), leftRecovered.toStdString());
  }
  QStringList expected{QFileInfo(saved).fileName(), QFileInfo(leftRecovered).fileName()};
  expected.sort();
  const QStringList files = QDir(out_.path()).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(files.join(QLatin1Char('|')).toStdString(),
            expected.join(QLatin1Char('|')).toStdString());
  EXPECT_TRUE(hiddenLeftovers(out_.path()).isEmpty())
      << hiddenLeftovers(out_.path()).join(',').toStdString();
}

TEST(ScreenRecordServerWayland, TheCaptureLandsInAFolderOfAnyName) {
  // GStreamer reads its pipeline from text, where '"' quotes and '\\'
  // escapes: a folder holding them must still get the recording.
  for (const QString& folderName : {QStringLiteral("quote \"mark\""), QStringLiteral("back\\slash"),
                                    QStringLiteral("both \"\\ and 'single' ! = ;")}) {
    SCOPED_TRACE(folderName.toStdString());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = QDir(root.path()).filePath(folderName);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString output = RecordingFiles::capturePath(folder);
    QStringList args = ScreenRecordServer::pipewireCaptureArguments(7, 42, QString(), output);
    // The screen's stream, as a test picture: what follows it is the
    // recorder's own pipeline.
    const qsizetype source = args.indexOf(QStringLiteral("pipewiresrc"));
    ASSERT_GE(source, 0);
    ASSERT_EQ(args.mid(source + 1, 2), (QStringList{"fd=7", "path=42"}));
    args.replace(source, QStringLiteral("videotestsrc"));
    args.replace(source + 1, QStringLiteral("num-buffers=15"));
    args.removeAt(source + 2);
    // The capture runs in the folder of its file.
    QProcess gst;
    gst.setWorkingDirectory(QFileInfo(output).absolutePath());
    gst.setProcessChannelMode(QProcess::MergedChannels);
    gst.start(QStringLiteral("gst-launch-1.0"), args);
    ASSERT_TRUE(gst.waitForFinished(60000));
    EXPECT_EQ(gst.exitCode(), 0) << gst.readAll().toStdString();
    const RecordingFacts f = probeRecording(output);
    EXPECT_TRUE(f.readable);
    EXPECT_GT(f.formatSeconds, 0.2);
    // Nothing was written anywhere else.
    EXPECT_EQ(QDir(root.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .join('|')
                  .toStdString(),
              folderName.toStdString());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join('|').toStdString(),
              QFileInfo(output).fileName().toStdString());
  }
}

TEST(ScreenRecordServerSession, WithoutAnX11SessionItFailsWithAMessageSayingWhatToDo) {
  testsupport::EnvGuard d("DISPLAY"), w("WAYLAND_DISPLAY"), t("XDG_SESSION_TYPE"),
      b("DBUS_SESSION_BUS_ADDRESS");
  // No desktop portal to ask.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  ::unsetenv("DISPLAY");
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  ::setenv("XDG_SESSION_TYPE", "wayland", 1);
  EXPECT_EQ(ScreenRecordServer::currentSession(), ScreenRecordServer::Session::Wayland);
  ::setenv("DISPLAY", ":0", 1);  // Xwayland beside it changes nothing
  EXPECT_EQ(ScreenRecordServer::currentSession(), ScreenRecordServer::Session::Wayland);
  ::setenv("XDG_SESSION_TYPE", "x11", 1);
  EXPECT_EQ(ScreenRecordServer::currentSession(), ScreenRecordServer::Session::X11);
  ::setenv("XDG_SESSION_TYPE", "wayland", 1);

  QTemporaryDir out;
  CallLog log;
  ScreenRecordServer* server = ScreenRecordServer::sharedScreenRecordServer();
  server->setShowsWindows(false);
  server->setOutputFolder(out.path());
  server->setDelegate(&log);
  EXPECT_FALSE(server->startRecording(QRect()));
  server->disConnection();
  EXPECT_EQ(log.snapshot(), (QStringList{"failed", "stopped"}));
  // It says what to install, or to use an X11 session.
  EXPECT_TRUE(server->lastErrorMessage().startsWith(QStringLiteral("Screen recording ")));
  EXPECT_TRUE(server->lastErrorMessage().contains(QStringLiteral("install")));
  EXPECT_TRUE(server->lastErrorMessage().contains(QStringLiteral("log in to an X11 session")));
  EXPECT_FALSE(server->isBusy());
  EXPECT_TRUE(
      QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
