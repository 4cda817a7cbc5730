/*
 * Keeps a list of conversion tasks and starts the queued ones while fewer than a set number hold a
 * slot. Starting a task puts its core in a waiting line; pump() moves cores from the line into
 * slots and launches them, and convertTaskDidEnd() frees the slot and pumps again. A busy flag
 * spans one batch, from the start-all report to the end-all report, both queued to the main
 * thread. The list, line, flag and generation number share one lock, which is released before a
 * core is launched or canceled and before a delegate is called.
 */
#include "ConvertTaskManagerCore.h"

#include "IM_Logger.h"
#include "MainThread.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

QMutex g_managersLock;  // taken before any manager's own lock
// A function-local static, so the set exists by the time the first manager registers, whatever the
// order of static initialization.
QSet<ConvertTaskManagerCore*>& liveManagers() {
  static QSet<ConvertTaskManagerCore*> managers;
  return managers;
}

constexpr int kSyncCancelGraceMs = 3000;

// The states between launch and end. A paused task counts too, so pausing does not let the next
// waiting task in.
bool holdsSlotState(unsigned state) {
  return state == kConvertTaskPausedBeforeStart || state == kConvertTaskPreparing ||
         state == kConvertTaskConverting || state == kConvertTaskPaused;
}

}  // namespace

ConvertTaskManagerCore::ConvertTaskManagerCore(IM_ConvertTaskManager* owner, IM_ConvertTaskManagerDelegate* delegate)
    : owner_(owner), delegate_(delegate), cores_(std::max(1, QThread::idealThreadCount())) {
  QMutexLocker g(&g_managersLock);
  liveManagers().insert(this);
}

ConvertTaskManagerCore::~ConvertTaskManagerCore() {
  QMutexLocker g(&g_managersLock);
  liveManagers().remove(this);
}

void ConvertTaskManagerCore::setDelegate(IM_ConvertTaskManagerDelegate* delegate) {
  QMutexLocker l(&lock_);
  delegate_ = delegate;
}

IM_ConvertTaskManagerDelegate* ConvertTaskManagerCore::delegate() const {
  QMutexLocker l(&lock_);
  return delegate_;
}

// Holding g_managersLock keeps each manager in the set from finishing its destructor while it is
// visited, because the destructor needs the same lock to unregister.
void ConvertTaskManagerCore::detachDelegateEverywhere(IM_ConvertTaskManagerDelegate* delegate) {
  QMutexLocker g(&g_managersLock);
  for (ConvertTaskManagerCore* m : liveManagers()) {
    QMutexLocker l(&m->lock_);
    if (m->delegate_ == delegate) m->delegate_ = nullptr;
  }
}

// ---- the list of tasks --------------------------------------------------------

int ConvertTaskManagerCore::indexOfLocked(const ConvertTaskCore* core) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_[i].core.get() == core) return i;
  return -1;
}

// Idle tasks that were added but never queued do not count: a manager with five such tasks, an
// empty line and no slot taken is idle.
bool ConvertTaskManagerCore::idleLocked() const {
  if (!waiting_.isEmpty()) return false;
  return std::none_of(entries_.cbegin(), entries_.cend(), [](const Entry& e) { return e.slot; });
}

void ConvertTaskManagerCore::addTask(const IM_ConvertTaskPtr& task, const std::shared_ptr<ConvertTaskCore>& core) {
  if (!task) return;
  {
    QMutexLocker l(&lock_);
    if (indexOfLocked(core.get()) >= 0) return;
    // The check and setHost() below run under one hold of lock_, so two threads adding the same
    // task here cannot enter it twice.
    std::shared_ptr<ConvertTaskHost> other = core->host();
    if (other && other.get() != this) {
      IM_Logger::share().error("ConvertTaskManager addTask: the task already belongs to another manager");
      return;
    }
    Entry e;
    e.task = task;
    e.core = core;
    entries_.append(e);
    core->setHost(std::weak_ptr<ConvertTaskHost>(shared_from_this()));
    // A manager at work takes tasks appended meanwhile into its line.
    if (busy_ && core->liveState() == kConvertTaskIdle) waiting_.append(core.get());
  }
  pump();
}

// The host link is cut before the cancel, so the core's end no longer reaches this manager. That
// is why this method has to pump and queue the end-all check itself, as convertTaskDidEnd() would
// have done.
void ConvertTaskManagerCore::removeTask(const std::shared_ptr<ConvertTaskCore>& core) {
  Entry removed;
  bool maybeEnd;
  {
    QMutexLocker l(&lock_);
    const int i = indexOfLocked(core.get());
    if (i < 0) return;
    removed = entries_.takeAt(i);
    waiting_.removeAll(core.get());
    maybeEnd = busy_ && idleLocked();
  }
  core->setHost(std::weak_ptr<ConvertTaskHost>());
  if (holdsSlotState(core->liveState())) core->cancelSilently();
  pump();
  if (maybeEnd) postMaybeEndAll();
  // `removed` may hold the last reference; the task goes here, unlocked.
}

void ConvertTaskManagerCore::clear() {
  QList<Entry> old;
  {
    QMutexLocker l(&lock_);
    old.swap(entries_);
    waiting_.clear();
    // Start-all and end-all reports already queued carry the old number and drop themselves when
    // they run.
    ++generation_;
    busy_ = false;
  }
  // The cores are canceled after lock_ is released; `old` keeps them alive until the loop is done.
  for (const Entry& e : old) {
    e.core->setHost(std::weak_ptr<ConvertTaskHost>());
    if (holdsSlotState(e.core->liveState())) e.core->cancelSilently();
  }
}

QList<IM_ConvertTaskPtr> ConvertTaskManagerCore::tasks() const {
  QMutexLocker l(&lock_);
  QList<IM_ConvertTaskPtr> list;
  list.reserve(entries_.size());
  for (const Entry& e : entries_) list.append(e.task);
  return list;
}

int ConvertTaskManagerCore::count() const {
  QMutexLocker l(&lock_);
  return int(entries_.size());
}

IM_ConvertTaskPtr ConvertTaskManagerCore::taskAtIndex(int index) const {
  QMutexLocker l(&lock_);
  return index >= 0 && index < entries_.size() ? entries_[index].task : nullptr;
}

int ConvertTaskManagerCore::indexOfTask(const ConvertTaskCore* core) const {
  QMutexLocker l(&lock_);
  return indexOfLocked(core);
}

void ConvertTaskManagerCore::setMaxNumOfConvTasks(int count) {
  {
    QMutexLocker l(&lock_);
    // 0 becomes 1 and 40 becomes 16. Lowering the limit stops no running task; new launches just
    // wait until enough slots are free. Raising it takes effect at once through pump().
    max_ = std::clamp(count, 1, 16);
  }
  pump();
}

// Affects tasks launched from now on, as the thread count is handed over at launch.
void ConvertTaskManagerCore::setShareCores(bool share) {
  QMutexLocker l(&lock_);
  shareCores_ = share;
}

bool ConvertTaskManagerCore::sharesCores() const {
  QMutexLocker l(&lock_);
  return shareCores_;
}

int ConvertTaskManagerCore::maxNumOfConvTasks() const {
  QMutexLocker l(&lock_);
  return max_;
}

// ---- running ---------------------------------------------------------------------

QList<std::shared_ptr<ConvertTaskCore>> ConvertTaskManagerCore::takeLaunchableLocked() {
  // With max_ 3, one slot taken and four cores waiting, two are launched and two stay in line. The
  // slot is marked here, under the lock, so a pump() on another thread cannot give it away again.
  QList<std::shared_ptr<ConvertTaskCore>> launch;
  int used = int(std::count_if(entries_.cbegin(), entries_.cend(), [](const Entry& e) { return e.slot; }));
  while (used < max_ && !waiting_.isEmpty()) {
    ConvertTaskCore* c = waiting_.takeFirst();
    const int i = indexOfLocked(c);
    // The line holds raw pointers. This one is only compared by address until an entry is found,
    // and the entry then supplies the owning pointer.
    if (i < 0) continue;
    entries_[i].slot = true;
    ++used;
    launch.append(entries_[i].core);
  }
  return launch;
}

int ConvertTaskManagerCore::threadBudgetLocked() const {
  if (!shareCores_) return 0;
  // The tasks that will run side by side: those holding a slot and not
  // paused, and those waiting for one, at most the parallel count.
  const int active = int(std::count_if(entries_.cbegin(), entries_.cend(), [](const Entry& e) {
    if (!e.slot) return false;
    const unsigned state = e.core->liveState();
    return state != kConvertTaskPaused && state != kConvertTaskPausedBeforeStart;
  }));
  // Runs after takeLaunchableLocked(), so the cores just chosen count as active. With max_ 4, one
  // task converting, one paused and one just chosen, and an empty line, active is 2 and the cores
  // are divided for 2 tasks, not 4.
  const int together = std::min(max_, active + int(waiting_.size()));
  return ThreadBudget(cores_, together);
}

// Launches outside lock_, since a core that reports back into this manager needs that lock and
// QMutex is not recursive by default. Each pass takes the refused cores out of the line for good,
// so the loop comes to an end.
void ConvertTaskManagerCore::pump() {
  for (;;) {
    QList<std::shared_ptr<ConvertTaskCore>> launch;
    int threads = 0;
    {
      QMutexLocker l(&lock_);
      launch = takeLaunchableLocked();
      if (!launch.isEmpty()) threads = threadBudgetLocked();
    }
    if (launch.isEmpty()) return;
    bool refused = false;
    for (const auto& c : launch) {
      if (c->launchFromManager(threads)) continue;
      // Ended or started elsewhere meanwhile: its slot goes to the next one.
      QMutexLocker l(&lock_);
      const int i = indexOfLocked(c.get());
      // A core that refused because it is already running keeps its slot and goes on counting
      // against max_; one in any other state gives it up.
      if (i >= 0 && !holdsSlotState(c->liveState())) entries_[i].slot = false;
      refused = true;
    }
    if (!refused) return;
  }
}

void ConvertTaskManagerCore::start() {
  bool startAll = false;
  {
    QMutexLocker l(&lock_);
    for (const Entry& e : entries_) {
      if (e.slot || waiting_.contains(e.core.get())) continue;
      if (e.core->liveState() == kConvertTaskIdle) waiting_.append(e.core.get());
    }
    // Set under the lock, so of several simultaneous callers one posts the start-all report. With
    // nothing queued and no slot taken, the manager stays out of the busy state and no report is
    // sent.
    if (!busy_ && !idleLocked()) busy_ = startAll = true;
  }
  // Posted before pump(), so it is queued ahead of the reports of the tasks launched there.
  if (startAll) postStartAll();
  pump();
}

void ConvertTaskManagerCore::startSingle(ConvertTaskCore* core) {
  bool startAll = false;
  {
    QMutexLocker l(&lock_);
    const int i = indexOfLocked(core);
    if (i < 0 || entries_[i].slot || core->liveState() != kConvertTaskIdle) return;
    // Removed first so the core is not in line twice: with A, B waiting, starting B gives B, A.
    // Tasks already in a slot are not interrupted.
    waiting_.removeAll(core);
    waiting_.prepend(core);
    if (!busy_) busy_ = startAll = true;
  }
  if (startAll) postStartAll();
  pump();
}

// Leaves busy_ set; the batch is closed by the end-all check once the ends come in. The returned
// pointers keep the cores alive for syncCancel() even if their tasks are removed meanwhile.
QList<std::shared_ptr<ConvertTaskCore>> ConvertTaskManagerCore::cancelAll() {
  QList<std::shared_ptr<ConvertTaskCore>> cores;
  {
    QMutexLocker l(&lock_);
    waiting_.clear();  // nothing new starts while the others stop
    for (const Entry& e : entries_) cores.append(e.core);
  }
  for (const auto& c : cores) c->cancel();
  return cores;
}

void ConvertTaskManagerCore::cancel() { cancelAll(); }

void ConvertTaskManagerCore::syncCancel() {
  // All are told first, so they stop side by side; then each is waited for.
  const QList<std::shared_ptr<ConvertTaskCore>> cores = cancelAll();
  for (const auto& c : cores) c->syncCancel(kSyncCancelGraceMs);
}

// Stays true after the last slot is free until the queued end-all check has run on the main
// thread.
bool ConvertTaskManagerCore::isRunning() const {
  QMutexLocker l(&lock_);
  return busy_ || !idleLocked();
}

bool ConvertTaskManagerCore::waitUntilIdle(int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  const bool mainThread = platform::MainThread::isMainThread();
  while (isRunning()) {
    const qint64 left = timeoutMs - timer.elapsed();
    if (left <= 0) return false;
    // busy_ is cleared by a report that runs on the main thread, so sleeping there would block the
    // very thing waited for. The nested loop lets events through in slices of at most 10 ms, which
    // means delegates can be called during this wait.
    if (mainThread) {
      QEventLoop loop;
      QTimer::singleShot(int(std::min<qint64>(left, 10)), &loop, &QEventLoop::quit);
      loop.exec();
    } else {
      QThread::msleep(10);
    }
  }
  return true;
}

void ConvertTaskManagerCore::abandon() {
  QList<Entry> old;
  {
    QMutexLocker l(&lock_);
    // With both pointers null, reports already on their way to the delegate stop at their null
    // check.
    owner_ = nullptr;
    delegate_ = nullptr;
    old.swap(entries_);
    waiting_.clear();
    ++generation_;
    busy_ = false;
  }
  QList<std::shared_ptr<ConvertTaskCore>> running;
  for (const Entry& e : old) {
    e.core->setHost(std::weak_ptr<ConvertTaskHost>());
    if (holdsSlotState(e.core->liveState())) {
      e.core->cancelSilently();
      running.append(e.core);
    }
  }
  // A second pass, so the cores stop side by side and the waits overlap instead of adding up.
  for (const auto& c : running) c->syncCancel(kSyncCancelGraceMs);
}

// ---- reports -----------------------------------------------------------------------

void ConvertTaskManagerCore::convertTaskWantsStart(ConvertTaskCore* core) { startSingle(core); }

void ConvertTaskManagerCore::convertTaskDidEnd(ConvertTaskCore* core) {
  bool maybeEnd;
  {
    QMutexLocker l(&lock_);
    const int i = indexOfLocked(core);
    if (i < 0) return;
    entries_[i].slot = false;
    waiting_.removeAll(core);
    // Taken before pump(), but still valid: idle means the line is empty, so pump() has nothing of
    // it to launch.
    maybeEnd = busy_ && idleLocked();
  }
  pump();
  // Queued after the task's own end report.
  if (maybeEnd) postMaybeEndAll();
}

void ConvertTaskManagerCore::deliverTaskReport(IM_ConvertTask* task, ConvertTaskCore* core, Report report,
                                               unsigned state) {
  IM_ConvertTaskManagerDelegate* d;
  IM_ConvertTaskManager* o;
  {
    QMutexLocker l(&lock_);
    if (indexOfLocked(core) < 0) return;  // removed meanwhile: not this manager's any more
    d = delegate_;
    o = owner_;
  }
  if (!d || !o) return;
  // Keeps the owner alive through the calls below in case the delegate lets go of the last
  // reference. The lock is free by now, so the delegate may call back into the manager.
  std::shared_ptr<IM_ConvertTaskManager> keep = o->weak_from_this().lock();
  switch (report) {
    case kReportStart:
      d->mediaConvertMgrStartTask(o, task);
      break;
    case kReportProgress:
      d->mediaConvertMgrProgressTask(o, task);
      break;
    case kReportEnd: {
      d->mediaConvertMgrEndTask(o, task);
      if (state != kConvertTaskCanceled) break;
      {
        QMutexLocker l(&lock_);
        if (delegate_ != d || owner_ != o) break;  // detached by its end report
      }
      d->mediaConvertMgrCanceledTask(o, task);
      break;
    }
  }
}

void ConvertTaskManagerCore::postStartAll() {
  quint64 generation;
  {
    QMutexLocker l(&lock_);
    generation = generation_;
  }
  // A weak pointer, so a queued report does not prolong the manager's life. If clear() raises the
  // generation from 4 to 5 before this runs, the captured 4 no longer matches and the report is
  // dropped.
  std::weak_ptr<ConvertTaskManagerCore> w = weak_from_this();
  platform::MainThread::post([w, generation] {
    auto self = w.lock();
    if (!self) return;
    IM_ConvertTaskManagerDelegate* d;
    IM_ConvertTaskManager* o;
    {
      QMutexLocker l(&self->lock_);
      if (self->generation_ != generation) return;
      d = self->delegate_;
      o = self->owner_;
    }
    if (!d || !o) return;
    std::shared_ptr<IM_ConvertTaskManager> keep = o->weak_from_this().lock();
    d->mediaConvertMgrStartAllTasks(o);
  });
}

// Several checks can be queued for one batch; the first to find the manager idle clears busy_, and
// the later ones then return, so the delegate hears of the end once.
void ConvertTaskManagerCore::postMaybeEndAll() {
  quint64 generation;
  {
    QMutexLocker l(&lock_);
    generation = generation_;
  }
  std::weak_ptr<ConvertTaskManagerCore> w = weak_from_this();
  platform::MainThread::post([w, generation] {
    auto self = w.lock();
    if (!self) return;
    IM_ConvertTaskManagerDelegate* d;
    IM_ConvertTaskManager* o;
    {
      QMutexLocker l(&self->lock_);
      // Decided now: a task started by an end report keeps the batch going.
      if (self->generation_ != generation || !self->busy_ || !self->idleLocked()) return;
      // Cleared before the delegate is called, so a start() from inside the end-all report opens a
      // new batch with its own start-all report.
      self->busy_ = false;
      d = self->delegate_;
      o = self->owner_;
    }
    if (!d || !o) return;
    std::shared_ptr<IM_ConvertTaskManager> keep = o->weak_from_this().lock();
    d->mediaConvertMgrEndAllTasks(o);
  });
}
