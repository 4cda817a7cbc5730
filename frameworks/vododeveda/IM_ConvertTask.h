#pragma once
// One conversion of a media item (or of a merge item and its children) into
// one output file, run by an `ffmpeg` child process.
//
// States: 0 idle (created or queued), 1 paused before converting, 2
// preparing, 3 converting, 4 paused while converting, 5 canceled, 6 failed,
// 7 finished. The output is written under a temporary name in the output
// folder and renamed into place only on success; a canceled or failed task
// leaves no partial output behind. A finished file that cannot take the
// output's name is never removed: it stays beside it ("name (converted).ext",
// or its hidden work name when the folder takes no new name), and the
// task's error says where. Delegate callbacks arrive on the main thread, in
// the order start, progress…, (chapters), (music library), end — a merge
// task also reports each finished source.

#include "IM_MediaItem.h"

#include <QList>
#include <QString>

#include <memory>

class IM_ConvertTask;

class IM_ConvertTaskDelegate {
 public:
  virtual ~IM_ConvertTaskDelegate();  // detaches itself from every task
  virtual void mediaConvertStartTask(IM_ConvertTask* task) { (void)task; }
  virtual void mediaConvertProgressTask(IM_ConvertTask* task) { (void)task; }
  virtual void mediaConvertWillExportChapters(IM_ConvertTask* task) { (void)task; }
  virtual void mediaConvertWillExportToiTunes(IM_ConvertTask* task) { (void)task; }
  virtual void mediaConvertWillPauseTask(IM_ConvertTask* task) { (void)task; }
  virtual void mediaConvertFinishOneFile(IM_ConvertTask* task) { (void)task; }
  virtual void mediaConvertEndTask(IM_ConvertTask* task) { (void)task; }
};

enum IM_ConvertTaskState : unsigned {
  kConvertTaskIdle = 0,
  kConvertTaskPausedBeforeStart = 1,
  kConvertTaskPreparing = 2,
  kConvertTaskConverting = 3,
  kConvertTaskPaused = 4,
  kConvertTaskCanceled = 5,
  kConvertTaskFailed = 6,
  kConvertTaskFinished = 7,
};

// exportToiTunesState values.
enum : int {
  kExportToiTunesNone = 0,
  kExportToiTunesAdding = 1,
  kExportToiTunesFailed = 2,
  kExportToiTunesDone = 3,
};

class IM_ConvertTask : public std::enable_shared_from_this<IM_ConvertTask> {
 public:
  // Made by the Vododeveda factory.
  IM_ConvertTask(const IM_MediaItemPtr& item, const QString& outputFile);
  virtual ~IM_ConvertTask();
  IM_ConvertTask(const IM_ConvertTask&) = delete;
  IM_ConvertTask& operator=(const IM_ConvertTask&) = delete;

  // ---- settings, before the start ----
  void setOutputFile(const QString& path);
  QString outputFile() const;
  void setAccelerateDisabled(bool disabled);  // true forbids hardware encoding
  void setHttpMp4Repair(bool repair);         // MP4 playable while downloading (index first)
  // The user chose to replace the file now at the output path: the finished
  // file may then take that very path over a plain file there. Off by
  // default; a later setOutputFile() to another path leaves nothing
  // replaceable, and any other name is still only taken when free.
  void setReplaceOutputAllowed(bool allowed);
  void setExportChapters(bool exportChapters);
  void setExportToiTunes(bool exportToMusicLibrary);  // accepted; see exportToiTunesState()

  // ---- control (main thread; also safe from the task's own callbacks) ----
  void start();    // a task outside a manager
  void pause();
  void resume();
  void cancel();   // an idle task ends as canceled too
  void addDelegate(IM_ConvertTaskDelegate* delegate);     // an object is registered once
  void removeDelegate(IM_ConvertTaskDelegate* delegate);  // never called afterwards

  // ---- state ----
  unsigned state() const;
  bool isActive() const;   // states 2, 3
  bool isPaused() const;   // states 1, 4
  bool isStop() const;     // states 5, 6, 7
  int progressPercent() const;   // 0..100; of the current source for a merge task
  unsigned tmRemain() const;     // seconds
  bool isAccelerate() const;     // encoding with a hardware encoder
  bool isSupportAccelerate() const;
  IM_MediaItemPtr mediaItem() const;
  // Stays 0: there is no iTunes library on this system, so the step that
  // adds a finished file to it is left out (and its report never comes).
  int exportToiTunesState() const;
  QString lastErrorString() const;  // why the task failed ("" otherwise)

  // Blocks, processing events, until the task has stopped (tests, shutdown).
  bool waitForFinished(int timeoutMs);

  struct Impl;

 private:
  friend class IM_ConvertTaskManager;
  std::unique_ptr<Impl> d;
};

using IM_ConvertTaskPtr = std::shared_ptr<IM_ConvertTask>;
