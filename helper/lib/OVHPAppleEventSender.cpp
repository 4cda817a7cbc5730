#include "OVHPAppleEventSender.h"

#include <QFileInfo>

#include "Bundle.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "OVHPEventConnection.h"
#include "OVHPEventEndpoint.h"
#include "OVHPProcessList.h"

OVHPAppleEventSender& OVHPAppleEventSender::share() {
  static OVHPAppleEventSender* instance = new OVHPAppleEventSender;  // lives for the process
  return *instance;
}

OVHPAppleEventSender::OVHPAppleEventSender() {
  IM_Logger::share();
  platform::Bundle& bundle = platform::Bundle::main();
  defaultBundleID_ =
      bundle.objectForInfoDictionaryKey(QStringLiteral("Helper Bundle indentifiter")).toString();
  ownBundleID_ = bundle.bundleIdentifier();
  workers_.setMaxThreadCount(4);
  workers_.setExpiryTimeout(2000);
}

OVHPAppleEventSender::~OVHPAppleEventSender() { workers_.waitForDone(); }

qint64 OVHPAppleEventSender::targetProcessId(const QString& bundleId) {
  // The live holder of the bundle id's single-instance lock.
  return bundleId.isEmpty() ? 0 : OVHPProcessList::share().processIdentifier(bundleId);
}

bool OVHPAppleEventSender::waitForDone(int timeoutMs) { return workers_.waitForDone(timeoutMs); }

qint16 OVHPAppleEventSender::sendEvnet(const QString& bundleId, const QString& className,
                                       const QString& selectName, const QStringList& args) {
  if (!platform::MainThread::isMainThread())
    return send(bundleId, className, selectName, args, nullptr, kNoReplyTimeoutMs);
  // On the main thread only what costs nothing is checked here.
  if (bundleId.isEmpty() ||
      !QFileInfo::exists(OVHPEventEndpoint::pathForBundleIdentifier(bundleId))) {
    IM_Logger::share().info(
        QStringLiteral("event to %1: %2 %3: not running").arg(bundleId, className, selectName));
    return kProcNotFound;
  }
  QMutexLocker lock(&queueLock_);
  const bool draining = queues_.contains(bundleId);
  queues_[bundleId].push_back(QueuedEvent{className, selectName, args});
  if (!draining) workers_.start([this, bundleId] { drainQueue(bundleId); });
  return kNoErr;
}

void OVHPAppleEventSender::drainQueue(const QString& bundleId) {
  for (;;) {
    QueuedEvent next;
    {
      QMutexLocker lock(&queueLock_);
      auto it = queues_.find(bundleId);
      if (it == queues_.end()) return;
      if (it->empty()) {
        queues_.erase(it);
        return;
      }
      next = std::move(it->front());
      it->pop_front();
    }
    send(bundleId, next.className, next.selectName, next.args, nullptr, kNoReplyTimeoutMs);
  }
}

qint16 OVHPAppleEventSender::sendEvnet(const QString& bundleId, const QString& className,
                                       const QString& selectName, const QStringList& args,
                                       QString* result) {
  return send(bundleId, className, selectName, args, result, kReplyTimeoutMs);
}

qint16 OVHPAppleEventSender::sendEvnet(const QString& className, const QString& selectName,
                                       const QStringList& args) {
  return sendEvnet(defaultBundleID_, className, selectName, args);
}

qint16 OVHPAppleEventSender::sendEvnet(const QString& className, const QString& selectName,
                                       const QStringList& args, QString* result) {
  return sendEvnet(defaultBundleID_, className, selectName, args, result);
}

qint16 OVHPAppleEventSender::send(const QString& bundleId, const QString& className,
                                  const QString& selectName, const QStringList& args,
                                  QString* result, int timeoutMs) {
  if (result) *result = QString();
  if (bundleId.isEmpty()) return kProcNotFound;
  OVHPEventConnection connection;
  using Status = OVHPEventConnection::Status;
  Status status = connection.open(bundleId, targetProcessId(bundleId), timeoutMs);
  OVHPEventFrame::Reply reply;
  if (status == Status::Ok)
    status = connection.call({className, selectName, args, ownBundleID_}, &reply, timeoutMs);
  if (status != Status::Ok) {
    IM_Logger::share().info(QStringLiteral("event to %1: %2 %3: %4 (%5)")
                                .arg(bundleId, className, selectName,
                                     QLatin1String(OVHPEventConnection::statusName(status)),
                                     connection.errorString()));
  }
  switch (status) {
    case Status::Ok:
      break;
    case Status::NotRunning:
    case Status::WrongPeer:
      return kProcNotFound;
    case Status::Timeout:
      return kTimeout;
    case Status::Failed:
      return kBrokenConnection;
  }
  if (reply.isError()) {
    IM_Logger::share().info(QStringLiteral("event to %1: %2 %3 refused: %4")
                                .arg(bundleId, className, selectName, reply.text));
    return kNotHandled;
  }
  if (result) *result = reply.value().value_or(QString());
  return kNoErr;
}
