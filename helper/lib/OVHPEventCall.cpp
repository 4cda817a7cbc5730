#include "OVHPEventCall.h"

#include <QTextStream>
#include <cstdio>

#include "Bundle.h"
#include "OVHPAppleEventSender.h"
#include "OVHPEventConnection.h"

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
  if (args.size() < 2) {
    err << "usage: zivezoz-helper --call CLASS SELECTOR [ARGUMENT...]\n";
    return 1;
  }
  OVHPEventConnection connection;
  using Status = OVHPEventConnection::Status;
  Status status = connection.open(bundleId, OVHPAppleEventSender::targetProcessId(bundleId),
                                  OVHPAppleEventSender::kReplyTimeoutMs);
  OVHPEventFrame::Reply reply;
  if (status == Status::Ok)
    status = connection.call({args.at(0), args.at(1), args.mid(2), QString()}, &reply,
                             OVHPAppleEventSender::kReplyTimeoutMs);
  switch (status) {
    case Status::Ok:
      break;
    case Status::NotRunning:
    case Status::WrongPeer:
      err << "The helper (" << bundleId << ") is not running: " << connection.errorString() << "\n";
      return 1;
    case Status::Timeout:
      err << "The helper did not answer in time.\n";
      return 1;
    case Status::Failed:
      err << "The call failed: " << connection.errorString() << "\n";
      return 1;
  }
  if (reply.isError()) {
    err << "The helper refused the call: " << reply.text << "\n";
    return 1;
  }
  if (const std::optional<QString> text = reply.value()) out << *text << "\n";
  return 0;
}
