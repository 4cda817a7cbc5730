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
  // copy journal. The application calls it once at launch; the first
  // controller of a process does it too. Answers how many were removed.
  static int removeLeftoversOfEarlierRuns();
  // removeLeftoversOfEarlierRuns() the first time it is called in a process.
  static void removeLeftoversOnce();
};
