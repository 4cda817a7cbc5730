#pragma once
// A clip of an audio-only item; its levels come from the track's waveform
// plot, shared by all clips of the track.

#include <QList>

#include "CommonClip.h"
#include "IM_WaveformPlot.h"

class AudioClip : public CommonClip {
 public:
  AudioClip(const IM_MediaItemPtr& item, const TrimSectionPtr& section,
            const std::shared_ptr<IM_WaveformPlot>& waveformPlot = {});
  ~AudioClip() override;

  std::shared_ptr<IM_WaveformPlot> waveformPlot() const;
  void setWaveformPlot(const std::shared_ptr<IM_WaveformPlot>& plot);

  // Levels (0..255, one per byte of the plot) from start to end (ms);
  // empty while that range is not decoded.
  QList<int> audioSampleDataFromStartTime(int startMs, int endMs) const;

  CommonClipPtr copy() const override;
  QStringList archiveClassHierarchy() const override;

 private:
  mutable std::mutex plotMutex_;
  std::shared_ptr<IM_WaveformPlot> waveformPlot_;
};
