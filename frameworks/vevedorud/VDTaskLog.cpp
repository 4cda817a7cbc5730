/*
 * Turns a failed task into one text record and appends it to that task's own file. failure() takes
 * the log id, makes the folder and writes. It can give up at each of these steps, and then answers
 * false.
 */
#include "VDTaskLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "IM_Logger.h"
#include "OVMediaDownloadTask.h"
#include "Paths.h"

QString VDTaskLog::folder() {
  return platform::Paths::applicationSupport() + QStringLiteral("/Vevedorud/aLogs");
}

QString VDTaskLog::pathFor(const QString& logId) {
  return folder() + QLatin1Char('/') + logId + QStringLiteral("-core.log");
}

bool VDTaskLog::failure(const OVMediaDownloadTask& task) {
  const QString id = task.logFileID();
  // The id becomes a file name, so one with a slash, which would lead into another folder, is
  // refused like an empty one.
  if (id.isEmpty() || id.contains(QLatin1Char('/'))) return false;
  if (!QDir().mkpath(folder())) return false;
  QFile file(pathFor(id));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    IM_Logger::share().error(QStringLiteral("vevedorud: cannot write %1").arg(file.fileName()));
    return false;
  }
  const OVDownloadError e = task.lastError();
  // The last arg() fills message and page in one pass, so a "%6" inside the message stays as it
  // is.
  const QString line = QStringLiteral("%1 %2 failed (state %3, error %4): %5\n  page: %6\n")
                           .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                                task.downloadStatus() == OVMediaDownloadTask::kStateAnalysisFailed
                                    ? QStringLiteral("analysis")
                                    : QStringLiteral("download"))
                           .arg(task.downloadStatus())
                           .arg(e.code)
                           .arg(e.message, task.pageUrl());
  return file.write(line.toUtf8()) > 0;
}
