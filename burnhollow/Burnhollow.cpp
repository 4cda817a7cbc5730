#include "Burnhollow.h"

#include "DVDCopyJournal.h"
#include "MediaDVDController.h"

#include <mutex>

std::unique_ptr<MediaDVDController> Burnhollow::createMediaDVDCtrl() {
  return std::make_unique<MediaDVDController>();
}

int Burnhollow::removeLeftoversOfEarlierRuns() { return DVDCopyJournal::removeLeftovers(); }

void Burnhollow::removeLeftoversOnce() {
  static std::once_flag once;
  std::call_once(once, [] { removeLeftoversOfEarlierRuns(); });
}
