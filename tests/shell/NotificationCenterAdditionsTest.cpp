/*
 * Checks how notifications posted or enqueued from the main thread and from worker threads reach
 * their observers. A Recorder subscribes to one centre and stores what arrives together with the
 * thread it arrived on, and the tests compare a centre of their own with the default one. On the
 * main thread the centre or queue passed in is used, while calls from a worker are delivered by
 * the default centre on the main thread. The worker tests therefore have to let the main thread
 * run its events before the recorded deliveries are complete.
 */
#include "NotificationCenterAdditions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationQueue;

namespace {

// Needs a living QCoreApplication, because instance() is null without one; the main thread is
// taken to be the one that object belongs to.
bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Records what one centre delivers under a name, and on which thread.
class Recorder {
 public:
  // The observer is registered under this object's address and the lambda captures that address
  // too, so a Recorder has to stay in place until its destructor unregisters it. The mutex member
  // already rules out copying and moving.
  Recorder(NotificationCenter& center, const QString& name) : center_(center) {
    center_.addObserver(this, name, [this](const Notification& n) {
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back(n);
      onMain_.push_back(onMainThread());
      // Raised last, after both vectors have grown, so a test that reads a count of 2 can rely on
      // at(0) and at(1) being there.
      count_.fetch_add(1);
    });
  }
  ~Recorder() { center_.removeObserver(this); }
  int count() const { return count_.load(); }
  // Returns a copy, since a reference could dangle once the lock is released and a later delivery
  // makes the vector grow. An index out of range throws std::out_of_range.
  Notification at(int i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.at(static_cast<std::size_t>(i));
  }
  // Also true when nothing was received, so the tests check the count as well.
  bool allOnMain() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (bool b : onMain_)
      if (!b) return false;
    return true;
  }

 private:
  // The centre must outlive the recorder; the tests declare it first so that it is destroyed last.
  NotificationCenter& center_;
  std::mutex mutex_;
  std::vector<Notification> received_;
  std::vector<bool> onMain_;
  std::atomic<int> count_{0};
};

// Waits without running the event loop (so nothing queued for the main thread runs).
bool sleepUntil(const std::atomic<bool>& flag, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!flag.load()) {
    // The flag is tested before the deadline on each pass, so a flag set during the last sleep
    // still counts as success.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

TEST(NotificationCenterAdditions, OnTheMainThreadPostsThroughTheReceiverAtOnce) {
  NotificationCenter own;
  Recorder mine(own, "Ready");
  Recorder global(NotificationCenter::defaultCenter(), "Ready");
  postNotificationNameOnMainThread(own, "Ready", QString("sender"), {{"k", 1}}, false);
  ASSERT_EQ(mine.count(), 1);  // synchronously, no event loop needed
  EXPECT_EQ(global.count(), 0);
  EXPECT_EQ(mine.at(0).object.toString(), "sender");
  EXPECT_EQ(mine.at(0).userInfo.value("k").toInt(), 1);

  // Asking to wait on the main thread must not block, because the caller is the very thread that
  // would have to deliver. The count simply goes from 1 to 2.
  postNotificationOnMainThread(own, Notification{"Ready", QVariant(), {}}, true);
  EXPECT_EQ(mine.count(), 2);
}

TEST(NotificationCenterAdditions, FromAWorkerWaitingDeliversBeforeReturning) {
  NotificationCenter own;
  Recorder mine(own, "TimelineViewDidChangedNotification");
  Recorder global(NotificationCenter::defaultCenter(), "TimelineViewDidChangedNotification");
  std::atomic<bool> done{false};
  // Starts at -1 so that a value never written differs from a real count of 0.
  std::atomic<int> seenAtReturn{-1};
  std::thread worker([&] {
    postNotificationNameOnMainThread(own, "TimelineViewDidChangedNotification", QVariant(qint64(7)),
                                     {{"Rect", QString("{{0, 0}, {40, 40}}")}}, true);
    seenAtReturn = global.count();
    postNotificationOnMainThread(Notification{"TimelineViewDidChangedNotification", {}, {}}, true);
    done = true;
  });
  // The worker is blocked in its posts until the main thread handles them, so events must run here
  // before join(); joining first would deadlock.
  ASSERT_TRUE(testsupport::waitFor([&] { return done.load(); }, 10000));
  worker.join();

  EXPECT_EQ(seenAtReturn.load(), 1);  // the first post was delivered before the call returned
  ASSERT_EQ(global.count(), 2);       // off the main thread: through the default centre
  EXPECT_EQ(mine.count(), 0);
  EXPECT_TRUE(global.allOnMain());
  EXPECT_EQ(global.at(0).object.toLongLong(), 7);
  EXPECT_EQ(global.at(0).userInfo.value("Rect").toString(), "{{0, 0}, {40, 40}}");
  EXPECT_FALSE(global.at(1).object.isValid());
  EXPECT_TRUE(global.at(1).userInfo.isEmpty());
}

TEST(NotificationCenterAdditions, FromAWorkerWithoutWaitingReturnsAtOnce) {
  Recorder global(NotificationCenter::defaultCenter(), "TSFolderMakeProgressNotification");
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i)
      postNotificationNameOnMainThread("TSFolderMakeProgressNotification", QVariant(), {{"progress", i}}, false);
    returned = true;
  });
  // The main thread does not run its event loop here: a waiting post could not return.
  const bool returnedWithoutLoop = sleepUntil(returned, 5000);
  EXPECT_TRUE(returnedWithoutLoop);
  // All five posts have returned by now but are still queued, as no event has been processed since
  // the worker started.
  EXPECT_EQ(global.count(), 0);
  ASSERT_TRUE(testsupport::waitFor([&] { return global.count() == 5; }, 5000));
  worker.join();
  EXPECT_TRUE(global.allOnMain());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(global.at(i).userInfo.value("progress").toInt(), i);  // in order
}

TEST(NotificationCenterAdditions, EnqueueFromAWorkerGoesToTheDefaultQueue) {
  NotificationCenter own;
  NotificationQueue ownQueue(own);
  Recorder mine(own, "Queued");
  Recorder global(NotificationCenter::defaultCenter(), "Queued");

  std::atomic<bool> returned{false};
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)  // same name and sender: coalesced into one
      enqueueNotificationOnMainThread(ownQueue, Notification{"Queued", QString("s"), {{"i", i}}},
                                      NotificationQueue::PostASAP);
    // With coalescing off, both notifications survive although name and sender match, so 1 merged
    // plus 2 separate gives the 3 expected below.
    for (int i = 0; i < 2; ++i)
      enqueueNotificationOnMainThread(ownQueue, Notification{"Queued", QString("t"), {{"i", 10 + i}}},
                                      NotificationQueue::PostASAP, NotificationQueue::NoCoalescing);
    returned = true;
  });
  EXPECT_TRUE(sleepUntil(returned, 5000));  // enqueuing never waits
  worker.join();
  EXPECT_EQ(global.count(), 0);
  ASSERT_TRUE(testsupport::waitFor([&] { return global.count() >= 3; }, 5000));
  // One more round of events lets a surplus notification arrive; the wait above stops at 3 and
  // would miss a failed merge.
  QCoreApplication::processEvents();
  EXPECT_EQ(global.count(), 3);
  EXPECT_EQ(mine.count(), 0);
  EXPECT_TRUE(global.allOnMain());
  EXPECT_EQ(global.at(0).object.toString(), "s");
  EXPECT_EQ(global.at(1).userInfo.value("i").toInt(), 10);
  EXPECT_EQ(global.at(2).userInfo.value("i").toInt(), 11);

  // On the main thread the receiver's own queue is used.
  enqueueNotificationOnMainThread(ownQueue, Notification{"Queued", {}, {}}, NotificationQueue::PostNow);
  // PostNow delivers within the call, so no events need to run before this check.
  EXPECT_EQ(mine.count(), 1);
  EXPECT_EQ(global.count(), 3);
}

TEST(NotificationCenterAdditions, MainThreadHalvesUnpackTheirDictionaries) {
  Recorder global(NotificationCenter::defaultCenter(), "Unpacked");
  postNotificationNameFromInfo({{"name", QString("Unpacked")}, {"object", QString("o")},
                                {"userInfo", QVariantMap{{"a", 1}}}});
  ASSERT_EQ(global.count(), 1);
  EXPECT_EQ(global.at(0).object.toString(), "o");
  EXPECT_EQ(global.at(0).userInfo.value("a").toInt(), 1);

  // The posting style travels as a plain unsigned number, and the "object" key is left out, which
  // must give an invalid sender.
  enqueueNotificationFromInfo({{"name", QString("Unpacked")}, {"postingStyle", 3u}, {"coalesceMask", 0u}});
  EXPECT_EQ(global.count(), 2);  // PostNow
  EXPECT_FALSE(global.at(1).object.isValid());
}
