#pragma once
// Burns a DVD image to a blank disc, watches the media of the selected
// drive, chooses the burn speed from a speed level and runs our disc tool
// (sablemark) on a mounted disc before it is copied.
//
// Create, use and destroy it on the main thread (it needs the main event
// loop). Everything it posts goes to the default notification center with
// no sender, on the main thread:
//   DVDCopyBurnProgressNotification   {"progress": fraction 0.0-1.0}, at every
//                                     burn report;
//   DVDCopyBurnDidFinishNotification  the burn is done;
//   DVDCopyBurnDidFaildNotification   the burn failed or was stopped; user info
//                                     the burn status: {DRStatusStateKey:
//                                     DRStatusStateFailed, DRStatusPercentCompleteKey:
//                                     fraction, DRErrorStatusKey:
//                                     {DRErrorStatusErrorStringKey: text}};
//   DRDeviceCDRomDidInNotification    while listening: media present on the
//                                     selected drive (at each such change);
//   DRDeviceCDRomDidOutNotification   while listening: the media seen
//                                     present is gone (once per medium).
// Drives are those of platform::DriveList, media facts and burns go
// through platform::DiscRecorder; tests use platform::FakeDiscDrives.

#include <QString>
#include <memory>
#include <optional>

#include "DiscRecorder.h"
#include "DriveList.h"
#include "OpticalDeviceMonitor.h"

class MediaDVDBurner {
 public:
  MediaDVDBurner();
  // Stops a running burn (no report follows) and the drive watch.
  virtual ~MediaDVDBurner();
  MediaDVDBurner(const MediaDVDBurner&) = delete;
  MediaDVDBurner& operator=(const MediaDVDBurner&) = delete;

  // Selects the drive at that index and watches its media.
  void initCDRom(int driveIndex);
  // Stops watching the selected drive.
  void destroyCDRom();
  // The drive at that index of DriveList's optical drives.
  static std::optional<platform::OpticalDrive> deviceAtIndex(int driveIndex);
  // The selected drive, when the index is still a valid one.
  std::optional<platform::OpticalDrive> currentDevice() const;
  // Media facts of the selected drive (no media when none is selected).
  platform::DiscMediaFacts currentMediaFacts() const;

  // Starts burning the image (an existing ISO 9660 or UDF image file) to
  // the selected drive at the speed of the level; the disc name is not used.
  // False when the file is missing or no image, no drive is selected or the
  // drive refuses: nothing is posted then.
  bool beginBurn(const QString& imagePath, const QString& discName, int speedLevel);
  // beginBurn() at a speed (kB/s, 0: the drive chooses) found beforehand
  // with burnSpeedLevel(), which asks the drive and may take as long as the
  // drive's answer: a caller on the main thread asks it elsewhere.
  bool beginBurnAtSpeed(const QString& imagePath, float speedKBps);
  // Stops a running burn: the tool is ended and one
  // DVDCopyBurnDidFaildNotification ("The burn was stopped.") follows.
  // Nothing happens when no burn runs.
  void cancelBurn();
  // From beginBurn() until the finish or failure has been posted.
  bool isBurning() const;

  // The speed (kB/s) to request for the level on the drive: 0 the drive's
  // maximum, 1 at most 8x DVD, 2 at most 4x, 3 at most 2x; other levels the
  // maximum. A drive that does not tell its maximum gets the level's speed
  // (0 for level 0: the drive chooses).
  static float burnSpeedLevel(const platform::OpticalDrive& device, int level);
  static float speedForLevel(double maximumWriteSpeed, int level);

  // Runs sablemark on the selected drive's mounted disc (argument list
  // [tool, mount path], no shell) and waits for it, at most
  // sablemarkTimeLimitMs(); a tool past the limit is killed.
  void recordDVDVersion();
  static int sablemarkTimeLimitMs();
  // Tests: another time limit (0 restores 60 s), another tool ("" restores
  // bundleResourcePath("sablemark")).
  static void setSablemarkTimeLimitMs(int ms);
  static void setSablemarkPath(const QString& path);
  static QString sablemarkPath();

  bool isListenCDROM() const { return isListenCDROM_; }
  void setIsListenCDROM(bool listen) { isListenCDROM_ = listen; }
  int curRecordIndex() const { return curRecordIndex_; }
  void setCurRecordIndex(int index) { curRecordIndex_ = index; }
  // kDRDeviceMediaStateBegin or kDRDeviceMediaStateEnd.
  QString mediaMark() const { return strBeforeState_; }

  // The handlers of the drive's and the burn's status changes (main thread).
  void currentDeviceNotification(const platform::OpticalDeviceStatus& status);
  void burnNotification(const platform::DiscBurnStatus& status);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  bool isListenCDROM_ = false;
  int curRecordIndex_ = -1;
  QString strBeforeState_;
};
