// Side-by-side figures of the conversion engine against the ffmpeg program:
//   engine_vs_ffmpeg_wall_ratio  one conversion through the engine against the
//                                identical ffmpeg command run directly
//   parallel_efficiency_N        eight short conversions with N tasks at once:
//                                throughput over the ideal min(N, cores) times
//                                the throughput of one at a time (N = 2, 4)
//   ffmpeg_parallel_efficiency_N the same eight commands started by hand, N at
//                                a time: what ffmpeg itself reaches here
//   engine_peak_rss_mb           peak resident memory of this process, up to
//                                and including four tasks at once
//   engine_with_ffmpeg_peak_rss_mb  this process and its ffmpeg children
//                                together, sampled while four tasks run
// Every side runs several times, interleaved; medians are compared.
//
//   engine_bench [--runs N] [--work DIR]

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "FFmpegCommand.h"
#include "IM_ConvertTaskManager.h"
#include "IM_MediaItem.h"
#include "OVMediaFileInfo.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"

namespace {

bool runProgram(const QString& program, const QStringList& args, int timeoutMs = 600000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit &&
         p.exitCode() == 0;
}

QString makeClip(const QString& dir, const QString& name, const QString& size, int seconds) {
  const QString path = dir + QLatin1Char('/') + name;
  if (QFileInfo::exists(path)) return path;
  QDir().mkpath(dir);
  const QStringList args{
      "-y",        "-nostdin",
      "-v",        "error",
      "-f",        "lavfi",
      "-i",        QStringLiteral("testsrc2=size=%1:rate=30:duration=%2").arg(size).arg(seconds),
      "-f",        "lavfi",
      "-i",        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
      "-c:v",      "libx264",
      "-preset",   "veryfast",
      "-pix_fmt",  "yuv420p",
      "-c:a",      "aac",
      "-shortest", path};
  return runProgram(QStringLiteral("ffmpeg"), args) ? path : QString();
}

IM_MediaItemPtr itemFor(const QString& path) {
  auto info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// MP4 H.264/AAC at the source's size (the most common conversion).
void setMp4Target(IM_MediaItem& item) {
  tagEncodeParamEx p{};
  p.dwFourCC = StringToFourCC(QStringLiteral("MMP4"));
  p.video.dwFourCC = StringToFourCC(QStringLiteral("H264"));
  p.video.nWidth = item.width();
  p.video.nHeight = item.height();
  p.video.dFrameRate = item.mediaInfo()->dFrameRate;
  p.video.nBitrate = 2000000;
  p.video.nResizeStyle = 1;
  p.audio.dwFourCC = StringToFourCC(QStringLiteral("AAC "));
  p.audio.nSampleRate = 48000;
  p.audio.nChannels = 2;
  p.audio.nBitrate = 128000;
  p.audio.nBitsPerSample = 16;
  item.setEncodeParam(&p);
}

// MPEG-4 part 2 / MP2 at a small size: one encoder thread per task, so the
// figure shows the engine's own parallelism.
void setLightTarget(IM_MediaItem& item) {
  tagEncodeParamEx p{};
  p.dwFourCC = StringToFourCC(QStringLiteral("AVI "));
  p.video.dwFourCC = StringToFourCC(QStringLiteral("MP4V"));
  p.video.nWidth = 320;
  p.video.nHeight = 180;
  p.video.dFrameRate = 30;
  p.video.nBitrate = 800000;
  p.video.nResizeStyle = 1;
  p.audio.dwFourCC = StringToFourCC(QStringLiteral("MP2A"));
  p.audio.nSampleRate = 48000;
  p.audio.nChannels = 2;
  p.audio.nBitrate = 128000;
  p.audio.nBitsPerSample = 16;
  item.setEncodeParam(&p);
}

struct Recorder : IM_ConvertTaskManagerDelegate {
  int ended = 0, failed = 0;
  bool allEnded = false;
  QEventLoop* loop = nullptr;
  void mediaConvertMgrEndTask(IM_ConvertTaskManager*, IM_ConvertTask* t) override {
    ++ended;
    if (t->state() != kConvertTaskFinished) ++failed;
  }
  void mediaConvertMgrEndAllTasks(IM_ConvertTaskManager*) override {
    allEnded = true;
    if (loop) loop->quit();
  }
};

long currentPeakKb() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Resident memory of a process in kB, from /proc (0 when it has gone).
long residentKb(const QString& pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

// This process and its ffmpeg children together, sampled while tasks run.
long residentWithChildrenKb() {
  long kb = residentKb(QStringLiteral("self"));
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks.filePath(tid) + QStringLiteral("/children"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : f.readAll().simplified().split(' '))
      if (!child.isEmpty()) kb += residentKb(QString::fromLatin1(child));
  }
  return kb;
}

long g_peakWithChildrenKb = 0;

double runEngine(const QList<IM_MediaItemPtr>& items, const QString& outDir, int parallel,
                 int* failures) {
  QDir(outDir).removeRecursively();
  QDir().mkpath(outDir);
  Recorder rec;
  auto manager = Vododeveda::createConvertTaskManager(&rec);
  manager->setMaxNumOfConvTasks(parallel);
  int i = 0;
  for (const auto& item : items) {
    const QString ext = ExtensionForContainer(item->encodeParam()->dwFourCC);
    manager->addTask(Vododeveda::createConvertTask(
        item, outDir + QStringLiteral("/out%1%2").arg(i++).arg(ext), nullptr, true));
  }
  QElapsedTimer t;
  t.start();
  // Waits in an event loop like the application does (no polling).
  QEventLoop loop;
  rec.loop = &loop;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [] {
    g_peakWithChildrenKb = std::max(g_peakWithChildrenKb, residentWithChildrenKb());
  });
  if (parallel >= 4) sampler.start(25);
  manager->start();
  if (!rec.allEnded) loop.exec();
  const double s = t.nsecsElapsed() / 1e9;
  *failures = rec.failed;
  return s;
}

// The command line the engine runs, with the engine's own additions, so
// both sides run the identical ffmpeg command.
QStringList directArguments(const FFmpegJob& job) {
  return QStringList{"-hide_banner", "-loglevel", "error",  "-nostdin",
                     "-nostats",     "-progress", "pipe:1", "-y"} +
         job.arguments;
}

double runDirect(const IM_MediaItem& item, const QString& out) {
  QFile::remove(out);
  ConversionOptions options;
  const FFmpegJob job = BuildConversionJob(item, out, options);
  if (!job.error.isEmpty()) {
    std::fprintf(stderr, "cannot build the command: %s\n", qPrintable(job.error));
    return -1;
  }
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(Vododeveda::ffmpegProgram(), directArguments(job));
  p.waitForFinished(-1);
  const double s = t.nsecsElapsed() / 1e9;
  for (const QString& f : job.temporaryFiles) QFile::remove(f);
  return s;
}

// The same conversions as ffmpeg commands started by hand, `parallel` at a
// time: what the machine itself gives, for comparison with the engine.
double runDirectParallel(const QList<IM_MediaItemPtr>& items, const QString& outDir, int parallel) {
  QDir(outDir).removeRecursively();
  QDir().mkpath(outDir);
  QList<QStringList> commands;
  int i = 0;
  for (const auto& item : items) {
    const QString out = outDir + QStringLiteral("/out%1%2")
                                     .arg(i++)
                                     .arg(ExtensionForContainer(item->encodeParam()->dwFourCC));
    commands << directArguments(BuildConversionJob(*item, out, ConversionOptions()));
  }
  return bench::runAtOnce(Vododeveda::ffmpegProgram(), commands, parallel);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 5;
  QString work = QDir::tempPath() + QStringLiteral("/razodev-engine-bench");
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--work")) work = args[i + 1];
  }
  const int cores = QThread::idealThreadCount();

  std::fprintf(stderr, "generating sources in %s ...\n", qPrintable(work));
  const QString big = makeClip(work + QStringLiteral("/src"), QStringLiteral("big.mp4"),
                               QStringLiteral("1280x720"), 20);
  QStringList smallPaths;
  for (int i = 0; i < 8; ++i)
    smallPaths << makeClip(work + QStringLiteral("/src"), QStringLiteral("small%1.mp4").arg(i),
                           QStringLiteral("640x360"), 6);
  if (big.isEmpty() || smallPaths.contains(QString())) return 1;

  // 1. One conversion, engine against the same command run directly.
  IM_MediaItemPtr bigItem = itemFor(big);
  if (!bigItem) return 1;
  setMp4Target(*bigItem);
  std::vector<double> engine, direct;
  for (int r = 0; r < runs; ++r) {
    int failures = 0;
    // Alternating which side goes first keeps warm caches from favouring one.
    if (r % 2 == 0) {
      engine.push_back(runEngine({bigItem}, work + QStringLiteral("/engine"), 1, &failures));
      direct.push_back(runDirect(*bigItem, work + QStringLiteral("/direct.mp4")));
    } else {
      direct.push_back(runDirect(*bigItem, work + QStringLiteral("/direct.mp4")));
      engine.push_back(runEngine({bigItem}, work + QStringLiteral("/engine"), 1, &failures));
    }
    if (failures) std::fprintf(stderr, "warning: the engine's conversion failed\n");
    std::fprintf(stderr, "run %d: engine %.3f s, ffmpeg %.3f s\n", r + 1, engine.back(),
                 direct.back());
  }

  // 2. Eight short conversions at 1, 2 and 4 at once.
  QList<IM_MediaItemPtr> smallItems;
  for (const QString& p : smallPaths) {
    IM_MediaItemPtr item = itemFor(p);
    if (!item) return 1;
    setLightTarget(*item);
    smallItems << item;
  }
  std::vector<double> t1, t2, t4, d1, d2, d4;
  long peakBefore = currentPeakKb();
  for (int r = 0; r < runs; ++r) {
    int failures = 0;
    t1.push_back(runEngine(smallItems, work + QStringLiteral("/p1"), 1, &failures));
    t2.push_back(runEngine(smallItems, work + QStringLiteral("/p2"), 2, &failures));
    t4.push_back(runEngine(smallItems, work + QStringLiteral("/p4"), 4, &failures));
    d1.push_back(runDirectParallel(smallItems, work + QStringLiteral("/d1"), 1));
    d2.push_back(runDirectParallel(smallItems, work + QStringLiteral("/d2"), 2));
    d4.push_back(runDirectParallel(smallItems, work + QStringLiteral("/d4"), 4));
    if (failures) std::fprintf(stderr, "warning: %d conversions failed\n", failures);
    std::fprintf(stderr,
                 "run %d: engine 1/2/4 at once %.3f/%.3f/%.3f s, ffmpeg by hand %.3f/%.3f/%.3f s\n",
                 r + 1, t1.back(), t2.back(), t4.back(), d1.back(), d2.back(), d4.back());
  }
  const long peakKb = std::max(peakBefore, currentPeakKb());

  const double ideal2 = std::min(2, cores), ideal4 = std::min(4, cores);
  std::printf("engine_seconds: %.3f\n", bench::median(engine));
  std::printf("ffmpeg_seconds: %.3f\n", bench::median(direct));
  std::printf("engine_vs_ffmpeg_wall_ratio: %.3f\n", bench::median(engine) / bench::median(direct));
  std::printf("parallel_seconds_1: %.3f\n", bench::median(t1));
  std::printf("parallel_seconds_2: %.3f\n", bench::median(t2));
  std::printf("parallel_seconds_4: %.3f\n", bench::median(t4));
  std::printf("parallel_efficiency_2: %.2f\n", (bench::median(t1) / bench::median(t2)) / ideal2);
  std::printf("parallel_efficiency_4: %.2f\n", (bench::median(t1) / bench::median(t4)) / ideal4);
  std::printf("ffmpeg_parallel_efficiency_2: %.2f\n",
              (bench::median(d1) / bench::median(d2)) / ideal2);
  std::printf("ffmpeg_parallel_efficiency_4: %.2f\n",
              (bench::median(d1) / bench::median(d4)) / ideal4);
  std::printf("engine_peak_rss_mb: %ld\n", peakKb / 1024);
  std::printf("engine_with_ffmpeg_peak_rss_mb: %ld\n", g_peakWithChildrenKb / 1024);
  std::printf("cores: %d\n", cores);
  return 0;
}
