#pragma once
// The working part of a task manager (IM_ConvertTaskManager is its face):
// the tasks in insertion order, the line of tasks waiting for a slot, the
// slots (a running or paused task holds one), the batch flag behind the
// start-of-all and end-of-all reports. One lock; it is never held while a
// task or a delegate is called.

#include "ConvertTaskCore.h"
#include "ConvertTaskHost.h"
#include "IM_ConvertTaskManager.h"

#include <QList>
#include <QMutex>

#include <memory>

class ConvertTaskManagerCore : public ConvertTaskHost,
                               public std::enable_shared_from_this<ConvertTaskManagerCore> {
 public:
  ConvertTaskManagerCore(IM_ConvertTaskManager* owner, IM_ConvertTaskManagerDelegate* delegate);
  ~ConvertTaskManagerCore() override;
  ConvertTaskManagerCore(const ConvertTaskManagerCore&) = delete;
  ConvertTaskManagerCore& operator=(const ConvertTaskManagerCore&) = delete;

  void setDelegate(IM_ConvertTaskManagerDelegate* delegate);
  IM_ConvertTaskManagerDelegate* delegate() const;
  static void detachDelegateEverywhere(IM_ConvertTaskManagerDelegate* delegate);

  void addTask(const IM_ConvertTaskPtr& task, const std::shared_ptr<ConvertTaskCore>& core);
  void removeTask(const std::shared_ptr<ConvertTaskCore>& core);
  void clear();
  QList<IM_ConvertTaskPtr> tasks() const;
  int count() const;
  IM_ConvertTaskPtr taskAtIndex(int index) const;
  int indexOfTask(const ConvertTaskCore* core) const;

  void setMaxNumOfConvTasks(int count);
  int maxNumOfConvTasks() const;
  void setShareCores(bool share);
  bool sharesCores() const;

  void start();
  void startSingle(ConvertTaskCore* core);
  void cancel();
  void syncCancel();
  bool isRunning() const;
  bool waitUntilIdle(int timeoutMs);
  // The face is being destroyed: no more reports; every task still running
  // is stopped.
  void abandon();

  // ConvertTaskHost
  void convertTaskWantsStart(ConvertTaskCore* core) override;
  void convertTaskDidEnd(ConvertTaskCore* core) override;
  void deliverTaskReport(IM_ConvertTask* task, ConvertTaskCore* core, Report report, unsigned state) override;

 private:
  struct Entry {
    IM_ConvertTaskPtr task;
    std::shared_ptr<ConvertTaskCore> core;
    bool slot = false;  // launched and not ended
  };
  int indexOfLocked(const ConvertTaskCore* core) const;
  bool idleLocked() const;
  QList<std::shared_ptr<ConvertTaskCore>> takeLaunchableLocked();
  int threadBudgetLocked() const;
  void pump();
  void postStartAll();
  void postMaybeEndAll();
  QList<std::shared_ptr<ConvertTaskCore>> cancelAll();

  mutable QMutex lock_;
  IM_ConvertTaskManager* owner_;
  IM_ConvertTaskManagerDelegate* delegate_;
  QList<Entry> entries_;
  QList<ConvertTaskCore*> waiting_;  // in the order they get slots
  int max_ = 2;
  bool shareCores_ = false;
  const int cores_;         // shared out among the tasks running side by side
  bool busy_ = false;                // between the start-of-all and the end-of-all
  quint64 generation_ = 0;           // clear() drops the reports of the tasks before it
};
