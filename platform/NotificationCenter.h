#pragma once
// Notifications by name, with an optional sender ("object") and user info.
//
// Observers are registered with an owner identity (usually `this`) used to
// remove them; an observer removed while a notification is being delivered
// is not called afterwards. Delivery is synchronous on the posting thread;
// postNotificationOnMainThread() hands it to the main thread.
//
// The sender filter compares QVariants: pointers stored in a QVariant
// (QObject*, void*) compare by identity.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

struct Notification {
  QString name;
  QVariant object;
  QVariantMap userInfo;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // An empty name observes every name; an invalid sender observes every sender.
  // Returns a token that removes just this registration.
  quint64 addObserver(const void* owner, const QString& name, Handler handler,
                      const QVariant& sender = QVariant());
  void removeObserver(quint64 token);
  void removeObserver(const void* owner);
  void removeObserver(const void* owner, const QString& name);

  void postNotification(const Notification& notification);
  void postNotificationName(const QString& name, const QVariant& object = QVariant(),
                            const QVariantMap& userInfo = QVariantMap());

  // Posts on the main thread: at once when called there; otherwise queued,
  // and with waitUntilDone the caller blocks until delivery is over.
  void postNotificationOnMainThread(const Notification& notification, bool waitUntilDone);

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// A queue that posts notifications later on the main thread's event loop,
// dropping duplicates of one still waiting when coalescing asks for it.
class NotificationQueue {
 public:
  enum PostingStyle { PostWhenIdle = 1, PostASAP = 2, PostNow = 3 };
  enum CoalesceMask { NoCoalescing = 0, CoalescingOnName = 1, CoalescingOnSender = 2 };

  // The queue of the main thread, posting through the default centre.
  static NotificationQueue& defaultQueue();

  explicit NotificationQueue(NotificationCenter& center);
  ~NotificationQueue();

  // PostNow posts at once (after coalescing away waiting duplicates).
  // PostASAP posts at the next turn of the event loop; PostWhenIdle after the
  // ASAP ones, when the loop has nothing else to do. Must be called on the
  // main thread (the shell's additions hand calls from other threads over).
  void enqueueNotification(const Notification& notification, PostingStyle style,
                           int coalesceMask = CoalescingOnName | CoalescingOnSender);
  void dequeueNotificationsMatching(const Notification& notification, int coalesceMask);
  int pendingCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform
