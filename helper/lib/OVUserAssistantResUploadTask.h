#pragma once
// One attached file waiting for its FTP upload: the local file, the remote
// folder below the FTP root, the name it gets there (by default the local
// file's own name) and an identity. The task file keeps only these; the
// upload's progress and last error live while the helper runs.

#include <QString>
#include <atomic>
#include <memory>

class OVUserAssistantResUploadTask {
 public:
  // taskWithSourceFile:targetPath:
  static std::shared_ptr<OVUserAssistantResUploadTask> taskWithSourceFile(
      const QString& sourceFile, const QString& targetPath, const QString& targetName = QString());

  // The file's name in the remote folder: targetName, else the source's name.
  QString remoteFileName() const;

  QString sourceFile;
  QString targetPath;
  QString targetName;  // empty: the source file's own name
  QString identity;
  // Bytes on the server so far; written by the transfer thread, read by
  // observers without a lock.
  std::atomic<qint64> uploadedsize{0};
  qint64 filesize = 0;
  // libcurl's result code of the last failure (0 = none); the error's
  // domain is the helper's bundle identifier.
  std::atomic<int> errorCode{0};
};

using OVUserAssistantResUploadTaskPtr = std::shared_ptr<OVUserAssistantResUploadTask>;
