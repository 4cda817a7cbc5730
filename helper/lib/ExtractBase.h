#pragma once
// What both unpackers of a downloaded update share: a folder of files made
// from a disk image (ExtractDMG) or an archive (ExtractArchive).
//
// The work runs on a thread of the object's own, inside libarchive (no
// shell, no child program). Entries go into a new private staging folder
// beside the download (".zivezoz-staging-XXXXXX", mode 0700), which is
// renamed to targetPath() only once it is whole; on any failure it is
// removed and nothing else is left. What may be in it: regular files,
// folders, symbolic links whose targets stay inside, hard links to files
// inside; no absolute names, no "..", no device nodes, FIFOs or sockets, no
// set-id bits. Totals are bounded (see ArchiveUnpacker.h).
//
// The result is delivered on the main thread through the callback the
// subclass was made with. After stop(), or once the object is gone, no
// result is delivered. Held as std::shared_ptr; everything but the worker
// runs on the main thread.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "ArchiveUnpacker.h"

class ExtractBase {
 public:
  virtual ~ExtractBase();
  ExtractBase(const ExtractBase&) = delete;
  ExtractBase& operator=(const ExtractBase&) = delete;

  // Starts the unpacking; false (and nothing reported) when it cannot start.
  virtual bool extract() = 0;
  // Removes the unpacked folder unless an installer has handed it to the
  // install tool; ends a running unpack first.
  virtual void clean();
  // Ends a running unpack (its staging folder is removed); no result follows.
  virtual void stop();

  // The folder that receives (received) the unpacked files.
  QString targetPath() const { return targetPath_; }
  bool isExtractSucess() const { return isExtractSucess_; }
  QString productID() const { return productID_; }
  QString productVersion() const { return productVersion_; }
  void setProductInfo(const QString& productID, const QString& productVersion);
  // The name of the application folder (a folder holding resources/Info.plist)
  // found at the top of what was unpacked, the last in name order; empty
  // when there is none.
  QString productName() const { return productName_; }
  // Why the unpacking failed, for the log and the user; empty on success.
  QString errorText() const { return errorText_; }
  // The downloaded file being unpacked.
  QString sourcePath() const { return sourcePath_; }
  // Whether the worker is still running (the result has not been delivered).
  bool isRunning() const { return running_; }

  // The installer marks the folder as handed over to the install tool:
  // clean() then leaves it alone.
  void setHandedOver(bool handedOver) { handedOver_ = handedOver; }

 protected:
  explicit ExtractBase(const QString& sourcePath);
  // Starts the worker for the source. Disk images (Kind::Image) drop the
  // symbolic links at their top (such as a link to the applications folder).
  bool startUnpack(ArchiveUnpacker::Kind kind);
  // Called on the main thread when the worker finished (not after stop()).
  virtual void deliverResult() = 0;
  void setTargetPath(const QString& path) { targetPath_ = path; }

 private:
  struct Outcome;
  void finish(const Outcome& outcome);
  void joinWorker();

  QString sourcePath_;
  QString targetPath_;
  QString productID_;
  QString productVersion_;
  QString productName_;
  QString errorText_;
  bool isExtractSucess_ = false;
  bool running_ = false;
  bool handedOver_ = false;
  bool stopped_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_;
  // Set by the worker when its folder is whole (also when nobody hears of it).
  std::shared_ptr<std::atomic<bool>> unpacked_;
  // The folder the worker unpacked into (the target, or a free name beside it).
  std::shared_ptr<QString> unpackedTo_;
  // Posted results hold a weak reference: a result for an object that is gone is dropped.
  std::shared_ptr<ExtractBase*> alive_;
  std::thread worker_;
};
