#pragma once
// The framework's factory and its start-up clean-up.

#include <memory>

class MediaDVDController;

class Burnhollow {
 public:
  Burnhollow() = default;

  // A new copy controller, owned by the caller.
  static std::unique_ptr<MediaDVDController> createMediaDVDCtrl();

  // Removes what copy jobs of runs that have ended (killed, crashed) left:
  // their temporary folders and hidden partial targets, as listed in the
  // copy journal. Runs in the caller's thread and answers how many were
  // removed; the application and the controllers use removeLeftoversOnce().
  static int removeLeftoversOfEarlierRuns();
  // The first time it is called in a process: queues
  // removeLeftoversOfEarlierRuns() on the copy queue (mediaCopyQueue()) and
  // returns at once, so the removal of a large partial copy holds up no
  // window; copy jobs queued later run after it. Later calls do nothing.
  static void removeLeftoversOnce();
};
