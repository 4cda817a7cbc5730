#pragma once
// Helpers of the menu renderer's tests: a delegate that records the reports,
// the facts of a written movie as ffprobe reads them, chosen frames of it as
// ffmpeg decodes them, and the generated clips.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "Loomreel.h"

namespace loomreeltest {

class RecordingDelegate : public LoomreelDelegate {
 public:
  void didCompositeMovieDuraiton(int64_t composed, int64_t duration) override;
  void exportProgress(double percent) override;
  void videoCreatorDidFinish(Loomreel* renderer) override;

  // Waits (without a fixed sleep) until the renderer has reported its end.
  bool waitFinished(int timeoutMs = 240000);
  // Waits until at least `frames` frames have been composed.
  bool waitComposed(int frames, int timeoutMs = 240000);

  int finishCount() const;
  int compositeCount() const;
  std::vector<std::pair<int64_t, int64_t>> composites() const;
  std::vector<double> exports() const;
  Loomreel* finishedRenderer() const;

  // Runs inside videoCreatorDidFinish (on the renderer's thread).
  std::function<void(Loomreel*)> onFinish;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::pair<int64_t, int64_t>> composites_;
  std::vector<double> exports_;
  int finished_ = 0;
  Loomreel* renderer_ = nullptr;
};

// What ffprobe says of a movie's first video stream, its first audio
// stream (empty when none) and its container.
struct MovieFacts {
  bool ok = false;
  QString formatName;
  double formatDuration = 0;
  QVariantMap video;
  QVariantMap audio;
};
MovieFacts probe(const QString& path);

// The frames with the given numbers, decoded by the ffmpeg program (RGB).
QList<QImage> framesOf(const QString& path, const QList<int>& numbers);
// Frames the ffmpeg program decodes from the whole movie; -1 when it fails.
int decodableFrames(const QString& path);

// Whether two colours are alike within `tolerance` per channel.
bool near(const QColor& a, const QColor& b, int tolerance = 40);

// A picture file of a plain colour (PNG), written into `folder`.
QString writePicture(const QString& folder, const QString& name, const QSize& size,
                     const QColor& color);

// 2 s 160x120 H.264 at 24 fps: red for the first second, blue for the second.
QString clipRedThenBlue();
// 20 s of a 440 Hz tone (AAC in M4A).
QString musicTone20s();

}  // namespace loomreeltest
