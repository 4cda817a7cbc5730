// queue_1000_requests_ms: 1,000 server-status requests through the helper's
// web front and its queue against a loopback fake of the platform service,
// from the first being queued to the last answer handed to its parser.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "FakePlatformService.h"
#include "HelperUpdateParts.h"
#include "OVHPCheckServerStatusResponseParser.h"
#include "OVHPURLBuilder.h"
#include "OVHPWebCommunicate.h"

// The tests' support library keeps waitFor beside the tests' own main();
// the loopback server refers to it. A bench has a main of its own, so it
// brings the function along instead of that object.
namespace testsupport {
bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}
}  // namespace testsupport

namespace helperupdatebench {

namespace {

class StatusCounter : public OVHPWebCommunicateDelegate {
 public:
  int open = 0;
  int failed = 0;
  void checkServerStatusDidFinish(OVHPCheckServerStatusResponseParser* parser,
                                  const OVHPWebErrorOpt& error) override {
    if (!error && parser->isServerOpen())
      ++open;
    else
      ++failed;
  }
  void webConnectFail(OVHPWebResponseParser*, const OVHPWebErrorOpt&) override { ++failed; }
};

}  // namespace

// Negative when not every request was answered "open" within two minutes.
double queue1000RequestsMsOnce() {
  constexpr int kRequests = 1000;
  testsupport::FakePlatformService service;
  const QString url = OVHPURLBuilder::escapeURLString(
      service.baseURL() + QStringLiteral("interface.php?m=status&type=mac"));
  OVHPWebCommunicate front;
  StatusCounter counter;

  QEventLoop loop;
  QObject::connect(&front.requestList(), &OVHPWebRequestQueue::becameIdle, &loop,
                   &QEventLoop::quit);
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);

  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < kRequests; ++i)
    front.checkServerStatus(url, std::make_shared<OVHPCheckServerStatusResponseParser>(&counter));
  if (!front.requestList().isIdle()) loop.exec();
  const double ms = double(clock.nsecsElapsed()) / 1e6;

  const bool allAnswered =
      counter.open == kRequests && counter.failed == 0 && service.requestCount() == kRequests;
  return allAnswered ? ms : -ms;
}

}  // namespace helperupdatebench
