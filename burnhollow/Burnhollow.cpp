#include "Burnhollow.h"

#include <mutex>

#include "DVDCopyJournal.h"
#include "MediaDVDController.h"

std::unique_ptr<MediaDVDController> Burnhollow::createMediaDVDCtrl() {
  return std::make_unique<MediaDVDController>();
}

int Burnhollow::removeLeftoversOfEarlierRuns() { return DVDCopyJournal::removeLeftovers(); }

void Burnhollow::removeLeftoversOnce() {
  static std::once_flag once;
  std::call_once(once, [] { removeLeftoversOfEarlierRuns(); });
}
