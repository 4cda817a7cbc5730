#include "DVDCopyEngine.h"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

void DVDCopyEngine::retain() { holders_.fetch_add(1, std::memory_order_relaxed); }

void DVDCopyEngine::release() {
  if (holders_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The copy thread has let go, so it is at its very end (or never ran).
  if (thread_.joinable()) thread_.join();
  delete this;
}

bool DVDCopyEngine::onCopyThread() const {
  std::lock_guard lock(stateMutex_);
  return threadId_ == std::this_thread::get_id();
}

bool DVDCopyEngine::setCallBack(DVDCopyCallBack callback, void* user) {
  std::lock_guard lock(stateMutex_);
  callback_ = callback;
  user_ = user;
  return true;
}

bool DVDCopyEngine::setRunEnd(DVDCopyRunEnd ended, void* user) {
  std::lock_guard lock(stateMutex_);
  nextRunEnd_ = ended;
  nextRunEndUser_ = user;
  return true;
}

bool DVDCopyEngine::setAppPath(const std::string& path) {
  std::lock_guard lock(stateMutex_);
  appPath_ = path;
  return true;
}

bool DVDCopyEngine::setMode(int mode) {
  std::lock_guard lock(stateMutex_);
  mode_ = mode;
  return true;
}

bool DVDCopyEngine::setTask(const std::string& source, const std::string& destination) {
  if (onCopyThread()) return false;
  std::lock_guard api(apiMutex_);
  {
    std::lock_guard lock(stateMutex_);
    if (running_) return false;
    hasTask_ = false;
  }
  if (source.empty() || destination.empty()) return false;
  // Checked before libdvdread opens anything: its open of a FIFO would wait
  // for a writer for ever.
  const std::string irregular = DVDMirror::irregularDVDFile(source);
  if (!irregular.empty()) {
    std::fprintf(stderr, "Harrowfield: %s is no regular file, as every file of a DVD must be\n",
                 irregular.c_str());
    return false;
  }
  if (!DVDMirror::isReadableDVD(source)) {
    std::fprintf(stderr, "Harrowfield: %s is no readable DVD\n", source.c_str());
    return false;
  }
  if (DVDMirror::destinationIsSourceFolder(source, destination)) {
    std::fprintf(stderr, "Harrowfield: the copy of %s would go into its own folder %s\n", source.c_str(),
                 destination.c_str());
    return false;
  }
  std::lock_guard lock(stateMutex_);
  source_ = source;
  destination_ = destination;
  hasTask_ = true;
  return true;
}

bool DVDCopyEngine::start() {
  if (onCopyThread()) return false;
  std::lock_guard api(apiMutex_);
  {
    // Also while a run left to end on its own still waits in a read.
    std::lock_guard lock(stateMutex_);
    if (running_ || !hasTask_ || destroyed_) return false;
  }
  if (thread_.joinable()) thread_.join();  // the previous run, already at its end
  stopRequested_ = false;
  // The new thread waits for this lock before anything else, so thread_ is
  // set when it looks at it.
  std::lock_guard lock(stateMutex_);
  running_ = true;
  paused_ = false;
  runSilenced_ = false;
  runEndSent_ = false;
  runEnd_ = std::exchange(nextRunEnd_, nullptr);
  runEndUser_ = std::exchange(nextRunEndUser_, nullptr);
  retain();  // the copy thread's hold
  try {
    thread_ = std::thread(threadMain, this);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "Harrowfield: cannot start the copy thread: %s\n", e.what());
    running_ = false;
    // Not started: the caller keeps what it would have let go at the end.
    nextRunEnd_ = std::exchange(runEnd_, nullptr);
    nextRunEndUser_ = std::exchange(runEndUser_, nullptr);
    holders_.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  return true;
}

bool DVDCopyEngine::stop() {
  {
    std::lock_guard lock(stateMutex_);
    stopRequested_ = true;
    pauseWake_.notify_all();
    // From inside a message: the run sees the request at its next read.
    if (threadId_ == std::this_thread::get_id()) return true;
  }
  std::lock_guard api(apiMutex_);
  endCopyThread();
  return true;
}

bool DVDCopyEngine::endCopyThread() {
  if (!thread_.joinable()) return true;
  DVDCopyCallBack callback = nullptr;
  void* user = nullptr;
  {
    std::unique_lock lock(stateMutex_);
    // A run already left to end on its own is not waited for again.
    if (!runSilenced_ && !threadWake_.wait_for(lock, kStopWait, [this] { return !running_; })) {
      // The thread waits in a read or an open of the source that does not
      // return (or is in the callback: that message is let finish, so that
      // nothing of the run comes after the report of its end).
      threadWake_.wait(lock, [this] { return !copySending_ || !running_; });
      if (running_) {
        runSilenced_ = true;
        std::fprintf(stderr,
                     "Harrowfield: the copy thread has not ended within %lld s (a read of the "
                     "source does not return); the run is left to end on its own\n",
                     static_cast<long long>(kStopWait.count()));
        if (!runEndSent_ && !destroyed_) {
          runEndSent_ = true;
          callback = callback_;
          user = user_;
        }
      }
    }
    if (running_) {
      // The run's end, reported on its behalf. apiMutex_ is held, so no
      // other run starts and no destroy returns before the callback has.
      lock.unlock();
      if (callback) callback(user, DVDMirror::Error, DVDMirror::Stopped, 0);
      return false;
    }
  }
  thread_.join();  // at its very end
  return true;
}

bool DVDCopyEngine::pause() {
  std::lock_guard lock(stateMutex_);
  if (!running_ || runSilenced_) return false;
  paused_ = true;
  return true;
}

bool DVDCopyEngine::resume() {
  std::lock_guard lock(stateMutex_);
  if (!running_ || runSilenced_) return false;
  paused_ = false;
  pauseWake_.notify_all();
  return true;
}

bool DVDCopyEngine::destroy() {
  bool onThread;
  {
    std::lock_guard lock(stateMutex_);
    destroyed_ = true;
    stopRequested_ = true;
    pauseWake_.notify_all();
    onThread = threadId_ == std::this_thread::get_id();
  }
  // The copy thread cannot wait for itself: it ends the run at its next
  // read and lets go of the engine on its way out. So does a thread left in
  // a read that does not return, whenever the read does.
  bool ended = false;
  if (!onThread) {
    std::lock_guard api(apiMutex_);
    ended = endCopyThread();
  }
  release();
  return ended;
}

void DVDCopyEngine::send(uint32_t message, uint32_t first, uint32_t second) {
  DVDCopyCallBack callback;
  void* user;
  {
    std::lock_guard lock(stateMutex_);
    if (destroyed_ || runSilenced_) return;
    if (message == DVDMirror::Error || message == DVDMirror::Finished) runEndSent_ = true;
    callback = callback_;
    user = user_;
    copySending_ = true;
  }
  if (callback) callback(user, message, first, second);
  {
    std::lock_guard lock(stateMutex_);
    copySending_ = false;
  }
  threadWake_.notify_all();
}

bool DVDCopyEngine::proceed() {
  std::unique_lock lock(stateMutex_);
  pauseWake_.wait(lock, [this] { return !paused_ || stopRequested_; });
  return !stopRequested_;
}

void DVDCopyEngine::threadMain(DVDCopyEngine* engine) {
  ::pthread_setname_np(::pthread_self(), "DVDCopyEngine");
  std::string source;
  std::string destination;
  {
    std::lock_guard lock(engine->stateMutex_);
    engine->threadId_ = std::this_thread::get_id();
    source = engine->source_;
    destination = engine->destination_;
  }
  DVDMirror(std::move(source), std::move(destination), *engine).run();
  DVDCopyRunEnd ended = nullptr;
  void* endedUser = nullptr;
  {
    std::lock_guard lock(engine->stateMutex_);
    engine->running_ = false;
    engine->paused_ = false;
    engine->threadId_ = {};
    ended = std::exchange(engine->runEnd_, nullptr);
    endedUser = std::exchange(engine->runEndUser_, nullptr);
  }
  engine->threadWake_.notify_all();  // still held by this thread: the engine is there
  // Everything the run opened is closed: what it read may go.
  if (ended) ended(endedUser);
  if (engine->holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // The last holder: destroyed from inside a message, or while this run
    // waited in a read past a stop's bound, with nobody left to join it.
    std::thread self = std::move(engine->thread_);
    self.detach();
    delete engine;
  }
}
