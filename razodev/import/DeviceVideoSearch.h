#pragma once
// Finding the videos under camcorder folders: which folders to search on a
// volume or below a folder the user chose, and the walk through them.
//
// Roots are searched in the order given; a root that repeats or lies inside
// another root is dropped (its files are found through the outer one), so
// no video is listed twice. Links to folders are not followed, which keeps
// link loops from running forever.

#include <QString>
#include <QStringList>
#include <atomic>

class DeviceVideoSearch {
 public:
  // The camcorder roots of a volume that exist, in this order: "AVCHD",
  // "PRIVATE/AVCHD", "DCIM", "AVF_INFO/AVCHD", "MP_ROOT".
  static QStringList volumeRoots(const QString& volumePath);
  // The roots of a chosen folder P: P itself when its path holds "AVCHD",
  // else its "AVCHD", "PRIVATE/AVCHD", "AVF_INFO/AVCHD" that exist; then P
  // when it holds "DCIM", else its "DCIM"; then P when it holds "MP_ROOT",
  // else its "MP_ROOT" (the tests of the path are case-sensitive).
  static QStringList folderRoots(const QString& folderPath);
  // The roots without repeats and without roots nested in an earlier or
  // later one (the outer root takes the place of the first of them).
  static QStringList withoutNestedRoots(const QStringList& roots);
  // Every file below the roots (all depths) whose lower-cased extension is
  // a video extension, as root + "/" + relative path. Stops early, with what
  // it found so far, when *cancel becomes true.
  static QStringList videosUnderRoots(const QStringList& roots,
                                      const std::atomic<bool>* cancel = nullptr);
  // Whether the (lower-case) extension is one of DefaultImportVideoExt's.
  static bool isVideoExtension(const QString& extension);
};
