#pragma once
// What a MediaFileItem reports. Every call arrives on the main thread, and
// none arrives after the delegate was detached (setDelegate(nullptr)) or
// the item was removed from the manager.

#include <QString>

class MediaFileItem;

// Error codes of mediaFileDidFailed():
//   0 the service failed for a reason of its own (an unexpected exception)
//   1 the file does not exist (or cannot be opened)
//   2 the format is not supported (not a tagged audio/video file TagLib
//     can read, or one it cannot write: nothing was written)
//   3 nothing to save (no metadata loaded)
//   4 saving failed (write error, full disk, rename refused); the original
//     file is intact
struct MediaFileError {
  int code = 0;
  QString message;  // for the log
};

class MediaFileItemDelegate {
 public:
  virtual ~MediaFileItemDelegate() = default;
  virtual void mediaFileDidStart(MediaFileItem* item) { (void)item; }
  virtual void mediaFileLoadFinish(MediaFileItem* item) { (void)item; }
  virtual void mediaFileSaveFinish(MediaFileItem* item) { (void)item; }
  virtual void mediaFileDidFailed(MediaFileItem* item, const MediaFileError& error) {
    (void)item;
    (void)error;
  }
};
