/*
 * Starts the programs a recording test needs and measures the recordings that come out. The
 * constructor looks for the programs, then brings up the X server, the sound daemon and last the
 * picture and tone, which need the display and the sink to be there; the first step to fail leaves
 * its text in problem_ and skips the rest. The functions at the end use none of this state: they
 * run ffprobe or ffmpeg on a file and parse what it prints.
 */
#include "RecordingDesktop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdlib>

#include "TestSupport.h"

namespace {

// Changes this process's own environment, so a program started afterwards inherits the value while
// one already running keeps what it had.
void setEnv(const char* name, const QString& value) {
  ::setenv(name, QFile::encodeName(value).constData(), 1);
}

// Adds to `missing` rather than replacing it, so the loop in the constructor names all absent
// programs at once: without Xvfb and ffprobe the list reads "Xvfb ffprobe ".
QString need(const char* program, QString* missing) {
  const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
  if (path.isEmpty()) *missing += QString::fromLatin1(program) + QLatin1Char(' ');
  return path;
}

}  // namespace

RecordingDesktop::RecordingDesktop() {
  QString missing;
  for (const char* p : {"Xvfb", "pulseaudio", "pactl", "paplay", "ffmpeg", "ffprobe"})
    need(p, &missing);
  if (!missing.isEmpty()) {
    problem_ = QStringLiteral("missing programs (scripts/setup installs them): ") + missing;
    return;
  }
  if (!dir_.isValid()) {
    problem_ = QStringLiteral("no temporary folder");
    return;
  }
  if (startX() && startSound()) startPictureAndTone();
}

RecordingDesktop::~RecordingDesktop() {
  // Clients go before the servers they are connected to. dir_ removes its folder only after this
  // body, when pulseaudio no longer has its log and socket in there.
  stop(tone_);
  stop(picture_);
  stop(pulse_);
  stop(xvfb_);
}

void RecordingDesktop::stop(std::unique_ptr<QProcess>& p) {
  // Null means never started or already stopped, so the destructor can pass all four whatever step
  // failed.
  if (!p) return;
  p->terminate();
  // This is also false for a process that had ended before the call; the kill and the second wait
  // then have nothing to do and return at once.
  if (!p->waitForFinished(3000)) {
    p->kill();
    p->waitForFinished(3000);
  }
  p.reset();
}

bool RecordingDesktop::startX() {
  // Xvfb picks a free display itself and writes its number once it listens: choosing one here
  // raced with the tests that run beside this one, two servers then sharing a number.
  xvfb_ = std::make_unique<QProcess>();
  // Only stderr is passed on to the test's output: stdout must stay readable here, as the display
  // number arrives on it.
  xvfb_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  xvfb_->start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  QByteArray answer;
  if (xvfb_->waitForStarted(5000))
    testsupport::waitFor(
        [&] {
          // The number may come in pieces, so it is gathered up to its newline. A server that dies
          // ends the wait early instead of using up the 10 s.
          answer += xvfb_->readAllStandardOutput();
          return answer.contains('\n') || xvfb_->state() == QProcess::NotRunning;
        },
        10000);
  bool ok = false;
  // "99\n" gives 99 and the display ":99". An empty answer, from a server that never started or
  // never wrote, fails the conversion and takes the same way out.
  const int n = answer.trimmed().toInt(&ok);
  if (!ok || xvfb_->state() != QProcess::Running) {
    stop(xvfb_);
    problem_ = QStringLiteral("Xvfb did not start on a free display");
    return false;
  }
  display_ = QStringLiteral(":%1").arg(n);
  setEnv("DISPLAY", display_);
  // Programs started from here on see an X11 session even when the tests themselves were launched
  // from a Wayland one.
  setEnv("XDG_SESSION_TYPE", QStringLiteral("x11"));
  ::unsetenv("WAYLAND_DISPLAY");
  return true;
}

bool RecordingDesktop::startSound() {
  const QString runtime = dir_.filePath(QStringLiteral("pulse"));
  QDir().mkpath(runtime);
  setEnv("PULSE_RUNTIME_PATH", runtime);
  setEnv("PULSE_STATE_PATH", dir_.filePath(QStringLiteral("pulse-state")));
  // This must stay the socket path that module-native-protocol-unix is given below, or clients
  // look for the daemon in the wrong place.
  setEnv("PULSE_SERVER", QStringLiteral("unix:") + runtime + QStringLiteral("/native"));
  pulse_ = std::make_unique<QProcess>();
  // Merged, so that the log file also gets stderr; its text is quoted in problem_ when the daemon
  // does not answer.
  pulse_->setProcessChannelMode(QProcess::MergedChannels);
  pulse_->setStandardOutputFile(dir_.filePath(QStringLiteral("pulse.log")));
  // With -n the default script is not read, so the modules named by -L are the ones loaded at
  // startup. The idle time of -1 keeps the daemon up while no client is connected.
  pulse_->start(
      QStringLiteral("pulseaudio"),
      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
       QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
       QStringLiteral("--disallow-exit"), QStringLiteral("-L"),
       QStringLiteral("module-null-sink sink_name=razodev_test_out"), QStringLiteral("-L"),
       QStringLiteral("module-native-protocol-unix socket=") + runtime + QStringLiteral("/native"),
       QStringLiteral("-L"), QStringLiteral("module-always-sink")});
  if (!pulse_->waitForStarted(5000)) {
    problem_ = QStringLiteral("pulseaudio did not start");
    return false;
  }
  // A started daemon may not be listening yet, so pactl is tried until it gets an answer. The wait
  // also succeeds when the daemon has exited, which is why its state is checked again below.
  const bool up = testsupport::waitFor(
      [&] {
        return pulse_->state() == QProcess::NotRunning ||
               testsupport::runProgram(QStringLiteral("pactl"), {QStringLiteral("info")}, nullptr,
                                       nullptr, 3000) == 0;
      },
      15000);
  if (!up || pulse_->state() != QProcess::Running) {
    problem_ =
        QStringLiteral("pulseaudio did not answer: ") +
        QString::fromLocal8Bit(testsupport::readFile(dir_.filePath(QStringLiteral("pulse.log"))));
    return false;
  }
  return true;
}

bool RecordingDesktop::startPictureAndTone() {
  // The tone is a file of 300 s that is played once, so a recording that expects sound has to be
  // made within five minutes of this start.
  const QString tone = dir_.filePath(QStringLiteral("tone.wav"));
  if (testsupport::runProgram(
          QStringLiteral("ffmpeg"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
           QStringLiteral("lavfi"), QStringLiteral("-i"),
           QStringLiteral("sine=frequency=440:duration=300"), QStringLiteral("-y"), tone}) != 0) {
    problem_ = QStringLiteral("cannot make the tone");
    return false;
  }
  tone_ = std::make_unique<QProcess>();
  // The device is the sink_name given to module-null-sink in startSound().
  tone_->start(QStringLiteral("paplay"), {QStringLiteral("--device=razodev_test_out"), tone});
  picture_ = std::make_unique<QProcess>();
  picture_->setProcessChannelMode(QProcess::ForwardedChannels);
  picture_->start(testsupport::binDir() + QStringLiteral("/capturix-testtool"), {});
  if (!tone_->waitForStarted(5000) || !picture_->waitForStarted(5000)) {
    problem_ = QStringLiteral("the tone or the moving picture did not start");
    return false;
  }
  // Give the window a moment to map and the tone to reach the sink.
  testsupport::waitFor([] { return false; }, 800);
  // waitForStarted() only tells that the programs were launched. One that cannot use the display
  // or the sink exits shortly after, and this second look catches it.
  if (picture_->state() != QProcess::Running || tone_->state() != QProcess::Running) {
    problem_ = QStringLiteral("the tone or the moving picture ended at once");
    return false;
  }
  return true;
}

// When ffprobe fails, the defaults come back: readable is false and the lengths are -1. A file
// without an audio stream likewise keeps audioSeconds at -1, which tells "no sound" from a length.
RecordingFacts probeRecording(const QString& path) {
  RecordingFacts f;
  QByteArray out;
  if (testsupport::runProgram(QStringLiteral("ffprobe"),
                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                               QStringLiteral("json"), QStringLiteral("-show_streams"),
                               QStringLiteral("-show_format"), path},
                              &out) != 0)
    return f;
  const QJsonObject root = QJsonDocument::fromJson(out).object();
  f.readable = true;
  f.formatSeconds = root.value(QStringLiteral("format"))
                        .toObject()
                        .value(QStringLiteral("duration"))
                        .toString()
                        .toDouble();
  for (const QJsonValue& v : root.value(QStringLiteral("streams")).toArray()) {
    const QJsonObject s = v.toObject();
    // Matroska streams often carry no duration of their own and give 0 here; formatSeconds is the
    // length to use for them.
    const double d = s.value(QStringLiteral("duration")).toString().toDouble();
    const double start = s.value(QStringLiteral("start_time")).toString().toDouble();
    if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
      f.videoSeconds = d;
      f.videoStart = start;
      f.width = s.value(QStringLiteral("width")).toInt();
      f.height = s.value(QStringLiteral("height")).toInt();
    } else if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
      f.audioSeconds = d;
      f.audioStart = start;
    }
  }
  return f;
}

double maxVolumeDb(const QString& path) {
  QByteArray err;
  // volumedetect reports on stderr at ffmpeg's normal log level, so "-v error" would hide the
  // result. The exit code is not looked at: a failed run has no max_volume line and ends as -1000.
  testsupport::runProgram(
      QStringLiteral("ffmpeg"),
      {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
       QStringLiteral("-vn"), QStringLiteral("-af"), QStringLiteral("volumedetect"),
       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
      nullptr, &err);
  static const QRegularExpression re(QStringLiteral("max_volume: (-?[0-9.]+|-inf) dB"));
  const auto m = re.match(QString::fromLocal8Bit(err));
  // -1000 lies below any real level, so a check such as "louder than -50 dB" fails for silence and
  // for a file without sound alike.
  if (!m.hasMatch() || m.captured(1) == QLatin1String("-inf")) return -1000;
  return m.captured(1).toDouble();
}

// One byte per pixel at 16 by 16 makes 256 bytes for a frame. A failed run can return fewer, so
// check the size before comparing two thumbs.
QByteArray frameThumb(const QString& path, double seconds) {
  QByteArray out;
  QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")};
  // -sseof counts from the end and takes the negative number as it is: -0.2 becomes "-sseof -0.2",
  // 0.1 becomes "-ss 0.1". Both are input options and must come before -i.
  args << (seconds < 0 ? QStringLiteral("-sseof") : QStringLiteral("-ss"))
       << QString::number(seconds) << QStringLiteral("-i") << path << QStringLiteral("-frames:v")
       << QStringLiteral("1") << QStringLiteral("-vf") << QStringLiteral("scale=16:16,format=gray")
       << QStringLiteral("-f") << QStringLiteral("rawvideo") << QStringLiteral("-");
  testsupport::runProgram(QStringLiteral("ffmpeg"), args, &out);
  return out;
}
