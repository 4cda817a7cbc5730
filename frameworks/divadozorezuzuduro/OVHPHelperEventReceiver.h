#pragma once
// The client application's endpoint for the helper's events: it listens on
// "<runtime>/<the application's bundle id>-<uid>.ae" with the frames of the
// event channel and hands the events of the helper's table (see
// OVHPHelperEventDelegate) to an optional delegate; others get an error
// frame. Without a delegate an event is logged and gets no reply text.
//
// Lives on the main thread; the delegate is called there. The delegate is
// not owned and must be detached (setDelegate(nullptr)) before it goes.

#include <QString>
#include <memory>

#include "OVHPEventFrame.h"

class OVHPEventEndpoint;
class OVHPHelperEventDelegate;

class OVHPHelperEventReceiver {
 public:
  OVHPHelperEventReceiver();
  ~OVHPHelperEventReceiver();

  // Starts listening for bundleId; false when it cannot (logged).
  bool listen(const QString& bundleId);
  void close();
  bool isListening() const;
  QString path() const;

  OVHPHelperEventDelegate* delegate() const { return delegate_; }
  void setDelegate(OVHPHelperEventDelegate* delegate) { delegate_ = delegate; }

  // The answer to one request (what the endpoint sends back).
  OVHPEventFrame::Reply handle(const OVHPEventFrame::Request& request);

 private:
  std::unique_ptr<OVHPEventEndpoint> endpoint_;
  OVHPHelperEventDelegate* delegate_ = nullptr;
};
