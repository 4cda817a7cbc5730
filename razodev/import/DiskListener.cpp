/*
 * Turns the events of a platform disk monitor into a set of DiskItems and calls to delegates.
 * startListener() creates a thread and builds the monitor on it; the monitor's signals then lead
 * to diskAdded(), diskRemoved() and diskDescriptionUpdated(), which change the set first and tell
 * the delegates afterwards. stopListener() takes this down in reverse order. Three recursive locks
 * guard the set, the delegate list and the delivery of events; where delivery and list locks are
 * both needed, delivery is taken first.
 */
#include "DiskListener.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QRecursiveMutex>
#include <QThread>
#include <algorithm>
#include <exception>

#include "DiskItem.h"
#include "DiskListenerDelegate.h"
#include "DiskMonitor.h"
#include "IM_Logger.h"

namespace {
// Shared by every listener, as the disk set and delegate lists may be read
// from any thread.
QRecursiveMutex& diskItemsLock() {
  // Recursive because diskItemForDiskRef() calls diskItems() while it already holds this lock.
  static QRecursiveMutex m;
  return m;
}
QRecursiveMutex& delegatesLock() {
  static QRecursiveMutex m;
  return m;
}
// Held while delegates are told; removeDelegate() takes it to wait for a
// delivery that runs on the listener thread.
QRecursiveMutex& deliveryLock() {
  // Recursive so that a delegate can call removeDelegate() from inside its own callback without
  // blocking on the delivery it is part of.
  static QRecursiveMutex m;
  return m;
}
}  // namespace

DiskListener::DiskListener() = default;

DiskListener::~DiskListener() { stopListener(); }

bool DiskListener::isStarted() const { return listenThread_ != nullptr; }

void DiskListener::startListener() {
  if (listenThread_) return;
  listenThread_ = new QThread;
  listenThread_->setObjectName(QStringLiteral("DiskListener"));
  threadContext_ = new QObject;
  threadContext_->moveToThread(listenThread_);
  listenThread_->start();
  // Blocks until _startSession() has returned on the new thread. The thread is kept even when the
  // session fails to start, so isStarted() tells of the thread, not of the session.
  QMetaObject::invokeMethod(
      threadContext_, [this] { _startSession(); }, Qt::BlockingQueuedConnection);
}

void DiskListener::stopListener() {
  if (!listenThread_) return;
  // A blocking queued call to the caller's own thread deadlocks, so this must not run on the
  // listener thread, for instance from a delegate callback.
  QMetaObject::invokeMethod(
      threadContext_, [this] { _stopSession(); }, Qt::BlockingQueuedConnection);
  listenThread_->quit();
  listenThread_->wait();
  // Deleted only after wait(): the object belongs to the listener thread, and no event can be
  // running on it once that thread has ended.
  delete threadContext_;
  threadContext_ = nullptr;
  delete listenThread_;
  listenThread_ = nullptr;
}

void DiskListener::_startSession() {
  daSession_ = platform::DiskMonitor::create();
  if (!daSession_) return;
  // The monitor is also the context object of the connections, so they end with it and the
  // captured listener is not called after _stopSession().
  QObject::connect(daSession_.get(), &platform::DiskMonitor::diskAppeared, daSession_.get(),
                   [this](const platform::DiskDescription& d) { diskAdded(d); });
  QObject::connect(daSession_.get(), &platform::DiskMonitor::diskDisappeared, daSession_.get(),
                   [this](const platform::DiskDescription& d) { diskRemoved(d); });
  QObject::connect(daSession_.get(), &platform::DiskMonitor::diskDescriptionChanged,
                   daSession_.get(),
                   [this](const platform::DiskDescription& d, const QStringList& keys) {
                     diskDescriptionUpdated(d, keys);
                   });
  if (!daSession_->start())
    IM_Logger::share().error("DiskListener: the disk session could not start");
}

// Runs on the listener thread, so the monitor is destroyed on the thread that created it.
void DiskListener::_stopSession() { daSession_.reset(); }

void DiskListener::addDelegate(DiskListenerDelegate* delegate) {
  if (!delegate) return;
  QMutexLocker lock(&delegatesLock());
  if (std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end())
    delegates_.push_back(delegate);
}

// Takes the locks in the same order as tellDelegates(); the opposite order could deadlock the two.
// A delegate that was never added is simply not found.
void DiskListener::removeDelegate(DiskListenerDelegate* delegate) {
  QMutexLocker delivery(&deliveryLock());
  QMutexLocker lock(&delegatesLock());
  delegates_.erase(std::remove(delegates_.begin(), delegates_.end(), delegate), delegates_.end());
}

std::vector<DiskListenerDelegate*> DiskListener::delegates() const {
  QMutexLocker lock(&delegatesLock());
  return delegates_;
}

QList<std::shared_ptr<DiskItem>> DiskListener::diskItems() const {
  QMutexLocker lock(&diskItemsLock());
  return diskItems_;
}

std::shared_ptr<DiskItem> DiskListener::diskItemForDiskRef(
    const platform::DiskDescription& disk) const {
  if (disk.bsdName.isEmpty()) return nullptr;
  QMutexLocker lock(&diskItemsLock());
  const uint hash = DiskItem::hashForDisk(disk);
  // Walks the copy returned by diskItems(), which lives until the loop ends.
  for (const std::shared_ptr<DiskItem>& item : diskItems()) {
    // The hash narrows the search; the name decides.
    if (item->hash() == hash && item->bsdName() == disk.bsdName) return item;
  }
  return nullptr;
}

void DiskListener::tellDelegates(Event event, const std::shared_ptr<DiskItem>& item) {
  QMutexLocker delivery(&deliveryLock());
  // Iterates over a snapshot, so delegates may add or remove themselves during the round. One
  // added meanwhile first hears the next event.
  for (DiskListenerDelegate* d : delegates()) {
    {
      // Skipped when removed by an earlier delegate of this round.
      QMutexLocker lock(&delegatesLock());
      if (std::find(delegates_.begin(), delegates_.end(), d) == delegates_.end()) continue;
    }
    switch (event) {
      case Event::Add:
        d->didAddDisk(item);
        break;
      case Event::Remove:
        d->didRemoveDisk(item);
        break;
      case Event::Update:
        d->didUpdateDisk(item);
        break;
    }
  }
}

void DiskListener::diskAdded(const platform::DiskDescription& disk) {
  try {
    // A disk reported twice is ignored here. Lookup and append lock separately, so the set stays
    // free of duplicates because the events arrive one after another on the listener thread.
    if (disk.bsdName.isEmpty() || diskItemForDiskRef(disk)) return;
    const std::shared_ptr<DiskItem> item = DiskItem::diskWithDiskRef(disk);
    if (!item) return;
    {
      QMutexLocker lock(&diskItemsLock());
      diskItems_.append(item);
    }
    // Told after the set's lock is released, with the item already in the set, so a delegate that
    // calls diskItems() finds it.
    tellDelegates(Event::Add, item);
  } catch (const std::exception& e) {
    IM_Logger::share().error("diskAdded: %s", e.what());
  }
}

void DiskListener::diskRemoved(const platform::DiskDescription& disk) {
  try {
    const std::shared_ptr<DiskItem> item = diskItemForDiskRef(disk);
    if (!item) return;
    {
      QMutexLocker lock(&diskItemsLock());
      // The local shared pointer keeps the item alive for the delegates after the set has dropped
      // it.
      diskItems_.removeAll(item);
    }
    tellDelegates(Event::Remove, item);
  } catch (const std::exception& e) {
    IM_Logger::share().error("diskRemoved: %s", e.what());
  }
}

void DiskListener::diskDescriptionUpdated(const platform::DiskDescription& disk,
                                          const QStringList& keys) {
  try {
    if (disk.bsdName.isEmpty()) return;
    const std::shared_ptr<DiskItem> item = diskItemForDiskRef(disk);
    if (!item) {
      // A change to an unknown disk counts as its arrival: delegates hear didAddDisk() and no
      // separate update.
      diskAdded(disk);
      return;
    }
    // Only a changed volume path or device name goes further; a change of other keys alone leaves
    // the item's description as it was and the delegates untold.
    if (!keys.contains(platform::DiskDescription::kVolumePathKey) &&
        !keys.contains(platform::DiskDescription::kMediaBSDNameKey))
      return;
    item->setDiskDescription(disk);
    tellDelegates(Event::Update, item);
  } catch (const std::exception& e) {
    IM_Logger::share().error("diskDescriptionUpdated: %s", e.what());
  }
}
