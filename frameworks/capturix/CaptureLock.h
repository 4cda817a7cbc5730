#pragma once
// A capture file with an exclusive flock() on it held through an open
// descriptor (close-on-exec): the recorder's from the file's first moment
// until the file is removed or renamed, or a recovery's while it remuxes the
// file. Whoever holds it is the one who may remove or rename the file. The
// lock goes when the descriptor is closed: by release() or the destructor.
//
// The descriptor may be handed to one child (the capture program) so that
// the lock outlives this process while that child finishes the file.

#include <QString>

class CaptureLock {
 public:
  CaptureLock() = default;
  // Takes over `fd`, which holds the lock on the file at `path`.
  CaptureLock(QString path, int fd);
  ~CaptureLock();
  CaptureLock(CaptureLock&& other) noexcept;
  CaptureLock& operator=(CaptureLock&& other) noexcept;
  CaptureLock(const CaptureLock&) = delete;
  CaptureLock& operator=(const CaptureLock&) = delete;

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
