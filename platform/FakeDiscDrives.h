#pragma once
// Fake drives that also record: the test back end of both DriveList and
// DiscRecorder. Set it once and both use it:
//
//   auto drives = std::make_shared<platform::FakeDiscDrives>();
//   platform::DriveList::share().setBackend(drives);   // DiscRecorder follows
//   platform::OpticalDeviceMonitor::setFactory(
//       [drives] { return std::make_unique<platform::FakeOpticalMonitor>(drives); });
//   drives->addDrive("fake0");
//   drives->insertDisc("fake0", dvdFolderOrIso);         // a written disc (FakeDriveBackend)
//   drives->insertBlankDisc("fake1", dir + "/disc1.iso"); // a blank one
//   drives->setBurnRate("fake1", 4 << 20);                // bytes per second
//   drives->setBurnFailure("fake1", 40, "Write error."); // next burns fail at 40 %
//
// A blank disc is a file (created empty at insertion; the blank disc is not
// mounted). A burn copies the image into a hidden file beside it at the set
// rate, reporting after every piece, and renames it onto the disc's file when
// done; the disc is then written (not blank) and is ejected, as a real burn
// ends, unless setEjectAfterBurn(name, false): then it stays in and reads as a
// disc (its mount path is the burned image). A failed or stopped burn leaves
// the disc in, written (spoilt) and its file empty.
//
// A pseudo-drive (addPseudoDrive) is a drive whose media facts and burns are
// real xorriso's on the file "stdio:FILE".
//
// Media state of a drive: busy as setBusy() says; no media when its disc was
// ejected; blank for a blank disc until it is burned (or as setBlank() says);
// otherwise not blank.

#include <QMutex>
#include <QString>
#include <map>
#include <memory>

#include "DiscRecorder.h"
#include "DriveList.h"

namespace platform {

class FakeDiscDrives : public FakeDriveBackend, public DiscRecorderBackend {
  Q_OBJECT

 public:
  static constexpr qint64 kDVD5Blocks = 2295104;  // a single-layer DVD±R

  FakeDiscDrives();
  ~FakeDiscDrives() override;

  // A blank disc of capacityBlocks 2048-byte blocks whose maximum write speed
  // is maximumWriteSpeed kB/s (0: the drive does not say). mediaFile must not
  // exist or be empty. False when there is no such drive.
  bool insertBlankDisc(const QString& driveName, const QString& mediaFile,
                       qint64 capacityBlocks = kDVD5Blocks,
                       double maximumWriteSpeed = 16 * DiscRecorder::kBurnSpeedDVD1x);
  // Adds a drive "name" whose disc is xorriso's pseudo-drive stdio:stdioFile
  // (created empty when missing, so it is a blank disc). maximumWriteSpeed is
  // what the drive reports (xorriso's file drives report none).
  bool addPseudoDrive(const QString& name, const QString& stdioFile, double maximumWriteSpeed = 0);
  // Scripts whether the medium in the drive reads as blank.
  void setBlank(const QString& driveName, bool blank);
  // Bytes per second a fake burn writes (default 64 MiB/s).
  void setBurnRate(const QString& driveName, qint64 bytesPerSecond);
  // Burns on the drive fail when they reach percent (0-100) with errorText;
  // a negative percent lets them succeed again.
  void setBurnFailure(const QString& driveName, int percent,
                      const QString& errorText = QStringLiteral("Write error on the disc."));
  void setEjectAfterBurn(const QString& driveName, bool eject);
  // The speed (kB/s) the last burn on the drive asked for; -1 before any.
  double lastBurnSpeed(const QString& driveName);

  QList<MountedVolume> mountedVolumes() override;
  DiscMediaFacts mediaFacts(const OpticalDrive& drive) override;
  std::unique_ptr<DiscBurn> burn(const OpticalDrive& drive, const QString& imagePath,
                                 double speedKBps, StatusHandler handler, QString* error) override;
  bool eject(const OpticalDrive& drive) override;

 private:
  struct Medium;
  class FakeBurn;
  void burnEnded(const QString& driveName, bool written);

  QMutex recordsMutex_;
  std::map<QString, std::shared_ptr<Medium>> records_;
  std::shared_ptr<Medium> record(const QString& driveName);
};

}  // namespace platform
