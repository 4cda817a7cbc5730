#pragma once
// The engine's log of a task, one file per task named after its log id
// (logFileID(), the task's GUID): "<data folder>/Vevedorud/aLogs/<id>-core.log".
// A failure is written there (when, what, where, and why), so that the
// application can attach it to its list of failed downloads.

#include <QString>

class OVMediaDownloadTask;

class VDTaskLog {
 public:
  static QString folder();
  static QString pathFor(const QString& logId);
  // Appends the task's failure (its state, page and last error); false when
  // the file cannot be written.
  static bool failure(const OVMediaDownloadTask& task);
};
