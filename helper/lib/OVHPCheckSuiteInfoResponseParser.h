#pragma once
// The answer to the suite-page request: the page of the root's "RegUser"
// element. An answer that cannot be read keeps nothing and sends no
// callback; else checkSuiteDidFinish.

#include <optional>

#include "OVHPSuiteInfo.h"
#include "OVHPWebResponseParser.h"

class OVHPCheckSuiteInfoResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  // No value until an answer was read.
  const std::optional<OVHPSuiteInfo>& regSuiteInfo() const { return regSuiteInfo_; }

  void beginParseWithData(const QByteArray& data, bool hasData = true) override;

 private:
  std::optional<OVHPSuiteInfo> regSuiteInfo_;
};
