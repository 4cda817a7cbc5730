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
struct VDSubtitle;

class VDDownloadJob : public QObject {
 public:
  struct Settings {
    QString ytdlp;
    QString ffmpeg;
    int stallMs = 30000;
    VDNetwork* network = nullptr;
    bool turbo = false;  // several connections for a file of known size
    int turboConnections = 4;
  };

  VDDownloadJob(const OVMediaDownloadTaskPtr& task, const Settings& settings,
                QObject* parent = nullptr);
  ~VDDownloadJob() override;

  // Bytes so far, the whole (0 while unknown), bytes per second.
  std::function<void(qint64 done, qint64 total, qint64 speed)> onProgress;
  // A part's size or completeness became known (worth keeping).
  std::function<void()> onPartsChanged;
  // The finished file's name about to be taken (the task's `claim`): it is
  // to be recorded before the rename.
  std::function<void()> onClaiming;
  std::function<void(const QString& file, const QString& subtitle)> onCompleted;
  std::function<void(const OVDownloadError& error)> onFailed;
  std::function<void()> onStopped;

  void start();
  void stop();

  // Gives a downloaded subtitle file its name beside the finished media
  // ("<media name>.<language>.<ext>", a free one); answers it, or "" (the
  // file removed) when none could be had.
  static QString placeSubtitle(const QString& file, const QString& media, const QString& mediaExt,
                               const VDSubtitle& subtitle);

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
