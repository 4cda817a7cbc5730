#pragma once
// A listener of the optical drive watcher (UIDVDRomDetect); called on the
// main thread.

#include <QString>

class UIDVDRomDetectDelegate {
 public:
  virtual ~UIDVDRomDetectDelegate() = default;

  // A DVD was mounted at path.
  virtual void dvdRomDetectorDidDetectNewDVD(const QString& path) { (void)path; }
  // The DVD mounted at path left its drive (or the drive went away).
  virtual void dvdRomDetectorDidDetectDVDQuit(const QString& path) { (void)path; }
};
