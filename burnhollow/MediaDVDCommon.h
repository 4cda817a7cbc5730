#pragma once
// Questions about recording drives, their media and the paths of a copy
// job. Class operations only.
//
// Drives are addressed by their index in DriveList::share().opticalDrives(),
// in that order. Sizes of files and volumes are megabytes (1 MB =
// 1,048,576 bytes); a disc block is 2048 bytes.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include "EngineRecords.h"

class MediaDVDCommon {
 public:
  // Media states of getDiskStateWithDevice().
  static constexpr int kDiskStateBlank = 0;
  static constexpr int kDiskStateNone = 1;  // no such drive, or no media
  static constexpr int kDiskStateNotBlank = 2;

  // Source kinds of digMediaTypeWithSourcePath().
  static constexpr int kSourceDisc = 0;
  static constexpr int kSourceFolder = 1;
  static constexpr int kSourceISO = 3;
  static constexpr int kSourceNone = 4;

  MediaDVDCommon() = delete;

  // The mount point of the disc in the drive; "" when the index is no drive
  // or its disc is not mounted.
  static QString getDVDPath(int driveIndex);
  // True when "/dev/<name>" is a known drive or an existing block device.
  static bool getDVDStatusByPath(const QString& bsdName);
  // Where one of our tools or resources is: in our private tool folder
  // <program folder>/../lib/razodev (the build tree's build/lib/razodev),
  // then <folder of this library>/razodev, then beside the running
  // program; "" when none has it. The private folder comes first so that a
  // system program of the same name beside an installed razodev (Debian's
  // /usr/bin/mkisofs) never stands in for ours.
  static QString bundleResourcePath(const QString& name);
  // Free megabytes of the volume that holds path (blocks reserved for the
  // super-user included); 0 when it cannot be asked.
  static float getLocalSize(const QString& path);
  // Megabytes of the DVD files under path: the folder itself when it holds
  // VIDEO_TS.IFO, else its VIDEO_TS folder; at most 7885.
  static float getDiscSize(const QString& path);
  // kSourceDisc (the path, cleaned and with its links resolved, is the
  // mount point of a drive's disc: the same folder or file by device and
  // inode; *deviceIndex set to that drive), kSourceISO (extension exactly "iso"), kSourceFolder,
  // or kSourceNone for an empty path (the index left alone). For the file
  // and folder kinds *deviceIndex becomes 0.
  static int digMediaTypeWithSourcePath(const QString& path, int* deviceIndex);
  // "Vendor Model" of every drive, in drive order.
  static QStringList drDeviceNames();
  static int getDiskStateWithDevice(int driveIndex);
  // Free bytes of a blank disc; 0 for any other state.
  static double getFreeSpaceOfDevice(int driveIndex);
  // Free gigabytes (1 GB = 1,073,741,824 bytes) of the medium in the drive.
  static float getDiscFreeSizeWithDevice(int driveIndex);
  // A rectangle with its origin at the bottom left of an area of the given
  // height, as integer left/top/right/bottom with the origin at the top left.
  static tagRECT nsRectToRECT(const QRectF& rect, int height);
  // A transparent image of that size.
  static QImage createEmptyImg(const QSize& size);
};
