// Unpacking a download in process (the engine behind ExtractArchive and
// ExtractDMG, as their worker runs it) against "bsdtar -xf", each into a
// fresh folder of the work folder. The folders are removed and their file
// system synced between the runs, outside the measured time, so that one
// side's written-back data does not slow the other's.

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>

#include "ArchiveUnpacker.h"
#include "HelperUpdateParts.h"

namespace {

void settle(const QString& folder) {
  QDir(folder).removeRecursively();
  const int fd = ::open(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
}

}  // namespace

namespace helperupdatebench {

std::pair<double, double> unpackVsBsdtarOnce(const QString& archive, const QString& workDir) {
  static int round = 0;
  ++round;
  const ArchiveUnpacker::Kind kind = archive.endsWith(QLatin1String(".iso"))
                                         ? ArchiveUnpacker::Kind::Image
                                         : ArchiveUnpacker::Kind::TarGzip;

  const QString ours = workDir + QStringLiteral("/ours-%1").arg(round);
  settle(ours);
  QElapsedTimer t;
  t.start();
  const ArchiveUnpacker::Result r = ArchiveUnpacker::unpack(archive, kind, ours, nullptr);
  const double oursSeconds = t.nsecsElapsed() / 1e9;
  if (!r.ok) std::fprintf(stderr, "unpack failed: %s\n", r.error.toLocal8Bit().constData());
  settle(ours);

  const QString theirs = workDir + QStringLiteral("/bsdtar-%1").arg(round);
  settle(theirs);
  QDir().mkpath(theirs);
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  t.restart();
  p.start(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), archive, QStringLiteral("-C"), theirs});
  p.waitForFinished(-1);
  const double theirSeconds = t.nsecsElapsed() / 1e9;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    std::fprintf(stderr, "bsdtar failed: %s\n", p.readAllStandardError().constData());
  settle(theirs);
  return {r.ok ? oursSeconds : -1, theirSeconds};
}

}  // namespace helperupdatebench
