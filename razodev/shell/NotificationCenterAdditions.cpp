#include "NotificationCenterAdditions.h"

#include "MainThread.h"

using platform::MainThread;
using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationQueue;

namespace {

QVariantMap packName(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
  QVariantMap info;
  info.insert(QStringLiteral("name"), name);
  if (object.isValid()) info.insert(QStringLiteral("object"), object);
  if (!userInfo.isEmpty()) info.insert(QStringLiteral("userInfo"), userInfo);
  return info;
}

}  // namespace

void postNotificationOnMainThread(NotificationCenter& center, const Notification& notification,
                                  bool waitUntilDone) {
  if (MainThread::isMainThread()) {
    center.postNotification(notification);
    return;
  }
  MainThread::run([notification] { NotificationCenter::defaultCenter().postNotification(notification); },
                  waitUntilDone);
}

void postNotificationNameOnMainThread(NotificationCenter& center, const QString& name,
                                      const QVariant& object, const QVariantMap& userInfo,
                                      bool waitUntilDone) {
  if (MainThread::isMainThread()) {
    center.postNotificationName(name, object, userInfo);
    return;
  }
  const QVariantMap info = packName(name, object, userInfo);
  MainThread::run([info] { postNotificationNameFromInfo(info); }, waitUntilDone);
}

void postNotificationOnMainThread(const Notification& notification, bool waitUntilDone) {
  postNotificationOnMainThread(NotificationCenter::defaultCenter(), notification, waitUntilDone);
}

void postNotificationNameOnMainThread(const QString& name, const QVariant& object,
                                      const QVariantMap& userInfo, bool waitUntilDone) {
  postNotificationNameOnMainThread(NotificationCenter::defaultCenter(), name, object, userInfo,
                                   waitUntilDone);
}

void enqueueNotificationOnMainThread(NotificationQueue& queue, const Notification& notification,
                                     NotificationQueue::PostingStyle postingStyle, int coalesceMask) {
  if (MainThread::isMainThread()) {
    queue.enqueueNotification(notification, postingStyle, coalesceMask);
    return;
  }
  QVariantMap info = packName(notification.name, notification.object, notification.userInfo);
  info.insert(QStringLiteral("postingStyle"), static_cast<uint>(postingStyle));
  info.insert(QStringLiteral("coalesceMask"), static_cast<uint>(coalesceMask));
  MainThread::post([info] { enqueueNotificationFromInfo(info); });
}

void postNotificationNameFromInfo(const QVariantMap& info) {
  NotificationCenter::defaultCenter().postNotificationName(
      info.value(QStringLiteral("name")).toString(), info.value(QStringLiteral("object")),
      info.value(QStringLiteral("userInfo")).toMap());
}

void enqueueNotificationFromInfo(const QVariantMap& info) {
  Notification notification;
  notification.name = info.value(QStringLiteral("name")).toString();
  notification.object = info.value(QStringLiteral("object"));
  notification.userInfo = info.value(QStringLiteral("userInfo")).toMap();
  const uint style = info.value(QStringLiteral("postingStyle"), uint(NotificationQueue::PostASAP)).toUInt();
  const int mask = static_cast<int>(info.value(QStringLiteral("coalesceMask"), 3u).toUInt());
  NotificationQueue::defaultQueue().enqueueNotification(
      notification,
      style >= NotificationQueue::PostWhenIdle && style <= NotificationQueue::PostNow
          ? static_cast<NotificationQueue::PostingStyle>(style)
          : NotificationQueue::PostASAP,
      mask);
}
