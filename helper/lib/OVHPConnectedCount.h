#pragma once
// The number of client products connected to the helper (the control
// handler's `indexRef`): +1 when a product starts, -1 when it stops, set
// back to 0 once no product of the family runs any more. The auto-quit check
// reads and resets it from a background thread, the event handlers change it
// on the main thread: every access takes the count's own lock.

#include <QMutex>
#include <functional>

class OVHPConnectedCount {
 public:
  static OVHPConnectedCount& share();

  int count() const;
  // +1 for up, -1 otherwise; answers the count before the change.
  int restart(bool up);
  // Runs fn with the count under the lock, for a change that depends on the
  // value before it (fn may change it). fn must not call back into this object.
  void update(const std::function<void(int& count)>& fn);

  // Sets the count to 0 and then, outside the lock, runs the reset handler
  // (the forced save of the usage data).
  void noneProductConnect();
  // The handler noneProductConnect() runs; none by default. May be called
  // from any thread; the handler may run on any thread.
  void setResetHandler(std::function<void()> handler);

  OVHPConnectedCount() = default;
  OVHPConnectedCount(const OVHPConnectedCount&) = delete;
  OVHPConnectedCount& operator=(const OVHPConnectedCount&) = delete;

 private:
  mutable QMutex mutex_;
  int count_ = 0;
  std::function<void()> resetHandler_;
};
