#pragma once
// The inner state of a MediaDVDController, shared by its copy operations
// (MediaDVDController.cpp) and its authoring entry points
// (MediaDVDControllerCreater.cpp). Private to the framework.
//
// The core lives as long as the controller or a job of it (each queued job
// holds it), so that reports arriving after the controller went find it.

#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "DVDSourceStaging.h"
#include "DVDWorkFiles.h"
#include "IM_MediaItem.h"
#include "MediaDVDControlDelegate.h"
#include "MediaDVDController.h"
#include "MediaISOMakeDelegate.h"
#include "MenuPage.h"

class MediaDVDCopyer;
class MediaDVDCreater;
class MediaISOMaker;

// One job as the copy or authoring operation composed it.
struct CopyJob {
  enum class Kind { FolderToISO, FolderToFolder, FolderToDisc, Disc, ISOToDisc, ISOToISO, Author };
  Kind kind = Kind::FolderToFolder;
  quint64 number = 0;    // given as it is queued, counted up per controller
  QString source;        // folder or image (empty for a disc)
  int sourceDrive = -1;  // disc jobs
  QString copyFolder;    // where the copy step writes
  QString isoPath;       // where the ISO step writes
  int burner = 0;
  QString discName;
  bool sameDrive = false;
  // The name the user chose, and the hidden name it is written under.
  QString finalTarget;
  DVDWorkFiles::TargetKind targetKind = DVDWorkFiles::TargetKind::Folder;
  QString hiddenTarget;
  bool usesTemporaryFolder = false;
  // The source's DVD files (or image), found, checked and held open once
  // when the job starts: every step reads these and nothing else.
  std::shared_ptr<DVDSourceFiles> sourceFiles;
  // The ISO step reads copyFolder through its links to those files.
  bool followLinks = false;
  // Authoring: the folder the builder writes VIDEO_TS into; for a folder
  // job a folder inside the hidden target, renamed to the final name at the
  // end (the builder's own work folder beside it stays inside the hidden
  // target). The number of steps: 1 folder, 2 image, 3 disc.
  QString buildFolder;
  int authoringSteps = 0;
};

struct MediaDVDController::Core : MediaISOMakeDelegate,
                                  std::enable_shared_from_this<MediaDVDController::Core> {
  // Main thread only.
  double curProPercent = 0;
  std::unique_ptr<MediaDVDCopyer> copyer;

  // The owner and its delegate: written on the main thread, read on the
  // queue's thread for the same-drive question.
  mutable std::mutex delegateMutex;
  MediaDVDController* owner = nullptr;
  MediaDVDControlDelegate* delegate = nullptr;
  // Held by the queue's thread while the delegate answers the same-drive
  // question; replacing or dropping the delegate waits for the answer (a
  // delegate that goes answers its pending question first).
  std::mutex askMutex;

  std::mutex isoMakerLock;
  std::unique_ptr<MediaISOMaker> isoMakerObject;

  // Step flags: set by the reporting side, waited for on the queue.
  std::atomic<bool> isCopyFinished{false};
  std::atomic<bool> isOperateCanceled{false};
  std::atomic<bool> isTranslateISOFinished{false};
  std::atomic<bool> isBurnToDiscFinished{false};
  std::atomic<bool> isCopyingSameDisc{false};
  std::atomic<bool> burning{false};  // main thread: this controller's burn runs
  std::mutex waitMutex;
  std::condition_variable wake;

  std::atomic<quint64> rgPercent{0};  // location << 32 | length
  std::atomic<int> iBurnSpeed{0};
  std::atomic<int> iCreatorSteps{0};
  std::atomic<double> fTotalMediaSize{0};
  std::atomic<int> curDVDStatus{0};

  mutable QMutex stringsMutex;
  QString strTmpPath;
  QString strDVDTempPath;
  QString strISOTempPath;
  QString curDVDStateInfo;
  QString tempFolderError;

  // Which step runs, and whether the job was asked to stop.
  enum class Step { None, Copy, ISO, Burn, Ask, Commit, Titles, Folder };
  std::mutex stepMutex;
  Step step = Step::None;
  bool stopRequested = false;
  int jobs = 0;  // queued or running

  // Each job's number, given as it is queued (queuedNumber: the last one;
  // jobNumber: the last one started). A job that does not come to its end
  // soon after a stop (its thread waits in a read of the source that does
  // not come back) has its stop reported anyway; whatever it reports later
  // is dropped (reports of jobs up to silencedUpTo), and the flags of a job
  // prepared meanwhile are reset only when that job starts (resetPending),
  // so the late one still sees its stop. A stop reaches the jobs still
  // queued too (up to stoppedUpTo): each ends as it starts, and when none of
  // this controller's jobs runs, the stop is reported at once.
  quint64 queuedNumber = 0;  // guarded by stepMutex
  quint64 stoppedUpTo = 0;   // guarded by stepMutex
  // The job under way whose stop was reported while it still waits: it is
  // counted among the process's stuck jobs until it ends (stepMutex).
  quint64 stuckCounted = 0;
  std::atomic<quint64> jobNumber{0};
  std::atomic<quint64> silencedUpTo{0};
  quint64 endedUpTo = 0;  // the last job that has ended (guarded by stepMutex)
  std::atomic<bool> resetPending{false};
  // Clears the stop and failure of the last job for the next one: now when
  // no job runs, else when the next job starts.
  void resetForNextJob();
  // Main thread, some time after a stop: reports the stop of the jobs up to
  // `number` when they have not ended by then.
  void reportStopOfStuckJob(quint64 number);
  // Main thread: a new job is not queued while a stopped one of this
  // process still waits for a read (it would wait behind it): the delegate
  // is told at once that the drive is busy.
  void refuseWhileStuck();

  // --- small helpers ----------------------------------------------------

  QString tmpPath() const;
  QString dvdTempPath() const;

  void setShare(quint32 location, quint32 length);
  quint32 shareLocation() const;
  quint32 shareLength() const;

  // Sets a flag and wakes the waiting job.
  void raise(std::atomic<bool>& flag);

  // Runs fn on the main thread later, keeping the core alive until then.
  // Nothing is posted once the core is going (a late report of the ISO
  // maker's thread).
  void post(std::function<void(Core&)> fn);
  // Runs fn on the main thread and waits for it.
  void runOnMain(const std::function<void()>& fn);

  MediaDVDControlDelegate* currentDelegate(MediaDVDController** ctrl) const;

  // --- guarded delegate calls (main thread) -------------------------------

  // True while the running job's stop was reported before it ended: it
  // says nothing more.
  bool silenced() const;
  void controlDidProgress();
  void controlDidFinish(const QVariantMap* info);
  void controlDidStop();
  void controlAllFinish();
  // A failure of the job itself (not of a step), for the user.
  void reportJobFailure(const QString& text);

  // --- notification handlers (main thread) --------------------------------

  void dvdCopyProgress(const QVariantMap& info);
  void dvdCopyFinish();
  void dvdCopyFailed(const QVariantMap& notificationInfo);
  // The engine refused the task or did not start: say what is wrong with
  // the source when that can be seen from outside.
  void copyStartFailed(const QString& source);
  static QString refusedSourceText(const QString& source);
  // The burner posts with no sender: only the controller whose burn runs
  // takes the reports.
  void burnRecieveProgress(const QVariantMap& info);
  void burnDidFinished();
  void burnDidFailed(const QVariantMap& status);
  void dvdIsIn();
  void dvdIsOut();

  // --- ISO maker reports (its reading thread) ------------------------------

  void makeDidProgress(MediaISOMaker*, float percent) override;
  void makeDidFinish(MediaISOMaker*, const std::optional<BurnhollowError>& error) override;

  // --- state ----------------------------------------------------------------

  void setCurDVDStateInfo(const QString& info);

  bool isAllowToBurn() const;

  bool isValidDiscToBurn(QString* tip);

  MediaISOMaker* isoMaker();

  // --- steps ----------------------------------------------------------------

  // Marks a step as running unless the job was stopped or has failed.
  // Called with stepMutex held.
  bool mayStart(Step s);
  void stepEnded();

  // Waits until the step's flag is set (true) or the job is stopped or has
  // failed (false). After a stop the step is given time to come to its end,
  // so nothing of it runs on once the job has reported its end.
  bool waitTaskDone(std::atomic<bool>& flag);

  // Queue thread: start the copy step from a disc, or from a folder or an
  // image. True when the engine runs; false when it was refused (reported)
  // or the job was stopped meanwhile.
  bool internalCopyDiscToFolder(int driveIndex, const std::shared_ptr<DVDSourceFiles>& source,
                                const QString& folder);
  bool internalCopyFolderToFolder(const std::shared_ptr<DVDSourceFiles>& source,
                                  const QString& folder);

  // The copy engine's step from the source's held files (a disc's when
  // driveIndex is a drive) into folder.
  bool runCopyStep(int driveIndex, const std::shared_ptr<DVDSourceFiles>& source,
                   const QString& folder);

  // Queue thread: finds, checks and holds the DVD files of path (a folder,
  // a disc's mount path or an image) for the job. False when they may not be
  // read or there are none; the job's failure is then reported.
  bool openSource(CopyJob& job, const QString& path);

  // Queue thread: starts the ISO maker. The image's volume name comes from
  // the name the user sees (volumeSource), not from the hidden name.
  void translateFolderPathToISO(const QString& folder, const QString& isoPath,
                                const QString& volumeSource, bool followLinks = false);

  bool runISOStep(const QString& folder, const QString& isoPath, const QString& volumeSource,
                  bool followLinks = false);

  // Queue thread: fills job.copyFolder with what an image of the folder
  // source is made from: links to the source's DVD files when they are
  // sound as they are (job.followLinks set), else the copy engine's copy
  // of them, which writes a damaged information file from its backup; that
  // copy step covers the given share of the scale. The job's source is open
  // (openSource()).
  bool stageFolderSource(CopyJob& job, quint32 copyLocation, quint32 copyLength);
  // The ISO step of a staged source is over: the links go, then the files
  // they led to are let go (once the tool has ended).
  void releaseStaging(CopyJob& job);

  // Main thread: starts a burn.
  void burnISOToDisc(int burner, const QString& isoPath, const QString& discName, float speedKBps);

  bool runBurnStep(int burner, const QString& isoPath, const QString& discName);

  // Same-drive copy: asks the delegate on this (the queue's) thread.
  bool askReadyToBurn();

  // --- jobs -----------------------------------------------------------------

  // Job start on the queue: checks the source against the target and
  // claims the hidden target. False (reported) when the job cannot run.
  bool prepareJob(CopyJob& job);

  // Job end on the queue: the target is renamed in (or removed), then the
  // end is reported.
  void finishJob(CopyJob& job, bool ok);

  void runJob(CopyJob& job);

  bool runDiscJob(CopyJob& job);

  // Main thread: queues the job.
  void queue(CopyJob job);

  // Main thread: stops whichever step runs. False when no job runs.
  bool stop();

  void initDVDCopyTempDir();

  // The handlers hold the core while they run: a delegate may let the
  // controller go from inside a callback.
  void observe();

  // --- authoring (MediaDVDControllerCreater.cpp) -------------------------------

  // The engine's delegate: hands every call to the main thread, where it is
  // dropped when the engine it came from is no longer the current one.
  struct CreaterLink;

  // Main thread: the engine of the last preparation and its link.
  std::shared_ptr<MediaDVDCreater> dvdCreater;
  std::shared_ptr<CreaterLink> createrLink;
  int createrGeneration = 0;
  // Main thread: the observer of the folder step's notification (0: none).
  quint64 folderObserver = 0;
  // Main thread: a folder job reports its folder step's success only once
  // the folder has its name.
  bool folderSuccessAfterCommit = false;
  // Main thread: createTSFolder() queued its job.
  bool lastJobQueued = false;

  std::atomic<bool> isPrepareVideoFinished{false};
  std::atomic<bool> isMakeTSFolderFinished{false};
  QString strDestDVDPath;  // under stringsMutex
  // The running job's hidden work name and the name the user chose: the
  // messages of its failures speak of the latter (under stringsMutex).
  QString hiddenInMessages, finalInMessages;

  // Main thread: the engine's reports.
  void prepareVideosProgress(int percent);
  void encodeVideoUpgradeProgress(int percent, const QString& videoName);
  void prepareVideoDidFinished();
  void encodeVideoDidFailed();
  void makeTSFolderProgress(const QVariantMap& info);
  // Reports the job's first failure (none after a stop) and ends the job.
  void authoringFailed(const QVariantMap& info);

  // Main thread: a new engine for the items, pages and options.
  void makeCreater(const IM_MediaItemList& items, const MenuPageList& pages,
                   const QVariantMap& options);
  // Main thread: stops the engine (conversions, menus, the builder), waits
  // for all it started and lets it go.
  void releaseCreater();
  // Main thread: queues the authoring job.
  void queueAuthoring(CopyJob job);
  // Queue thread: the steps of an authoring job.
  bool runAuthoringJob(CopyJob& job);
  bool runTitlesStep();
  bool runFolderStep(const QString& folder);
  // Waits for an authoring step's flag; false at once on a stop or failure
  // (the caller then stops the engine, which waits for its tools).
  bool waitAuthoringStep(std::atomic<bool>& flag);
  // Queue thread, after a failed or stopped authoring job: the engine is
  // stopped and let go first, then its files are removed.
  void cleanUpAuthoring(const CopyJob& job, bool ok);
  // Main thread: stops the running titles or folder step's engine work.
  void stopAuthoringStep(Step running);

  ~Core() override;
};
