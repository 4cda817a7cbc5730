#pragma once
// The helper's application object as the handlers see it: they ask it to
// terminate, and the owner of the quit rules (the main controller) decides.
//
// terminate() only queues the request on the main thread's event loop and
// returns at once, so a handler may ask from under its own locks; the
// decision runs after it has returned. Without a handler installed (or
// without an event loop) the request is dropped with a log line.

#include <functional>

class HelperApplication {
 public:
  HelperApplication() = delete;

  static void terminate();
  // The function that decides and quits; an empty function removes it.
  static void setTerminateHandler(std::function<void()> handler);
};
