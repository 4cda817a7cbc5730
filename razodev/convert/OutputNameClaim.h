#pragma once
// The one place that decides whether an output file name may be taken when a
// task starts. A name is free when nothing on disk has it (compared without
// regard to case on a file system that ignores case, such as FAT or exFAT),
// when no waiting, running or paused task of any list writes it, and when it
// is not the source itself.
//
// Every list that starts tasks registers what its live tasks write, so the
// Convert page and the Edit page see each other's outputs. Main thread only.

#include <QString>
#include <QStringList>
#include <functional>

class OutputNameClaim {
 public:
  // The output paths of an owner's tasks that have not ended.
  using InUse = std::function<QStringList()>;
  static void registerOwner(const void* owner, InUse inUse);
  static void unregisterOwner(const void* owner);
  // Every registered owner's paths in use.
  static QStringList pathsInUse();

  // True when the folder's file system takes names that differ only in case
  // for the same name. Known file systems answer by their type; others by a
  // probe file made (and removed) in the folder. Kept per folder.
  static bool folderIgnoresCase(const QString& folder);

  // True when two paths name the same file: their folders resolved, their
  // names compared without case where the folder ignores it.
  static bool samePath(const QString& a, const QString& b);

  // True when `path` may be taken as a new output of `source`.
  static bool isFree(const QString& path, const QString& source, const QStringList& inUse);
};
