#pragma once
// Sends events to client applications over the local event channel: the
// request goes to the endpoint of the target's bundle id
// ("<runtime>/<bundle id>-<uid>.ae"). When the target runs (a live process
// holds its single-instance lock), only an endpoint served by that process
// is used; otherwise any endpoint of this user under that name.
//
// The no-reply sends never block the main thread: called there, they hand
// the send to a worker and return once the endpoint is known to be there;
// they give up after 10 s. No-reply sends to one target arrive in the order
// they were made (one queue per target; targets are served side by side).
// The waiting sends block the calling thread up to 30 s for the reply.
//
// Statuses are the Apple Event Manager's codes: 0 sent and handled,
// kProcNotFound (-600) no such endpoint or not the target's process,
// kTimeout (-1712) no answer in time, kNotHandled (-1708) the target
// refused the event (an error frame), kBrokenConnection (-609) anything else.

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <deque>

class OVHPAppleEventSender {
 public:
  static constexpr qint16 kNoErr = 0;
  static constexpr qint16 kProcNotFound = -600;
  static constexpr qint16 kBrokenConnection = -609;
  static constexpr qint16 kNotHandled = -1708;
  static constexpr qint16 kTimeout = -1712;
  static constexpr int kNoReplyTimeoutMs = 10000;
  static constexpr int kReplyTimeoutMs = 30000;

  static OVHPAppleEventSender& share();
  // Reads defaultBundleID from the program's Info.plist ("Helper Bundle indentifiter").
  OVHPAppleEventSender();
  ~OVHPAppleEventSender();

  QString defaultBundleID() const { return defaultBundleID_; }

  // Without waiting for the reply.
  qint16 sendEvnet(const QString& bundleId, const QString& className, const QString& selectName,
                   const QStringList& args);
  // Waits for the reply; *result gets its text (null for none).
  qint16 sendEvnet(const QString& bundleId, const QString& className, const QString& selectName,
                   const QStringList& args, QString* result);
  // The same two, to defaultBundleID.
  qint16 sendEvnet(const QString& className, const QString& selectName, const QStringList& args);
  qint16 sendEvnet(const QString& className, const QString& selectName, const QStringList& args,
                   QString* result);

  // The process that must serve the endpoint of a bundle id (0: none known).
  static qint64 targetProcessId(const QString& bundleId);

  // Waits for the no-reply sends handed to the worker (at quit, in tests).
  bool waitForDone(int timeoutMs = kNoReplyTimeoutMs + 1000);

 private:
  qint16 send(const QString& bundleId, const QString& className, const QString& selectName,
              const QStringList& args, QString* result, int timeoutMs);
  // Sends the queued events of bundleId one after another until its queue is
  // empty (on a worker).
  void drainQueue(const QString& bundleId);

  struct QueuedEvent {
    QString className;
    QString selectName;
    QStringList args;
  };

  QString defaultBundleID_;
  QString ownBundleID_;
  QThreadPool workers_;
  QMutex queueLock_;
  // Events waiting per target; a target has a key while a worker drains it.
  QHash<QString, std::deque<QueuedEvent>> queues_;
};
