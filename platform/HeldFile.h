#pragma once
// A file with an exclusive flock() held through an open descriptor
// (close-on-exec), for as long as its owner works on it or lives.
//
// A lock tells whether a file's owner still works on it wherever the owner
// runs: in another PID namespace (a sandboxed or containerised copy of the
// program sharing the folder) as on the host, and unlike a process number it
// is never inherited by a later process. The lock goes when the last
// descriptor on it closes: when its process ends, however it ends.
//
// Whoever holds it is the one who may remove or rename the file. A
// descriptor handed to a child keeps the lock held while that child runs.

#include <sys/types.h>

#include <QString>
#include <functional>

namespace platform {

class HeldFile {
 public:
  HeldFile() = default;
  // Takes over `fd`, which holds the lock on the file at `path`.
  HeldFile(QString path, int fd);
  ~HeldFile();
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Makes the file at `path`, held from its first moment: it is made under
  // "<path>.new" (open with `flags`, O_CREAT|O_EXCL and `mode`), locked,
  // handed to `fill` (which may write it), then given its name by a rename
  // that never replaces a file. So no one ever finds it under its name
  // unlocked. Not held when any step fails, with errno set (EEXIST when the
  // name is taken) and nothing left behind.
  static HeldFile create(const QString& path, int flags, mode_t mode,
                         const std::function<bool(int fd)>& fill = {});
  // The lock on the file at `path`, taken when no one holds it and the file
  // is a regular file of this user, opened without following a link or
  // waiting on a FIFO, and still named by `path` once locked (its holder
  // may have removed it, or given its name to another file, meanwhile).
  // Not held otherwise.
  static HeldFile takeIfFree(const QString& path);

  bool isHeld() const { return fd_ >= 0; }
  const QString& path() const { return path_; }
  // The descriptor that holds the lock; -1 when none is held.
  int fd() const { return fd_; }
  // The file's size now (through the descriptor); -1 when none is held.
  qint64 size() const;
  // Lets the lock go (after the file was removed or renamed).
  void release();

 private:
  QString path_;
  int fd_ = -1;
};

// renameat2(RENAME_NOREPLACE), else link()+unlink() where the file system
// has no such rename, else an empty file made only where the name is free
// and renamed over; false with errno set (EEXIST when `to` exists).
bool renameNoReplace(const QString& from, const QString& to);

}  // namespace platform
