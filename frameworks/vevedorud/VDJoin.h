#pragma once
// The ffmpeg step after the transfers: a video part joined with its sound
// part (streams copied), or the sound taken out of a file (copied, or
// encoded as MP3). Writes a new file; the parts stay as they are. Runs on
// the main thread's event loop.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "OVMediaDownloadTaskObserver.h"

class VDJoin : public QObject {
 public:
  enum class Kind { Join, ExtractAudio, ToMp3 };
  struct Request {
    QString ffmpeg;
    Kind kind = Kind::Join;
    QStringList inputs;  // video then sound for Join; one file otherwise
    QString output;      // its extension names the container
    int timeoutMs = 30 * 60 * 1000;
  };

  explicit VDJoin(QObject* parent = nullptr);
  ~VDJoin() override;

  std::function<void(bool ok, bool stopped, const OVDownloadError& error)> onEnded;
  void start(const Request& request);
  void stop();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
