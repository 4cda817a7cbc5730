#pragma once
// The channel from the helper client to a running helper program, through
// which the client hands over the usage counts it keeps. The client only
// uses it from its own worker thread, one call at a time.
//
// A link that cannot reach a helper answers false; the counts then stay
// with the client for a later try.

#include "OVHPUsageCount.h"

class OVHPHelperLink {
 public:
  virtual ~OVHPHelperLink() = default;

  // True when a helper answers on the link now.
  virtual bool isAlive() = 0;
  // Hands one count to the helper (the helper records count.amount uses of
  // the item). True once the helper has taken it; false leaves it with the client.
  virtual bool collectData(const OVHPUsageCount& count) = 0;
};
