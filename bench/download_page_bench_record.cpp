/*
 * Measures the processor time of a screen recording made through the recorder and of one made by
 * running ffmpeg directly, both on a private Xvfb screen. DISPLAY is the shared state: it is
 * pointed at the new server before either side captures and given the caller's value again at the
 * end. The two sides alternate, and their costs are reduced to medians and a ratio. Costs are
 * differences of getrusage readings, so a child process counts only after it has ended and been
 * waited for.
 */
#include "download_page_bench_record.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "ScreenRecordServer.h"
#include "ScreenRecordServerDelegate.h"

namespace {

constexpr int kRecordMs = 10000;

double cpuMs(int who) {
  // User and system time are summed: 2 s plus 500000 us gives 2000 + 500 = 2500 ms.
  rusage u{};
  ::getrusage(who, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Processor time of this process and of its ended children.
double processAndChildrenMs() { return cpuMs(RUSAGE_SELF) + cpuMs(RUSAGE_CHILDREN); }

// Sorts its own copy, so the caller's order stays. An even count takes the upper middle value: {1,
// 2, 3, 4} gives 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the event loop for ms without waking in between.
void sleepInLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Xvfb of the given size on a free display; DISPLAY points at it.
std::unique_ptr<QProcess> startXvfb(int width, int height) {
  auto xvfb = std::make_unique<QProcess>();
  int fds[2];
  if (::pipe(fds) != 0) return nullptr;
  xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Runs in the child before exec: only the write end is left there, for Xvfb to report its
  // display number on.
  xvfb->setChildProcessModifier([fds] { ::close(fds[0]); });
  xvfb->start(QStringLiteral("Xvfb"),
              {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
               QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  ::close(fds[1]);
  if (!xvfb->waitForStarted(5000)) {
    ::close(fds[0]);
    return nullptr;
  }
  // Blocks until Xvfb writes its number and a newline: "99\n" makes DISPLAY ":99". With the
  // parent's write end closed, an Xvfb that exits early ends the read instead of hanging it, and
  // the number stays empty.
  QByteArray number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.append(c);
  ::close(fds[0]);
  if (number.isEmpty()) return nullptr;
  qputenv("DISPLAY", ":" + number);
  qputenv("XDG_SESSION_TYPE", "x11");
  qunsetenv("WAYLAND_DISPLAY");
  return xvfb;
}

// Turns the recorder's callbacks into flags, so a report that arrives before anyone waits is not
// lost.
class Waiter : public ScreenRecordServerDelegate {
 public:
  void screenRecordIsStartNeedUpdateButtonState() override {
    started = true;
    loop.quit();
  }
  void screenRecordIsOverNeedAddFileToResource(const QString& path) override { file = path; }
  void screenRecordIsStoppedNeedUpdateButtonState() override {
    stopped = true;
    loop.quit();
  }
  // The flag is a reference and is read again after the loop, so the answer tells a report from a
  // timeout.
  bool waitUntil(const bool& flag, int ms) {
    if (flag) return true;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return flag;
  }
  QEventLoop loop;
  bool started = false, stopped = false;
  QString file;
};

// One recording through the recorder: its processor time (ms), -1 on failure.
double throughRecorder(const QString& folder) {
  ScreenRecordServer* server = ScreenRecordServer::sharedScreenRecordServer();
  Waiter w;
  server->setDelegate(&w);
  server->setShowsWindows(false);
  server->setRecordsSound(false);
  server->setOutputFolder(folder);
  // Read before the start, so the recorder's startup and its finishing of the file are both part
  // of the cost.
  const double before = processAndChildrenMs();
  bool ok = server->startRecording(QRect()) && w.waitUntil(w.started, 20000);
  if (ok) {
    sleepInLoop(kRecordMs);
    server->stopRecording();
    ok = w.waitUntil(w.stopped, 30000) && !w.file.isEmpty();
  }
  const double spent = processAndChildrenMs() - before;
  server->disConnection();
  if (!ok) std::fprintf(stderr, "record: %s\n", qPrintable(server->lastErrorMessage()));
  if (!w.file.isEmpty()) QFile::remove(w.file);
  return ok ? spent : -1;
}

// The same capture, ffmpeg run by hand: its processor time (ms), -1 on failure.
double byHand(const QString& folder) {
  const QString out = QDir(folder).filePath(QStringLiteral("by-hand.mkv"));
  QFile::remove(out);
  // The arguments come from the recorder's own class, which keeps both sides on the same capture
  // command.
  const QStringList args = ScreenRecordServer::captureArguments(
      QString::fromLocal8Bit(qgetenv("DISPLAY")), QRect(), QString(), out);
  // Xvfb and the moving picture are children too, but they are still running here and so add
  // nothing to this figure.
  const double before = cpuMs(RUSAGE_CHILDREN);
  QProcess ffmpeg;
  ffmpeg.setStandardOutputFile(QProcess::nullDevice());
  ffmpeg.setStandardErrorFile(QProcess::nullDevice());
  ffmpeg.start(QStringLiteral("ffmpeg"), args);
  if (!ffmpeg.waitForStarted(5000)) return -1;
  // Timed from the first frame in the file, as the recorder times from its
  // first report.
  for (int i = 0; i < 400 && QFileInfo(out).size() == 0; ++i) sleepInLoop(50);
  sleepInLoop(kRecordMs);
  // ffmpeg takes "q" on its input as a request to finish the file and exit normally.
  ffmpeg.write("q");
  ffmpeg.closeWriteChannel();
  if (!ffmpeg.waitForFinished(30000)) {
    ffmpeg.kill();
    ffmpeg.waitForFinished(5000);
    return -1;
  }
  // Must follow waitForFinished(), which reaps ffmpeg and so adds its time to the children's
  // total.
  const double spent = cpuMs(RUSAGE_CHILDREN) - before;
  const bool ok = ffmpeg.exitCode() == 0 && QFileInfo(out).size() > 0;
  QFile::remove(out);
  return ok ? spent : -1;
}

}  // namespace

double recordCpuVsFfmpegRatio(int runs) {
  const QByteArray savedDisplay = qgetenv("DISPLAY");
  auto xvfb = startXvfb(1280, 720);
  if (!xvfb) {
    std::fprintf(stderr, "record: Xvfb could not be started\n");
    return 0;
  }
  // Something that moves, when the build has the test's moving picture.
  QProcess picture;
  const QString tool =
      QCoreApplication::applicationDirPath() + QStringLiteral("/capturix-testtool");
  if (QFileInfo(tool).isExecutable()) picture.start(tool, {});
  sleepInLoop(500);

  QTemporaryDir dir;
  std::vector<double> recorder, hand;
  for (int i = 0; i < std::max(1, runs); ++i) {
    const double r = throughRecorder(dir.path());
    const double h = byHand(dir.path());
    // A failure on either side drops the whole pair, so both medians come from the same rounds.
    if (r < 0 || h < 0) continue;
    recorder.push_back(r);
    hand.push_back(h);
  }
  if (picture.state() != QProcess::NotRunning) {
    picture.kill();
    picture.waitForFinished(3000);
  }
  xvfb->terminate();
  xvfb->waitForFinished(3000);
  qputenv("DISPLAY", savedDisplay);
  if (recorder.empty()) return 0;
  const double r = median(recorder), h = median(hand);
  // 1200 ms against 1000 ms gives 1.200; above 1 the recorder costs more than plain ffmpeg.
  const double ratio = h > 0 ? r / h : 0;
  std::printf("record_cpu_ms: %.0f\n", r);
  std::printf("record_ffmpeg_cpu_ms: %.0f\n", h);
  std::printf("record_cpu_vs_ffmpeg_ratio: %.3f\n", ratio);
  std::fflush(stdout);
  return ratio;
}
