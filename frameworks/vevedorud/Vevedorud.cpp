#include "Vevedorud.h"

#include <algorithm>
#include <iterator>

OVMediaDownloadTaskDispatcherPtr Vevedorud::createMediaDownloadTaskDispatcherWithPreference(
    const QVariantMap& preferences) {
  return OVMediaDownloadTaskDispatcherPtr(new OVMediaDownloadTaskDispatcher(preferences));
}

qint64 Vevedorud::filesizeofResolution(unsigned quality, qint64 durationSeconds) {
  if (durationSeconds <= 0) return 0;
  // Typical bit rates (video and its sound, kbit/s) of H.264 streams as video
  // sites serve them; a quality between two rows takes the higher row.
  struct Row {
    unsigned lines;
    qint64 kbps;
  };
  static constexpr Row kRows[] = {
      {0, 128},  // sound only
      {144, 200},   {240, 400},    {360, 750},    {480, 1300},   {720, 2800},
      {1080, 5200}, {1440, 10000}, {2160, 20000}, {4320, 50000},
  };
  qint64 kbps = std::prev(std::end(kRows))->kbps;
  for (const Row& row : kRows) {
    if (quality <= row.lines) {
      kbps = row.kbps;
      break;
    }
  }
  return kbps * 1000 / 8 * durationSeconds;
}
