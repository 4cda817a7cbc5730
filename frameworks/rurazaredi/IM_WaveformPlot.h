#pragma once
// Audio levels of a media item for the timeline's audio track, decoded on
// the plot's own thread: one byte per 10 ms (peak amplitude, 0..255).

#include "IM_MediaItem.h"

#include <QByteArray>

#include <memory>

class IM_WaveformPlot {
 public:
  static constexpr int kSamplesPerSecond = 100;

  explicit IM_WaveformPlot(const IM_MediaItemPtr& item);
  static std::shared_ptr<IM_WaveformPlot> initWithMediaItem(const IM_MediaItemPtr& item) {
    return std::make_shared<IM_WaveformPlot>(item);
  }
  ~IM_WaveformPlot();

  void start();   // begins decoding on the plot's thread; a second call does nothing
  void stop();    // stops decoding (also done by the destructor)

  // The levels from `startTime` to `endTime` (seconds, clamped to the
  // source), one byte per 10 ms; empty until that range is decoded. Safe
  // while the plot's thread fills the levels.
  QByteArray getAudioSampleData(double startTime, double endTime) const;

  bool isFinished() const;   // decoding ended (completely or by failure)
  bool hasFailed() const;
  double decodedSeconds() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
