#pragma once
// What the screen recorder tells its client. The calls arrive on the
// recorder's thread (today the main thread); a client must not assume it.
//
// A recording ends with screenRecordIsOverNeedAddFileToResource() when it
// left a file, and always with screenRecordIsStoppedNeedUpdateButtonState()
// (unless the client disconnected in between).

#include <QString>

class ScreenRecordServerDelegate {
 public:
  virtual ~ScreenRecordServerDelegate() = default;
  // The capture runs: frames are being written.
  virtual void screenRecordIsStartNeedUpdateButtonState() {}
  // The recording could not start or broke off; the reason is in
  // ScreenRecordServer::lastErrorMessage().
  virtual void screenRecordIsFailed() {}
  // The finished recording, complete on disk.
  virtual void screenRecordIsOverNeedAddFileToResource(const QString& path) { (void)path; }
  // The recorder is idle again.
  virtual void screenRecordIsStoppedNeedUpdateButtonState() {}
};
