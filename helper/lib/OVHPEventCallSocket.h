#pragma once
// The command-line call's side of the local event channel: one request over
// a plain local socket, one reply frame back, within a time limit. Needs
// nothing but QtCore and the C library, so that the helper program's small
// starter answers "--call" without loading the helper itself (the helper
// library's OVHPEventCall uses it too, with the running helper's process
// number as the expected peer).
//
// The endpoint must belong to this user (SO_PEERCRED) and, when the caller
// names the process that should serve it, to that very process.

#include <QString>
#include <QStringList>

#include "OVHPEventFrame.h"

class QTextStream;

class OVHPEventCallSocket {
 public:
  enum class Status {
    Ok,          // a reply frame arrived (it may be an error frame)
    NotRunning,  // nothing listens at the endpoint
    WrongPeer,   // the endpoint belongs to another user or another process
    Timeout,     // no complete reply in time
    Failed,      // the connection broke, or the answer was no reply frame
  };

  // Sends request to the endpoint at path and waits for its reply frame.
  // expectedPid > 0: only an endpoint served by that process will do. The
  // reason of a failure goes to *error.
  static Status call(const QString& path, qint64 expectedPid,
                     const OVHPEventFrame::Request& request, OVHPEventFrame::Reply* reply,
                     int timeoutMs, QString* error);

  // "--call CLASS SELECTOR ARG..." (args: what follows "--call") to the
  // helper bundleId listening at path: the reply text and a line break on
  // out (0); nothing for no reply text (0); a refused call, no helper or no
  // answer: a message on err (1).
  static int run(const QStringList& args, const QString& bundleId, const QString& path,
                 qint64 expectedPid, int timeoutMs, QTextStream& out, QTextStream& err);
};
