#include "OVHPHelperSocketLink.h"

#include "IM_Logger.h"
#include "SingleInstance.h"

OVHPHelperSocketLink::OVHPHelperSocketLink(QString helperBundleId, QString productId,
                                           QString version, QString senderBundleId)
    : helperBundleId_(std::move(helperBundleId)),
      productId_(std::move(productId)),
      version_(std::move(version)),
      sender_(std::move(senderBundleId)) {}

bool OVHPHelperSocketLink::ensureOpen() {
  if (connection_.isOpen()) return true;
  const qint64 holder = platform::SingleInstance::holderPid(
      platform::SingleInstance::keyForIdentifier(helperBundleId_));
  return connection_.open(helperBundleId_, holder, kCallTimeoutMs) ==
         OVHPEventConnection::Status::Ok;
}

bool OVHPHelperSocketLink::send(const QString& className, const QString& selector,
                                const QStringList& args, OVHPEventFrame::Reply* reply) {
  OVHPEventFrame::Reply r;
  // A connection the helper has closed since (idle time) is opened again once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool wasOpen = connection_.isOpen();
    if (!ensureOpen()) return false;
    const OVHPEventConnection::Status s =
        connection_.call({className, selector, args, sender_}, &r, kCallTimeoutMs);
    if (s == OVHPEventConnection::Status::Ok) {
      if (r.isError())
        IM_Logger::share().info(
            QStringLiteral("helper refused %1 %2: %3").arg(className, selector, r.text));
      if (reply) *reply = r;
      return true;
    }
    if (!wasOpen || s == OVHPEventConnection::Status::Timeout) break;
  }
  return false;
}

bool OVHPHelperSocketLink::isAlive() {
  return send(QStringLiteral("OVHPHelperControl"), QStringLiteral("isAlive:prodeuctVersion:"),
              {productId_, version_});
}

bool OVHPHelperSocketLink::start(qint64 processId) {
  return send(QStringLiteral("OVHPHelperControl"),
              QStringLiteral("start:prodeuctVersion:processId:"),
              {productId_, version_, QString::number(processId)});
}

bool OVHPHelperSocketLink::stop() {
  return send(QStringLiteral("OVHPHelperControl"), QStringLiteral("stop:prodeuctVersion:"),
              {productId_, version_});
}

qint64 OVHPHelperSocketLink::collectData(const OVHPUsageCount& count) {
  const bool custom = count.kind == OVHPUsageCount::Kind::CustomString;
  const QStringList args = {productId_,
                            version_,
                            count.collectionType(),
                            count.target,
                            custom ? QString(QLatin1String("")) : count.key,
                            custom ? count.key : QString(QLatin1String(""))};
  qint64 taken = 0;
  while (taken < count.amount) {
    if (!send(QStringLiteral("OVHPUploadByHelper"),
              QStringLiteral("collectData:version:collectionType:target:keyID:value:"), args))
      break;
    ++taken;
  }
  return taken;
}
