/*
 * Turns a task's sizes and numeric state into row texts and yes/no answers; a state can be neither
 * running nor failed, such as 2 or 6.
 */
#include "MediaDownloadingUI.h"

#include "StringHumanReadable.h"

QString downloadedSizeOfMediaSize(const OVMediaDownloadTask& task) {
  return QStringLiteral("%1 of %2")
      .arg(stringWithFilesize(task.downloadedSize()), stringWithFilesize(task.mediaSize()));
}

QString remainTimeWithSpeed(const OVMediaDownloadTask& task, qint64 bytesPerSecond) {
  if (bytesPerSecond <= 0) return QString();
  const qint64 left = task.mediaSize() - task.downloadedSize();
  if (left <= 0) return QString();
  // Whole-number division drops the rest: 1000 bytes left at 300 per second gives 3 seconds.
  return stringWithSeconds(left / bytesPerSecond);
}

bool isRuning(const OVMediaDownloadTask& task) {
  switch (task.downloadStatus()) {
    case 0:
    case 1:
    case 4:
    case 5:
      return true;
    default:
      return false;
  }
}

bool isFailed(const OVMediaDownloadTask& task) {
  const int state = task.downloadStatus();
  return state == 3 || state == 7;
}
