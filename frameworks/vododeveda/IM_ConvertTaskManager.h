#pragma once
// Runs conversion tasks from a queue, at most N at once, in insertion order.
// Tasks stay in the manager after they end until removeTask()/clear().
// Delegate callbacks arrive on the main thread; for each task: start,
// progress…, end (and, for a canceled task, the cancel report after its end
// report); once nothing is running, paused or waiting: end of all. Thread-
// safe; syncCancel() may be called from any thread and never waits for the
// main thread.

#include "IM_ConvertTask.h"

#include <QList>

#include <memory>

class IM_ConvertTaskManager;

class IM_ConvertTaskManagerDelegate {
 public:
  virtual ~IM_ConvertTaskManagerDelegate();  // detaches itself from every manager
  virtual void mediaConvertMgrStartAllTasks(IM_ConvertTaskManager* manager) { (void)manager; }
  virtual void mediaConvertMgrStartTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) {
    (void)manager, (void)task;
  }
  virtual void mediaConvertMgrProgressTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) {
    (void)manager, (void)task;
  }
  virtual void mediaConvertMgrEndTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) {
    (void)manager, (void)task;
  }
  virtual void mediaConvertMgrCanceledTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) {
    (void)manager, (void)task;
  }
  virtual void mediaConvertMgrEndAllTasks(IM_ConvertTaskManager* manager) { (void)manager; }
};

class IM_ConvertTaskManager : public std::enable_shared_from_this<IM_ConvertTaskManager> {
 public:
  explicit IM_ConvertTaskManager(IM_ConvertTaskManagerDelegate* delegate = nullptr);
  ~IM_ConvertTaskManager();

  void setDelegate(IM_ConvertTaskManagerDelegate* delegate);
  IM_ConvertTaskManagerDelegate* delegate() const;

  void addTask(const IM_ConvertTaskPtr& task);     // also while running
  void removeTask(const IM_ConvertTaskPtr& task);  // a running task is canceled first, silently
  void clear();
  QList<IM_ConvertTaskPtr> tasks() const;
  int count() const;
  IM_ConvertTaskPtr taskAtIndex(int index) const;
  int indexOfTask(const IM_ConvertTaskPtr& task) const;  // -1 when absent

  void setMaxNumOfConvTasks(int count);  // 1..16; applies to the next free slot
  int maxNumOfConvTasks() const;
  // With sharing on, the ffmpeg of each task started while several run side
  // by side gets its share of the cores (-threads, ThreadBudget) instead of
  // every core; a task running alone always gets every core. Off by default:
  // measured on an 8-core machine with eight 720p H.264 conversions, ffmpeg's
  // own threading finished the batch as fast with 4 at once and faster with
  // 2 at once. Applies to tasks started afterwards.
  void setShareCoresAmongTasks(bool share);
  bool sharesCoresAmongTasks() const;


  void start();                                      // runs the idle tasks in order
  void startWithSingleTask(const IM_ConvertTaskPtr& task);  // this one, first in line
  void cancel();       // cancels every task that has not ended
  void syncCancel();   // the same, returning once every child process has stopped
  bool isRunning() const;

  // Blocks, processing events, until nothing runs (tests, shutdown).
  bool waitUntilIdle(int timeoutMs);

  struct Impl;

 private:
  friend class IM_ConvertTask;
  std::unique_ptr<Impl> d;
};

using IM_ConvertTaskManagerPtr = std::shared_ptr<IM_ConvertTaskManager>;
