/*
 * Finds the yt-dlp, ffmpeg and ffprobe programs to run by trying a list of places in order and
 * taking the first that gives a path. The lookups share two small helpers that answer with an
 * empty string for "not here", so the next place is tried. When all places fail, the bare program
 * name is returned, never an empty string.
 */
#include "VDTools.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

#include "Process.h"
#include "VevedorudUpdater.h"

namespace {

QString preferred(const QVariantMap& preferences, const char* key) {
  const QString path = preferences.value(QLatin1String(key)).toString().trimmed();
  if (path.isEmpty()) return {};
  return platform::Process::findExecutable(path);
}

QString besideExecutable(const QString& name) {
  // The application's folder is known only once a QCoreApplication exists; without one this place
  // is skipped.
  if (!QCoreApplication::instance()) return {};
  const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable() ? path : QString();
}

}  // namespace

void VDTools::ytdlp(const QVariantMap& preferences, QObject* context,
                    std::function<void(const QString& program)> then) {
  const QString path = preferred(preferences, "download-ytdlp");
  if (!path.isEmpty()) {
    then(path);
    return;
  }
  VevedorudUpdater::chooseTool(context, [then](const QString& tool) {
    if (tool.contains(QLatin1Char('/'))) return then(tool);
    const QString found = platform::Process::findExecutable(tool);
    then(found.isEmpty() ? tool : found);
  });
}

QString VDTools::ffmpeg(const QVariantMap& preferences) {
  QString path = preferred(preferences, "download-ffmpeg");
  if (path.isEmpty()) path = besideExecutable(QStringLiteral("ffmpeg"));
  if (path.isEmpty()) path = platform::Process::findExecutable(QStringLiteral("ffmpeg"));
  return path.isEmpty() ? QStringLiteral("ffmpeg") : path;
}

QString VDTools::ffprobe(const QVariantMap& preferences) {
  // Starts from the chosen ffmpeg so that the pair matches: /opt/a/ffmpeg leads to /opt/a/ffprobe.
  const QString ff = ffmpeg(preferences);
  if (ff.contains(QLatin1Char('/'))) {
    const QString beside = QFileInfo(ff).absolutePath() + QStringLiteral("/ffprobe");
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable()) return beside;
  }
  const QString path = platform::Process::findExecutable(QStringLiteral("ffprobe"));
  return path.isEmpty() ? QStringLiteral("ffprobe") : path;
}

void VDTools::endWithUs(QProcess* process) {
  // Runs in the child between fork and exec, so it must be set before the process starts.
  process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
