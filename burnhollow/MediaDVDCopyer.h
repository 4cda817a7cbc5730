#pragma once
// Copies the content of a video DVD (a disc, a VIDEO_TS folder or an ISO
// image) into <folder>/VIDEO_TS through the disc-copy engine Harrowfield,
// and answers questions about the media in the selected drive. A burner
// too, so one object serves a job for copying and for burning.
//
// Create and destroy it on the main thread. The engine's task, start, stop
// and destruction may be called on one other thread (a copy job's), so that
// opening a disc or waiting for the copy thread never holds the main
// thread; the copier's engine state is guarded for that. The engine reports
// on threads of its own; every report is handed to the main thread in the
// order the engine sent it, and there turned into the notifications
// (default center, sender: the copier):
//   DVDCopyProgressNotification   {"progress": integer percent}
//   DVDCopyDidFinishNotification  the copy is complete
//   DVDCopyDidFaildNotification   {"progress": error code, "info": text}
//   "CopyStart"                   copying has begun
//
// The engine is loaded by path when the copier is made (see
// HarrowfieldLibrary). Without it, or with a library that lacks any of its
// functions, every task is refused (setCopyTask() answers false) and the
// error is logged.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "DVDSourceFiles.h"
#include "MediaDVDBurner.h"

class HarrowfieldLibrary;

class MediaDVDCopyer : public MediaDVDBurner {
 public:
  // The engine from HarrowfieldLibrary::defaultCandidates(), or from the
  // files set with setLibraryCandidates().
  MediaDVDCopyer();
  // The engine from the first of these library files that exists.
  explicit MediaDVDCopyer(const QStringList& libraryCandidates);
  // Tests: the library files copiers made from now on look at; an empty
  // list goes back to the default places.
  static void setLibraryCandidates(const QStringList& candidates);
  ~MediaDVDCopyer() override;

  // The engine library could be loaded with all its functions.
  bool isEngineLoaded() const;

  // Set when the engine refused a task or a start; while set, the engine's
  // error reports post no failure. Cleared by initHDVDCOPY().
  bool isOperateFailed() const { return isOperateFailed_.load(); }
  void setIsOperateFailed(bool failed) { isOperateFailed_ = failed; }
  // When set, an engine error report does not stop the engine on the main
  // thread (which would wait for its copy thread): the owner of the copy
  // step stops and destroys the engine on its own thread.
  void setOwnerStopsEngine(bool owner) { ownerStopsEngine_ = owner; }

  // Makes the engine for a copy step when there is none.
  void initHDVDCOPY();
  // Gives the engine its task. An empty source is the mount path of the
  // selected drive's disc. The engine is handed only the source's DVD files
  // as DVDSourceFiles finds, checks and holds them (held until
  // destoryCopy(), and by a started run until it ends). False (and isOperateFailed) when it is refused; when the
  // source's files may not be read, refusal() says why.
  bool setCopyTask(const QString& srcPath, const QString& dstFolder);
  // The same with files already found, checked and held by the caller.
  bool setCopyTask(const std::shared_ptr<DVDSourceFiles>& source, const QString& dstFolder);
  // Why the last setCopyTask() refused the source's files; "" when it did not.
  QString refusal() const;
  // Starts the copy; false (and isOperateFailed) when it did not start.
  bool beginCopy();
  bool stopCopy();
  bool pauseCopy();
  bool resumeCopy();
  // Destroys the engine of the step, waiting for its copy thread for at
  // most the engine's stop bound; the source's files are let go. A run
  // left to end on its own holds them until it has ended (an engine that
  // cannot tell its end has them kept open instead).
  void destoryCopy();
  // True when the last destoryCopy() left the engine's run to end on its own.
  bool engineLeftRunning() const { return engineLeftRunning_.load(); }
  bool setAppCopyPath(const QString& path);

  // Media questions about the selected drive.
  static float getDiscFreeSizeWithDevice(int driveIndex);  // gigabytes
  float curDeviceDiscFreeSize() const;                     // gigabytes
  bool dvdIsBlank() const;
  bool mediaPresent() const;
  bool resourceBusy() const;
  bool statusCurrent() const;
  bool ejectCurrentDvd();

  // One engine message, on the main thread: what the callback hands over.
  void handleEngineMessage(uint32_t message, uint32_t first, uint32_t second);

  // The text of an error code of message 6 (code 2 names the IFO number).
  static QString errorText(uint32_t code, uint32_t ifoNumber);

 private:
  static int callback(void* user, uint32_t message, uint32_t first, uint32_t second);
  // The end of a run, on its thread: lets go of what it read (user: the
  // run's hold on the source's files).
  static void runEnded(void* user);

  struct Relay;
  std::unique_ptr<HarrowfieldLibrary> library_;
  std::shared_ptr<Relay> relay_;
  // The engine handle and its relay: set and cleared under engineMutex_;
  // the engine calls themselves are made outside it.
  mutable std::mutex engineMutex_;
  void* hDVDCopyControl_ = nullptr;
  void* engine() const;
  std::atomic<bool> isOperateFailed_{false};
  std::atomic<bool> ownerStopsEngine_{false};
  // What the engine of the step reads, held until the engine is gone; and
  // why the last source was refused. Guarded by engineMutex_.
  std::shared_ptr<DVDSourceFiles> sourceFiles_;
  QString refusal_;
  std::atomic<bool> engineLeftRunning_{false};
};
