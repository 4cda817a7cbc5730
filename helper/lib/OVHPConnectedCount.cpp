#include "OVHPConnectedCount.h"

OVHPConnectedCount& OVHPConnectedCount::share() {
  static OVHPConnectedCount* instance = new OVHPConnectedCount;
  return *instance;
}

int OVHPConnectedCount::count() const {
  QMutexLocker lock(&mutex_);
  return count_;
}

int OVHPConnectedCount::restart(bool up) {
  QMutexLocker lock(&mutex_);
  const int before = count_;
  count_ += up ? 1 : -1;
  return before;
}

void OVHPConnectedCount::update(const std::function<void(int& count)>& fn) {
  QMutexLocker lock(&mutex_);
  if (fn) fn(count_);
}

void OVHPConnectedCount::noneProductConnect() {
  std::function<void()> handler;
  {
    QMutexLocker lock(&mutex_);
    count_ = 0;
    handler = resetHandler_;
  }
  if (handler) handler();
}

void OVHPConnectedCount::setResetHandler(std::function<void()> handler) {
  QMutexLocker lock(&mutex_);
  resetHandler_ = std::move(handler);
}
