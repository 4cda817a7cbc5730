#include "LoopStallWatch.h"

#include <algorithm>

namespace testsupport {

LoopStallWatch::LoopStallWatch(int intervalMs) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(intervalMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  clock_.start();
  timer_.start();
}

void LoopStallWatch::restart() {
  clock_.restart();
  last_ = 0;
  longest_ = 0;
}

qint64 LoopStallWatch::longest() {
  tick();
  return longest_;
}

void LoopStallWatch::tick() {
  const qint64 now = clock_.elapsed();
  longest_ = std::max(longest_, now - last_);
  last_ = now;
}

}  // namespace testsupport
