#pragma once
// The serial queue on which every DVD copy and authoring job runs: one
// thread, started on first use and kept for the life of the process, that
// runs the queued jobs one at a time in the order they were queued.
//
// Child processes that a job starts from this thread ask to be killed when
// their parent thread ends; since the thread lives as long as the process,
// they end with the process and not before.

#include <functional>
#include <memory>

class MediaCopyQueue {
 public:
  // Queues job and returns at once.
  void async(std::function<void()> job);
  // True on the queue's thread.
  bool isCurrentThread() const;
  // Waits until no job runs or waits (false after timeoutMs). Not on the
  // queue's thread.
  bool waitUntilIdle(int timeoutMs);

  MediaCopyQueue();
  ~MediaCopyQueue();
  MediaCopyQueue(const MediaCopyQueue&) = delete;
  MediaCopyQueue& operator=(const MediaCopyQueue&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// The framework's copy queue, labelled "com.quillmere.MediaDVDCopyer";
// created on first use and never freed.
MediaCopyQueue& mediaCopyQueue();
