// Metadata figures:
//
//   meta_read_1000_ms          reading the tags of 1,000 small tagged files
//                              (20 distinct files of mixed formats, some with
//                              a cover, copied to 1,000 names)
//   meta_save_1gb_vs_cp_ratio  saving a changed title into a 1 GB MP4 against
//                              "cp" of the same file into the same folder
//                              ("cp --reflink=always" where the file system
//                              clones files)
//
//   meta_window_open_ms        the metadata editor's way from the request to
//                              its first paint with a tagged MP3's fields and
//                              cover (the first opening in the process)
//
// with, for the record, later openings (meta_window_reopen_ms, median), the two times of the ratio (meta_save_1gb_ms,
// meta_cp_1gb_ms) and a copy that is also synced to disk as a save is
// (meta_cp_fsync_1gb_ms). The median of --runs N runs is printed. The files
// are made in a temporary folder inside --work DIR (default: the temporary
// folder) and deleted at the end; the artwork cache and the save journal
// live in a temporary home.
//
//   metadata_bench [--runs N] [--work DIR]

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "MediaMetaManager.h"
#include "MetaWindowOpen.h"

namespace {

bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(900000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool ffmpeg(const QStringList& args) {
  return run(QStringLiteral("ffmpeg"), QStringList{"-y", "-nostdin", "-v", "error"} + args);
}

// 20 distinct small tagged files of the formats the service reads.
QStringList makeSeeds(const QString& dir) {
  const QString cover = dir + QStringLiteral("/cover.jpg");
  if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=300x300", "-frames:v", "1", cover})) return {};
  const QStringList tone = {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
  const QStringList video = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1"};
  const QStringList withCover = {"-i",   cover,   "-map",           "0",           "-map", "1",
                                 "-c:v", "mjpeg", "-disposition:v", "attached_pic"};
  struct Seed {
    const char* ext;
    QStringList args;
  };
  const QList<Seed> kinds = {
      {"mp3", tone + QStringList{"-c:a", "libmp3lame", "-b:a", "64k"}},
      {"mp3",
       tone + withCover + QStringList{"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "3"}},
      {"m4a", tone + QStringList{"-c:a", "aac"}},
      {"m4a", tone + withCover + QStringList{"-c:a", "aac"}},
      {"mp4", video + tone + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}},
      {"flac", tone + QStringList{"-c:a", "flac"}},
      {"flac", tone + withCover + QStringList{"-c:a", "flac"}},
      {"ogg", tone + QStringList{"-c:a", "libvorbis"}},
      {"opus", tone + QStringList{"-c:a", "libopus"}},
      {"wav", tone},
  };
  QStringList seeds;
  for (int i = 0; i < 20; ++i) {
    const Seed& kind = kinds[i % kinds.size()];
    const QString path = dir + QStringLiteral("/seed%1.%2").arg(i).arg(QLatin1String(kind.ext));
    QStringList args = kind.args;
    args << "-metadata" << QStringLiteral("title=Seed %1").arg(i) << "-metadata"
         << "artist=Bench Artist"
         << "-metadata"
         << "album=Bench Album"
         << "-metadata" << QStringLiteral("track=%1").arg(i + 1) << "-metadata"
         << "date=2020"
         << "-metadata"
         << "genre=Pop" << path;
    if (!ffmpeg(args)) return {};
    seeds << path;
  }
  return seeds;
}

double measureRead1000(const QString& work, int runs) {
  const QString dir = work + QStringLiteral("/read");
  QDir().mkpath(dir);
  const QStringList seeds = makeSeeds(dir);
  if (seeds.isEmpty()) return -1;
  QStringList files;
  for (int i = 0; i < 1000; ++i) {
    const QString seed = seeds[i % seeds.size()];
    const QString path =
        dir +
        QStringLiteral("/file%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(QFileInfo(seed).suffix());
    if (!QFile::copy(seed, path)) return -1;
    files << path;
  }
  std::vector<double> times;
  for (int r = 0; r < runs + 1; ++r) {  // the first run fills the page cache
    QElapsedTimer t;
    t.start();
    int read = 0;
    for (const QString& file : files)
      if (MediaMetaManager::readFileMetaData(file)) ++read;
    const double ms = t.nsecsElapsed() / 1e6;
    if (read != files.size()) {
      std::fprintf(stderr, "only %d of %lld files were read\n", read, qint64(files.size()));
      return -1;
    }
    if (r > 0) times.push_back(ms);
  }
  QDir(dir).removeRecursively();
  return bench::median(times);
}

bool canClone(const QString& dir) {
  const QString a = dir + QStringLiteral("/clone-probe-a"),
                b = dir + QStringLiteral("/clone-probe-b");
  QFile f(a);
  f.open(QIODevice::WriteOnly);
  f.write("probe");
  f.close();
  const int in = ::open(QFile::encodeName(a).constData(), O_RDONLY);
  const int out = ::open(QFile::encodeName(b).constData(), O_WRONLY | O_CREAT, 0600);
  const bool ok = in >= 0 && out >= 0 && ::ioctl(out, FICLONE, in) == 0;
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  QFile::remove(a);
  QFile::remove(b);
  return ok;
}

// A 1 GB MP4 made by repeating a short high-rate clip without re-encoding.
QString makeBigMp4(const QString& dir) {
  const QString seed = dir + QStringLiteral("/seed.mp4");
  if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10", "-f", "lavfi",
               "-i", "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "ultrafast",
               "-qp", "4", "-c:a", "aac", seed}))
    return QString();
  const qint64 seedSize = QFileInfo(seed).size();
  const qint64 loops = (qint64(1) << 30) / qMax<qint64>(1, seedSize) + 1;
  const QString big = dir + QStringLiteral("/big.mp4");
  if (!ffmpeg({"-stream_loop", QString::number(loops - 1), "-i", seed, "-c", "copy", big}))
    return QString();
  QFile::remove(seed);
  return big;
}

struct SaveFigures {
  double saveMs = -1, cpMs = -1, cpSyncMs = -1;
};

SaveFigures measureSave1Gb(const QString& work, int runs) {
  SaveFigures figures;
  const QString dir = work + QStringLiteral("/save");
  QDir().mkpath(dir);
  const QString big = makeBigMp4(dir);
  if (big.isEmpty()) return figures;
  std::fprintf(stderr, "1 GB file: %lld bytes\n", QFileInfo(big).size());
  const QString copy = dir + QStringLiteral("/big-copy.mp4");
  QStringList cpArgs;
  if (canClone(dir)) cpArgs << QStringLiteral("--reflink=always");
  cpArgs << big << copy;
  std::vector<double> saves, cps, cpSyncs;
  for (int r = 0; r < runs; ++r) {
    ::sync();
    QElapsedTimer t;
    t.start();
    const bool copied = run(QStringLiteral("cp"), cpArgs);
    cps.push_back(t.nsecsElapsed() / 1e6);
    if (!copied) return figures;
    QFile::remove(copy);

    ::sync();
    t.start();
    run(QStringLiteral("cp"), cpArgs);
    run(QStringLiteral("sync"), {copy});
    cpSyncs.push_back(t.nsecsElapsed() / 1e6);
    QFile::remove(copy);

    ::sync();
    t.start();
    auto record = MediaMetaManager::readFileMetaData(big);
    if (!record) return figures;
    record->title = QStringLiteral("Title of run %1").arg(r);
    MediaFileError error;
    if (!MediaMetaManager::saveFileMetaData(big, *record, &error)) {
      std::fprintf(stderr, "save failed: %s\n", qPrintable(error.message));
      return figures;
    }
    saves.push_back(t.nsecsElapsed() / 1e6);
  }
  QDir(dir).removeRecursively();
  figures.saveMs = bench::median(saves);
  figures.cpMs = bench::median(cps);
  figures.cpSyncMs = bench::median(cpSyncs);
  return figures;
}

struct WindowFigures {
  double firstMs = -1;
  double laterMs = -1;
};

// The editor opened on an MP3 that carries its tags and a cover.
WindowFigures measureWindowOpen(const QString& work, int runs) {
  WindowFigures figures;
  const QString dir = work + QStringLiteral("/window");
  QDir().mkpath(dir);
  const QString cover = dir + QStringLiteral("/cover.jpg");
  const QString song = dir + QStringLiteral("/song.mp3");
  if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=500x500", "-frames:v", "1", cover}) ||
      !ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-i", cover, "-map", "0", "-map", "1",
               "-c:a", "libmp3lame", "-b:a", "64k", "-c:v", "mjpeg", "-disposition:v", "attached_pic",
               "-id3v2_version", "3", "-metadata", "title=Window Song", "-metadata", "artist=Bench Artist",
               "-metadata", "album=Bench Album", "-metadata", "genre=Pop", song}))
    return figures;
  figures.firstMs = measureMetaWindowOpenMs(song);
  std::vector<double> later;
  for (int r = 0; r < runs; ++r) later.push_back(measureMetaWindowOpenMs(song));
  figures.laterMs = bench::median(later);
  QDir(dir).removeRecursively();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/metadata-bench-home-XXXXXX"));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
  qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + QStringLiteral("/state")));
  QApplication app(argc, argv);
  int runs = 3;
  QString workRoot = QDir::tempPath();
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs")) runs = qMax(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--work")) workRoot = args[i + 1];
  }
  QTemporaryDir work(workRoot + QStringLiteral("/metadata-bench-XXXXXX"));
  if (!work.isValid()) return 1;
  MediaMetaManager::share().startService();

  std::printf("meta_read_1000_ms: %.1f\n", measureRead1000(work.path(), runs));
  std::fflush(stdout);
  const WindowFigures window = measureWindowOpen(work.path(), runs);
  std::printf("meta_window_open_ms: %.1f\n", window.firstMs);
  std::printf("meta_window_reopen_ms: %.1f\n", window.laterMs);
  std::fflush(stdout);
  const SaveFigures save = measureSave1Gb(work.path(), runs);
  std::printf("meta_save_1gb_ms: %.0f\n", save.saveMs);
  std::printf("meta_cp_1gb_ms: %.0f\n", save.cpMs);
  std::printf("meta_cp_fsync_1gb_ms: %.0f\n", save.cpSyncMs);
  std::printf("meta_save_1gb_vs_cp_ratio: %.2f\n", save.cpMs > 0 ? save.saveMs / save.cpMs : -1.0);
  return 0;
}
