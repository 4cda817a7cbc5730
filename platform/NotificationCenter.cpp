/*
 * Delivers notifications to registered observers, either directly or through a queue that waits
 * for the main event loop. The centre copies the matching observers under its mutex and calls them
 * after releasing it. The queue keeps two lists, one for the next loop turn and one for idle time;
 * a flush event per list hands the numbered entries to the centre one by one. Both classes carry a
 * life token, so that a call handed to the main thread does nothing once its object is gone.
 */
#include "NotificationCenter.h"

#include "MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThread>
#include <QtDebug>

#include <atomic>
#include <deque>
#include <exception>
#include <vector>

namespace platform {

namespace {

// The address a variant holds when it holds a pointer (QObject*, void*, any
// other pointer type); identity is what a sender filter compares for those.
bool heldPointer(const QVariant& v, const void** out) {
  if (!v.isValid()) return false;
  const QMetaType type = v.metaType();
  const bool pointer = (type.flags() & (QMetaType::PointerToQObject | QMetaType::IsPointer)) ||
                       type.id() == QMetaType::VoidStar || type.id() == QMetaType::QObjectStar;
  if (!pointer) return false;
  *out = *static_cast<const void* const*>(v.constData());
  return true;
}

// True when two senders are the same: pointers by identity, other values by
// equality; two absent senders are the same, an absent and a present one not.
bool sameSender(const QVariant& a, const QVariant& b) {
  if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
  const void* pa = nullptr;
  const void* pb = nullptr;
  const bool aIsPointer = heldPointer(a, &pa);
  const bool bIsPointer = heldPointer(b, &pb);
  // A pointer never equals a plain value, and QVariant's own comparison is not used for pointers.
  if (aIsPointer || bIsPointer) return aIsPointer && bIsPointer && pa == pb;
  return a == b;
}

// Stops exceptions here, so one failing handler neither keeps the remaining observers from being
// called nor unwinds into the poster or the event loop.
void deliver(const NotificationCenter::Handler& handler, const Notification& n) {
  try {
    handler(n);
  } catch (const std::exception& e) {
    qWarning("notification observer of \"%s\" threw: %s", qUtf8Printable(n.name), e.what());
  } catch (...) {
    qWarning("notification observer of \"%s\" threw", qUtf8Printable(n.name));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// NotificationCenter

struct NotificationCenter::Impl {
  // Held by shared_ptr, so an entry erased from the list stays alive while a delivery still has it
  // in its copy.
  struct Observer {
    quint64 token = 0;
    const void* owner = nullptr;
    QString name;
    QVariant sender;
    Handler handler;
    // Cleared on removal; a delivery in progress checks it before each call.
    std::atomic<bool> active{true};
  };

  QMutex mutex;
  std::vector<std::shared_ptr<Observer>> observers;
  // Starts at 1 because 0 is what addObserver() returns when nothing was registered.
  quint64 nextToken = 1;
  // Lets a delivery queued for the main thread see that the centre is gone.
  std::shared_ptr<int> life = std::make_shared<int>(0);

  template <typename Pred>
  void removeIf(Pred pred) {
    // Clearing the flag and erasing happen under one lock, but a handler already running is not
    // waited for.
    QMutexLocker lock(&mutex);
    for (auto it = observers.begin(); it != observers.end();) {
      if (pred(**it)) {
        (*it)->active.store(false);
        it = observers.erase(it);
      } else {
        ++it;
      }
    }
  }
};

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::NotificationCenter() : d(std::make_unique<Impl>()) {}

NotificationCenter::~NotificationCenter() {
  d->removeIf([](const Impl::Observer&) { return true; });
}

quint64 NotificationCenter::addObserver(const void* owner, const QString& name, Handler handler,
                                        const QVariant& sender) {
  if (!handler) return 0;
  auto observer = std::make_shared<Impl::Observer>();
  observer->owner = owner;
  observer->name = name;
  observer->sender = sender;
  observer->handler = std::move(handler);
  QMutexLocker lock(&d->mutex);
  observer->token = d->nextToken++;
  d->observers.push_back(observer);
  return observer->token;
}

void NotificationCenter::removeObserver(quint64 token) {
  if (token == 0) return;
  d->removeIf([token](const Impl::Observer& o) { return o.token == token; });
}

void NotificationCenter::removeObserver(const void* owner) {
  d->removeIf([owner](const Impl::Observer& o) { return o.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const QString& name) {
  if (name.isEmpty()) {
    removeObserver(owner);
    return;
  }
  d->removeIf([owner, &name](const Impl::Observer& o) { return o.owner == owner && o.name == name; });
}

// Works on a copy of the matches in registration order, so an observer added by a handler is not
// called for this notification.
void NotificationCenter::postNotification(const Notification& notification) {
  std::vector<std::shared_ptr<Impl::Observer>> targets;
  {
    QMutexLocker lock(&d->mutex);
    targets.reserve(d->observers.size());
    for (const auto& o : d->observers) {
      if (!o->name.isEmpty() && o->name != notification.name) continue;
      if (o->sender.isValid() && !sameSender(o->sender, notification.object)) continue;
      targets.push_back(o);
    }
  }
  // Called without the lock, so handlers may add and remove observers and
  // post again; one removed meanwhile is skipped.
  for (const auto& o : targets) {
    if (o->active.load()) deliver(o->handler, notification);
  }
}

void NotificationCenter::postNotificationName(const QString& name, const QVariant& object,
                                              const QVariantMap& userInfo) {
  postNotification(Notification{name, object, userInfo});
}

void NotificationCenter::postNotificationOnMainThread(const Notification& notification,
                                                      bool waitUntilDone) {
  if (MainThread::isMainThread()) {
    postNotification(notification);
    return;
  }
  // The weak token expires with the centre, so a call that comes up later in the event loop
  // touches nothing.
  std::weak_ptr<int> life = d->life;
  MainThread::run(
      [this, life, notification] {
        if (life.lock()) postNotification(notification);
      },
      waitUntilDone);
}

// ---------------------------------------------------------------------------
// NotificationQueue

namespace {

// Lives on the main thread and receives the queue's deferred work: the ASAP
// flush as an ordinary queued call, the idle flush as a low-priority event
// that comes after every ordinary event already waiting.
class QueueContext : public QObject {
 public:
  static QEvent::Type idleEventType() {
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
  }
  std::function<void()> onIdle;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == idleEventType()) {
      if (onIdle) onIdle();
      return true;
    }
    return QObject::event(e);
  }
};

}  // namespace

struct NotificationQueue::Impl {
  struct Pending {
    Notification notification;
    quint64 seq = 0;
  };

  explicit Impl(NotificationCenter& c) : center(c) {}

  // Held by reference: the centre must outlive the queue.
  NotificationCenter& center;
  QueueContext context;
  mutable QMutex mutex;
  // Both lists stay sorted by seq, because entries are numbered and appended under the same lock;
  // takeNext() relies on this when it looks only at the front.
  std::deque<Pending> asap;
  std::deque<Pending> idle;
  quint64 nextSeq = 0;
  // True while a flush event is waiting, so that many enqueues lead to a single event.
  bool asapScheduled = false;
  bool idleScheduled = false;
  std::shared_ptr<int> life = std::make_shared<int>(0);

  // Both bits must agree when both are set. With mask 3, two "A" notifications from different
  // senders do not match; with mask 1 they do; mask 0 matches nothing.
  static bool matches(const Notification& a, const Notification& b, int mask) {
    if ((mask & (CoalescingOnName | CoalescingOnSender)) == 0) return false;
    if ((mask & CoalescingOnName) && a.name != b.name) return false;
    if ((mask & CoalescingOnSender) && !sameSender(a.object, b.object)) return false;
    return true;
  }

  // Callers hold the mutex.
  void removeMatching(const Notification& n, int mask) {
    // Both lists are searched, so a new ASAP notification can displace one waiting for idle time,
    // and the reverse.
    for (auto* list : {&asap, &idle}) {
      for (auto it = list->begin(); it != list->end();) {
        if (matches(it->notification, n, mask)) it = list->erase(it);
        else ++it;
      }
    }
  }

  // Takes the oldest waiting notification of the list that was enqueued
  // before the flush started; later ones wait for the next flush.
  bool takeNext(std::deque<Pending>& list, quint64 limit, Notification* out) {
    // Locks for one entry at a time, so handlers can enqueue or dequeue during a flush. With
    // entries 0 to 2 waiting the limit is 3; one enqueued by a handler gets number 3 and stays for
    // the next flush.
    QMutexLocker lock(&mutex);
    if (list.empty() || list.front().seq >= limit) return false;
    *out = std::move(list.front().notification);
    list.pop_front();
    return true;
  }

  void flushAsap() {
    quint64 limit;
    {
      QMutexLocker lock(&mutex);
      // Cleared before delivery: if a handler enqueues now, it must schedule a new flush, as this
      // one will not take its entry.
      asapScheduled = false;
      limit = nextSeq;
    }
    Notification n;
    while (takeNext(asap, limit, &n)) center.postNotification(n);
  }

  void flushIdle() {
    quint64 limit;
    {
      QMutexLocker lock(&mutex);
      idleScheduled = false;
      limit = nextSeq;
    }
    Notification n;
    // Everything posted as soon as possible goes before the idle ones.
    while (takeNext(asap, limit, &n)) center.postNotification(n);
    while (takeNext(idle, limit, &n)) center.postNotification(n);
  }

  void scheduleAsap() {
    QMetaObject::invokeMethod(&context, [this] { flushAsap(); }, Qt::QueuedConnection);
  }

  void scheduleIdle() {
    // Qt owns the event after this; if context is destroyed first, Qt drops the event.
    QCoreApplication::postEvent(&context, new QEvent(QueueContext::idleEventType()),
                                Qt::LowEventPriority);
  }
};

NotificationQueue& NotificationQueue::defaultQueue() {
  // The default centre is constructed during this call or earlier, so it is destroyed after the
  // queue that refers to it.
  static NotificationQueue queue(NotificationCenter::defaultCenter());
  return queue;
}

NotificationQueue::NotificationQueue(NotificationCenter& center)
    : d(std::make_unique<Impl>(center)) {
  // Deferred work runs in the thread context belongs to, so a queue created elsewhere moves it to
  // the application's thread. Without an application object it stays with the creating thread.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (d->context.thread() != app->thread()) d->context.moveToThread(app->thread());
  }
  d->context.onIdle = [impl = d.get()] { impl->flushIdle(); };
}

NotificationQueue::~NotificationQueue() = default;

void NotificationQueue::enqueueNotification(const Notification& notification, PostingStyle style,
                                            int coalesceMask) {
  if (!MainThread::isMainThread()) {
    // Hand the call over to the main thread, where the queue does its work.
    std::weak_ptr<int> life = d->life;
    MainThread::post([this, life, notification, style, coalesceMask] {
      if (life.lock()) enqueueNotification(notification, style, coalesceMask);
    });
    return;
  }
  if (style == PostNow) {
    {
      QMutexLocker lock(&d->mutex);
      d->removeMatching(notification, coalesceMask);
    }
    // Posted after the lock is released, because handlers may call back into the queue and the
    // mutex is not recursive.
    d->center.postNotification(notification);
    return;
  }
  bool scheduleAsap = false;
  bool scheduleIdle = false;
  {
    QMutexLocker lock(&d->mutex);
    // The newer notification replaces waiting matches and goes to the back: with A and B waiting
    // in one list, enqueuing A again leaves B, A.
    d->removeMatching(notification, coalesceMask);
    Impl::Pending pending{notification, d->nextSeq++};
    if (style == PostASAP) {
      d->asap.push_back(std::move(pending));
      scheduleAsap = !d->asapScheduled;
      d->asapScheduled = true;
    } else {
      d->idle.push_back(std::move(pending));
      scheduleIdle = !d->idleScheduled;
      d->idleScheduled = true;
    }
  }
  if (scheduleAsap) d->scheduleAsap();
  if (scheduleIdle) d->scheduleIdle();
}

void NotificationQueue::dequeueNotificationsMatching(const Notification& notification,
                                                     int coalesceMask) {
  // With NoCoalescing as the mask nothing matches, so nothing is removed.
  QMutexLocker lock(&d->mutex);
  d->removeMatching(notification, coalesceMask);
}

int NotificationQueue::pendingCount() const {
  QMutexLocker lock(&d->mutex);
  return static_cast<int>(d->asap.size() + d->idle.size());
}

}  // namespace platform
