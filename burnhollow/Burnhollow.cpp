#include "Burnhollow.h"

#include <mutex>

#include "DVDCopyJournal.h"
#include "IM_Logger.h"
#include "MediaCopyQueue.h"
#include "MediaDVDController.h"

std::unique_ptr<MediaDVDController> Burnhollow::createMediaDVDCtrl() {
  return std::make_unique<MediaDVDController>();
}

int Burnhollow::removeLeftoversOfEarlierRuns() { return DVDCopyJournal::removeLeftovers(); }

void Burnhollow::removeLeftoversOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // On the copy queue: a large partial copy takes a while to remove, and
    // nobody should wait for it. Jobs queued later run after it; jobs of
    // this process are never touched by it in any case.
    mediaCopyQueue().async([] {
      const int removed = removeLeftoversOfEarlierRuns();
      if (removed > 0)
        IM_Logger::share().info(
            QStringLiteral("removed %1 partial DVD copies left by an earlier run").arg(removed));
    });
  });
}
