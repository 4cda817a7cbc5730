#pragma once
// A format that the engine does not fetch itself (HLS, DASH fragments, other
// protocols) downloaded by yt-dlp into the task's hidden file, with the
// progress read from its JSON progress lines. yt-dlp continues its own
// partial files when started again. Runs on the main thread's event loop.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "OVMediaDownloadTaskObserver.h"

class VDToolDownload : public QObject {
 public:
  struct Request {
    QString program;  // yt-dlp
    QString ffmpeg;   // for yt-dlp's own fix-ups
    QString pageUrl;
    int playlistItem = 0;
    QString formatId;
    QString output;  // the file yt-dlp writes (it keeps "<output>.part" meanwhile)
    QString cookies;
    int stallMs = 30000;
  };

  explicit VDToolDownload(QObject* parent = nullptr);
  ~VDToolDownload() override;

  std::function<void(qint64 done, qint64 total, qint64 speed)> onProgress;
  // ok, or the error; stopped when stop() ended it.
  std::function<void(bool ok, bool stopped, const OVDownloadError& error)> onEnded;

  void start(const Request& request);
  // Ends the program (its partial files stay); onEnded(false, true, ...) follows.
  void stop();
  // The files yt-dlp may leave for an output path.
  static QStringList leftovers(const QString& output);

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
