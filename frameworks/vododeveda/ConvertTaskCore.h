#pragma once
// The working part of a conversion task (IM_ConvertTask is its face): the
// state machine, the plan of ffmpeg runs made from the media item at the
// start, the temporary files, the reports to the delegates and to the
// manager. Shared with the asynchronous work so a task can be destroyed at
// any time, also from inside its own callbacks.
//
// Threads: the runs start, and their output is read, on the main thread;
// pause, resume, cancel and syncCancel work from any thread. Every report
// is queued to the main thread; while one is delivered, the task answers
// state, percent and remaining time as they were when the report was made
// (so a delegate sees state 3 at the start, during progress and at each
// finished source of a merge), until it changes the task itself.

#include "ConvertTaskHost.h"
#include "FFmpegCommand.h"
#include "IM_ConvertTask.h"
#include "TaskRunner.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <memory>
#include <vector>

class ConvertTaskCore : public std::enable_shared_from_this<ConvertTaskCore> {
 public:
  struct Snapshot {
    unsigned state = kConvertTaskIdle;
    int percent = 0;
    unsigned remain = 0;
  };

  ConvertTaskCore(IM_ConvertTask* owner, const IM_MediaItemPtr& item, const QString& outputFile);
  ~ConvertTaskCore();
  ConvertTaskCore(const ConvertTaskCore&) = delete;
  ConvertTaskCore& operator=(const ConvertTaskCore&) = delete;

  // ---- settings ----
  void setOutputFile(const QString& path);
  QString outputFile() const;
  void setAccelerateDisabled(bool disabled);
  void setHttpMp4Repair(bool repair);
  void setReplaceOutputAllowed(bool allowed);
  void setExportChapters(bool on);
  void setExportToiTunes(bool on);

  // ---- delegates (one global lock; a delegate is checked before each call) ----
  void addDelegate(IM_ConvertTaskDelegate* delegate);
  void removeDelegate(IM_ConvertTaskDelegate* delegate);
  static void detachDelegateEverywhere(IM_ConvertTaskDelegate* delegate);

  // ---- control ----
  void start();                // outside a manager; inside one: first in line
  // 0 → 2 and the run begins on the main thread; its ffmpeg runs get
  // `threads` threads (0: ffmpeg's own choice).
  bool launchFromManager(int threads = 0);
  void pause();
  void resume();
  void cancel();
  void cancelSilently();       // the same without any report
  // Cancels and returns once the child has gone and the task has ended.
  void syncCancel(int graceMs);
  // The face is being destroyed: no reports any more, no child left.
  void abandon();

  // ---- queries (the report's values while one is being delivered) ----
  Snapshot snapshot() const;
  unsigned liveState() const;
  bool isAccelerate() const;
  bool isSupportAccelerate() const;
  IM_MediaItemPtr mediaItem() const;
  int exportToiTunesState() const;
  QString lastErrorString() const;
  bool hasEnded() const;
  bool waitForFinished(int timeoutMs);
  qint64 childProcessId() const;   // 0 when no child runs

  // ---- the manager holding the task ----
  void setHost(const std::weak_ptr<ConvertTaskHost>& host);
  std::shared_ptr<ConvertTaskHost> host() const;
  IM_ConvertTask* owner() const;

 private:
  enum Event { kEvStart, kEvProgress, kEvWillPause, kEvChapters, kEvFinishOne, kEvEnd };
  struct PlannedJob {
    FFmpegJob job;
    FFmpegJob softwareJob;       // the same without the hardware encoder
    bool hasSoftwareFallback = false;
    bool usedFallback = false;
    bool isSegment = false;      // one source of a merge
    bool isConcat = false;       // the join of the segments
    double expected = 0;         // seconds of output
    double written = -1;         // seconds it did write; -1 unknown or not run
  };
  struct Plan {
    std::vector<PlannedJob> jobs;
    QString temporaryOutput;
    QStringList temporaryFiles;  // every file the run may leave behind
    QString temporaryFolder;     // the task's own folder in the temporary folder
    QStringList journaled;       // what the journal lists for this run
    bool isMerge = false;
    bool supportAccelerate = false;
    bool chapters = false;       // a DVD title whose chapter marks are written
  };

  bool preparePlan(Plan* plan, QString* reason);
  void beginRun();
  void postBegin();
  void launchJob(int index);
  void postLaunch(int index);
  void onProgress(TaskRunner* runner, int index, const TaskRunner::Progress& p);
  void onFinished(TaskRunner* runner, int index, const TaskRunner::Result& r);
  void finishSuccess();
  void saveResult(const QString& temporary, const QString& output);  // on a worker thread
  bool claimEnd();
  void finish(unsigned finalState, const QString& reason);
  void complete(unsigned finalState, const QString& reason);
  void post(Event event);
  void post(Event event, const Snapshot& snap);
  void deliver(Event event, const Snapshot& snap);
  Snapshot liveSnapshot() const;  // under lock_
  void invalidateDeliveredValues() const;
  QString describeFailure(const TaskRunner::Result& r, const PlannedJob& job) const;
  QStringList runArguments(const FFmpegJob& job) const;
  static QString commandLineText(const QStringList& arguments);

  mutable QMutex lock_;
  QWaitCondition endedCondition_;
  IM_ConvertTask* owner_;
  IM_MediaItemPtr item_;
  QString outputFile_;
  bool accelerateDisabled_ = false;
  bool httpMp4Repair_ = false;
  QString replaceablePath_;     // the one existing file the user chose to replace
  int exportChapters_ = -1;     // -1: from the user default
  int exportToiTunes_ = -1;
  std::weak_ptr<ConvertTaskHost> host_;
  QList<IM_ConvertTaskDelegate*> delegates_;  // guarded by the global delegate lock

  unsigned state_ = kConvertTaskIdle;
  int percent_ = 0;
  unsigned remain_ = 0;
  bool accelerate_ = false;
  bool supportAccelerate_ = false;
  int iTunesState_ = kExportToiTunesNone;
  QString error_;

  bool canceled_ = false;
  bool silent_ = false;
  bool ending_ = false;         // someone is ending the task
  bool ended_ = false;          // final state set
  bool endDelivered_ = false;
  bool deferredBegin_ = false;  // paused (1) before the run began
  int deferredLaunch_ = -1;     // paused while this run waited to start
  Plan plan_;
  int jobIndex_ = -1;
  std::shared_ptr<TaskRunner> runner_;
  int threads_ = 0;             // the thread budget of this run's ffmpeg

  // remaining time from the measured speed
  QElapsedTimer clock_;
  double lastWallMs_ = -1;
  double lastMedia_ = -1;
  double rate_ = 0;
};
