#pragma once
// The longest the event loop of the thread that made it stood still while
// watched: a timer ticks every few milliseconds, and a call that holds the
// loop shows as a gap between two ticks (the gap up to longest() included).

#include <QElapsedTimer>
#include <QTimer>

namespace testsupport {

class LoopStallWatch {
 public:
  explicit LoopStallWatch(int intervalMs = 10);
  LoopStallWatch(const LoopStallWatch&) = delete;
  LoopStallWatch& operator=(const LoopStallWatch&) = delete;
  // Forgets the gaps so far: longest() counts from now.
  void restart();
  // The longest gap in ms so far.
  qint64 longest();

 private:
  void tick();
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace testsupport
