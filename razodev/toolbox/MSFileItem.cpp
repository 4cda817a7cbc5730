/*
 * Gathers what the browser shows about a file once, in the constructor; later changes on disk are
 * not picked up.
 */
#include "MSFileItem.h"

#include <QFileInfo>
#include <QUuid>

#include "MediaProbe.h"

MSFileItem::MSFileItem(const QString& filePath, int dbID)
    : _dbID(dbID),
      _filePath(filePath),
      _fileID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
  const QFileInfo info(filePath);
  _fileTitle = info.fileName();
  _fileExtension = info.suffix().toLower();
  // The probe's result is needed at once, so building an item waits for it. For a missing or
  // unreadable file the duration stays 0 and the date invalid.
  if (info.isFile()) {
    ProbeOptions options;
    options.timeoutMs = 5000;
    const OVMediaFileInfoPtr probe = ProbeMediaFile(filePath, options);
    if (probe && probe->isValid()) {
      _fileDuration = probe->duration() > 0 ? probe->duration() : 0;
      _fileDate = probe->creationTime();
    }
  }
  _exSubtitles = sideCarSubtitles(filePath);
}

void MSFileItem::refreshFileID() {
  _fileID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QStringList MSFileItem::sideCarSubtitles(const QString& path) {
  QStringList found;
  const QFileInfo info(path);
  // Only the last extension goes: "film.en.mp4" looks for "film.en.ass", then ".ssa" and ".srt".
  const QString suffix = info.suffix();
  // The path with its extension replaced (or added when it has none).
  const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
  for (const char* ext : {"ass", "ssa", "srt"}) {
    const QString candidate = stem + QLatin1Char('.') + QLatin1String(ext);
    // A path that is itself a subtitle file is not listed as its own side-car.
    if (candidate != path && QFileInfo(candidate).isFile()) found << candidate;
  }
  return found;
}
