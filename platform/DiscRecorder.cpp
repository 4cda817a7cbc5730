/*
 * Picks the back end afresh on each call, so a change in DriveList's back end takes effect at the
 * next use; the xorriso one is created on first need and then kept.
 */
#include "DiscRecorder.h"

#include "XorrisoDiscRecorder.h"

namespace platform {

DiscRecorder& DiscRecorder::share() {
  static DiscRecorder recorder;
  return recorder;
}

void DiscRecorder::setBackend(std::shared_ptr<DiscRecorderBackend> backend) {
  QMutexLocker lock(&mutex_);
  backend_ = std::move(backend);
}

std::shared_ptr<DiscRecorderBackend> DiscRecorder::backend() {
  {
    // Released before DriveList is asked, so mutex_ is not held during that call.
    QMutexLocker lock(&mutex_);
    if (backend_) return backend_;
  }
  // Fake drives record as well: tests set one back end for both.
  std::shared_ptr<DriveBackend> drives = DriveList::share().currentBackend();
  if (auto recording = std::dynamic_pointer_cast<DiscRecorderBackend>(drives)) return recording;
  QMutexLocker lock(&mutex_);
  if (!system_) system_ = std::make_shared<XorrisoDiscRecorder>();
  return system_;
}

}  // namespace platform
