#pragma once
// One product download (an update, a companion "bind" application or the
// helper's own update): the URL download with resume, its state and its
// record in the state file.
//
// States (the names are those of the state file): 0 created, 1 "Waiting",
// 2 "Downloading", 3 "Stop", 4 "WaitForContinue", 5 "DownloadFinished",
// 6 "WaitForInstall", 7 "InstallFinished", 8 "dtInstallNextTime", 9 "Error".

#include <QByteArray>
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <memory>

#include "OVHPDownloadTaskDelegate.h"
#include "OVHPURLDownload.h"
#include "OVHPWebError.h"

class OVHPDownloadTask : public std::enable_shared_from_this<OVHPDownloadTask>,
                         private OVHPURLDownloadDelegate {
 public:
  enum State : qint32 {
    Created = 0,
    Waiting = 1,
    Downloading = 2,
    Stop = 3,
    WaitForContinue = 4,
    DownloadFinished = 5,
    WaitForInstall = 6,
    InstallFinished = 7,
    InstallNextTime = 8,
    Error = 9,
  };

  OVHPDownloadTask();
  OVHPDownloadTask(const QString& productID, const QString& productVersion,
                   const QString& downloadURLString, const QString& destination);
  ~OVHPDownloadTask() override;
  OVHPDownloadTask(const OVHPDownloadTask&) = delete;
  OVHPDownloadTask& operator=(const OVHPDownloadTask&) = delete;

  // Appends the record's elements to element; false when it is null.
  bool serial(QDomElement& element) const;
  // Reads a "downloadTask" element; false when it is null.
  bool deSerial(const QDomElement& element);

  void start();
  void stop();
  void cancel();
  void clear();
  void waiting();
  void continue_();
  void waitForInstall();
  void installed();
  void installedNextTime();

  // Percent of the file received (0 when the length is not known).
  float progress() const;
  bool sameTask(const OVHPDownloadTask* task) const;
  bool sameTaskByProductID(const QString& productID) const;

  static QString stateToString(qint32 state);
  static qint32 stringToState(const QString& name);

  QString productID() const { return productID_; }
  void setProductID(const QString& v) { productID_ = v; }
  QString productVersion() const { return productVersion_; }
  void setProductVersion(const QString& v) { productVersion_ = v; }
  QString downloadURLString() const { return downloadURLString_; }
  void setDownloadURLString(const QString& v) { downloadURLString_ = v; }
  QString destination() const { return destination_; }
  void setDestination(const QString& v) { destination_ = v; }
  QByteArray resumeData() const { return resumeData_; }
  void setResumeData(const QByteArray& v) { resumeData_ = v; }
  OVHPWebErrorOpt downloadError() const { return downloadError_; }
  void setDownloadError(const OVHPWebErrorOpt& v) { downloadError_ = v; }
  qint32 state() const { return state_; }
  qint64 expectedContentLength() const { return expectedContentLength_; }
  void setExpectedContentLength(qint64 v) { expectedContentLength_ = v; }
  qint64 downloadedSoFar() const { return downloadedSoFar_; }
  void setDownloadedSoFar(qint64 v) { downloadedSoFar_ = v; }
  OVHPDownloadTaskDelegate* delegate() const { return delegate_; }
  void setDelegate(OVHPDownloadTaskDelegate* v) { delegate_ = v; }
  QString bindAppAction() const { return bindAppAction_; }
  void setBindAppAction(const QString& v) { bindAppAction_ = v; }
  QString bindedProductPID() const { return bindedProductPID_; }
  void setBindedProductPID(const QString& v) { bindedProductPID_ = v; }
  QString bindAppPID() const { return bindAppPID_; }
  void setBindAppPID(const QString& v) { bindAppPID_ = v; }
  QString bindAppVersion() const { return bindAppVersion_; }
  void setBindAppVersion(const QString& v) { bindAppVersion_ = v; }
  QString bindAppName() const { return bindAppName_; }
  void setBindAppName(const QString& v) { bindAppName_ = v; }

  // The files of the other tasks: a file named by the server is none of
  // them (set by the manager before it starts the task).
  void setReservedPaths(const QStringList& paths) { reservedPaths_ = paths; }
  QStringList reservedPaths() const { return reservedPaths_; }

  // The running transfer (none while not downloading).
  OVHPURLDownload* urlDownload() const { return urlDownload_.get(); }
  // Whether the partial file and the resume data belong together (same URL,
  // offset = the partial file's size). With interrupted, a partial file
  // longer than the recorded offset also counts (a transfer that was killed
  // wrote past its last record); the offset then becomes the file's size.
  bool resumeDataMatchesPartialFile(bool interrupted = false);

  // Whether deSerial() found the task cut off in the middle of its transfer
  // (and queued it to go on).
  bool interruptedWhenRead() const { return interruptedWhenRead_; }

  // For tests: the state as it is, without the operations' side effects.
  void setStateForTesting(qint32 state) { state_ = state; }

 private:
  OVHPURLDownloadDelegate* urlDelegate() { return this; }
  void startFresh();
  void dropDownload();
  void urlDownloadDecideDestination(OVHPURLDownload* download, const QString& path) override;
  void urlDownloadDidReceiveResponse(OVHPURLDownload* download, qint64 expectedLength) override;
  void urlDownloadWillResume(OVHPURLDownload* download, qint64 offset) override;
  void urlDownloadDidBegin(OVHPURLDownload* download) override;
  void urlDownloadDidReceiveData(OVHPURLDownload* download, qint64 length) override;
  void urlDownloadDidFinish(OVHPURLDownload* download) override;
  void urlDownloadDidFail(OVHPURLDownload* download, const OVHPWebError& error) override;

  std::unique_ptr<OVHPURLDownload> urlDownload_;
  QString productID_;
  QString productVersion_;
  QString downloadURLString_;
  QString destination_;
  QByteArray resumeData_;
  OVHPWebErrorOpt downloadError_;
  qint32 state_ = Created;
  bool interruptedWhenRead_ = false;
  qint64 expectedContentLength_ = 0;
  qint64 downloadedSoFar_ = 0;
  OVHPDownloadTaskDelegate* delegate_ = nullptr;
  QString bindAppAction_;
  QString bindedProductPID_;
  QString bindAppPID_;
  QString bindAppVersion_;
  QString bindAppName_;
  QStringList reservedPaths_;
};
