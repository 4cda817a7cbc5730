// Batches of conversions through the conversion list's Convert All against
// the best hand-made schedule of the same ffmpeg commands on this machine.
//
// The encoding batch: eight 20 s 1280x720 VP9/Opus clips (WebM) to the
// default format (MP4, "Same as source"), which cannot copy those streams
// and encodes them to H.264/AAC at the same size:
//   batch_seconds_N             with "ConvertTaskNumber" N (N = 1, 2, 4),
//                               from Convert All to the end of the last task
//   best_ffmpeg_batch_seconds   the fastest of the hand schedules: k
//                               commands at once with -threads cores/k
//                               (k = 1, 2, 4) or with ffmpeg's own threading
//   batch_vs_best_ffmpeg_ratio  the list's fastest over that
// The copy batch: eight 20 s 1280x720 H.264/AAC clips (MP4) to the same
// format, which copies the streams (per-task overhead shows here):
//   remux_batch_seconds_N, remux_best_ffmpeg_batch_seconds,
//   remux_batch_vs_best_ffmpeg_ratio  as above
// Every schedule runs several times, interleaved; medians are compared.
//
//   convert_bench [--runs N] [--remux-runs N] [--work DIR]
//     --runs        runs of every encoding schedule (3; 0 leaves the batch out)
//     --remux-runs  runs of every copy schedule (3 x --runs; 0 leaves it out)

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

#include "BenchSupport.h"
#include "Bundle.h"
#include "ConvertingViewCtrl.h"
#include "EncFormatMgr.h"
#include "FFmpegCommand.h"
#include "HttpMP4Format.h"
#include "IM_Logger.h"
#include "IM_MediaItem.h"
#include "OVMediaFileInfo.h"
#include "SystemPower.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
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

// The kinds of source clip the batches convert.
enum class Clip { kH264Mp4, kVp9WebM };

// The clips are kept in the work folder between runs of the program.
QStringList makeClips(const QString& dir, Clip kind) {
  QDir().mkpath(dir);
  const bool vp9 = kind == Clip::kVp9WebM;
  const QString extension = vp9 ? QStringLiteral(".webm") : QStringLiteral(".mp4");
  QStringList paths;
  for (int i = 0; i < kClips; ++i) {
    const QString path = dir + QStringLiteral("/clip%1%2").arg(i).arg(extension);
    if (!QFileInfo::exists(path)) {
      const QString partial = path + QStringLiteral(".part") + extension;
      // A different pattern offset per clip so no two files are alike.
      QStringList args{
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
          "-pix_fmt",
          "yuv420p",
          "-ac",
          "2",
          "-shortest"};
      if (vp9)
        args << "-c:v"
             << "libvpx-vp9"
             << "-deadline"
             << "realtime"
             << "-cpu-used"
             << "8"
             << "-row-mt"
             << "1"
             << "-b:v"
             << "2M"
             << "-c:a"
             << "libopus"
             << "-b:a"
             << "128k";
      else
        args << "-c:v"
             << "libx264"
             << "-preset"
             << "veryfast"
             << "-c:a"
             << "aac";
      args << partial;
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

// What the engine adds in front of a job's own arguments (those it lacks).
QStringList runArguments(const FFmpegJob& job) {
  const QStringList& a = job.arguments;
  QStringList args;
  if (!a.contains(QLatin1String("-hide_banner"))) args << QStringLiteral("-hide_banner");
  if (!a.contains(QLatin1String("-loglevel")) && !a.contains(QLatin1String("-v")))
    args << QStringLiteral("-loglevel") << QStringLiteral("error");
  if (!a.contains(QLatin1String("-nostdin"))) args << QStringLiteral("-nostdin");
  if (!a.contains(QLatin1String("-nostats"))) args << QStringLiteral("-nostats");
  if (!a.contains(QLatin1String("-progress")))
    args << QStringLiteral("-progress") << QStringLiteral("pipe:1");
  if (!a.contains(QLatin1String("-y")) && !a.contains(QLatin1String("-n")))
    args << QStringLiteral("-y");
  return args + a;
}

// The commands the engine runs for the items, with `threads` as the thread
// budget (0: ffmpeg's own threading); none when a job would not copy (or
// not encode) its streams as the batch means it to.
QList<QStringList> commandsFor(const QList<IM_MediaItemPtr>& items, const QString& outDir,
                               int threads, bool copies) {
  QList<QStringList> commands;
  int i = 0;
  for (const IM_MediaItemPtr& item : items) {
    ConversionOptions options;
    // As the list and the engine choose them for this item.
    options.accelerateAllowed = true;
    options.httpMp4Repair = currentFormatIsHttpMP4(item->formatId());
    const QString chapters = Vododeveda::userDefaultsConvertedOpenChapterOfDvdKey();
    options.exportChapters =
        !chapters.isEmpty() && platform::UserDefaults::standard().boolForKey(chapters);
    const QString metadata = Vododeveda::userDefaultsConvertedKeepMediaMetadataKey();
    options.keepMetadata =
        !metadata.isEmpty() && platform::UserDefaults::standard().boolForKey(metadata);
    options.threads = threads;
    const QString out = outDir + QStringLiteral("/out%1%2")
                                     .arg(i++)
                                     .arg(ExtensionForContainer(item->encodeParam()->dwFourCC));
    const FFmpegJob job = BuildConversionJob(*item, out, options);
    if (!job.error.isEmpty()) {
      std::fprintf(stderr, "cannot build the command: %s\n", qPrintable(job.error));
      return {};
    }
    if (job.copiesVideo != copies || job.copiesAudio != copies) {
      std::fprintf(stderr, "the engine would %s the streams of %s\n", copies ? "encode" : "copy",
                   qPrintable(item->mediaPath()));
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
  return bench::runAtOnce(Vododeveda::ffmpegProgram(), commands, parallel, failures);
}

// Ends the wait when the list tells its page the run is over.
class Page : public ConvertingViewCtrlDelegate {
 public:
  QEventLoop* loop = nullptr;
  void convertingViewChangeConvertState(ConvertingViewCtrl*, bool converting) override {
    if (!converting && loop) loop->quit();
  }
};

// The batch through a fresh conversion list: the items added as rows,
// "ConvertTaskNumber" = `parallel`, Convert All, until the run has ended.
double runBatch(const QList<IM_MediaItemPtr>& sources, const QString& outDir, int parallel,
                int* failures) {
  QDir(outDir).removeRecursively();
  QDir().mkpath(outDir);
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setString(outDir, KUDKeyConvertedPath);
  defaults.setInteger(parallel, KUDKeyConvertTaskNumber);
  IM_MediaItemList items;
  for (const IM_MediaItemPtr& source : sources) items << source->copy();
  Page page;
  ConvertingViewCtrl list;
  list.setDelegate(&page);
  list.addMediaFiles(items);
  QEventLoop loop;
  page.loop = &loop;
  QElapsedTimer t;
  t.start();
  list.startConverterAll();
  if (list.isConvertingOrBurn() || list.taskManager()->isRunning()) loop.exec();
  const double s = t.nsecsElapsed() / 1e9;
  for (const MediaItemViewCtrPtr& row : list.getMediaNodeArray()) {
    const IM_ConvertTaskPtr task = row->converterItem();
    if (!task || task->state() != kConvertTaskFinished) ++*failures;
  }
  list.setDelegate(nullptr);
  return s;
}

// One batch: its items as the import hands them to the list, and the same
// commands for every hand schedule.
struct Schedule {
  int parallel;
  int threads;
  QString name;
};

struct Batch {
  const char* prefix;  // of the printed names
  QString label;
  QList<IM_MediaItemPtr> items;
  QList<QList<QStringList>> handCommands;  // per schedule
  std::map<int, std::vector<double>> list;
  std::vector<std::vector<double>> hand;
};

const int kListParallel[] = {1, 2, 4};

// The items of the clips with the default format, as the import hands them
// to the list.
QList<IM_MediaItemPtr> itemsFor(const QStringList& clips, const FormatItemPtr& format) {
  QList<IM_MediaItemPtr> items;
  for (const QString& clip : clips) {
    IM_MediaItemPtr item = probe(clip);
    if (!item) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(clip));
      return {};
    }
    format->getDefaultSettings(item->encodeParam());
    item->setFormatId(format->iD());
    const QString title = QFileInfo(clip).completeBaseName();
    item->setDstTitle(title);
    item->setDstName(title + format->formatExt());
    items << item;
  }
  return items;
}

// The hand commands, made from the items as the list holds them.
bool prepareHand(Batch& batch, const std::vector<Schedule>& schedules, const QString& work,
                 bool copyStreams) {
  QList<IM_MediaItemPtr> listed;
  {
    ConvertingViewCtrl list;
    IM_MediaItemList copies;
    for (const IM_MediaItemPtr& item : batch.items) copies << item->copy();
    list.addMediaFiles(copies);
    for (const MediaItemViewCtrPtr& row : list.getMediaNodeArray()) listed << row->mediaItem();
  }
  for (const Schedule& s : schedules) {
    batch.handCommands << commandsFor(listed, work + QStringLiteral("/hand"), s.threads,
                                      copyStreams);
    if (batch.handCommands.back().isEmpty()) return false;
  }
  batch.hand.assign(schedules.size(), {});
  std::fprintf(stderr, "%s: ffmpeg %s\n", qPrintable(batch.label),
               qPrintable(batch.handCommands.front().front().join(QLatin1Char(' '))));
  return true;
}

// `runs` rounds of every list and hand schedule; each round starts with
// another schedule, so warm caches favour none.
void measure(Batch& batch, const std::vector<Schedule>& schedules, const QString& work, int runs) {
  for (int r = 0; r < runs; ++r) {
    int failures = 0;
    std::vector<std::function<void()>> steps;
    for (int n : kListParallel)
      steps.push_back([&, n] {
        batch.list[n].push_back(
            runBatch(batch.items, work + QStringLiteral("/list"), n, &failures));
        std::fprintf(stderr, "%s run %d: list with %d at once %.2f s\n", qPrintable(batch.label),
                     r + 1, n, batch.list[n].back());
      });
    for (size_t i = 0; i < schedules.size(); ++i)
      steps.push_back([&, i] {
        batch.hand[i].push_back(runByHand(batch.handCommands[int(i)],
                                          work + QStringLiteral("/hand"), schedules[i].parallel,
                                          &failures));
        std::fprintf(stderr, "%s run %d: ffmpeg %s %.2f s\n", qPrintable(batch.label), r + 1,
                     qPrintable(schedules[i].name), batch.hand[i].back());
      });
    std::rotate(steps.begin(), steps.begin() + (r % steps.size()), steps.end());
    for (auto& step : steps) step();
    if (failures)
      std::fprintf(stderr, "warning: %s: %d conversions failed in run %d\n",
                   qPrintable(batch.label), failures, r + 1);
  }
}

void report(const Batch& batch, const std::vector<Schedule>& schedules) {
  auto spread = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? QString()
                     : QStringLiteral("%1..%2").arg(v.front(), 0, 'f', 2).arg(v.back(), 0, 'f', 2);
  };
  double best = 0;
  for (size_t i = 0; i < schedules.size(); ++i) {
    const double m = bench::median(batch.hand[i]);
    std::fprintf(stderr, "%s: ffmpeg %s: median %.2f s (%s)\n", qPrintable(batch.label),
                 qPrintable(schedules[i].name), m, qPrintable(spread(batch.hand[i])));
    if (best == 0 || m < best) best = m;
  }
  double ours = 0;
  for (int n : kListParallel) {
    const std::vector<double>& runs = batch.list.at(n);
    const double m = bench::median(runs);
    std::fprintf(stderr, "%s: list with %d at once: median %.2f s (%s)\n", qPrintable(batch.label),
                 n, m, qPrintable(spread(runs)));
    std::printf("%sbatch_seconds_%d: %.2f\n", batch.prefix, n, m);
    if (ours == 0 || m < ours) ours = m;
  }
  std::printf("%sbest_ffmpeg_batch_seconds: %.2f\n", batch.prefix, best);
  std::printf("%sbatch_vs_best_ffmpeg_ratio: %.3f\n", batch.prefix, ours / best);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int runs = 3;
  int remuxRuns = -1;
  QString work = QDir::tempPath() + QStringLiteral("/razodev-convert-bench");
  for (int i = 1; i + 1 < argc; ++i) {
    if (qstrcmp(argv[i], "--runs") == 0) runs = std::max(0, atoi(argv[i + 1]));
    if (qstrcmp(argv[i], "--remux-runs") == 0) remuxRuns = std::max(0, atoi(argv[i + 1]));
    if (qstrcmp(argv[i], "--work") == 0) work = QString::fromLocal8Bit(argv[i + 1]);
  }
  if (remuxRuns < 0) remuxRuns = 3 * runs;
  // The list's settings go to a home of the bench's own, never the user's.
  const QString home = work + QStringLiteral("/home");
  QDir().mkpath(home);
  qputenv("HOME", home.toLocal8Bit());
  for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    qunsetenv(xdg);
  QApplication app(argc, argv);
  const int cores = QThread::idealThreadCount();
  QDir().mkpath(work);
  IM_Logger::share().setLogFilePath(work + QStringLiteral("/convert_bench.log"));

  std::fprintf(stderr, "generating sources in %s ...\n", qPrintable(work));
  const QStringList copyClips = makeClips(work + QStringLiteral("/src"), Clip::kH264Mp4);
  const QStringList encodeClips = makeClips(work + QStringLiteral("/src-vp9"), Clip::kVp9WebM);
  if (copyClips.isEmpty() || encodeClips.isEmpty()) return 1;

  EncFormatMgr& catalogue = EncFormatMgr::sharedManager(
      platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
      work + QStringLiteral("/CustomFormat2.pro"));
  const FormatItemPtr format = catalogue.formatItemForID(EncFormatMgr::kDefaultVideoFormatID);
  if (!format) {
    std::fprintf(stderr, "the format catalogue has no default format\n");
    return 1;
  }
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setString(QStringLiteral("NO"), KUDKeyConvertSameAsSource);
  defaults.setBool(false, KUDKeyGeneralAlertSound);
  defaults.setBool(false, KUDKeyConvertRemoveSrcFileItem);
  // No power-saving inhibit through the session bus while timing.
  platform::SystemPower::share().setBackend(std::make_shared<platform::RecordingPowerBackend>());

  // The hand schedules: k at once with the matching budget, and ffmpeg's own
  // threading at the same k.
  std::vector<Schedule> schedules;
  for (int k : {1, 2, 4}) {
    schedules.push_back(
        {k, std::max(1, cores / k),
         QStringLiteral("%1 at once, -threads %2").arg(k).arg(std::max(1, cores / k))});
    schedules.push_back({k, 0, QStringLiteral("%1 at once, ffmpeg's threading").arg(k)});
  }

  Batch remux{"remux_", QStringLiteral("copy batch"), itemsFor(copyClips, format), {}, {}, {}};
  Batch encode{"", QStringLiteral("encoding batch"), itemsFor(encodeClips, format), {}, {}, {}};
  if (remux.items.size() != kClips || encode.items.size() != kClips) return 1;
  if (!prepareHand(remux, schedules, work, true) || !prepareHand(encode, schedules, work, false))
    return 1;

  if (remuxRuns > 0) {
    measure(remux, schedules, work, remuxRuns);
    report(remux, schedules);
  }
  if (runs > 0) {
    measure(encode, schedules, work, runs);
    report(encode, schedules);
  }
  return 0;
}
