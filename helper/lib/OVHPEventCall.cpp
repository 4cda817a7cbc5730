#include "OVHPEventCall.h"

#include <QTextStream>
#include <cstdio>

#include "Bundle.h"
#include "OVHPAppleEventSender.h"
#include "OVHPEventAddress.h"
#include "OVHPEventCallSocket.h"

int OVHPEventCall::run(const QStringList& args) {
  QTextStream out(stdout);
  QTextStream err(stderr);
  const int rc = run(args, platform::Bundle::main().bundleIdentifier(), out, err);
  out.flush();
  err.flush();
  return rc;
}

int OVHPEventCall::run(const QStringList& args, const QString& bundleId, QTextStream& out,
                       QTextStream& err) {
  // Only the process holding the helper's one-copy lock may answer, when one does.
  const qint64 expectedPid = args.size() < 2 ? 0 : OVHPAppleEventSender::targetProcessId(bundleId);
  return OVHPEventCallSocket::run(args, bundleId,
                                  OVHPEventAddress::pathForBundleIdentifier(bundleId), expectedPid,
                                  OVHPAppleEventSender::kReplyTimeoutMs, out, err);
}
