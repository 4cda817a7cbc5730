// A batch of conversions through the conversion list's Convert All against
// the best hand-made schedule of the same ffmpeg commands on this machine:
//   batch_seconds_N             eight 20 s 1280x720 clips to the default
//                               format (MP4) with "ConvertTaskNumber" N
//                               (N = 1, 2, 4), from Convert All to the end
//                               of the last task
//   best_ffmpeg_batch_seconds   the fastest of the hand schedules: k
//                               commands at once with -threads cores/k
//                               (k = 1, 2, 4) or with ffmpeg's own threading
//   batch_vs_best_ffmpeg_ratio  the list's fastest over that
// Every schedule runs several times, interleaved; medians are compared.
//
//   convert_bench [--runs N] [--work DIR]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "Bundle.h"
#include "EncFormatMgr.h"
#include "FFmpegCommand.h"
#include "IM_ConvertTaskManager.h"
#include "IM_Logger.h"
#include "IM_MediaItem.h"
#include "OVMediaFileInfo.h"
#include "Vododeveda.h"

namespace {

constexpr int kClips = 8;

bool runProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The clips are kept in the work folder between runs of the program.
QStringList makeClips(const QString& dir) {
  QDir().mkpath(dir);
  QStringList paths;
  for (int i = 0; i < kClips; ++i) {
    const QString path = dir + QStringLiteral("/clip%1.mp4").arg(i);
    if (!QFileInfo::exists(path)) {
      const QString partial = path + QStringLiteral(".part.mp4");
      // A different pattern offset per clip so no two files are alike.
      const QStringList args{
          "-y",
          "-nostdin",
          "-v",
          "error",
          "-f",
          "lavfi",
          "-i",
          QStringLiteral("testsrc2=size=1280x720:rate=30:duration=20,hue=h=%1").arg(i * 40),
          "-f",
          "lavfi",
          "-i",
          QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=20").arg(300 + 60 * i),
          "-c:v",
          "libx264",
          "-preset",
          "veryfast",
          "-pix_fmt",
          "yuv420p",
          "-c:a",
          "aac",
          "-shortest",
          partial};
      if (!runProgram(QStringLiteral("ffmpeg"), args) || !QFile::rename(partial, path)) return {};
    }
    paths << path;
  }
  return paths;
}

IM_MediaItemPtr probe(const QString& path) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// What the engine adds in front of a job's own arguments.
QStringList runArguments(const FFmpegJob& job) {
  return QStringList{"-hide_banner", "-loglevel", "error",  "-nostdin",
                     "-nostats",     "-progress", "pipe:1", "-y"} +
         job.arguments;
}

// The commands the engine runs for the items, with `threads` as the thread
// budget (0: ffmpeg's own threading).
QList<QStringList> commandsFor(const QList<IM_MediaItemPtr>& items, const QString& outDir,
                               int threads) {
  QList<QStringList> commands;
  int i = 0;
  for (const IM_MediaItemPtr& item : items) {
    ConversionOptions options;
    options.accelerateAllowed = true;  // as the engine does, unless the user turned it off
    options.threads = threads;
    const QString out = outDir + QStringLiteral("/out%1%2")
                                     .arg(i++)
                                     .arg(ExtensionForContainer(item->encodeParam()->dwFourCC));
    const FFmpegJob job = BuildConversionJob(*item, out, options);
    if (!job.error.isEmpty()) {
      std::fprintf(stderr, "cannot build the command: %s\n", qPrintable(job.error));
      return {};
    }
    commands << runArguments(job);
  }
  return commands;
}

// The commands started by hand, `parallel` at a time; seconds until the last ends.
double runByHand(const QList<QStringList>& commands, const QString& outDir, int parallel,
                 int* failures) {
  QDir(outDir).removeRecursively();
  QDir().mkpath(outDir);
  QEventLoop loop;
  int next = 0, running = 0;
  std::function<void()> launch = [&] {
    while (running < parallel && next < commands.size()) {
      auto* p = new QProcess(&loop);
      p->setStandardOutputFile(QProcess::nullDevice());
      p->setStandardErrorFile(QProcess::nullDevice());
      QObject::connect(p, &QProcess::finished, &loop,
                       [&, p](int code, QProcess::ExitStatus status) {
                         if (code != 0 || status != QProcess::NormalExit) ++*failures;
                         p->deleteLater();
                         --running;
                         if (next < commands.size())
                           launch();
                         else if (running == 0)
                           loop.quit();
                       });
      ++running;
      p->start(Vododeveda::ffmpegProgram(), commands[next++]);
    }
  };
  QElapsedTimer t;
  t.start();
  launch();
  loop.exec();
  return t.nsecsElapsed() / 1e9;
}

struct Recorder : IM_ConvertTaskManagerDelegate {
  int failed = 0;
  bool allEnded = false;
  QEventLoop* loop = nullptr;
  void mediaConvertMgrEndTask(IM_ConvertTaskManager*, IM_ConvertTask* t) override {
    if (t->state() != kConvertTaskFinished) ++failed;
  }
  void mediaConvertMgrEndAllTasks(IM_ConvertTaskManager*) override {
    allEnded = true;
    if (loop) loop->quit();
  }
};

// The batch through the engine's task manager, `parallel` at once.
double runBatch(const QList<IM_MediaItemPtr>& items, const QString& outDir, int parallel,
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
  QEventLoop loop;
  rec.loop = &loop;
  manager->start();
  if (!rec.allEnded) loop.exec();
  const double s = t.nsecsElapsed() / 1e9;
  *failures += rec.failed;
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 3;
  QString work = QDir::tempPath() + QStringLiteral("/razodev-convert-bench");
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--work")) work = args[i + 1];
  }
  const int cores = QThread::idealThreadCount();
  QDir().mkpath(work);
  IM_Logger::share().setLogFilePath(work + QStringLiteral("/convert_bench.log"));

  std::fprintf(stderr, "generating sources in %s ...\n", qPrintable(work));
  const QStringList clips = makeClips(work + QStringLiteral("/src"));
  if (clips.isEmpty()) return 1;

  EncFormatMgr& catalogue = EncFormatMgr::sharedManager(
      platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
      work + QStringLiteral("/CustomFormat2.pro"));
  const FormatItemPtr format = catalogue.formatItemForID(EncFormatMgr::kDefaultVideoFormatID);
  if (!format) {
    std::fprintf(stderr, "the format catalogue has no default format\n");
    return 1;
  }
  QList<IM_MediaItemPtr> items;
  for (const QString& clip : clips) {
    IM_MediaItemPtr item = probe(clip);
    if (!item) return 1;
    format->getDefaultSettings(item->encodeParam());
    items << item;
  }

  // The hand schedules: k at once with the matching budget, and ffmpeg's own
  // threading at the same k.
  struct Schedule {
    int parallel;
    int threads;
    QString name;
  };
  std::vector<Schedule> schedules;
  for (int k : {1, 2, 4}) {
    schedules.push_back(
        {k, std::max(1, cores / k),
         QStringLiteral("%1 at once, -threads %2").arg(k).arg(std::max(1, cores / k))});
    schedules.push_back({k, 0, QStringLiteral("%1 at once, ffmpeg's threading").arg(k)});
  }
  QList<QList<QStringList>> handCommands;
  for (const Schedule& s : schedules) {
    handCommands << commandsFor(items, work + QStringLiteral("/hand"), s.threads);
    if (handCommands.back().isEmpty()) return 1;
  }
  std::fprintf(stderr, "ffmpeg %s\n",
               qPrintable(handCommands.front().front().join(QLatin1Char(' '))));

  std::map<int, std::vector<double>> batch;
  std::vector<std::vector<double>> hand(schedules.size());
  for (int r = 0; r < runs; ++r) {
    int failures = 0;
    // Each run starts with another side, so warm caches favour none.
    std::vector<std::function<void()>> steps;
    for (int n : {1, 2, 4})
      steps.push_back([&, n] {
        batch[n].push_back(runBatch(items, work + QStringLiteral("/list"), n, &failures));
        std::fprintf(stderr, "run %d: list with %d at once %.2f s\n", r + 1, n, batch[n].back());
      });
    for (size_t i = 0; i < schedules.size(); ++i)
      steps.push_back([&, i] {
        hand[i].push_back(runByHand(handCommands[int(i)], work + QStringLiteral("/hand"),
                                    schedules[i].parallel, &failures));
        std::fprintf(stderr, "run %d: ffmpeg %s %.2f s\n", r + 1, qPrintable(schedules[i].name),
                     hand[i].back());
      });
    std::rotate(steps.begin(), steps.begin() + (r % steps.size()), steps.end());
    for (auto& step : steps) step();
    if (failures)
      std::fprintf(stderr, "warning: %d conversions failed in run %d\n", failures, r + 1);
  }

  double best = 0;
  for (size_t i = 0; i < schedules.size(); ++i) {
    const double m = median(hand[i]);
    std::fprintf(stderr, "ffmpeg %s: median %.2f s\n", qPrintable(schedules[i].name), m);
    if (best == 0 || m < best) best = m;
  }
  double ours = 0;
  for (int n : {1, 2, 4}) {
    const double m = median(batch[n]);
    std::printf("batch_seconds_%d: %.2f\n", n, m);
    if (ours == 0 || m < ours) ours = m;
  }
  std::printf("best_ffmpeg_batch_seconds: %.2f\n", best);
  std::printf("batch_vs_best_ffmpeg_ratio: %.3f\n", ours / best);
  return 0;
}
