#pragma once
// What a download task tells its owner. Every message is optional: the
// default bodies do nothing.

#include <QString>
#include <QtGlobal>

#include "OVHPWebError.h"

class OVHPDownloadTask;

class OVHPDownloadTaskDelegate {
 public:
  virtual ~OVHPDownloadTaskDelegate() = default;

  // The transfer has its answer (the partial file is open, the validator known).
  virtual void downloadDidBegined(OVHPDownloadTask* task) { Q_UNUSED(task); }
  // The transfer failed; the task keeps its state (the owner decides).
  virtual void downloadFailWithError(OVHPDownloadTask* task, const OVHPWebError& error) {
    Q_UNUSED(task);
    Q_UNUSED(error);
  }
  // Bytes arrived: the expected length (-1 when unknown) and the bytes so far.
  virtual void downloadProgress(OVHPDownloadTask* task, qint64 expected, qint64 received) {
    Q_UNUSED(task);
    Q_UNUSED(expected);
    Q_UNUSED(received);
  }
  virtual void downloadDidStoped(OVHPDownloadTask* task) { Q_UNUSED(task); }
  virtual void downloadWaitForInstallDidStoped(OVHPDownloadTask* task) { Q_UNUSED(task); }
  // The file is complete at destination.
  virtual void downloadDidFinished(OVHPDownloadTask* task, const QString& destination) {
    Q_UNUSED(task);
    Q_UNUSED(destination);
  }
  virtual void downloadTaskDidInstalled(OVHPDownloadTask* task) { Q_UNUSED(task); }
  virtual void downloadTaskDidInstallNextTime(OVHPDownloadTask* task) { Q_UNUSED(task); }
};
