#pragma once
// The channel from the helper client to a running helper program, through
// which the client announces its product's start and end and hands over the
// usage counts it keeps. The client only uses it from its own worker
// thread, one call at a time.
//
// A link that cannot reach a helper answers false (or takes nothing); the
// counts then stay with the client for a later try.

#include "OVHPUsageCount.h"

#include <QtGlobal>

class OVHPHelperLink {
 public:
  virtual ~OVHPHelperLink() = default;

  // True when a helper answers on the link now.
  virtual bool isAlive() = 0;
  // Hands the uses of one count to the helper, one at a time, and returns
  // how many of them the helper has taken (0 .. count.amount); the rest
  // stay with the client.
  virtual qint64 collectData(const OVHPUsageCount& count) = 0;
  // Tells the helper that the product started in process processId / has
  // ended. True once the helper took the message.
  virtual bool start(qint64 processId) {
    (void)processId;
    return false;
  }
  virtual bool stop() { return false; }
};
