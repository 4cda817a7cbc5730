#pragma once
// The answer to the server-status request: the server is open when the
// status is 1. Reports checkServerStatusDidFinish at the end of the answer
// and when there is no answer.

#include "OVHPWebResponseParser.h"

class OVHPCheckServerStatusResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  bool isServerOpen() const { return isServerOpen_; }

  void endParseError() override;

 protected:
  void didEndDocument() override;

 private:
  bool isServerOpen_ = false;
};
