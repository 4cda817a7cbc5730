#pragma once
// Posting and enqueuing notifications on the main thread from any thread.
//
// Posting on the main thread goes through the given centre at once. From
// another thread the notification is handed to the main thread (the caller
// waits for the delivery when asked) and posted there through the default
// centre. Enqueuing from another thread never waits: the notification is
// enqueued on the default queue on the main thread.

#include "NotificationCenter.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

void postNotificationOnMainThread(platform::NotificationCenter& center,
                                  const platform::Notification& notification, bool waitUntilDone);

void postNotificationNameOnMainThread(platform::NotificationCenter& center, const QString& name,
                                      const QVariant& object, const QVariantMap& userInfo,
                                      bool waitUntilDone);

// The same through the default centre.
void postNotificationOnMainThread(const platform::Notification& notification, bool waitUntilDone);
void postNotificationNameOnMainThread(const QString& name, const QVariant& object,
                                      const QVariantMap& userInfo, bool waitUntilDone);

// Enqueues on queue when called on the main thread, else on the default queue
// on the main thread. The default mask coalesces on name and on sender.
void enqueueNotificationOnMainThread(
    platform::NotificationQueue& queue, const platform::Notification& notification,
    platform::NotificationQueue::PostingStyle postingStyle,
    int coalesceMask = platform::NotificationQueue::CoalescingOnName |
                       platform::NotificationQueue::CoalescingOnSender);

// The main-thread halves: they unpack what the other threads hand over.
//   postNotificationNameFromInfo:  {"name", "object" (optional), "userInfo" (optional)}
//   enqueueNotificationFromInfo:   the same keys plus "postingStyle" and "coalesceMask"
void postNotificationNameFromInfo(const QVariantMap& info);
void enqueueNotificationFromInfo(const QVariantMap& info);
