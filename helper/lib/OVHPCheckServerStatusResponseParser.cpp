#include "OVHPCheckServerStatusResponseParser.h"

#include "OVHPConfig.h"

void OVHPCheckServerStatusResponseParser::endParseError() {
  OVHPWebResponseParser::endParseError();
  fireCheckServerStatusDidFinish(webResponseError());
}

void OVHPCheckServerStatusResponseParser::didEndDocument() {
  baseDidEndDocument();
  isServerOpen_ = statusCode() == OVHPConfig::webConnectResponseSeverOpenCode();
  fireCheckServerStatusDidFinish(webResponseError());
}
