/*
 * Forwards the public manager calls to a shared ConvertTaskManagerCore, which holds the queue, the
 * limits and the delegate. Tasks come in as public objects, and their inner cores are what the
 * manager core looks up, removes and starts. Null tasks are filtered out here, before their inner
 * core is reached.
 */
#include "IM_ConvertTaskManager.h"

#include "ConvertTaskImpl.h"
#include "ConvertTaskManagerCore.h"

struct IM_ConvertTaskManager::Impl {
  std::shared_ptr<ConvertTaskManagerCore> core;
};

IM_ConvertTaskManagerDelegate::~IM_ConvertTaskManagerDelegate() {
  // Derived parts are already destroyed here, so a callback could reach only the empty base
  // versions.
  ConvertTaskManagerCore::detachDelegateEverywhere(this);
}

IM_ConvertTaskManager::IM_ConvertTaskManager(IM_ConvertTaskManagerDelegate* delegate) : d(new Impl) {
  // The core gets a plain pointer, since shared_from_this() does not work inside a constructor.
  d->core = std::make_shared<ConvertTaskManagerCore>(this, delegate);
}

// Runs before the member d is released: another holder of the shared core could keep it alive past
// this manager.
IM_ConvertTaskManager::~IM_ConvertTaskManager() { d->core->abandon(); }

void IM_ConvertTaskManager::setDelegate(IM_ConvertTaskManagerDelegate* delegate) { d->core->setDelegate(delegate); }
IM_ConvertTaskManagerDelegate* IM_ConvertTaskManager::delegate() const { return d->core->delegate(); }

void IM_ConvertTaskManager::addTask(const IM_ConvertTaskPtr& task) {
  if (task) d->core->addTask(task, task->d->core);
}

void IM_ConvertTaskManager::removeTask(const IM_ConvertTaskPtr& task) {
  if (task) d->core->removeTask(task->d->core);
}

void IM_ConvertTaskManager::clear() { d->core->clear(); }
QList<IM_ConvertTaskPtr> IM_ConvertTaskManager::tasks() const { return d->core->tasks(); }
int IM_ConvertTaskManager::count() const { return d->core->count(); }
IM_ConvertTaskPtr IM_ConvertTaskManager::taskAtIndex(int index) const { return d->core->taskAtIndex(index); }

int IM_ConvertTaskManager::indexOfTask(const IM_ConvertTaskPtr& task) const {
  // Null gives the same -1 as an absent task.
  return task ? d->core->indexOfTask(task->d->core.get()) : -1;
}

void IM_ConvertTaskManager::setMaxNumOfConvTasks(int count) { d->core->setMaxNumOfConvTasks(count); }
int IM_ConvertTaskManager::maxNumOfConvTasks() const { return d->core->maxNumOfConvTasks(); }
void IM_ConvertTaskManager::setShareCoresAmongTasks(bool share) { d->core->setShareCores(share); }
bool IM_ConvertTaskManager::sharesCoresAmongTasks() const { return d->core->sharesCores(); }

void IM_ConvertTaskManager::start() { d->core->start(); }

void IM_ConvertTaskManager::startWithSingleTask(const IM_ConvertTaskPtr& task) {
  if (!task) return;
  // Adds only an absent task, so one already queued keeps its single entry; startSingle() then
  // finds it listed.
  if (d->core->indexOfTask(task->d->core.get()) < 0) addTask(task);
  d->core->startSingle(task->d->core.get());
}

void IM_ConvertTaskManager::cancel() { d->core->cancel(); }
void IM_ConvertTaskManager::syncCancel() { d->core->syncCancel(); }
bool IM_ConvertTaskManager::isRunning() const { return d->core->isRunning(); }
bool IM_ConvertTaskManager::waitUntilIdle(int timeoutMs) { return d->core->waitUntilIdle(timeoutMs); }
