// Side-by-side figures of the media layer against the ffmpeg programs, on the
// same generated files:
//   loader_vs_ffprobe_speedup   300 small files: OVMediaLoader vs one
//                               `ffprobe -show_format -show_streams` per file
//   thumbnail_vs_ffmpeg_speedup 100 files: ThumbnailCenter (empty cache) vs one
//                               `ffmpeg -ss T -i F -frames:v 1` per file
//   loader_peak_rss_mb          peak resident memory of this process
// Each side runs several times, interleaved; the medians are compared.
//
//   media_bench [--runs N] [--work DIR]

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "OVMediaLoader.h"
#include "ThumbnailCenter.h"

namespace {

// Generates a fixed set of clips, then times two pairs of ways to do the same work: reading the
// files' media information, and making a thumbnail of each video. The application's own sides
// answer through callbacks, so they turn the event loop until those have come; the command-line
// sides start one process per file and wait for each. The pairs run in separate loops so that peak
// memory can be read between them. Medians go to stdout, progress and warnings to stderr.
constexpr int kLoaderFiles = 300;
constexpr int kThumbnailFiles = 100;

// False when the program cannot start, runs longer than two minutes, crashes or exits with a code
// other than 0.
bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Small clips of a few kinds, as a user's folder of phone videos and songs.
QStringList makeFiles(const QString& dir, int count) {
  QDir().mkpath(dir);
  QStringList files;
  for (int i = 0; i < count; ++i) {
    QString name;
    QStringList args{"-y", "-nostdin", "-v", "error"};
    // Lengths cycle through 1, 2 and 3 seconds and kinds through four cases, two of them mp4: i =
    // 6 gives clip006.mkv of 1 second with a 306 Hz tone. So 300 files are 150 mp4, 75 mkv and 75
    // mp3.
    const QString seconds = QString::number(1 + i % 3);
    switch (i % 4) {
      case 0:
      case 1:
        name = QStringLiteral("clip%1.mp4").arg(i, 3, 10, QLatin1Char('0'));
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds)
             << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=%1:duration=%2").arg(200 + i).arg(seconds)
             << "-c:v"
             << "libx264"
             << "-preset"
             << "ultrafast"
             << "-pix_fmt"
             << "yuv420p"
             << "-c:a"
             << "aac"
             << "-shortest";
        break;
      case 2:
        name = QStringLiteral("clip%1.mkv").arg(i, 3, 10, QLatin1Char('0'));
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("testsrc2=size=352x288:rate=30:duration=%1").arg(seconds)
             << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=%1:duration=%2").arg(300 + i).arg(seconds)
             << "-c:v"
             << "mpeg4"
             << "-c:a"
             << "ac3"
             << "-shortest";
        break;
      default:
        name = QStringLiteral("song%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=%1:duration=%2").arg(400 + i).arg(seconds)
             << "-c:a"
             << "libmp3lame"
             << "-b:a"
             << "128k";
        break;
    }
    const QString path = dir + QLatin1Char('/') + name;
    // The output path goes last on the command line. An existing file is kept, so changed
    // arguments need an empty work folder to take effect.
    if (!QFileInfo::exists(path) && !run(QStringLiteral("ffmpeg"), args << path)) {
      std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
      return {};
    }
    files << path;
  }
  return files;
}

// Lives on the stack of loadWithLoader, which must not return before done is set, as the loader is
// given a pointer to it.
class CountingDelegate : public OVMediaLoaderDelegate {
 public:
  void mediaLoaderDidEndLoad(const platform::Notification& n) override {
    loaded = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>().size();
    done = true;
  }
  int loaded = 0;
  bool done = false;
};

double loadWithLoader(const QStringList& files, int* loaded) {
  CountingDelegate delegate;
  QElapsedTimer t;
  t.start();
  OVMediaLoader::defaultMediaLoader().loadFiles(files, 0, &delegate);
  while (!delegate.done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double s = t.nsecsElapsed() / 1e9;
  *loaded = delegate.loaded;
  return s;
}

double loadWithFfprobe(const QStringList& files) {
  QElapsedTimer t;
  t.start();
  for (const QString& f : files)
    run(QStringLiteral("ffprobe"), {"-v", "error", "-show_format", "-show_streams", f});
  return t.nsecsElapsed() / 1e9;
}

class CountingTarget : public ThumbnailTarget {
 public:
  // Counts every answer, whatever its arguments say; thumbnailsWithCenter checks afterwards which
  // thumbnails exist.
  void onThumbnailEnd(const QString&, double, int) override { ++answers; }
  int answers = 0;
};

double thumbnailsWithCenter(const QStringList& files, int* made) {
  ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  QDir(center.cacheFolder()).removeRecursively();  // every run starts cold
  CountingTarget target;
  QElapsedTimer t;
  t.start();
  // All requests go in before the wait starts. The 0.5 here, in the lookup below and in ffmpeg's
  // -ss has to stay the same, or the two sides no longer do the same work.
  for (const QString& f : files) center.thumbnailWithMediaPath(f, &target, 0, 0.5);
  while (target.answers < files.size())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // Taken before the lookups, so they are not part of the time.
  const double s = t.nsecsElapsed() / 1e9;
  *made = 0;
  for (const QString& f : files)
    if (!center.pickThumbnailWithMediaPath(f, 0.5, -1).isEmpty()) ++*made;
  return s;
}

double thumbnailsWithFfmpeg(const QStringList& files, const QString& outDir) {
  QDir().mkpath(outDir);
  QElapsedTimer t;
  t.start();
  int i = 0;
  // With -ss ahead of -i, ffmpeg seeks in the input instead of decoding everything from the start.
  // The numbering begins at t0.jpg in each call, and -y lets a later run overwrite the pictures.
  for (const QString& f : files)
    run(QStringLiteral("ffmpeg"), {"-y", "-nostdin", "-v", "error", "-ss", "0.5", "-i", f,
                                   "-frames:v", "1", outDir + QStringLiteral("/t%1.jpg").arg(i++)});
  return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is built, which picks its platform then; a value from the user
  // wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 3;
  QString work = QDir::tempPath() + QStringLiteral("/razodev-media-bench");
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--work")) work = args[i + 1];
  }
  // A private cache, so the user's thumbnails are left alone.
  QTemporaryDir cache;
  // Must come before the first use of ThumbnailCenter, whose cache folder thumbnailsWithCenter
  // deletes whole in each run.
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));

  std::fprintf(stderr, "generating files in %s ...\n", qPrintable(work));
  const QStringList files = makeFiles(work + QStringLiteral("/files"), kLoaderFiles);
  if (files.size() != kLoaderFiles) return 1;
  QStringList videos;
  // Three of every four files qualify, so the 100th video is file 132 and the later files are not
  // used for thumbnails.
  for (const QString& f : files)
    if (!f.endsWith(QLatin1String(".mp3")) && videos.size() < kThumbnailFiles) videos << f;

  std::vector<double> loader, ffprobe, thumbs, ffmpeg;
  int loaded = 0, made = 0;
  for (int r = 0; r < runs; ++r) {
    loader.push_back(loadWithLoader(files, &loaded));
    ffprobe.push_back(loadWithFfprobe(files));
    std::fprintf(stderr, "run %d: loader %.3f s, ffprobe %.3f s\n", r + 1, loader.back(),
                 ffprobe.back());
  }
  // Peak memory of the loading work alone (the ffprobe runs are child processes).
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes, so 204800 becomes 200 MB. It is a high-water mark that
  // never falls, so it has to be read before the thumbnail runs.
  const long loaderPeakMb = usage.ru_maxrss / 1024;
  for (int r = 0; r < runs; ++r) {
    thumbs.push_back(thumbnailsWithCenter(videos, &made));
    ffmpeg.push_back(thumbnailsWithFfmpeg(videos, work + QStringLiteral("/ffmpeg-thumbs")));
    std::fprintf(stderr, "run %d: thumbnails %.3f s, ffmpeg %.3f s\n", r + 1, thumbs.back(),
                 ffmpeg.back());
  }
  // These counts come from the last run. A shortfall only warns: the figures are still printed and
  // the exit code stays 0.
  if (loaded != kLoaderFiles)
    std::fprintf(stderr, "warning: the loader loaded %d of %d files\n", loaded, kLoaderFiles);
  if (made != videos.size())
    std::fprintf(stderr, "warning: %d of %lld thumbnails made\n", made, (long long)videos.size());

  std::printf("loader_files: %d\n", kLoaderFiles);
  std::printf("loader_seconds: %.3f\n", bench::median(loader));
  std::printf("ffprobe_seconds: %.3f\n", bench::median(ffprobe));
  // The other side's median over the loader's: 12 s against 1.5 s gives 8.0, and above 1 the
  // loader is faster.
  std::printf("loader_vs_ffprobe_speedup: %.1f\n", bench::median(ffprobe) / bench::median(loader));
  std::printf("thumbnail_files: %lld\n", (long long)videos.size());
  std::printf("thumbnail_seconds: %.3f\n", bench::median(thumbs));
  std::printf("ffmpeg_thumbnail_seconds: %.3f\n", bench::median(ffmpeg));
  std::printf("thumbnail_vs_ffmpeg_speedup: %.1f\n", bench::median(ffmpeg) / bench::median(thumbs));
  std::printf("loader_peak_rss_mb: %ld\n", loaderPeakMb);
  return 0;
}
