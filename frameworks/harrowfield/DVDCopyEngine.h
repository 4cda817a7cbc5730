#pragma once
// One disc-copy engine behind the C interface of Harrowfield.h: the task, the
// callback, and the copy thread with its stop and pause controls.
//
// Threads: the public operations may be called from any thread. The copy
// thread sends every message but one: the end of a run whose thread does not
// end within kStopWait of a stop, which the stopping thread sends on its
// behalf. The callback may call stop(), pause() and resume() from inside a
// message (stop() then only asks and returns at once, since a thread cannot
// wait for itself) and destroy() (nothing more is sent and the engine is
// freed once its thread has ended).
//
// A stop or a destroy waits for the copy thread at most kStopWait. A thread
// still waiting in a read or an open of the source then (a FIFO, a hung
// network mount) is left to end on its own: it sends nothing more, the engine
// starts no other run until it has ended, and it frees the engine if the
// caller has let go meanwhile.
//
// Lifetime: the engine counts its holders (the caller's handle, the copy
// thread, each operation under way); the last one to let go frees it.

#include "DVDMirror.h"
#include "Harrowfield.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class DVDCopyEngine final : public DVDMirror::Control {
 public:
  // The longest a stop or a destroy waits for the copy thread to end.
  static constexpr std::chrono::seconds kStopWait{2};

  DVDCopyEngine() = default;
  ~DVDCopyEngine() override = default;
  DVDCopyEngine(const DVDCopyEngine&) = delete;
  DVDCopyEngine& operator=(const DVDCopyEngine&) = delete;

  bool setCallBack(DVDCopyCallBack callback, void* user);
  // For the next run: called on its thread once it has ended.
  bool setRunEnd(DVDCopyRunEnd ended, void* user);
  bool setAppPath(const std::string& path);
  bool setTask(const std::string& source, const std::string& destination);
  bool setMode(int mode);
  bool start();
  bool stop();
  bool pause();
  bool resume();
  // Stops the run and gives up the caller's hold on the engine; nothing is
  // sent afterwards. True when no copy thread runs any more; false when the
  // run was left to end on its own (from inside a message, or still in a
  // read after kStopWait).
  bool destroy();

  // Holds of an operation under way.
  void retain();
  void release();

  // DVDMirror::Control, called on the copy thread.
  void send(uint32_t message, uint32_t first, uint32_t second) override;
  bool proceed() override;

 private:
  bool onCopyThread() const;
  // With apiMutex_ held: waits up to kStopWait for the copy thread to end
  // and joins it; true when no copy thread runs any more. Otherwise the run
  // is silenced and left to end on its own, and its end is reported here
  // unless the run sent it or the engine is destroyed.
  bool endCopyThread();
  static void threadMain(DVDCopyEngine* engine);

  std::atomic<int> holders_{1};  // the caller's handle, the copy thread, operations under way

  // Serialises the operations that start or end the thread. Recursive: a
  // stop reports a run's end under it, and the callback may call the engine.
  std::recursive_mutex apiMutex_;

  mutable std::mutex stateMutex_;  // guards the fields below
  std::condition_variable pauseWake_;
  std::condition_variable threadWake_;  // running_ or copySending_ changed
  DVDCopyCallBack callback_ = nullptr;
  void* user_ = nullptr;
  DVDCopyRunEnd nextRunEnd_ = nullptr;  // set for the next run
  void* nextRunEndUser_ = nullptr;
  DVDCopyRunEnd runEnd_ = nullptr;  // the run's own, taken when it starts
  void* runEndUser_ = nullptr;
  std::string appPath_;
  int mode_ = 0;
  std::string source_;
  std::string destination_;
  bool hasTask_ = false;
  bool running_ = false;  // a run is under way on the copy thread (also one left to end)
  bool paused_ = false;
  bool destroyed_ = false;  // destroy() called: nothing more is sent
  bool runSilenced_ = false;  // the run was left to end on its own: it sends nothing more
  bool runEndSent_ = false;   // the run has sent its message 6 or 8
  bool copySending_ = false;  // the copy thread is in the callback
  std::thread thread_;
  std::thread::id threadId_;

  std::atomic<bool> stopRequested_{false};
};
