#pragma once
// One disc-copy engine behind the C interface of Harrowfield.h: the task, the
// callback, and the copy thread with its stop and pause controls.
//
// Threads: the public operations may be called from any thread. The copy
// thread sends every message; the callback may call stop(), pause() and
// resume() from inside a message (stop() then only asks and returns at once,
// since a thread cannot wait for itself) and destroy() (nothing more is sent
// and the engine is freed once its thread has ended).
//
// Lifetime: the engine counts its holders (the caller's handle, the copy
// thread, each operation under way); the last one to let go frees it.

#include "DVDMirror.h"
#include "Harrowfield.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class DVDCopyEngine final : public DVDMirror::Control {
 public:
  DVDCopyEngine() = default;
  ~DVDCopyEngine() override = default;
  DVDCopyEngine(const DVDCopyEngine&) = delete;
  DVDCopyEngine& operator=(const DVDCopyEngine&) = delete;

  bool setCallBack(DVDCopyCallBack callback, void* user);
  bool setAppPath(const std::string& path);
  bool setTask(const std::string& source, const std::string& destination);
  bool setMode(int mode);
  bool start();
  bool stop();
  bool pause();
  bool resume();
  // Stops the run and gives up the caller's hold on the engine: from any
  // thread but the copy thread, after joining it.
  void destroy();

  // Holds of an operation under way.
  void retain();
  void release();

  // DVDMirror::Control, called on the copy thread.
  void send(uint32_t message, uint32_t first, uint32_t second) override;
  bool proceed() override;

 private:
  bool onCopyThread() const;
  static void threadMain(DVDCopyEngine* engine);

  std::atomic<int> holders_{1};  // the caller's handle, the copy thread, operations under way

  std::mutex apiMutex_;  // serialises the operations that start or join the thread

  mutable std::mutex stateMutex_;  // guards the fields below
  std::condition_variable pauseWake_;
  DVDCopyCallBack callback_ = nullptr;
  void* user_ = nullptr;
  std::string appPath_;
  int mode_ = 0;
  std::string source_;
  std::string destination_;
  bool hasTask_ = false;
  bool running_ = false;  // a run is under way on the copy thread
  bool paused_ = false;
  bool destroyed_ = false;  // destroy() called: nothing more is sent
  std::thread thread_;
  std::thread::id threadId_;

  std::atomic<bool> stopRequested_{false};
};
