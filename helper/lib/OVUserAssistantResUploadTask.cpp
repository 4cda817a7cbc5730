#include "OVUserAssistantResUploadTask.h"

#include <QDateTime>
#include <QFileInfo>

std::shared_ptr<OVUserAssistantResUploadTask> OVUserAssistantResUploadTask::taskWithSourceFile(
    const QString& sourceFile, const QString& targetPath, const QString& targetName) {
  auto task = std::make_shared<OVUserAssistantResUploadTask>();
  task->sourceFile = sourceFile;
  task->targetPath = targetPath;
  task->targetName = targetName;
  // Seconds since 1 January 2001 (UTC).
  constexpr qint64 kReferenceMs = 978307200000;
  const double seconds = (QDateTime::currentMSecsSinceEpoch() - kReferenceMs) / 1000.0;
  task->identity = QString::asprintf("%.0f", seconds);
  return task;
}

QString OVUserAssistantResUploadTask::remoteFileName() const {
  return targetName.isEmpty() ? QFileInfo(sourceFile).fileName() : targetName;
}
