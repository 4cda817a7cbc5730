#pragma once
// Media facts, burning and eject of optical drives.
//
// The drives are those of DriveList. The system back end runs xorriso
// (XorrisoDiscRecorder); a drive address "stdio:/path/file" is xorriso's
// pseudo-drive that writes into a file, so the real tool can be exercised
// without hardware. Tests use FakeDiscDrives (FakeDiscDrives.h), which is
// at the same time the DriveList back end: when DriveList's back end is a
// DiscRecorderBackend, DiscRecorder uses it as well, unless one was set
// here.

#include <QString>
#include <functional>
#include <memory>

#include "DriveList.h"

namespace platform {

// What a drive holds.
struct DiscMediaFacts {
  enum class State { NoMedia, Blank, NotBlank };
  State state = State::NoMedia;
  bool busy = false;      // the drive is in use (reading, writing, by another program)
  qint64 freeBlocks = 0;  // writable 2048-byte blocks of a blank medium; 0 otherwise
  // The highest write speed the drive offers for the medium, in kB/s
  // (1000 bytes); 0 when the drive does not say.
  double maximumWriteSpeed = 0;

  bool mediaPresent() const { return state != State::NoMedia; }
  bool isBlank() const { return state == State::Blank; }
};

// One report of a running burn.
struct DiscBurnStatus {
  enum class State { Burning, Done, Failed };
  State state = State::Burning;
  double fraction = 0;  // written so far, 0.0-1.0
  QString errorText;    // Failed: what went wrong, in words for the user
};

// A running burn. Destroying it stops a burn still running (as cancel())
// and waits until its worker has finished; no report follows.
class DiscBurn {
 public:
  virtual ~DiscBurn() = default;
  // Stops the burn. The status handler then gets one Failed report (unless
  // the burn had already ended); it may take a moment.
  virtual void cancel() = 0;
  // True once the Done or Failed report has been handed over.
  virtual bool isFinished() const = 0;
};

class DiscRecorderBackend {
 public:
  // Called on a worker thread of the burn, in order: Burning reports with
  // rising fractions, then exactly one Done or Failed.
  using StatusHandler = std::function<void(const DiscBurnStatus&)>;

  virtual ~DiscRecorderBackend() = default;
  virtual DiscMediaFacts mediaFacts(const OpticalDrive& drive) = 0;
  // Writes the image disc-at-once, without verification, and ejects the
  // disc when done. speedKBps 0 lets the drive choose its highest speed.
  // Returns nullptr (and why, in *error) when the burn could not start.
  virtual std::unique_ptr<DiscBurn> burn(const OpticalDrive& drive, const QString& imagePath,
                                         double speedKBps, StatusHandler handler,
                                         QString* error) = 0;
  virtual bool eject(const OpticalDrive& drive) = 0;
};

class DiscRecorder {
 public:
  // DVD 1x in kB/s.
  static constexpr double kBurnSpeedDVD1x = 1385.0;

  static DiscRecorder& share();

  // Replaces the back end; nullptr goes back to the automatic choice (the
  // drive list's back end when it records, else xorriso).
  void setBackend(std::shared_ptr<DiscRecorderBackend> backend);
  std::shared_ptr<DiscRecorderBackend> backend();

  DiscMediaFacts mediaFacts(const OpticalDrive& drive) { return backend()->mediaFacts(drive); }
  std::unique_ptr<DiscBurn> burn(const OpticalDrive& drive, const QString& imagePath,
                                 double speedKBps, DiscRecorderBackend::StatusHandler handler,
                                 QString* error = nullptr) {
    return backend()->burn(drive, imagePath, speedKBps, std::move(handler), error);
  }
  bool eject(const OpticalDrive& drive) { return backend()->eject(drive); }

  DiscRecorder() = default;
  DiscRecorder(const DiscRecorder&) = delete;
  DiscRecorder& operator=(const DiscRecorder&) = delete;

 private:
  QMutex mutex_;
  std::shared_ptr<DiscRecorderBackend> backend_;
  std::shared_ptr<DiscRecorderBackend> system_;
};

}  // namespace platform
