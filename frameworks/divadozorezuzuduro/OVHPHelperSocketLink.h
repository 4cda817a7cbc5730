#pragma once
// The link to the helper program over the local event channel: requests to
// the endpoint of the helper's bundle id, each acknowledged by its reply
// frame. When a process holds the helper's single-instance lock, only an
// endpoint served by that process is used.
//
//   isAlive   OVHPHelperControl isAlive:prodeuctVersion:            (product id, version)
//   start     OVHPHelperControl start:prodeuctVersion:processId:    (product id, version, process
//   id) stop      OVHPHelperControl stop:prodeuctVersion:               (product id, version)
//   collect   OVHPUploadByHelper collectData:version:collectionType:target:keyID:value:
//             one event per use: (product id, version, "3"/"4"/"5", target, key id, value);
//             key id for common and auto-created items, value for custom strings.
//
// Any well-formed reply frame counts as taken: an error frame means the
// helper has seen the event and will refuse it again, so it is logged and
// not kept for ever.

#include <QString>

#include "OVHPEventConnection.h"
#include "OVHPHelperLink.h"

class OVHPHelperSocketLink : public OVHPHelperLink {
 public:
  static constexpr int kCallTimeoutMs = 10000;

  OVHPHelperSocketLink(QString helperBundleId, QString productId, QString version,
                       QString senderBundleId);

  bool isAlive() override;
  qint64 collectData(const OVHPUsageCount& count) override;
  bool start(qint64 processId) override;
  bool stop() override;

  QString helperBundleId() const { return helperBundleId_; }

 private:
  // One request; true when a reply frame came (*reply: it).
  bool send(const QString& className, const QString& selector, const QStringList& args,
            OVHPEventFrame::Reply* reply = nullptr);
  bool ensureOpen();

  const QString helperBundleId_;
  const QString productId_;
  const QString version_;
  const QString sender_;
  OVHPEventConnection connection_;
};
