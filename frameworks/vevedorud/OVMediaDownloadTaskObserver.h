#pragma once
// What a download task tells the objects in its observer list: the life of
// the page analysis ("sniffing") and of the download. Every call arrives on
// the main thread, and none arrives after the observer removed itself from
// the task (removeObserver). An observer removes itself before it is
// destroyed; removing one while a report runs is allowed.

#include <QString>
#include <memory>

class OVMediaDownloadTask;
using OVMediaDownloadTaskPtr = std::shared_ptr<OVMediaDownloadTask>;

// Why an analysis or a download failed. `code` is one of the kErr* values;
// `message` says, in a sentence a user can act on, what went wrong.
struct OVDownloadError {
  int code = 0;
  QString message;

  static constexpr int kErrUnknown = 0;
  static constexpr int kErrUnsupportedAddress = 1;  // not http/https, or a local file
  static constexpr int kErrAnalysis = 2;            // the page holds no media we can read
  static constexpr int kErrNetwork = 3;             // connection refused, cut, timed out
  static constexpr int kErrHttp = 4;                // the server answered an error status
  static constexpr int kErrDiskFull = 5;            // no space left; the partial data is kept
  static constexpr int kErrWrite = 6;               // another write or rename failure
  static constexpr int kErrMerge = 7;               // joining video and audio failed
  static constexpr int kErrTool = 8;                // yt-dlp or ffmpeg missing or crashed
};

class OVMediaDownloadTaskObserver {
 public:
  virtual ~OVMediaDownloadTaskObserver() = default;

  // ---- analysis ----
  virtual void mediaDownloadSniffingDidStarted(const OVMediaDownloadTaskPtr& task) { (void)task; }
  // progress 0..100
  virtual void mediaDownloadSniffing(const OVMediaDownloadTaskPtr& task, double progress) {
    (void)task;
    (void)progress;
  }
  virtual void mediaDownloadSniffingDidCanceled(const OVMediaDownloadTaskPtr& task) { (void)task; }
  virtual void mediaDownloadSniffingDidCompleted(const OVMediaDownloadTaskPtr& task) { (void)task; }
  virtual void mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& task,
                                              const OVDownloadError& error) {
    (void)task;
    (void)error;
  }

  // ---- download ----
  virtual void mediaDownloadDownloadDidStarted(const OVMediaDownloadTaskPtr& task) { (void)task; }
  // bytesPerSecond: the current speed
  virtual void mediaDownloadDownloading(const OVMediaDownloadTaskPtr& task, qint64 bytesPerSecond) {
    (void)task;
    (void)bytesPerSecond;
  }
  virtual void mediaDownloadDownloadWillPause(const OVMediaDownloadTaskPtr& task) { (void)task; }
  virtual void mediaDownloadDownloadDidPaused(const OVMediaDownloadTaskPtr& task) { (void)task; }
  virtual void mediaDownloadDownloadDidCanceled(const OVMediaDownloadTaskPtr& task) { (void)task; }
  // The media is on disk (merged where it came in two streams).
  virtual void mediaDownloadDownloadDidCompleted(const OVMediaDownloadTaskPtr& task) { (void)task; }
  virtual void mediaDownloadDownloadDidFailed(const OVMediaDownloadTaskPtr& task,
                                              const OVDownloadError& error) {
    (void)task;
    (void)error;
  }
  // The task is done for good: its file is at targetFileName(); the
  // dispatcher's delegate hears mediaDownloadTaskDidFinished() next.
  virtual void mediaDownloadDownloadDidFinished(const OVMediaDownloadTaskPtr& task) { (void)task; }
  // The task went back to waiting (state 0 or 4), e.g. after a retry.
  virtual void mediaDownloadDownloadDidReset(const OVMediaDownloadTaskPtr& task) { (void)task; }

  // ---- every change ----
  virtual void taskDidChangeState(const OVMediaDownloadTaskPtr& task) { (void)task; }
  // progress 0..100 of the download (or of the analysis while analysing)
  virtual void taskDidChangeProgress(const OVMediaDownloadTaskPtr& task, double progress) {
    (void)task;
    (void)progress;
  }
};
