#pragma once
// One run of a task's download, from its part files to the finished file:
// the parts are fetched at once (the engine's own HTTP transfers, or yt-dlp
// for other protocols), then the subtitle, then ffmpeg joins or converts
// where the choice says so, and the result is renamed into its own name
// without replacing anything. The part files stay whenever the run does not
// end with the finished file. Main thread; made and driven by the dispatcher.
//
// Exactly one of onCompleted, onFailed, onStopped ends a run, and only once
// every transfer and program of the run has ended (the part files are
// closed).

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "OVMediaDownloadTask.h"

class VDNetwork;

class VDDownloadJob : public QObject {
 public:
  struct Settings {
    QString ytdlp;
    QString ffmpeg;
    int stallMs = 30000;
    VDNetwork* network = nullptr;
  };

  VDDownloadJob(const OVMediaDownloadTaskPtr& task, const Settings& settings,
                QObject* parent = nullptr);
  ~VDDownloadJob() override;

  // Bytes so far, the whole (0 while unknown), bytes per second.
  std::function<void(qint64 done, qint64 total, qint64 speed)> onProgress;
  // A part's size or completeness became known (worth keeping).
  std::function<void()> onPartsChanged;
  std::function<void(const QString& file, const QString& subtitle)> onCompleted;
  std::function<void(const OVDownloadError& error)> onFailed;
  std::function<void()> onStopped;

  void start();
  void stop();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
