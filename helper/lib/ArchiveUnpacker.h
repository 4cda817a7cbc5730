#pragma once
// The unpacking engine of ExtractDMG and ExtractArchive: reads an archive or
// an ISO 9660 image with libarchive and writes its entries below a new
// private staging folder, relative to that folder's descriptor (openat and
// friends, never following a symbolic link on the way), so two unpacks in
// one process never meet and no entry can reach outside. Renames the
// staging folder to the target only when everything was written.
//
// Refused (the whole unpack fails): absolute names, "..", names with
// control characters, device nodes, FIFOs, sockets, set-id bits, symbolic
// links leading outside (at any level but the top of an image, where they
// are skipped), hard links to anything but a file already unpacked, a total
// size past the bound, more entries than the bound, any read error of
// libarchive (warnings included), an empty download, an archive with no
// entries. A link's target is followed as the kernel would follow it,
// through the links unpacked before it (".." after a link climbs from where
// the link leads), once when the link is made and once more when every
// entry is there; an absolute target, one that climbs out, and a chain of
// more than 40 links are refused. A name that is a link cannot later become
// a folder (nothing is ever written through a link).
//
// Bounds: the total unpacked size is at most the least of the free space of
// the disk, 20 times the download's size and the Info.plist value
// "Unpack Max Bytes" of the helper when set; at most "Unpack Max Entries"
// entries (default 200,000).

#include <QString>
#include <atomic>
#include <functional>

class ArchiveUnpacker {
 public:
  enum class Kind { Zip, Tar, TarGzip, TarBzip2, Image };

  struct Limits {
    qint64 maxBytes = -1;    // -1: the default bound described above
    qint64 maxEntries = -1;  // -1: the default
  };

  struct Result {
    bool ok = false;
    QString error;        // why it failed
    QString productName;  // last application folder at the top, by name
    QString target;       // the folder unpacked into (target, or target-N when taken)
  };

  // The prefix of staging folders ("." hides them from listings).
  static QString stagingPrefix() { return QStringLiteral(".zivezoz-staging-"); }

  // Unpacks source into target, or into target-2, target-3, ... when
  // something is already there (it is never replaced). cancel may be set by
  // another thread; the unpack then fails and removes its staging folder.
  static Result unpack(const QString& source, Kind kind, const QString& target,
                       const std::atomic<bool>* cancel, const Limits& limits);
  static Result unpack(const QString& source, Kind kind, const QString& target,
                       const std::atomic<bool>* cancel) {
    return unpack(source, kind, target, cancel, Limits{});
  }

  // Removes the staging folders left in folder by an unpack that was killed.
  // Only names with our prefix; the count removed.
  static int removeLeftoverStaging(const QString& folder);

  // Test and bench seam: overrides the bounds for every unpack (-1: default).
  static void setLimitsForTesting(const Limits& limits);
  // Test seam: called with each entry name before it is written (on the worker).
  static void setEntryHookForTesting(std::function<void(const QString&)> hook);
};
