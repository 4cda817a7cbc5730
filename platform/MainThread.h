#pragma once
// Running work on the main (GUI) thread from any thread.

#include <functional>

namespace platform {

class MainThread {
 public:
  // True on the thread that created the QCoreApplication (or, before one
  // exists, on the process's first thread).
  static bool isMainThread();

  // Queues fn to run on the main thread's event loop and returns at once,
  // also when called on the main thread (like dispatch_async to the main queue).
  static void post(std::function<void()> fn);

  // Runs fn on the main thread. On the main thread it runs at once. From
  // another thread it is queued; with waitUntilDone the caller blocks until
  // fn has run. Without an application object fn runs on the caller's thread.
  static void run(std::function<void()> fn, bool waitUntilDone);
};

}  // namespace platform
