#pragma once
// Copies a video DVD between a VIDEO_TS folder, an ISO image and a disc, in
// every combination, and burns further copies of a finished image.
//
// A client makes one controller, gives it a delegate, announces each job
// with prepareDVDCopyParam() and then starts exactly one copy operation.
// Client calls are made on the main thread. A job is a chain of steps (a
// copy through the copy engine, an ISO image through the ISO maker, a burn)
// that runs as one job on the copy queue (mediaCopyQueue()); each wait for
// a step ends as soon as the step ends or the job is stopped.
//
// Progress, step results, disc insertion and removal, an early end and the
// end of the whole job reach the delegate (MediaDVDControlDelegate) on the
// main thread; only dvdControlAllReadyToBurn() is asked on the queue's
// thread. A job ends with exactly one of dvdControlAllFinish() (everything
// done, the target in place) and dvdControlDidStop() (failed or stopped).
//
// Files: the job's temporary folder is a private folder in the user's cache
// folder (see DVDWorkFiles). A target the user named (a folder, a
// ".dvdmedia" folder, an ISO image) is written under a hidden name beside
// it and renamed in, never replacing anything, only when the whole job has
// ended well; a failed or stopped job removes it. A name the target's disk
// cannot take is refused before anything is copied; a finished target that
// still cannot take its name (taken meanwhile) is kept under a free name
// ("<name> 2"), and the reported error says where. What a killed run left
// is removed at the next start, on the copy queue after the first
// controller is made (Burnhollow::removeLeftoversOnce()), so no jobs wait
// on the main thread for it.
//
// Authoring (MediaDVDControllerCreater.cpp): a client hands over media items,
// menu pages and options with prepareDVDCreateParam() and asks for a
// DVD-Video folder (createDVDFolder), an ISO image (createDVDISO) or a
// burned disc (createDVDDisc); createMoreBurnDisc() burns the image of the
// last disc job again. A job encodes the titles and menus through the
// authoring engine (MediaDVDCreater, whose delegate the controller is),
// builds the VIDEO_TS folder, then makes the image and burns it as far as
// the job goes; it reports like a copy job, and dvdControlDidStart() when
// it starts. A stop (stopEncoding, stopDVDAuthoring, stopCopy) stops
// whichever step runs. A failure names the title or the step. The folder or
// image is written under a hidden name beside the chosen one and renamed in
// at the end; the titles and menus are made in the job's temporary folder.
//
// State codes (curDVDStatus(); also the code of every reported error):
//   0/1/11/12 authoring, 2 making an ISO image, 3 copying DVD files,
//   4 burning, 5 same-drive copy waiting for the delegate's answer,
//   6 no valid blank disc for another copy, 7 same-drive burn about to
//   start, 8 burning another copy, 9 copy step finished, 10 burn finished,
//   13 idle (after a preparation, and when an ISO image has been made).

#include <QString>
#include <QVariant>
#include <memory>

#include "BurnhollowError.h"
#include "IM_MediaItem.h"
#include "MediaDVDControlDelegate.h"
#include "MediaDVDCreaterDelegate.h"
#include "MenuPage.h"

class MediaDVDCopyer;
class MediaDVDCreater;
class MediaISOMaker;

// The key of the sentence for the user (what went wrong and what to do)
// that every error reported through dvdControlDidFinish() carries, beside
// the failing step's own keys: "MediaDVDErrorDescription".
extern const QString MediaDVDErrorDescriptionKey;

class MediaDVDController : public MediaDVDCreaterDelegate {
 public:
  MediaDVDController();
  // Stops a running job (its files are removed as after a stop) and sends
  // nothing more. The temporary folders go when the job has ended.
  ~MediaDVDController() override;
  MediaDVDController(const MediaDVDController&) = delete;
  MediaDVDController& operator=(const MediaDVDController&) = delete;

  // Not owned; nullptr detaches.
  void setDeleate(MediaDVDControlDelegate* delegate);
  MediaDVDControlDelegate* delegate() const;

  // Before every job: param is ignored; totalSize in MB of the source (for
  // the blank-disc check); burnSpeed level 0-3 (0: the drive's maximum).
  // Resets the state (13, progress 0) and makes a fresh temporary folder.
  void prepareDVDCopyParam(const QVariant& param, double totalSize, int burnSpeed);
  // Replaces the temporary folders by fresh, empty ones.
  void initDVDCopyTempDir();

  int curDVDStatus() const;
  void setCurDVDStatus(int status);
  QString curDVDStateInfo() const;
  void setCurDVDStateInfo(const QString& info);
  QString strTmpPath() const;
  void setStrTmpPath(const QString& path);
  QString strDVDTempPath() const;
  void setStrDVDTempPath(const QString& path);
  QString getTempISOFilePath() const;
  MediaDVDCopyer* dvdCopyer() const;
  MediaISOMaker* isoMaker();
  // "<temporary folder>/<disc name>.iso", remembered for getTempISOFilePath().
  QString isoTempPath(const QString& discName);

  // Whether the selected burner holds a blank disc with room for the total
  // size; *tip says why not.
  bool isValidDiscToBurn(QString* tip);
  // At least one recording drive is there.
  bool isAllowToBurn() const;

  // Stops the running job, whichever step runs (copy, ISO image, burn, or
  // the wait for the same-drive answer). The job then ends with
  // dvdControlDidStop() once everything of it has stopped and its partial
  // target is gone. Without a job, answers the copy engine's stop.
  bool stopCopy();
  void destoryCopy();
  bool ejectCurrentDvd();

  // Copy operations: each checks its arguments (a bad one is only logged),
  // queues the job and returns at once.
  void copyFolderToISO(const QString& folderPath, const QString& isoPath);
  void copyFolderToFolder(const QString& srcFolderPath, const QString& dstFolderPath);
  void copyFolderToDisc(const QString& folderPath, int discIndex, const QString& discName);
  void copyDiscToFolder(int srcDiscIndex, const QString& dstFolder);
  void copyDiscToISO(int srcDiscIndex, const QString& isoPath);
  void copyDiscToDisc(int srcDiscIndex, int dstDiscIndex, const QString& discName);
  // Copies the disc, makes its image, asks dvdControlAllReadyToBurn() and on
  // true burns the image to the (swapped) disc in the same drive.
  void copyTheSameDisc(int discIndex, const QString& discName);
  void copyISOToDisc(const QString& isoPath, int discIndex, const QString& discName);
  void copyISOToISO(const QString& srcISOPath, const QString& dstIOSPath);
  // Burns another copy of an image; false (state 6) when the drive holds no
  // valid blank disc.
  bool moreCopyToDisc(const QString& isoPath, int discIndex, const QString& discName);

  // --- authoring --------------------------------------------------------------

  // Before every authoring job: the titles (disc order), the menu pages
  // (none: a blank menu), the options ("ratioType" 0 16:9 / 1 4:3, "tvType"
  // 0 NTSC / 1 PAL, "qualityType" 0-2 or a bit rate), the total size in MB
  // (for the blank-disc check) and the burn speed level. Makes a new engine
  // and a fresh temporary folder. False (logged, *whyNot says what to change)
  // when there are no items or no options, while a job runs, or when the
  // pages do not fit the titles: at most 4 frames a page, and as many frames
  // over all pages as titles (frame k shows title k).
  bool prepareDVDCreateParam(const IM_MediaItemList& items, const MenuPageList& menuPages,
                             const QVariantMap& options, double totalSize, int burnSpeed,
                             QString* whyNot = nullptr);
  // As initDVDCopyTempDir().
  void initDVDTempDir();

  // Jobs: each checks its arguments (a bad one is only logged), queues the
  // job, returns at once and then tells the delegate dvdControlDidStart().
  // The VIDEO_TS folder goes into the folder path, which must not exist yet.
  void createDVDFolder(const QString& path);
  // createDVDFolder(), and dvdControlDidStart() once more.
  void createDVDMedia(const QString& path);
  void createDVDISO(const QString& isoPath);
  void createDVDDisc(int discIndex, const QString& discName);
  // Burns the image of the last disc job of that name again; false (logged)
  // when the drive holds no valid blank disc.
  bool createMoreBurnDisc(int discIndex, const QString& discName);
  // The common job: the folder to build in; with an ISO path, the image to
  // make of it (the user's target, or with a disc name the image to burn).
  void createTSFolder(const QString& folder, const QString& isoPath, int discIndex,
                      const QString& discName);

  // Stop the job, whichever step runs (the job ends with
  // dvdControlDidStop() once all of it has stopped); without a job they
  // are handed to the engine.
  void stopEncoding();
  void stopDVDAuthoring();
  // Pause and resume the encoding of titles and menus.
  void pauseEncoding();
  void resumeEncoding();
  // The engine of the last preparation; nullptr before one and after its
  // job has ended.
  MediaDVDCreater* dvdCreater() const;

  // The engine's reports (MediaDVDCreaterDelegate), also callable by hand.
  void mediaDVDPrepareVideosProgress(int percent) override;
  void mediaDVDEncodeVideoUpgradeProgress(int percent, const QString& videoName) override;
  void mediaDVDPrepareVideoDidFinished() override;
  void mediaDVDEncodeVideoDidFailed() override;
  void mediaDVDGenerateDVDMenuFile() override;
  // The handler of "TSFolderMakeProgressNotification" (its user info:
  // "progress", "Result" 6 done / 7 failed, "Error" the builder's reason);
  // observed only while the job's folder step runs.
  void makeTSFolderProgress(const QVariantMap& userInfo);

  struct Core;

 private:
  std::shared_ptr<Core> d;
};
