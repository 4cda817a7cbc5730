#include "MediaCopyQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "IM_Logger.h"

struct MediaCopyQueue::Impl {
  std::mutex mutex;
  std::condition_variable wake;  // a job was queued
  std::condition_variable idle;  // the last job ended
  std::deque<std::function<void()>> jobs;
  bool running = false;  // a job is being run
  bool quit = false;
  std::thread::id threadId;
  std::thread thread;

  void loop() {
    ::pthread_setname_np(::pthread_self(), "MediaDVDCopyer");
    std::unique_lock<std::mutex> l(mutex);
    for (;;) {
      wake.wait(l, [&] { return quit || !jobs.empty(); });
      if (jobs.empty()) return;  // quitting with nothing left
      std::function<void()> job = std::move(jobs.front());
      jobs.pop_front();
      running = true;
      l.unlock();
      try {
        job();
      } catch (const std::exception& e) {
        IM_Logger::share().error("com.quillmere.MediaDVDCopyer: a job ended with an exception: %s",
                                 e.what());
      } catch (...) {
        IM_Logger::share().error("com.quillmere.MediaDVDCopyer: a job ended with an exception");
      }
      job = nullptr;  // what it held goes before the queue counts as idle
      l.lock();
      running = false;
      if (jobs.empty()) idle.notify_all();
    }
  }
};

MediaCopyQueue::MediaCopyQueue() : d(std::make_unique<Impl>()) {
  d->thread = std::thread([this] { d->loop(); });
  d->threadId = d->thread.get_id();
}

MediaCopyQueue::~MediaCopyQueue() {
  {
    std::lock_guard<std::mutex> l(d->mutex);
    d->quit = true;
  }
  d->wake.notify_all();
  if (d->thread.joinable()) d->thread.join();
}

void MediaCopyQueue::async(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> l(d->mutex);
    d->jobs.push_back(std::move(job));
  }
  d->wake.notify_one();
}

bool MediaCopyQueue::isCurrentThread() const { return std::this_thread::get_id() == d->threadId; }

bool MediaCopyQueue::waitUntilIdle(int timeoutMs) {
  std::unique_lock<std::mutex> l(d->mutex);
  return d->idle.wait_for(l, std::chrono::milliseconds(timeoutMs),
                          [&] { return !d->running && d->jobs.empty(); });
}

MediaCopyQueue& mediaCopyQueue() {
  // Never freed: its thread is the parent of the jobs' child processes and
  // must outlive them; the process's end takes both.
  static MediaCopyQueue* queue = new MediaCopyQueue;
  return *queue;
}
