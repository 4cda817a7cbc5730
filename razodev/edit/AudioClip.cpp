/*
 * Adds a lock-guarded waveform plot to a clip and reads levels from it. Readers take their own
 * shared pointer first, so replacing the plot meanwhile cannot free it under them.
 */
#include "AudioClip.h"

AudioClip::AudioClip(const IM_MediaItemPtr& item, const TrimSectionPtr& section,
                     const std::shared_ptr<IM_WaveformPlot>& waveformPlot)
    : CommonClip(item, section), waveformPlot_(waveformPlot) {}

AudioClip::~AudioClip() { setWaveformPlot({}); }

std::shared_ptr<IM_WaveformPlot> AudioClip::waveformPlot() const {
  std::lock_guard lock(plotMutex_);
  return waveformPlot_;
}

void AudioClip::setWaveformPlot(const std::shared_ptr<IM_WaveformPlot>& plot) {
  // Takes over the old plot so that its last reference, if this is it, is released after the lock
  // is dropped.
  std::shared_ptr<IM_WaveformPlot> old;
  {
    std::lock_guard lock(plotMutex_);
    old = std::exchange(waveformPlot_, plot);
  }
}

QList<int> AudioClip::audioSampleDataFromStartTime(int startMs, int endMs) const {
  QList<int> samples;
  const auto plot = waveformPlot();
  if (!plot) return samples;
  const QByteArray bytes = plot->getAudioSampleData(startMs / 1000.0, endMs / 1000.0);
  samples.reserve(bytes.size());
  // Goes through unsigned char because plain char may be signed: byte 0xFF must give 255, not -1.
  for (const char b : bytes) samples.append(int(static_cast<unsigned char>(b)));
  return samples;
}

CommonClipPtr AudioClip::copy() const {
  const auto s = trimSection();
  // The trim section is duplicated, while the media item and the plot stay shared.
  auto clip =
      std::make_shared<AudioClip>(mediaItem(), s ? s->copy() : TrimSectionPtr(), waveformPlot());
  copyStateTo(*clip);
  return clip;
}

QStringList AudioClip::archiveClassHierarchy() const {
  return {QStringLiteral("AudioClip"), QStringLiteral("CommonClip"), QStringLiteral("ComObject"),
          QStringLiteral("NSObject")};
}
