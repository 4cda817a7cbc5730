#include "OVHPUploadFileResponseParser.h"

void OVHPUploadFileResponseParser::endParseError() {
  OVHPWebResponseParser::endParseError();
  fireUploadFileDidFinish(webResponseError());
}

void OVHPUploadFileResponseParser::didEndDocument() {
  baseDidEndDocument();
  fireUploadFileDidFinish(webResponseError());
}
