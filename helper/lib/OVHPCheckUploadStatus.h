#pragma once
// Asks the platform service again, at launch, for every product version whose
// server collect switch is off, and stores what the answer says.

#include <memory>

#include "CheckProductStatusDelegate.h"

class OVHPWebCommunicate;

class OVHPCheckUploadStatus : public CheckProductStatusDelegate {
 public:
  OVHPCheckUploadStatus();
  ~OVHPCheckUploadStatus() override;

  // One "m=uploadstatus" request per switch that is off (keys "<pid>_<ver>").
  void startCheckDataCollectStatus();
  // Status 1 turns the switch on, 2 off; without product id or version
  // nothing happens.
  void checkUploadStatusCallBack(OVHPCheckUploadStatusResponseParser* parser, int status) override;

  OVHPWebCommunicate& webCommunicate() { return *webCommunicate_; }

 private:
  std::unique_ptr<OVHPWebCommunicate> webCommunicate_;
};
