#pragma once
// What a response parser tells the object that asked for its exchange: one
// callback per kind of answer, each with the parser and the failure of the
// exchange (no value: it succeeded). Every callback is optional: the default
// does nothing.
//
// The parser pointer is valid during the call only: copy what you keep, or
// keep the shared pointer you made it with.

#include "OVHPWebError.h"

class OVHPWebResponseParser;
class OVHPInitServerResponseParser;
class OVHPCheckUploadStatusResponseParser;
class OVHPUploadFileStatusResponseParser;
class OVHPUploadFileResponseParser;
class OVHPDownloadResponseParser;
class OVHPCheckTipsResponseParser;
class OVHPUpdateFinishResponseParser;
class OVHPCheckServerStatusResponseParser;
class OVHPCheckRemindResponseParser;
class OVHPCheckAdsResponseParser;
class OVHPCheckSuiteInfoResponseParser;
class OVHPDownloadBindAppResponseParser;
class OVHPFTPInformationResponserParser;

class OVHPWebCommunicateDelegate {
 public:
  virtual ~OVHPWebCommunicateDelegate() = default;

  // The exchange failed before an answer came (network, HTTP error status,
  // time-out, an answer too large).
  virtual void webConnectFail(OVHPWebResponseParser*, const OVHPWebErrorOpt&) {}

  virtual void initServerDidFinish(OVHPInitServerResponseParser*, const OVHPWebErrorOpt&) {}
  virtual void checkUploadStatusDidFinish(OVHPCheckUploadStatusResponseParser*,
                                          const OVHPWebErrorOpt&) {}
  virtual void uploadFileStatusDidFinish(OVHPUploadFileStatusResponseParser*,
                                         const OVHPWebErrorOpt&) {}
  virtual void uploadFileDidFinish(OVHPUploadFileResponseParser*, const OVHPWebErrorOpt&) {}
  virtual void downloadDidFinish(OVHPDownloadResponseParser*, const OVHPWebErrorOpt&) {}
  virtual void showTipsDidFinish(OVHPCheckTipsResponseParser*, const OVHPWebErrorOpt&) {}
  virtual void uploadFinish(OVHPUpdateFinishResponseParser*, const OVHPWebErrorOpt&) {}
  virtual void checkServerStatusDidFinish(OVHPCheckServerStatusResponseParser*,
                                          const OVHPWebErrorOpt&) {}
  virtual void checkRemindDidFinish(OVHPCheckRemindResponseParser*, const OVHPWebErrorOpt&) {}
  virtual void checkAdsDidFinish(OVHPCheckAdsResponseParser*, const OVHPWebErrorOpt&) {}
  virtual void checkSuiteDidFinish(OVHPCheckSuiteInfoResponseParser*, const OVHPWebErrorOpt&) {}
  virtual void bindAppParserDidFinish(OVHPDownloadBindAppResponseParser*, const OVHPWebErrorOpt&) {}
  virtual void ftpServerParserDidFinish(OVHPFTPInformationResponserParser*,
                                        const OVHPWebErrorOpt&) {}
};
