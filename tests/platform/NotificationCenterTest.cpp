/*
 * Checks a notification centre, which calls the observers matching a name and a sender, and a
 * queue that holds notifications and posts them through a centre from the event loop. A direct
 * post has run its observers when it returns, so those tests compare the recorded calls at once;
 * queued posts and posts handed over from a worker need the main thread to process events, through
 * drainEvents or waitFor. Owners are addresses of local ints, used purely as identities for
 * removal. Observers on the shared default centre are removed before their test ends, because
 * their lambdas refer to its locals.
 */
#include "MainThread.h"
#include "NotificationCenter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

using platform::MainThread;
using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationQueue;

namespace {

// The variant's type is QObject* whatever the object's class, so a QTimer wrapped here has another
// variant type than QVariant::fromValue(&timer).
QVariant obj(QObject* o) { return QVariant::fromValue(o); }

// Lets every event already waiting (and those they post) run.
void drainEvents() {
  // Several passes, because a delivery may post further events; a pass with nothing waiting
  // returns without blocking.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

TEST(NotificationCenter, ObserversFilterOnNameAndSender) {
  NotificationCenter center;
  QObject a, b;
  QTimer timer;  // a QObject subclass: its pointer must match as QObject* too
  QStringList seen;
  // Makes an observer that tags each call with its own label. The label is captured by value since
  // the parameter is gone by the time the observer runs.
  auto record = [&seen](const QString& who) {
    return [&seen, who](const Notification& n) { seen << who + ":" + n.name; };
  };
  int owner = 0;
  center.addObserver(&owner, "Ping", record("name"));
  center.addObserver(&owner, QString(), record("senderA"), obj(&a));
  center.addObserver(&owner, "Ping", record("pingA"), obj(&a));
  center.addObserver(&owner, QString(), record("any"));
  // A sender need not be an object: a string is matched by its value, so "key" gets through and
  // "other" does not.
  center.addObserver(&owner, QString(), record("text"), QVariant(QStringLiteral("key")));
  center.addObserver(&owner, QString(), record("timer"), obj(&timer));

  struct Case {
    QString name;
    QVariant sender;
    QStringList expected;
  };
  // Expected entries stand in order of registration. An empty name or sender in a registration
  // matches everything, but a post without a sender is no wildcard: the third row reaches "name"
  // and "any", not the observers bound to a sender.
  const std::vector<Case> cases = {
      {"Ping", obj(&a), {"name:Ping", "senderA:Ping", "pingA:Ping", "any:Ping"}},
      {"Ping", obj(&b), {"name:Ping", "any:Ping"}},
      {"Ping", QVariant(), {"name:Ping", "any:Ping"}},
      {"Pong", obj(&a), {"senderA:Pong", "any:Pong"}},
      {"Pong", QVariant(QStringLiteral("key")), {"any:Pong", "text:Pong"}},
      {"Pong", QVariant(QStringLiteral("other")), {"any:Pong"}},
      {"Pong", QVariant::fromValue(&timer), {"any:Pong", "timer:Pong"}},
  };
  for (const Case& c : cases) {
    seen.clear();
    center.postNotificationName(c.name, c.sender, {{"k", 1}});
    EXPECT_EQ(seen, c.expected) << c.name.toStdString() << " " << c.sender.typeName();
  }
}

TEST(NotificationCenter, UserInfoAndRemovalByTokenOwnerAndName) {
  NotificationCenter center;
  int ownerA = 0, ownerB = 0;
  QStringList seen;
  const quint64 t1 = center.addObserver(&ownerA, "One", [&](const Notification& n) {
    seen << "A1=" + n.userInfo.value("v").toString();
  });
  center.addObserver(&ownerA, "Two", [&](const Notification&) { seen << "A2"; });
  center.addObserver(&ownerB, "One", [&](const Notification&) { seen << "B1"; });
  center.addObserver(&ownerB, "Two", [&](const Notification&) { seen << "B2"; });

  center.postNotificationName("One", {}, {{"v", "x"}});
  EXPECT_EQ(seen, QStringList({"A1=x", "B1"}));

  seen.clear();
  // The token takes out the one registration it came from: ownerA's "One" goes and its "Two"
  // stays.
  center.removeObserver(t1);
  center.removeObserver(&ownerB, "Two");
  center.postNotificationName("One");
  center.postNotificationName("Two");
  // Owner plus name removed just B2, so "One" now reaches B1 and "Two" reaches A2.
  EXPECT_EQ(seen, QStringList({"B1", "A2"}));

  seen.clear();
  center.removeObserver(&ownerA);
  center.removeObserver(&ownerB, QString());  // empty name: all of that owner
  center.postNotificationName("One");
  center.postNotificationName("Two");
  EXPECT_TRUE(seen.isEmpty());
}

TEST(NotificationCenter, RemovalDuringDeliveryAndReentrantPosting) {
  NotificationCenter center;
  int first = 0, second = 0, self = 0, late = 0;
  QStringList seen;
  // Declared ahead of the first observer, whose lambda reads it by reference; it gets its value
  // below, before anything is posted.
  quint64 secondToken = 0;
  center.addObserver(&first, "Go", [&](const Notification&) {
    seen << "first";
    center.removeObserver(secondToken);  // removes an observer not yet called
    center.removeObserver(&self);        // and one by its owner
    // An observer added during delivery waits for the next notification.
    center.addObserver(&late, "Go", [&](const Notification&) { seen << "late"; });
    center.postNotificationName("Nested");
  });
  secondToken = center.addObserver(&second, "Go", [&](const Notification&) { seen << "second"; });
  center.addObserver(&self, "Go", [&](const Notification&) { seen << "self"; });
  center.addObserver(&first, "Nested", [&](const Notification&) { seen << "nested"; });

  center.postNotificationName("Go");
  // "Go" calls the first observer, which removes the two behind it, registers "late" and posts
  // "Nested" from inside the delivery. So "nested" appears at once, while "second", "self" and
  // "late" stay silent.
  EXPECT_EQ(seen, QStringList({"first", "nested"}));

  // An observer removing itself is called once.
  int once = 0;
  // The lambda needs the token that its own registration returns, so the variable must exist first
  // and be captured by reference.
  quint64 onceToken = 0;
  onceToken = center.addObserver(&once, "Once", [&](const Notification&) {
    ++once;
    // Has to come before the nested post, which would otherwise call this same observer again
    // without end.
    center.removeObserver(onceToken);
    center.postNotificationName("Once");  // re-entrant post of the same name
  });
  center.postNotificationName("Once");
  center.postNotificationName("Once");
  EXPECT_EQ(once, 1);

  seen.clear();
  // Drops the "Go" and "Nested" registrations together. "late" has an owner of its own and was
  // registered once, so the next "Go" yields exactly one entry.
  center.removeObserver(&first);
  center.postNotificationName("Go");
  EXPECT_EQ(seen, QStringList({"late"}));
}

TEST(NotificationCenter, ConcurrentRegistrationAndPosting) {
  NotificationCenter center;
  constexpr int kThreads = 4;
  constexpr int kPosts = 500;
  std::atomic<int> counts[kThreads] = {};
  std::atomic<int> foreign{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      // The thread's number serves as sender, so out of 2000 "Tick" posts each observer must count
      // its own 500 and see none of the others.
      const QVariant me(t);
      int owner = 0;
      center.addObserver(&owner, "Tick", [&, t](const Notification& n) {
        if (n.object.toInt() == t) ++counts[t];
        else ++foreign;
      }, me);
      for (int i = 0; i < kPosts; ++i) {
        center.postNotificationName("Tick", me);
        // Churn registrations while others post.
        const quint64 tok = center.addObserver(&owner, "Other", [](const Notification&) {});
        center.removeObserver(tok);
      }
      // The owner is a local of this thread: its registration must go before the address can be
      // reused.
      center.removeObserver(&owner);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(counts[t].load(), kPosts) << t;
  EXPECT_EQ(foreign.load(), 0);
}

TEST(NotificationCenter, PostOnMainThreadWaitingDeliversBeforeReturning) {
  NotificationCenter& center = NotificationCenter::defaultCenter();
  int owner = 0;
  std::atomic<bool> delivered{false};
  std::atomic<bool> onMain{false};
  center.addObserver(&owner, "FromWorker", [&](const Notification& n) {
    onMain = MainThread::isMainThread() && n.userInfo.value("n").toInt() == 7;
    delivered = true;
  });

  std::atomic<bool> workerDone{false};
  std::atomic<bool> deliveredAtReturn{false};
  std::thread worker([&] {
    center.postNotificationOnMainThread({"FromWorker", {}, {{"n", 7}}}, true);
    // Sampled on the worker straight after the post returns; checking later on the main thread
    // could not tell a waiting post from one that returned early.
    deliveredAtReturn = delivered.load();
    workerDone = true;
  });
  // Events must run here before the join. Joining first would deadlock, with the worker waiting
  // for the main thread's delivery and the main thread waiting for the worker.
  EXPECT_TRUE(testsupport::waitFor([&] { return workerDone.load(); }));
  worker.join();
  EXPECT_TRUE(deliveredAtReturn.load());
  EXPECT_TRUE(onMain.load());
  center.removeObserver(&owner);
}

TEST(NotificationCenter, PostOnMainThreadWithoutWaitingDeliversLaterOnMain) {
  NotificationCenter center;  // a centre of its own: delivery goes through it
  int owner = 0;
  std::atomic<int> delivered{0};
  std::atomic<bool> onMain{false};
  center.addObserver(&owner, "Later", [&](const Notification&) {
    onMain = MainThread::isMainThread();
    ++delivered;
  });

  std::thread worker([&] { center.postNotificationOnMainThread({"Later", {}, {}}, false); });
  worker.join();  // the main thread runs no events meanwhile
  // The worker has finished, yet its post still sits among the main thread's events, so nothing
  // has been delivered.
  EXPECT_EQ(delivered.load(), 0);
  EXPECT_TRUE(testsupport::waitFor([&] { return delivered.load() == 1; }));
  EXPECT_TRUE(onMain.load());

  // On the main thread the post is immediate.
  center.postNotificationOnMainThread({"Later", {}, {}}, false);
  // The count goes from 1 to 2 with no event processing in between.
  EXPECT_EQ(delivered.load(), 2);
}

TEST(NotificationCenter, QueuedMainThreadPostOutlivingItsCentreIsDropped) {
  // A new centre is built in the very storage of the destroyed one, so a
  // post that kept only the old centre's address would reach the new one.
  alignas(NotificationCenter) unsigned char storage[sizeof(NotificationCenter)];
  int owner = 0;
  int oldCalls = 0;
  auto* center = new (storage) NotificationCenter;
  center->addObserver(&owner, "Gone", [&](const Notification&) { ++oldCalls; });
  std::thread worker([&] { center->postNotificationOnMainThread({"Gone", {}, {}}, false); });
  worker.join();
  // Ends the centre's life while the worker's post is still waiting in the main thread's events.
  center->~NotificationCenter();

  auto* successor = new (storage) NotificationCenter;
  QStringList seen;
  // The empty name matches everything, so a stale "Gone" that reached this centre would be
  // recorded too.
  successor->addObserver(&owner, QString(), [&](const Notification& n) { seen << n.name; });
  // Posted after the stale one, so delivered after it has been handled.
  std::thread next([&] { successor->postNotificationOnMainThread({"Fresh", {}, {}}, false); });
  // The post comes from a thread because on the main thread it would be delivered at once, ahead
  // of the stale one.
  next.join();
  EXPECT_TRUE(testsupport::waitFor([&] { return seen.contains("Fresh"); }));
  drainEvents();
  EXPECT_EQ(seen.join(QLatin1Char(',')).toStdString(), "Fresh");
  EXPECT_EQ(oldCalls, 0);
  // Placement new has no matching delete, so the destructor is called by hand.
  successor->~NotificationCenter();
}

// ---------------------------------------------------------------------------
// NotificationQueue

namespace {
// The queue refers to the centre, so the centre is declared first: it is built before the queue
// and destroyed after it.
struct QueueFixture : ::testing::Test {
  NotificationCenter center;
  NotificationQueue queue{center};
  QStringList seen;
  int owner = 0;

  void SetUp() override {
    // Records everything that gets through the centre: "N" from sender "a" becomes "N/a", and
    // without a sender just "N".
    center.addObserver(&owner, QString(), [this](const Notification& n) {
      QString who = n.object.toString();
      seen << (who.isEmpty() ? n.name : n.name + "/" + who);
    });
  }
};
}  // namespace

TEST_F(QueueFixture, AsapCoalescesWaitingDuplicates) {
  for (int i = 0; i < 3; ++i)
    queue.enqueueNotification({"Changed", QVariant("s"), {}}, NotificationQueue::PostASAP);
  // Without an explicit mask, equal name and sender count as duplicates, so three requests leave
  // one waiting.
  EXPECT_EQ(queue.pendingCount(), 1);
  EXPECT_TRUE(seen.isEmpty());  // never delivered synchronously
  drainEvents();
  EXPECT_EQ(seen, QStringList({"Changed/s"}));
  EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(QueueFixture, CoalesceMasks) {
  using Q = NotificationQueue;
  struct Case {
    int mask;
    std::vector<Notification> enqueued;
    QStringList expected;
  };
  // The later notification wins and takes its place at the end. In the fourth row a, b, a gives
  // "N/b", "N/a": the third request drops the first and lines up behind b. With the sender alone
  // as criterion, "M/a" replaces "N/a" although the names differ.
  const std::vector<Case> cases = {
      {Q::CoalescingOnName, {{"N", "a", {}}, {"N", "b", {}}}, {"N/b"}},
      {Q::CoalescingOnSender, {{"N", "a", {}}, {"N", "b", {}}}, {"N/a", "N/b"}},
      {Q::CoalescingOnSender, {{"N", "a", {}}, {"M", "a", {}}}, {"M/a"}},
      {Q::CoalescingOnName | Q::CoalescingOnSender, {{"N", "a", {}}, {"N", "b", {}}, {"N", "a", {}}},
       {"N/b", "N/a"}},
      {Q::NoCoalescing, {{"N", "a", {}}, {"N", "a", {}}, {"N", "a", {}}}, {"N/a", "N/a", "N/a"}},
  };
  for (const Case& c : cases) {
    seen.clear();
    // All of a case is enqueued before any event runs, since only waiting notifications can
    // coalesce.
    for (const Notification& n : c.enqueued) queue.enqueueNotification(n, Q::PostASAP, c.mask);
    drainEvents();
    EXPECT_EQ(seen, c.expected) << "mask " << c.mask;
  }
}

TEST_F(QueueFixture, CoalescingComparesSenderObjectsByIdentity) {
  QObject a, b;
  queue.enqueueNotification({"N", obj(&a), {}}, NotificationQueue::PostASAP);
  queue.enqueueNotification({"N", obj(&b), {}}, NotificationQueue::PostASAP);
  queue.enqueueNotification({"N", obj(&a), {}}, NotificationQueue::PostASAP);
  // The third request matches the first by name and pointer, while b is another object, so two
  // remain.
  EXPECT_EQ(queue.pendingCount(), 2);
}

TEST_F(QueueFixture, AsapBeforeIdleAndIdleAfterWaitingEvents) {
  queue.enqueueNotification({"Idle1", {}, {}}, NotificationQueue::PostWhenIdle);
  queue.enqueueNotification({"Asap1", {}, {}}, NotificationQueue::PostASAP);
  // Ordinary work queued after the idle request still runs before it.
  QMetaObject::invokeMethod(qApp, [this] { seen << "event"; }, Qt::QueuedConnection);
  queue.enqueueNotification({"Asap2", {}, {}}, NotificationQueue::PostASAP);
  queue.enqueueNotification({"Idle2", {}, {}}, NotificationQueue::PostWhenIdle);
  // Both styles count as pending; the plain event does not.
  EXPECT_EQ(queue.pendingCount(), 4);
  drainEvents();
  // Asap2 was enqueued after the plain event and still precedes it: it joins the ASAP request
  // already waiting. Idle requests keep their own order behind everything else.
  EXPECT_EQ(seen, QStringList({"Asap1", "Asap2", "event", "Idle1", "Idle2"}));
}

TEST_F(QueueFixture, PostNowRemovesWaitingDuplicatesAndPostsAtOnce) {
  queue.enqueueNotification({"N", "a", {}}, NotificationQueue::PostASAP);
  queue.enqueueNotification({"N", "a", {}}, NotificationQueue::PostWhenIdle);
  queue.enqueueNotification({"N", "b", {}}, NotificationQueue::PostASAP);
  queue.enqueueNotification({"N", "a", {}}, NotificationQueue::PostNow);
  EXPECT_EQ(seen, QStringList({"N/a"}));
  // Posting now cleared what waited for "N/a" in either style; the one left is "N/b", from another
  // sender.
  EXPECT_EQ(queue.pendingCount(), 1);
  drainEvents();
  EXPECT_EQ(seen, QStringList({"N/a", "N/b"}));
}

TEST_F(QueueFixture, DequeueMatching) {
  // Mask 0 turns coalescing off, so all three entries wait regardless of what they share.
  queue.enqueueNotification({"N", "a", {}}, NotificationQueue::PostASAP, 0);
  queue.enqueueNotification({"N", "b", {}}, NotificationQueue::PostWhenIdle, 0);
  queue.enqueueNotification({"M", "a", {}}, NotificationQueue::PostASAP, 0);
  queue.dequeueNotificationsMatching({"X", "x", {}}, NotificationQueue::NoCoalescing);
  EXPECT_EQ(queue.pendingCount(), 3);  // no criteria: nothing matches
  queue.dequeueNotificationsMatching({"N", {}, {}}, NotificationQueue::CoalescingOnName);
  // The name alone decides: both "N" entries go, whatever their sender or posting style, and "M/a"
  // remains.
  EXPECT_EQ(queue.pendingCount(), 1);
  drainEvents();
  EXPECT_EQ(seen, QStringList({"M/a"}));
}

TEST_F(QueueFixture, EnqueueDuringDeliveryWaitsForTheNextTurn) {
  // An observer that always enqueues again must not keep one flush going forever.
  int again = 0;
  center.addObserver(&again, "Again", [&](const Notification&) {
    ++again;
    queue.enqueueNotification({"Again", {}, {}}, NotificationQueue::PostASAP);
  });
  queue.enqueueNotification({"Again", {}, {}}, NotificationQueue::PostASAP);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  // How many turns these calls amount to is left open, so just a lower bound is checked.
  EXPECT_GE(again, 1);
  // Each delivery puts one new request in the queue, so exactly one is waiting whenever a flush
  // has ended.
  EXPECT_EQ(queue.pendingCount(), 1);
  // The observer goes first, then its last request, so nothing can enqueue again or touch the
  // local counter after the test.
  center.removeObserver(&again);
  queue.dequeueNotificationsMatching({"Again", {}, {}}, NotificationQueue::CoalescingOnName);
  EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(QueueFixture, EnqueueFromWorkerIsHandedToTheMainThread) {
  std::atomic<bool> onMain{false};
  int probe = 0;
  center.addObserver(&probe, "Work", [&](const Notification&) { onMain = MainThread::isMainThread(); });
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      queue.enqueueNotification({"Work", {}, {}}, NotificationQueue::PostASAP);
  });
  worker.join();
  EXPECT_TRUE(testsupport::waitFor([&] { return !seen.isEmpty(); }));
  // Gives a second delivery the chance to show up: the worker's three requests must coalesce into
  // one "Work".
  drainEvents();
  EXPECT_EQ(seen, QStringList({"Work"}));
  EXPECT_TRUE(onMain.load());
}

TEST(NotificationQueue, DestroyedQueueDropsWaitingNotifications) {
  NotificationCenter center;
  int delivered = 0, owner = 0;
  center.addObserver(&owner, QString(), [&](const Notification&) { ++delivered; });
  {
    NotificationQueue queue(center);
    queue.enqueueNotification({"A", {}, {}}, NotificationQueue::PostASAP);
    queue.enqueueNotification({"B", {}, {}}, NotificationQueue::PostWhenIdle);
  }
  // The centre and its observer are still alive here, so a request that outlived the queue would
  // raise the count.
  drainEvents();
  EXPECT_EQ(delivered, 0);
}

TEST(NotificationQueue, DefaultQueuePostsThroughDefaultCenter) {
  int owner = 0, delivered = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, "DefaultQueued",
                                                  [&](const Notification&) { ++delivered; });
  NotificationQueue::defaultQueue().enqueueNotification({"DefaultQueued", {}, {}},
                                                        NotificationQueue::PostWhenIdle);
  drainEvents();
  EXPECT_EQ(delivered, 1);
  NotificationCenter::defaultCenter().removeObserver(&owner);
}
