#include "DVDCopyEngine.h"

#include <cstdio>
#include <exception>
#include <system_error>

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
  retain();  // the copy thread's hold
  try {
    thread_ = std::thread(threadMain, this);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "Harrowfield: cannot start the copy thread: %s\n", e.what());
    running_ = false;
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
  if (thread_.joinable()) thread_.join();
  return true;
}

bool DVDCopyEngine::pause() {
  std::lock_guard lock(stateMutex_);
  if (!running_) return false;
  paused_ = true;
  return true;
}

bool DVDCopyEngine::resume() {
  std::lock_guard lock(stateMutex_);
  if (!running_) return false;
  paused_ = false;
  pauseWake_.notify_all();
  return true;
}

void DVDCopyEngine::destroy() {
  bool onThread;
  {
    std::lock_guard lock(stateMutex_);
    destroyed_ = true;
    stopRequested_ = true;
    pauseWake_.notify_all();
    onThread = threadId_ == std::this_thread::get_id();
  }
  // The copy thread cannot wait for itself: it ends the run at its next
  // read and lets go of the engine on its way out.
  if (!onThread) stop();
  release();
}

void DVDCopyEngine::send(uint32_t message, uint32_t first, uint32_t second) {
  DVDCopyCallBack callback;
  void* user;
  {
    std::lock_guard lock(stateMutex_);
    if (destroyed_) return;
    callback = callback_;
    user = user_;
  }
  if (callback) callback(user, message, first, second);
}

bool DVDCopyEngine::proceed() {
  std::unique_lock lock(stateMutex_);
  pauseWake_.wait(lock, [this] { return !paused_ || stopRequested_; });
  return !stopRequested_;
}

void DVDCopyEngine::threadMain(DVDCopyEngine* engine) {
  std::string source;
  std::string destination;
  {
    std::lock_guard lock(engine->stateMutex_);
    engine->threadId_ = std::this_thread::get_id();
    source = engine->source_;
    destination = engine->destination_;
  }
  DVDMirror(std::move(source), std::move(destination), *engine).run();
  {
    std::lock_guard lock(engine->stateMutex_);
    engine->running_ = false;
    engine->paused_ = false;
    engine->threadId_ = {};
  }
  if (engine->holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // The last holder: destroyed from inside a message, with nobody left to
    // join this thread.
    std::thread self = std::move(engine->thread_);
    self.detach();
    delete engine;
  }
}
