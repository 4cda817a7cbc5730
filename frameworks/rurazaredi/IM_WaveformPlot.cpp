/*
 * Decodes an item's sound on a worker thread into a row of peak levels, one byte per window, which
 * can be read while it grows. start() launches the thread once; getAudioSampleData() answers only
 * for ranges already covered, so a caller may have to ask again. Levels and state flags share one
 * mutex, and the destructor stops the thread before the data goes.
 */
#include "IM_WaveformPlot.h"

#include "IM_Logger.h"
#include "MediaDecoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace {
// Time limit for a step of decoding without any sound coming out.
constexpr int kStallLimitMs = 20000;
}  // namespace

struct IM_WaveformPlot::Impl {
  QString path;
  int audioStreamID = -1;
  double itemLength = 0;  // seconds, as the item knows it

  mutable std::mutex mutex;
  QByteArray levels;        // one byte per 10 ms
  bool finished = false;
  bool failed = false;
  bool started = false;

  std::atomic<bool> cancel{false};
  std::thread thread;

  void run() {
    MediaDecoder decoder;
    decoder.setCancelFlag(&cancel);
    decoder.setTimeLimit(kStallLimitMs);
    decoder.setThreadCount(1);
    bool ok = decoder.open(path) && decoder.openAudio(audioStreamID);
    if (ok) {
      const int rate = decoder.audioSampleRate();
      // Window w covers the samples [w * rate / 100, (w + 1) * rate / 100).
      qint64 sample = 0;
      qint64 window = 0;
      qint64 windowEnd = rate / IM_WaveformPlot::kSamplesPerSecond;
      float peak = 0;
      QByteArray batch;
      auto flushBatch = [&] {
        if (batch.isEmpty()) return;
        std::lock_guard<std::mutex> lock(mutex);
        levels.append(batch);
        batch.clear();
      };
      auto closeWindow = [&] {
        batch.append(char(uint8_t(std::lround(std::min(1.0f, peak) * 255.0f))));
        peak = 0;
        ++window;
        // Computed from the window number and not by adding a fixed step, so rounding does not add
        // up: at 22050 Hz the ends are 220, 441, 661.
        windowEnd = (window + 1) * rate / IM_WaveformPlot::kSamplesPerSecond;
        if (batch.size() >= 50) flushBatch();  // half a second at a time
      };
      ok = decoder.decodeAudio([&](const float* values, int count) {
        for (int i = 0; i < count; ++i) {
          if (sample >= windowEnd) closeWindow();
          peak = std::max(peak, values[i]);
          ++sample;
        }
        return !cancel.load(std::memory_order_relaxed);
      });
      // A window is closed by the first sample after it, so even a full last one is still open
      // here: 882 samples at 44100 Hz leave window 1 to this call.
      if (ok && sample > window * rate / IM_WaveformPlot::kSamplesPerSecond) closeWindow();  // the last, partial window
      flushBatch();
    }
    if (!ok && !cancel)
      IM_Logger::share().info("IM_WaveformPlot: no levels of %s: %s", qPrintable(path),
                              qPrintable(decoder.errorString()));
    std::lock_guard<std::mutex> lock(mutex);
    // Set after the last flush, so the levels no longer change once this is seen.
    finished = true;
    failed = !ok;
  }
};

IM_WaveformPlot::IM_WaveformPlot(const IM_MediaItemPtr& item) : d(std::make_unique<Impl>()) {
  // A null item leaves the path empty, which start() turns into finished and failed.
  if (item) {
    d->path = item->mediaPath();
    d->audioStreamID = item->iDOfSelectedAudioStream();
    d->itemLength = item->length();
  }
}

IM_WaveformPlot::~IM_WaveformPlot() { stop(); }

void IM_WaveformPlot::start() {
  std::lock_guard<std::mutex> lock(d->mutex);
  if (d->started) return;
  d->started = true;
  if (d->path.isEmpty()) {
    d->finished = d->failed = true;
    return;
  }
  d->thread = std::thread([this] { d->run(); });
}

void IM_WaveformPlot::stop() {
  // Takes no lock: run() needs the mutex to finish, so joining while holding it would never end.
  d->cancel = true;
  if (d->thread.joinable() && d->thread.get_id() != std::this_thread::get_id()) d->thread.join();
}

QByteArray IM_WaveformPlot::getAudioSampleData(double startTime, double endTime) const {
  if (!std::isfinite(startTime) || !std::isfinite(endTime)) return {};
  std::lock_guard<std::mutex> lock(d->mutex);
  const qint64 have = d->levels.size();
  // The source's length: what was decoded once decoding is over, else the item's.
  qint64 total = d->finished ? have : qint64(std::ceil(d->itemLength * kSamplesPerSecond - 1e-6));
  if (total <= 0) total = d->finished ? 0 : have;
  // The 1e-6 absorbs floating-point error: 0.29 * 100 falls just short of 29, and 0.07 * 100 lands
  // just above 7.
  const qint64 first = std::clamp<qint64>(qint64(std::floor(startTime * kSamplesPerSecond + 1e-6)), 0, total);
  const qint64 last = std::clamp<qint64>(qint64(std::ceil(endTime * kSamplesPerSecond - 1e-6)), 0, total);
  // For an item of 10 s with 998 levels decoded, 9 to 10 s gives nothing until decoding is over;
  // then the end is cut to 998 and 98 levels are returned.
  if (last <= first) return {};
  // Only a range that is decoded completely is answered.
  if (last > have) return {};
  return d->levels.mid(first, last - first);
}

bool IM_WaveformPlot::isFinished() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->finished;
}

bool IM_WaveformPlot::hasFailed() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->failed;
}

double IM_WaveformPlot::decodedSeconds() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return double(d->levels.size()) / kSamplesPerSecond;
}
