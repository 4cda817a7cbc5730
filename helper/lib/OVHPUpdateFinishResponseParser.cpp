#include "OVHPUpdateFinishResponseParser.h"

void OVHPUpdateFinishResponseParser::endParseError() {
  OVHPWebResponseParser::endParseError();
  fireUploadFinish(webResponseError());
}

void OVHPUpdateFinishResponseParser::didEndDocument() {
  baseDidEndDocument();
  fireUploadFinish(webResponseError());
}
